#include "sync/dataloader.h"

#include "core/apiclient.h"
#include "core/appstate.h"
#include "core/statestore.h"
#include "core/workerresult.h"
#include "records/audit.h"
#include "records/customer.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/list.h"
#include "records/payment.h"
#include "records/values.h"
#include "records/vehicle.h"
#include "records/workorder.h"
#include "sync/cachewriter.h"
#include "sync/localchanges.h"
#include "sync/sessionmark.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorosignal.h>

#include <algorithm>

#include <vector>

namespace {

QString idPath(const char* prefix, qint64 id, const char* suffix = "")
{
    return QLatin1String(prefix) + QString::number(id) + QLatin1String(suffix);
}

// The answer of a call made for a session that ended while it was on the wire.
ApiError sessionEnded()
{
    return ApiError{ApiError::Kind::Server, QStringLiteral("You were signed out before the server answered.")};
}

// The lists whose refresh brings only what changed since the cursor kept for them, by path.
const QString kWorkOrdersList = QStringLiteral("/work-orders");
const QString kMyWorkOrdersList = QStringLiteral("/work-orders/mine");
const QString kCustomersList = QStringLiteral("/customers");
const QString kVehiclesList = QStringLiteral("/vehicles");
const QString kEmployeesList = QStringLiteral("/employees");
const QString kInventoryList = QStringLiteral("/inventory");

// The server lists work orders newest first and everything else by id.
constexpr bool kNewestFirst = true;
constexpr bool kOldestFirst = false;

// One of those lists as the server answered it, read and normalised.
template<class T>
struct ListAnswer
{
    std::optional<ApiError> error; // the body could not be read
    bool full = true;              // `changed` is the whole list
    // Records are made shareable on the worker, so handing them over costs nothing.
    std::conditional_t<std::is_same_v<T, qint64>, QList<qint64>, RecordList<T>> changed;
    QList<qint64> deleted;
    std::optional<QString> cursor; // none from a server that answers the bare array
};

qint64 idOf(const QJsonValue& record)
{
    return intOf(record.toObject().value(QLatin1String("id")));
}

// Runs on a worker. A bare array (a server that does not know `since`) is the whole list.
template<class T>
ListAnswer<T> readListAnswer(const RawResponse& response, T (*norm)(const QJsonValue&))
{
    const SharedTexts texts;
    ListAnswer<T> read;
    const Result<QJsonValue> parsed = parseAnswer(response);
    if (!parsed.ok()) {
        read.error = parsed.error();
        return read;
    }
    const QJsonValue& value = parsed.value();
    const QJsonObject object = value.toObject();
    if (!object.value(QLatin1String("changed")).isArray()) {
        read.changed = normList(value, norm);
        return read;
    }
    read.full = object.value(QLatin1String("full")).toBool();
    read.changed = normList(object.value(QLatin1String("changed")), norm);
    for (const QJsonValue& id : object.value(QLatin1String("deleted")).toArray())
        read.deleted.append(intOf(id));
    if (const QJsonValue cursor = object.value(QLatin1String("cursor")); cursor.isString())
        read.cursor = cursor.toString();
    return read;
}

template<class T>
QFuture<ListAnswer<T>> readOnWorker(RawResponse response, T (*norm)(const QJsonValue&))
{
    return QtConcurrent::run([response = std::move(response), norm] { return readListAnswer(response, norm); });
}

template<class T>
bool inListOrder(const T& a, const T& b, bool newestFirst)
{
    return newestFirst ? a.id > b.id : a.id < b.id;
}

// The held list with the answer applied; none when the answer changes nothing, so the held list
// stays shared and nobody redraws or rewrites it. Records made on this PC (local ids) keep their
// place at the front; the server's records are in the server's order.
template<class T>
std::optional<RecordList<T>> mergedList(const RecordList<T>& held, ListAnswer<T>& answer, bool newestFirst)
{
    if (answer.full)
        return std::move(answer.changed);
    if (answer.changed.isEmpty() && answer.deleted.isEmpty())
        return std::nullopt;
    QSet<qint64> replaced(answer.deleted.cbegin(), answer.deleted.cend());
    for (const T& record : answer.changed)
        replaced.insert(record.id);
    RecordList<T> local;
    RecordList<T> server;
    server.reserve(held.size() + answer.changed.size());
    for (qsizetype i = 0; i < held.size(); ++i) {
        const qint64 id = held.at(i).id;
        if (id < 0)
            local.append(held.shared(i));
        else if (!replaced.contains(id))
            server.append(held.shared(i));
    }
    server.append(answer.changed);
    server.stableSort([newestFirst](const T& a, const T& b) { return inListOrder(a, b, newestFirst); });
    local.append(server);
    return local;
}

// "My work orders" with the answer applied, newest first as the server lists them.
QList<qint64> mergedIds(const QList<qint64>& held, ListAnswer<qint64>& answer)
{
    if (answer.full)
        return std::move(answer.changed);
    if (answer.changed.isEmpty() && answer.deleted.isEmpty())
        return held;
    QList<qint64> ids = held;
    const QSet<qint64> deleted(answer.deleted.cbegin(), answer.deleted.cend());
    ids.removeIf([&deleted](qint64 id) { return deleted.contains(id); });
    for (qint64 id : answer.changed) {
        if (!ids.contains(id))
            ids.append(id);
    }
    std::stable_sort(ids.begin(), ids.end(), [](qint64 a, qint64 b) { return (a < 0) != (b < 0) ? a < 0 : a > b; });
    return ids;
}

template<class T>
void setIfChanged(Change<T>& field, std::optional<T> value)
{
    if (value)
        field = std::move(*value);
}

// The small lists come whole every time; one the server did not change is left out of the
// update, so its views are not rebuilt and the cache does not rewrite it.
template<class T>
void keepIfChanged(Change<T>& field, const T& held)
{
    if (field && *field == held)
        field = Change<T>();
}

StatePatch unchangedLeftOut(const AppState& held, StatePatch p)
{
    keepIfChanged(p.auditLog, held.auditLog);
    keepIfChanged(p.transmissions, held.transmissions);
    keepIfChanged(p.inspectionItems, held.inspectionItems);
    keepIfChanged(p.jobs, held.jobs);
    keepIfChanged(p.shopSettings, held.shopSettings);
    keepIfChanged(p.libraries, held.libraries);
    keepIfChanged(p.libraryEntries, held.libraryEntries);
    return p;
}

} // namespace

