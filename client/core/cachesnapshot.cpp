#include "core/cachesnapshot.h"

#include "records/list.h"
#include "records/values.h"

#include <algorithm>
#include <cmath>

namespace {

template<class T>
QList<T> recordList(const QJsonValue& value)
{
    QList<T> records;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isObject())
            records.append(T::fromJson(element));
    }
    return records;
}

template<class T>
QJsonObject mapToJson(const QMap<qint64, T>& map, QJsonValue (*convert)(const T&))
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(QString::number(it.key()), convert(it.value()));
    return object;
}

// Keys that are not integers and values `convert` refuses are dropped.
template<class T>
QMap<qint64, T> mapFromJson(const QJsonValue& value, std::optional<T> (*convert)(const QJsonValue&))
{
    QMap<qint64, T> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isNumber = false;
        const qint64 key = it.key().toLongLong(&isNumber);
        if (!isNumber)
            continue;
        if (auto converted = convert(it.value()))
            map.insert(key, std::move(*converted));
    }
    return map;
}

QJsonValue inspectionToJson(const std::optional<Inspection>& inspection)
{
    return inspection ? QJsonValue(inspection->toJson()) : QJsonValue();
}

std::optional<std::optional<Inspection>> inspectionFromJson(const QJsonValue& value)
{
    if (value.isNull())
        return std::optional<Inspection>();
    if (value.isObject())
        return std::optional<Inspection>(Inspection::fromJson(value));
    return std::nullopt;
}

template<class T>
QJsonValue listToJson(const QList<T>& list)
{
    return toJsonArray(list);
}

template<class T>
std::optional<QList<T>> listFromJsonValue(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    return recordList<T>(value);
}

std::optional<QString> textOrNull(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// A stored counter at or above an id already handed out would give two records
// the same id; keep it below every local id the cache holds.
template<class T>
qint64 lowestId(const RecordList<T>& records, qint64 below)
{
    for (const T& record : records)
        below = std::min(below, record.id);
    return below;
}

} // namespace

QJsonObject cacheValuesJson(const AppState& s)
{
    QJsonArray myOrderIds;
    for (qint64 id : s.myOrderIds)
        myOrderIds.append(id);
    QJsonObject cursors;
    for (auto it = s.syncCursors.cbegin(); it != s.syncCursors.cend(); ++it)
        cursors.insert(it.key(), it.value());
    return {
        {QStringLiteral("myOrderIds"), myOrderIds},
        {QStringLiteral("shopSettings"), s.shopSettings.toJson()},
        {QStringLiteral("shop"), s.shop.toJson()},
        {QStringLiteral("shopLogo"), jsonOrNull(s.shopLogo)},
        {QStringLiteral("lastRefresh"), jsonOrNull(s.lastRefresh)},
        {QStringLiteral("nextTempId"), s.nextTempId},
        {QStringLiteral("syncCursors"), cursors},
    };
}

void applyCacheValuesJson(AppState& s, const QJsonObject& c)
{
    const auto field = [&c](const char* name) { return c.value(QLatin1String(name)); };
    s.myOrderIds.clear();
    for (const QJsonValue& id : field("myOrderIds").toArray()) {
        if (id.isDouble())
            s.myOrderIds.append(toInteger(id.toDouble()));
    }
    s.shopSettings = field("shopSettings").isObject() ? ShopSettings::fromJson(field("shopSettings"))
                                                      : ShopSettings();
    s.shop = field("shop").isObject() ? Shop::fromJson(field("shop")) : Shop();
    s.shopLogo = textOrNull(field("shopLogo"));
    s.lastRefresh = textOrNull(field("lastRefresh"));
    const QJsonValue counter = field("nextTempId");
    s.nextTempId = counter.isDouble() && std::isfinite(counter.toDouble()) && counter.toDouble() <= -1
        ? toInteger(counter.toDouble())
        : -1;
    // A cursor that is not text is dropped: that list's next refresh is a full one.
    s.syncCursors.clear();
    const QJsonObject cursors = field("syncCursors").toObject();
    for (auto it = cursors.begin(); it != cursors.end(); ++it) {
        if (it.value().isString())
            s.syncCursors.insert(it.key(), it.value().toString());
    }
}

qint64 nextTempIdBelowLocalIds(const AppState& s)
{
    qint64 next = std::min<qint64>(s.nextTempId, -1);
    for (qint64 id : s.myOrderIds)
        next = std::min(next, id - 1);
    return std::min({next, lowestId(s.workOrders, 0) - 1, lowestId(s.customers, 0) - 1,
                     lowestId(s.vehicles, 0) - 1, lowestId(s.inventory, 0) - 1});
}

QJsonObject cacheJson(const AppState& s)
{
    QJsonObject cache = cacheValuesJson(s);
    cache.insert(QStringLiteral("workOrders"), toJsonArray(s.workOrders));
    cache.insert(QStringLiteral("customers"), toJsonArray(s.customers));
    cache.insert(QStringLiteral("vehicles"), toJsonArray(s.vehicles));
    cache.insert(QStringLiteral("employees"), toJsonArray(s.employees));
    cache.insert(QStringLiteral("inventory"), toJsonArray(s.inventory));
    cache.insert(QStringLiteral("auditLog"), toJsonArray(s.auditLog));
    cache.insert(QStringLiteral("inspectionItems"), toJsonArray(s.inspectionItems));
    cache.insert(QStringLiteral("inspections"), mapToJson(s.inspections, &inspectionToJson));
    cache.insert(QStringLiteral("payments"), mapToJson(s.payments, &listToJson<Payment>));
    cache.insert(QStringLiteral("jobs"), toJsonArray(s.jobs));
    cache.insert(QStringLiteral("libraries"), toJsonArray(s.libraries));
    cache.insert(QStringLiteral("libraryEntries"), mapToJson(s.libraryEntries, &listToJson<LibraryEntry>));
    cache.insert(QStringLiteral("transmissions"), toJsonArray(s.transmissions));
    return cache;
}

void applyCacheJson(AppState& s, const QJsonObject& c)
{
    const auto field = [&c](const char* name) { return c.value(QLatin1String(name)); };

    applyCacheValuesJson(s, c);
    s.workOrders = recordList<WorkOrder>(field("workOrders"));
    s.customers = recordList<Customer>(field("customers"));
    s.vehicles = recordList<Vehicle>(field("vehicles"));
    s.employees = recordList<Employee>(field("employees"));
    s.inventory = recordList<InventoryPart>(field("inventory"));
    s.auditLog = recordList<AuditEntry>(field("auditLog"));
    s.inspectionItems = recordList<ChecklistItem>(field("inspectionItems"));
    s.inspections = mapFromJson(field("inspections"), &inspectionFromJson);
    s.payments = mapFromJson(field("payments"), &listFromJsonValue<Payment>);
    s.jobs = recordList<Job>(field("jobs"));
    s.libraries = recordList<Library>(field("libraries"));
    s.libraryEntries = mapFromJson(field("libraryEntries"), &listFromJsonValue<LibraryEntry>);
    s.transmissions = recordList<Transmission>(field("transmissions"));
    s.nextTempId = nextTempIdBelowLocalIds(s);
}

QJsonValue inspectionJson(const std::optional<Inspection>& inspection)
{
    return inspectionToJson(inspection);
}

std::optional<std::optional<Inspection>> inspectionFromCacheJson(const QJsonValue& value)
{
    return inspectionFromJson(value);
}