DataLoader::DataLoader(StateStore& store, ApiClient& api, CacheWriter& cache, QObject* parent)
    : QObject(parent), m_store(store), m_api(api), m_cache(cache)
{
}

void DataLoader::noteOutcome(const ApiError* error)
{
    const AppState& s = m_store.state();
    StatePatch p;
    if (!error) {
        if (!s.online)
            p.online = true;
    } else if (error->kind == ApiError::Kind::Offline) {
        p.online = false;
    } else if (error->kind == ApiError::Kind::Unauthorized) {
        p.sessionExpired = true;
    } else {
        return;
    }
    if (p.online || p.sessionExpired)
        m_store.update(p);
}

QCoro::Task<bool> DataLoader::refresh()
{
    const SessionMark session = sessionOf(m_store.state());
    const QString role = currentRole(m_store.state());
    const QMap<QString, QString> sent = m_store.state().syncCursors;
    const auto since = [&sent](const QString& list) {
        return list + QStringLiteral("?since=") + QString::fromLatin1(QUrl::toPercentEncoding(sent.value(list)));
    };

    auto workOrdersCall = m_api.raw("GET", since(kWorkOrdersList));
    auto customersCall = m_api.raw("GET", since(kCustomersList));
    auto vehiclesCall = m_api.raw("GET", since(kVehiclesList));
    auto employeesCall = m_api.raw("GET", since(kEmployeesList));
    const Result<RawResponse> workOrdersAnswer = co_await workOrdersCall;
    const Result<RawResponse> customersAnswer = co_await customersCall;
    const Result<RawResponse> vehiclesAnswer = co_await vehiclesCall;
    const Result<RawResponse> employeesAnswer = co_await employeesCall;
    if (m_closing)
        co_return false;

    const auto failed = [this](const ApiError& error) {
        StatePatch p;
        if (error.kind == ApiError::Kind::Offline)
            p.online = false;
        else if (error.kind == ApiError::Kind::Unauthorized)
            p.sessionExpired = true;
        else
            p.lastError = std::optional(error.message);
        m_store.update(p);
    };
    for (const Result<RawResponse>* answer : {&workOrdersAnswer, &customersAnswer, &vehiclesAnswer, &employeesAnswer}) {
        if (!answer->ok()) {
            failed(answer->error());
            co_return false;
        }
    }
    if (sessionOf(m_store.state()) != session)
        co_return false;

    // The full answer of a busy shop is tens of megabytes: read on workers, all four at once.
    auto workOrdersRead = readOnWorker(workOrdersAnswer.value(), normWorkOrder);
    auto customersRead = readOnWorker(customersAnswer.value(), normCustomer);
    auto vehiclesRead = readOnWorker(vehiclesAnswer.value(), normVehicle);
    auto employeesRead = readOnWorker(employeesAnswer.value(), normEmployee);
    // Each wait answers none once this loader is gone: then nothing of it may be touched.
    std::optional<ListAnswer<WorkOrder>> workOrdersRead_ = co_await resultOf(this, workOrdersRead);
    if (!workOrdersRead_)
        co_return false;
    std::optional<ListAnswer<Customer>> customersRead_ = co_await resultOf(this, customersRead);
    if (!customersRead_)
        co_return false;
    std::optional<ListAnswer<Vehicle>> vehiclesRead_ = co_await resultOf(this, vehiclesRead);
    if (!vehiclesRead_)
        co_return false;
    std::optional<ListAnswer<Employee>> employeesRead_ = co_await resultOf(this, employeesRead);
    if (!employeesRead_ || m_closing)
        co_return false;
    ListAnswer<WorkOrder> workOrders = std::move(*workOrdersRead_);
    ListAnswer<Customer> customers = std::move(*customersRead_);
    ListAnswer<Vehicle> vehicles = std::move(*vehiclesRead_);
    ListAnswer<Employee> employees = std::move(*employeesRead_);
    for (const std::optional<ApiError>* error : {&workOrders.error, &customers.error, &vehicles.error, &employees.error}) {
        if (*error) {
            failed(**error);
            co_return false;
        }
    }

    std::optional<ListAnswer<qint64>> mine;
    if (role == QLatin1String("technician")) {
        const Result<RawResponse> answer = co_await m_api.raw("GET", since(kMyWorkOrdersList));
        if (answer.ok()) {
            auto reading = readOnWorker(answer.value(), idOf);
            std::optional<ListAnswer<qint64>> read = co_await resultOf(this, reading);
            if (!read || m_closing)
                co_return false;
            if (!read->error)
                mine = std::move(*read);
        }
    }
    std::optional<ListAnswer<InventoryPart>> inventory;
    StatePatch fetched;
    if (role == QLatin1String("admin")) {
        if (const auto answer = co_await m_api.raw("GET", since(kInventoryList)); answer.ok()) {
            auto reading = readOnWorker(answer.value(), normInventory);
            std::optional<ListAnswer<InventoryPart>> read = co_await resultOf(this, reading);
            if (!read || m_closing)
                co_return false;
            if (!read->error)
                inventory = std::move(*read);
        }
        if (const auto answer = co_await m_api.get(QStringLiteral("/audit-log?limit=500")); answer.ok())
            fetched.auditLog = normList(answer.value(), normAudit);
    }
    if (m_closing)
        co_return false;
    if (const auto answer = co_await m_api.get(QStringLiteral("/transmissions")); answer.ok())
        fetched.transmissions = normList(answer.value(), normTransmission);
    if (const auto answer = co_await m_api.get(QStringLiteral("/inspection-items")); answer.ok())
        fetched.inspectionItems = normList(answer.value(), normChecklistItem);
    if (const auto answer = co_await m_api.get(QStringLiteral("/jobs")); answer.ok())
        fetched.jobs = normList(answer.value(), normJob);
    if (const auto answer = co_await m_api.get(QStringLiteral("/shop-settings")); answer.ok())
        fetched.shopSettings = ShopSettings{num(answer.value().toObject().value(QStringLiteral("labor_rate")))};
    if (const auto answer = co_await m_api.get(QStringLiteral("/libraries")); answer.ok()) {
        const QList<Library> libraries = normList(answer.value(), normLibrary);
        std::vector<QCoro::Task<Result<QJsonValue>>> calls;
        for (const Library& library : libraries)
            calls.push_back(m_api.get(idPath("/libraries/", library.id, "/entries")));
        QList<Result<QJsonValue>> answers;
        for (auto& call : calls)
            answers.append(co_await call);
        const auto held = m_store.state().libraryEntries;
        QMap<qint64, QList<LibraryEntry>> entries;
        for (qsizetype i = 0; i < libraries.size(); ++i) {
            const qint64 id = libraries[i].id;
            entries.insert(id, answers[i].ok() ? normList(answers[i].value(), normLibraryEntry) : held.value(id));
        }
        fetched.libraries = libraries;
        fetched.libraryEntries = entries;
    }

    if (sessionOf(m_store.state()) != session)
        co_return false;
    // Merged with the state as it is now: a save made while the answers were on the wire is in it.
    const AppState& held = m_store.state();
    StatePatch p = unchangedLeftOut(held, fetched);
    QMap<QString, QString> cursors = held.syncCursors;
    const auto take = [&cursors](const QString& list, const auto& answer) {
        if (answer.cursor)
            cursors.insert(list, *answer.cursor);
        else
            cursors.remove(list);
    };
    setIfChanged(p.workOrders, mergedList(held.workOrders, workOrders, kNewestFirst));
    take(kWorkOrdersList, workOrders);
    setIfChanged(p.customers, mergedList(held.customers, customers, kOldestFirst));
    take(kCustomersList, customers);
    setIfChanged(p.vehicles, mergedList(held.vehicles, vehicles, kOldestFirst));
    take(kVehiclesList, vehicles);
    setIfChanged(p.employees, mergedList(held.employees, employees, kOldestFirst));
    take(kEmployeesList, employees);
    if (inventory) {
        setIfChanged(p.inventory, mergedList(held.inventory, *inventory, kOldestFirst));
        take(kInventoryList, *inventory);
    }
    const RecordList<WorkOrder>& orders = p.workOrders ? *p.workOrders : held.workOrders;
    QList<qint64> myOrderIds;
    if (mine) {
        myOrderIds = mergedIds(held.myOrderIds, *mine);
        take(kMyWorkOrdersList, *mine);
    } else {
        for (const WorkOrder& order : orders) {
            if (session.userId && order.employee_id == *session.userId)
                myOrderIds.append(order.id);
        }
    }
    if (myOrderIds != held.myOrderIds)
        p.myOrderIds = myOrderIds;
    // Dropped while the answers were on the wire (a reload asked for, a change discarded): the
    // next refresh is a full one.
    if (held.syncCursors == sent && cursors != held.syncCursors)
        p.syncCursors = cursors;
    const bool recordsReplaced = p.workOrders || p.customers || p.vehicles || p.inventory || p.myOrderIds;
    p.lastRefresh = std::optional(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    p.lastError = std::optional<QString>();
    p.online = true;
    m_store.update(p);
    // The waiting changes are already laid over the records the server left alone.
    if (recordsReplaced)
        reapplyPending();
    co_await loadShop();
    m_cache.requestWrite();
    co_return true;
}

void DataLoader::dropCursors()
{
    if (m_store.state().syncCursors.isEmpty())
        return;
    m_store.update({.syncCursors = QMap<QString, QString>()});
    m_cache.requestWrite();
}

void DataLoader::shutdown()
{
    m_closing = true;
}

void DataLoader::waitForWorkers()
{
    // Each finished read resumes its refresh through two posted events (the watcher's, then the
    // wait's); the refresh then stops, as it is closing.
    for (int round = 0; round < 20; ++round) {
        const QList<QFutureWatcherBase*> reading = findChildren<QFutureWatcherBase*>(Qt::FindDirectChildrenOnly);
        if (reading.isEmpty())
            return;
        for (QFutureWatcherBase* watcher : reading)
            watcher->waitForFinished();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void DataLoader::reapplyPending()
{
    AppState s = m_store.state();
    if (s.pending.isEmpty())
        return;
    for (const OutboxEntry& entry : s.pending) {
        layOver(s, entry);
        // A refresh takes "my work orders" from the server, which does not know a waiting one.
        if (entry.kind == QLatin1String("workOrder") && entry.action != QLatin1String("delete") && s.user) {
            const WorkOrder order = WorkOrder::fromJson(entry.record);
            if (order.employee_id == s.user->id && !s.myOrderIds.contains(order.id))
                s.myOrderIds.append(order.id);
        }
    }
    // One update for the whole queue: the result is the same as entry by entry, with one redraw.
    StatePatch p;
    p.workOrders = s.workOrders;
    p.myOrderIds = s.myOrderIds;
    p.customers = s.customers;
    p.vehicles = s.vehicles;
    p.inventory = s.inventory;
    p.inspections = s.inspections;
    p.payments = s.payments;
    m_store.update(p);
}

QCoro::Task<> DataLoader::loadShop()
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.get(QStringLiteral("/shop"));
    if (!answer.ok() || sessionOf(m_store.state()) != session)
        co_return;
    const Shop shop = normShop(answer.value());
    std::optional<QString> logo;
    if (shop.has_logo) {
        const AppState& s = m_store.state();
        if (s.shop.has_logo && s.shopLogo) {
            logo = s.shopLogo;
        } else {
            const Result<BytesResponse> image = co_await m_api.bytes(QStringLiteral("/shop/logo"));
            if (sessionOf(m_store.state()) != session)
                co_return;
            logo = image.ok() ? std::optional(toDataAddress(image.value().data, image.value().contentType))
                              : m_store.state().shopLogo;
        }
    }
    StatePatch p;
    p.shop = shop;
    p.shopLogo = logo;
    m_store.update(p);
    m_cache.requestWrite();
}

QCoro::Task<> DataLoader::loadWorkOrderDetails(qint64 workOrderId)
{
    if (workOrderId <= 0 || m_store.state().sessionExpired)
        co_return;
    const SessionMark session = sessionOf(m_store.state());
    const auto waiting = [this, workOrderId](const char* kind) {
        for (const OutboxEntry& e : m_store.state().pending) {
            if (e.kind == QLatin1String(kind) && e.entityId == workOrderId)
                return true;
        }
        return false;
    };
    const auto gone = [this, workOrderId] { return !workOrderById(m_store.state(), workOrderId); };
    const auto failed = [this](const ApiError& error) {
        if (error.kind == ApiError::Kind::Offline || error.kind == ApiError::Kind::Unauthorized)
            noteOutcome(&error);
    };
    // What the state held for the work order when a request went out. An answer is older than a
    // change made while it was on the wire (a save already sent, or a refresh), so it only lands
    // where nothing changed meanwhile.
    using HeldInspection = std::optional<std::optional<Inspection>>;
    using HeldPayments = std::optional<QList<Payment>>;
    const auto heldInspection = [this, workOrderId]() -> HeldInspection {
        const auto& map = m_store.state().inspections;
        return map.contains(workOrderId) ? HeldInspection(map.value(workOrderId)) : std::nullopt;
    };
    const auto heldPayments = [this, workOrderId]() -> HeldPayments {
        const auto& map = m_store.state().payments;
        return map.contains(workOrderId) ? HeldPayments(map.value(workOrderId)) : std::nullopt;
    };

    if (!waiting("inspection")) {
        const HeldInspection before = heldInspection();
        const Result<QJsonValue> answer = co_await m_api.get(idPath("/work-orders/", workOrderId, "/inspection"));
        if (sessionOf(m_store.state()) != session)
            co_return;
        if (!answer.ok()) {
            failed(answer.error());
            co_return;
        }
        // Saved meanwhile: the waiting change is newer than this answer.
        if (!waiting("inspection") && !gone() && heldInspection() == before) {
            auto inspections = m_store.state().inspections;
            inspections.insert(workOrderId, normInspection(answer.value()));
            StatePatch p;
            p.inspections = inspections;
            m_store.update(p);
        }
    }
    if (!waiting("payments")) {
        const HeldPayments before = heldPayments();
        const Result<QJsonValue> answer = co_await m_api.get(idPath("/work-orders/", workOrderId, "/payments"));
        if (sessionOf(m_store.state()) != session)
            co_return;
        if (!answer.ok()) {
            failed(answer.error());
            co_return;
        }
        if (!waiting("payments") && !gone() && heldPayments() == before) {
            AppState s = m_store.state();
            OutboxEntry asEntry;
            asEntry.kind = QStringLiteral("payments");
            asEntry.action = QStringLiteral("update");
            asEntry.entityId = workOrderId;
            asEntry.record = toJsonArray(normList(answer.value(), normPayment));
            layOver(s, asEntry);
            StatePatch p;
            p.payments = s.payments;
            p.workOrders = s.workOrders;
            m_store.update(p);
        }
    }
    m_cache.requestWrite();
}

QCoro::Task<Result<void>> DataLoader::saveShopInfo(Shop shop)
{
    QJsonObject body{{QStringLiteral("name"), shop.name},
                     {QStringLiteral("address"), jsonOrNull(shop.address)},
                     {QStringLiteral("city_state_zip"), jsonOrNull(shop.city_state_zip)},
                     {QStringLiteral("phone"), jsonOrNull(shop.phone)},
                     {QStringLiteral("email"), jsonOrNull(shop.email)},
                     {QStringLiteral("website"), jsonOrNull(shop.website)},
                     {QStringLiteral("tagline"), jsonOrNull(shop.tagline)}};
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.put(QStringLiteral("/shop"), body);
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    Shop saved = normShop(answer.value());
    saved.terms = m_store.state().shop.terms; // the answer's terms are not this screen's business
    StatePatch p;
    p.shop = saved;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::markSetupComplete()
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.put(QStringLiteral("/shop/setup-complete"), QJsonObject());
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    Shop shop = m_store.state().shop;
    shop.setup_completed = true;
    StatePatch p;
    p.shop = shop;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::saveShopTerms(QList<ShopTerm> terms)
{
    terms.removeIf([](const ShopTerm& t) { return t.heading.trimmed().isEmpty() && t.body.trimmed().isEmpty(); });
    QJsonArray list;
    for (const ShopTerm& t : terms)
        list.append(QJsonObject{{QStringLiteral("heading"), t.heading}, {QStringLiteral("body"), t.body}});
    const QJsonObject body{{QStringLiteral("terms"), list}};
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.put(QStringLiteral("/shop/terms"), body);
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    Shop shop = m_store.state().shop;
    shop.terms = terms;
    StatePatch p;
    p.shop = shop;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::setShopLogo(std::optional<QByteArray> png)
{
    const SessionMark session = sessionOf(m_store.state());
    Result<QJsonValue> answer = QJsonValue();
    if (png) {
        const QJsonObject body{{QStringLiteral("data"), toBase64(*png)}, {QStringLiteral("mime"), QStringLiteral("image/png")}};
        answer = co_await m_api.put(QStringLiteral("/shop/logo"), body);
    } else {
        answer = co_await m_api.del(QStringLiteral("/shop/logo"));
    }
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    guarded(answer);
    if (!answer.ok())
        co_return answer.error();
    Shop shop = m_store.state().shop;
    shop.has_logo = png.has_value();
    StatePatch p;
    p.shop = shop;
    p.shopLogo = png ? std::optional(toDataAddress(*png, QStringLiteral("image/png"))) : std::nullopt;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::deleteShopAccount(QString password)
{
    const QJsonObject body{{QStringLiteral("password"), password}};
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.json(QByteArrayLiteral("DELETE"), QStringLiteral("/shop"), body);
    // The sign-out that follows a deletion is for the session that asked, not for whoever
    // signed in meanwhile.
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    Q_EMIT shopAccountDeleted();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::runRecallCheck(qint64 workOrderId)
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer =
        co_await m_api.post(idPath("/work-orders/", workOrderId, "/recall-check"), QJsonObject());
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    RecordList<WorkOrder> orders = m_store.state().workOrders;
    const std::optional<RecallCheck> check = normRecallCheck(answer.value());
    orders.editIf([workOrderId](const WorkOrder& order) { return order.id == workOrderId; },
                  [&check](WorkOrder& order) { order.recall_check = check; });
    StatePatch p;
    p.workOrders = orders;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::clearRecallCheck(qint64 workOrderId)
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.del(idPath("/work-orders/", workOrderId, "/recall-check"));
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    RecordList<WorkOrder> orders = m_store.state().workOrders;
    orders.editIf([workOrderId](const WorkOrder& order) { return order.id == workOrderId; },
                  [](WorkOrder& order) { order.recall_check.reset(); });
    StatePatch p;
    p.workOrders = orders;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<> DataLoader::reloadJobsAndRate()
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> jobs = co_await m_api.get(QStringLiteral("/jobs"));
    if (!jobs.ok() || sessionOf(m_store.state()) != session)
        co_return;
    const Result<QJsonValue> settings = co_await m_api.get(QStringLiteral("/shop-settings"));
    if (!settings.ok() || sessionOf(m_store.state()) != session)
        co_return;
    StatePatch p;
    p.jobs = normList(jobs.value(), normJob);
    p.shopSettings = ShopSettings{num(settings.value().toObject().value(QStringLiteral("labor_rate")))};
    m_store.update(p);
    m_cache.requestWrite();
}

void DataLoader::updateCached(const StatePatch& patch)
{
    m_store.update(patch);
    m_cache.requestWrite();
}

void DataLoader::setJobs(RecordList<Job> jobs)
{
    updateCached({.jobs = std::move(jobs)});
}

void DataLoader::setShopSettings(ShopSettings settings)
{
    updateCached({.shopSettings = settings});
}

void DataLoader::setInspectionItems(RecordList<ChecklistItem> items)
{
    updateCached({.inspectionItems = std::move(items)});
}

void DataLoader::setLibraries(RecordList<Library> libraries)
{
    updateCached({.libraries = std::move(libraries)});
}

void DataLoader::setLibraryEntries(qint64 libraryId, QList<LibraryEntry> entries)
{
    auto all = m_store.state().libraryEntries;
    all.insert(libraryId, std::move(entries));
    updateCached({.libraryEntries = std::move(all)});
}

void DataLoader::setTransmissions(RecordList<Transmission> transmissions)
{
    updateCached({.transmissions = std::move(transmissions)});
}

void DataLoader::setEmployees(RecordList<Employee> employees)
{
    updateCached({.employees = std::move(employees)});
}
