#include "core/localstorecache.h"

#include "core/cachesnapshot.h"
#include "core/jsontext.h"
#include "core/kvstore.h"
#include "core/localstore.h"
#include "records/list.h"
#include "records/values.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

const QString kStampKey = kCacheValuePrefix + QStringLiteral("stamp");

// Places start this far apart, so records put in between (a new one at the top or between two
// others) seldom move the rest.
constexpr qint64 kPlaceGap = qint64(1) << 20;

template<class T>
struct ListKind
{
    const char* table;
    RecordList<T> AppState::*field;
};

template<class V>
struct MapKind
{
    const char* table;
    QMap<qint64, V> AppState::*field;
};

const auto kLists = std::make_tuple(
    ListKind<WorkOrder>{"cache_work_orders", &AppState::workOrders},
    ListKind<Customer>{"cache_customers", &AppState::customers},
    ListKind<Vehicle>{"cache_vehicles", &AppState::vehicles},
    ListKind<Employee>{"cache_employees", &AppState::employees},
    ListKind<InventoryPart>{"cache_inventory", &AppState::inventory},
    ListKind<AuditEntry>{"cache_audit_log", &AppState::auditLog},
    ListKind<ChecklistItem>{"cache_inspection_items", &AppState::inspectionItems},
    ListKind<Job>{"cache_jobs", &AppState::jobs},
    ListKind<Library>{"cache_libraries", &AppState::libraries},
    ListKind<Transmission>{"cache_transmissions", &AppState::transmissions});
static_assert(std::tuple_size_v<std::remove_const_t<decltype(kLists)>> == kCacheListKinds);

const auto kMaps = std::make_tuple(
    MapKind<std::optional<Inspection>>{"cache_inspections", &AppState::inspections},
    MapKind<QList<Payment>>{"cache_payments", &AppState::payments},
    MapKind<QList<LibraryEntry>>{"cache_library_entries", &AppState::libraryEntries});

// Calls f(kind, index) for every list kind, then g(kind) for every map kind.
template<class F>
void forEachList(F&& f)
{
    std::apply([&f](const auto&... kind) {
        int index = 0;
        (f(kind, index++), ...);
    }, kLists);
}

template<class F>
void forEachMap(F&& f)
{
    std::apply([&f](const auto&... kind) { (f(kind), ...); }, kMaps);
}

QJsonValue mapValueJson(const std::optional<Inspection>& inspection) { return inspectionJson(inspection); }
template<class T>
QJsonValue mapValueJson(const QList<T>& list) { return toJsonArray(list); }

bool mapValueFromJson(const QJsonValue& json, std::optional<Inspection>& out)
{
    const auto inspection = inspectionFromCacheJson(json);
    if (inspection)
        out = *inspection;
    return inspection.has_value();
}
template<class T>
bool mapValueFromJson(const QJsonValue& json, QList<T>& out)
{
    if (!json.isArray())
        return false;
    out = listFromJson<T>(json);
    return true;
}

QByteArray recordText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// ---- what a write changes ----

// A row of a list table: the record's id, and which of the records with that id it is (ids
// repeat only in a damaged list, which still reads back as it was).
struct RowKey
{
    qint64 id = 0;
    qint64 n = 0;
    bool operator==(const RowKey&) const = default;
};

size_t qHash(const RowKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.id, key.n);
}

struct ListChanges
{
    struct Put
    {
        RowKey key;
        qint64 place;
        QByteArray body;
    };
    QList<Put> puts;                        // new or changed records
    QList<QPair<RowKey, qint64>> moves;     // unchanged records at a new place
    QList<RowKey> drops;
};

struct MapChanges
{
    QList<QPair<qint64, QByteArray>> puts;
    QList<qint64> drops;
};

struct CacheChanges
{
    std::array<ListChanges, kCacheListKinds> lists;
    std::array<MapChanges, std::tuple_size_v<std::remove_const_t<decltype(kMaps)>>> maps;
    QList<QPair<QString, QByteArray>> values;
};

template<class T>
QList<RowKey> rowKeys(const RecordList<T>& records)
{
    QList<RowKey> keys;
    keys.reserve(records.size());
    QHash<qint64, qint64> seen;
    seen.reserve(records.size());
    for (const T& record : records)
        keys.append({record.id, seen[record.id]++});
    return keys;
}

// Which positions of `places` keep their place: a longest run that is already in increasing
// order (patience sorting); every other one moves.
QList<bool> keptInOrder(const QList<qint64>& places)
{
    const qsizetype count = places.size();
    QList<bool> kept(count, false);
    std::vector<qsizetype> tails;          // index ending the best run of each length
    std::vector<qsizetype> before(count, -1);
    for (qsizetype i = 0; i < count; ++i) {
        if (places[i] == std::numeric_limits<qint64>::min())
            continue; // a new record: has no place yet
        const auto at = std::lower_bound(tails.begin(), tails.end(), places[i],
                                         [&places](qsizetype t, qint64 p) { return places[t] < p; });
        before[i] = at == tails.begin() ? -1 : *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    for (qsizetype i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[i])
        kept[i] = true;
    return kept;
}

// Places for a list whose records had `old` places (min() for a new record): the longest
// ordered run keeps its places, the others are fitted in between. Renumbers everything when the
// gaps run out.
QList<qint64> newPlaces(const QList<qint64>& old)
{
    const qsizetype count = old.size();
    const QList<bool> kept = keptInOrder(old);
    QList<qint64> places(count);
    qsizetype i = 0;
    std::optional<qint64> low;
    while (i < count) {
        if (kept[i]) {
            places[i] = old[i];
            low = old[i];
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < count && !kept[end])
            ++end;
        const qint64 run = end - i;
        const std::optional<qint64> high = end < count ? std::optional(old[end]) : std::nullopt;
        for (qsizetype j = i; j < end; ++j) {
            const qint64 step = j - i + 1;
            if (!low && !high)
                places[j] = step * kPlaceGap;
            else if (!low)
                places[j] = *high - (run - step + 1) * kPlaceGap;
            else if (!high)
                places[j] = *low + step * kPlaceGap;
            else if (*high - *low > run)
                places[j] = *low + (*high - *low) / (run + 1) * step;
            else {
                for (qsizetype k = 0; k < count; ++k)
                    places[k] = (k + 1) * kPlaceGap;
                return places;
            }
        }
        i = end;
    }
    return places;
}

template<class T>
ListChanges listChanges(const RecordList<T>& before, const QList<qint64>& beforePlaces, const RecordList<T>& after,
                        QList<qint64>& afterPlaces)
{
    ListChanges changes;
    if (after.isSharedWith(before) && beforePlaces.size() == before.size()) {
        afterPlaces = beforePlaces;
        return changes;
    }
    const QList<RowKey> afterKeys = rowKeys(after);
    const QList<RowKey> beforeKeys = rowKeys(before);
    QList<qsizetype> from(after.size(), -1); // the record's index in `before`
    if (beforeKeys == afterKeys) {
        for (qsizetype i = 0; i < after.size(); ++i)
            from[i] = i;
        afterPlaces = beforePlaces;
    } else {
        QHash<RowKey, qsizetype> index;
        index.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            index.insert(beforeKeys[i], i);
        QList<qint64> old(after.size(), std::numeric_limits<qint64>::min());
        for (qsizetype i = 0; i < after.size(); ++i) {
            from[i] = index.value(afterKeys[i], -1);
            if (from[i] >= 0) {
                old[i] = beforePlaces[from[i]];
                index.remove(afterKeys[i]);
            }
        }
        for (auto it = index.cbegin(); it != index.cend(); ++it)
            changes.drops.append(it.key());
        afterPlaces = newPlaces(old);
    }
    for (qsizetype i = 0; i < after.size(); ++i) {
        const qsizetype j = from[i];
        if (j < 0 || !after.equalAt(i, before, j))
            changes.puts.append({afterKeys[i], afterPlaces[i], recordText(after[i].toJson())});
        else if (afterPlaces[i] != beforePlaces[j])
            changes.moves.append({afterKeys[i], afterPlaces[i]});
    }
    return changes;
}

template<class V>
MapChanges mapChanges(const QMap<qint64, V>& before, const QMap<qint64, V>& after)
{
    MapChanges changes;
    if (after.isSharedWith(before))
        return changes;
    auto b = before.cbegin();
    auto a = after.cbegin();
    while (b != before.cend() || a != after.cend()) {
        if (a == after.cend() || (b != before.cend() && b.key() < a.key())) {
            changes.drops.append(b.key());
            ++b;
        } else if (b == before.cend() || a.key() < b.key()) {
            changes.puts.append({a.key(), jsonText(mapValueJson(a.value()))});
            ++a;
        } else {
            if (!(a.value() == b.value()))
                changes.puts.append({a.key(), jsonText(mapValueJson(a.value()))});
            ++a;
            ++b;
        }
    }
    return changes;
}

// What turns `before` into `after`; `next` receives the places and values written.
CacheChanges cacheChanges(const StoredCache& before, const AppState& after, StoredCache& next)
{
    CacheChanges changes;
    forEachList([&](const auto& kind, int index) {
        changes.lists[index] = listChanges(before.state.*kind.field, before.places[index], after.*kind.field,
                                           next.places[index]);
    });
    int m = 0;
    forEachMap([&](const auto& kind) { changes.maps[m++] = mapChanges(before.state.*kind.field, after.*kind.field); });
    next.values = cacheValuesJson(after);
    for (auto it = next.values.begin(); it != next.values.end(); ++it) {
        if (before.values.value(it.key()) != it.value() || !before.values.contains(it.key()))
            changes.values.append({kCacheValuePrefix + it.key(), jsonText(it.value())});
    }
    return changes;
}

// ---- SQL ----

bool ensureTables(QSqlDatabase& db)
{
    QSqlQuery query(db);
    bool ok = true;
    forEachList([&](const auto& kind, int) {
        ok = ok
            && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER NOT NULL, n INTEGER NOT NULL, "
                                          "place INTEGER NOT NULL, body BLOB NOT NULL, PRIMARY KEY (id, n))")
                               .arg(QLatin1String(kind.table)));
    });
    forEachMap([&](const auto& kind) {
        ok = ok
            && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY, body BLOB NOT NULL)")
                               .arg(QLatin1String(kind.table)));
    });
    return ok;
}

std::optional<QByteArray> readKey(QSqlDatabase& db, const QString& key)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT value FROM records WHERE key = ?"));
    query.bindValue(0, key);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toByteArray();
}

bool hasKey(QSqlDatabase& db, const QString& key)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM records WHERE key = ?"));
    query.bindValue(0, key);
    return query.exec() && query.next();
}

bool putKey(QSqlDatabase& db, const QString& key, const QByteArray& value)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO records (key, value) VALUES (?, ?)"));
    query.bindValue(0, key);
    query.bindValue(1, value);
    return query.exec();
}

bool clearAll(QSqlDatabase& db)
{
    QSqlQuery query(db);
    bool ok = true;
    forEachList([&](const auto& kind, int) {
        ok = ok && query.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(kind.table)));
    });
    forEachMap([&](const auto& kind) {
        ok = ok && query.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(kind.table)));
    });
    query.prepare(QStringLiteral("DELETE FROM records WHERE (key >= ? AND key < ?) OR key = ?"));
    query.bindValue(0, kCacheValuePrefix);
    query.bindValue(1, kCacheValuePrefix + QChar(0xFFFF));
    query.bindValue(2, kCacheKey);
    return ok && query.exec();
}

bool applyChanges(QSqlDatabase& db, const CacheChanges& changes)
{
    bool ok = true;
    forEachList([&](const auto& kind, int index) {
        const ListChanges& c = changes.lists[index];
        if (!ok || (c.puts.isEmpty() && c.moves.isEmpty() && c.drops.isEmpty()))
            return;
        const QString table = QLatin1String(kind.table);
        QSqlQuery put(db);
        put.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (id, n, place, body) VALUES (?, ?, ?, ?)").arg(table));
        for (const ListChanges::Put& p : c.puts) {
            put.bindValue(0, p.key.id);
            put.bindValue(1, p.key.n);
            put.bindValue(2, p.place);
            put.bindValue(3, p.body);
            if (!(ok = put.exec()))
                return;
        }
        QSqlQuery move(db);
        move.prepare(QStringLiteral("UPDATE %1 SET place = ? WHERE id = ? AND n = ?").arg(table));
        for (const auto& [key, place] : c.moves) {
            move.bindValue(0, place);
            move.bindValue(1, key.id);
            move.bindValue(2, key.n);
            if (!(ok = move.exec()))
                return;
        }
        QSqlQuery drop(db);
        drop.prepare(QStringLiteral("DELETE FROM %1 WHERE id = ? AND n = ?").arg(table));
        for (const RowKey& key : c.drops) {
            drop.bindValue(0, key.id);
            drop.bindValue(1, key.n);
            if (!(ok = drop.exec()))
                return;
        }
    });
    int m = 0;
    forEachMap([&](const auto& kind) {
        const MapChanges& c = changes.maps[m++];
        if (!ok || (c.puts.isEmpty() && c.drops.isEmpty()))
            return;
        const QString table = QLatin1String(kind.table);
        QSqlQuery put(db);
        put.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (id, body) VALUES (?, ?)").arg(table));
        for (const auto& [id, body] : c.puts) {
            put.bindValue(0, id);
            put.bindValue(1, body);
            if (!(ok = put.exec()))
                return;
        }
        QSqlQuery drop(db);
        drop.prepare(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table));
        for (qint64 id : c.drops) {
            drop.bindValue(0, id);
            if (!(ok = drop.exec()))
                return;
        }
    });
    for (const auto& [key, text] : changes.values)
        ok = ok && putKey(db, key, text);
    return ok;
}

struct ListRow
{
    qint64 place, id, n;
    QByteArray body;
};

// Decodes the rows in slices on the shared thread pool: the work orders alone take most of a
// second on one core.
template<class T>
void decodeRows(const std::vector<ListRow>& rows, RecordList<T>& records, QList<qint64>& places)
{
    // One slice per core: each reads its records under one table of shared texts.
    const size_t kSlice = std::max<size_t>(2000, rows.size() / size_t(std::max(1, QThread::idealThreadCount())) + 1);
    std::vector<size_t> slices;
    for (size_t start = 0; start < rows.size(); start += kSlice)
        slices.push_back(start);
    std::vector<std::pair<RecordList<T>, QList<qint64>>> decoded(slices.size());
    const auto decode = [&](size_t& start) {
        const SharedTexts texts;
        auto& [part, partPlaces] = decoded[start / kSlice];
        const size_t end = std::min(rows.size(), start + kSlice);
        part.reserve(qsizetype(end - start));
        for (size_t i = start; i < end; ++i) {
            const QJsonDocument doc = QJsonDocument::fromJson(rows[i].body);
            if (!doc.isObject())
                continue;
            part.append(T::fromJson(doc.object()));
            partPlaces.append(rows[i].place);
        }
    };
    if (slices.size() > 1)
        QtConcurrent::blockingMap(slices, decode);
    else if (!slices.empty())
        decode(slices.front());
    records.reserve(qsizetype(rows.size()));
    places.reserve(qsizetype(rows.size()));
    for (auto& [part, partPlaces] : decoded) {
        records.append(std::move(part));
        places.append(std::move(partPlaces));
    }
}

template<class T>
bool readList(QSqlDatabase& db, const char* table, RecordList<T>& records, QList<qint64>& places)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT place, id, n, body FROM %1").arg(QLatin1String(table))))
        return false;
    std::vector<ListRow> rows;
    while (query.next()) {
        rows.push_back({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                        query.value(3).toByteArray()});
    }
    std::sort(rows.begin(), rows.end(), [](const ListRow& a, const ListRow& b) {
        return std::tie(a.place, a.id, a.n) < std::tie(b.place, b.id, b.n);
    });
    decodeRows(rows, records, places);
    return true;
}

template<class V>
bool readMap(QSqlDatabase& db, const char* table, QMap<qint64, V>& map)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, body FROM %1").arg(QLatin1String(table))))
        return false;
    while (query.next()) {
        const std::optional<QJsonValue> json = parseJson(query.value(1).toByteArray());
        V value;
        if (json && mapValueFromJson(*json, value))
            map.insert(query.value(0).toLongLong(), std::move(value));
    }
    return true;
}

QJsonObject readValues(QSqlDatabase& db, QByteArray* stamp)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT key, value FROM records WHERE key >= ? AND key < ?"));
    query.bindValue(0, kCacheValuePrefix);
    query.bindValue(1, kCacheValuePrefix + QChar(0xFFFF));
    QJsonObject values;
    if (!query.exec())
        return values;
    while (query.next()) {
        const QString key = query.value(0).toString();
        if (key == kStampKey) {
            if (stamp)
                *stamp = query.value(1).toByteArray();
        } else if (const auto value = parseJson(query.value(1).toByteArray())) {
            values.insert(key.mid(kCacheValuePrefix.size()), *value);
        }
    }
    return values;
}

// The older form, turned into rows in the transaction that removes it.
std::optional<StoredCache> migrate(KeyValueStore& store)
{
    const std::optional<QByteArray> text = store.read(kCacheKey);
    if (!text)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*text);
    AppState state;
    applyCacheJson(state, doc.object());
    std::optional<StoredCache> written;
    if (!writeCache(store, written, state))
        return std::nullopt;
    written->migrated = true;
    return written;
}

} // namespace

AppState cachedFields(const AppState& s)
{
    AppState c;
#define TAVREL_COPY(type, name, flag, initial) c.name = s.name;
    TAVREL_CACHED_STATE_FIELDS(TAVREL_COPY)
#undef TAVREL_COPY
    return c;
}

std::optional<StoredCache> readStoredCache(KeyValueStore& store)
{
    if (std::optional<StoredCache> migrated = migrate(store))
        return migrated;
    StoredCache stored;
    const bool ok = store.readTransaction([&stored](QSqlDatabase& db) {
        if (!ensureTables(db))
            return false;
        bool read = true;
        forEachList([&](const auto& kind, int index) {
            read = read && readList(db, kind.table, stored.state.*kind.field, stored.places[index]);
        });
        forEachMap([&](const auto& kind) { read = read && readMap(db, kind.table, stored.state.*kind.field); });
        stored.values = readValues(db, &stored.stamp);
        return read;
    });
    if (!ok)
        return std::nullopt;
    applyCacheValuesJson(stored.state, stored.values);
    stored.state.nextTempId = nextTempIdBelowLocalIds(stored.state);
    return stored;
}

QJsonObject readCacheValues(KeyValueStore& store)
{
    QJsonObject values;
    store.readTransaction([&values](QSqlDatabase& db) {
        if (!hasKey(db, kCacheKey))
            values = readValues(db, nullptr);
        return true;
    });
    return values;
}

bool writeCache(KeyValueStore& store, std::optional<StoredCache>& written, const AppState& state)
{
    StoredCache next;
    next.state = cachedFields(state);
    std::optional<CacheChanges> changes;
    if (written)
        changes = cacheChanges(*written, next.state, next);
    // Filled only when the tables must be replaced: what they then hold.
    std::optional<StoredCache> replaced;
    std::optional<CacheChanges> everything;
    bool replacing = false;
    // Known to replace everything: the rows' text is made before the lock is taken.
    if (!written) {
        replaced.emplace();
        replaced->state = next.state;
        everything = cacheChanges(StoredCache(), next.state, *replaced);
    }
    const QByteArray stamp = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

    const bool ok = store.transaction([&](QSqlDatabase& db) {
        if (!ensureTables(db))
            return false;
        replacing = !changes || readKey(db, kStampKey).value_or(QByteArray()) != written->stamp;
        if (!replacing)
            return applyChanges(db, *changes) && putKey(db, kStampKey, stamp);
        // Unknown, or changed behind this writer's back: every row anew.
        if (!everything) {
            replaced.emplace();
            replaced->state = next.state;
            everything = cacheChanges(StoredCache(), next.state, *replaced);
        }
        return clearAll(db) && applyChanges(db, *everything) && putKey(db, kStampKey, stamp);
    });
    if (!ok)
        return false;
    written = replacing ? std::move(*replaced) : std::move(next);
    written->stamp = stamp;
    return true;
}

bool removeStoredCache(KeyValueStore& store)
{
    const QByteArray stamp = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return store.transaction([&stamp](QSqlDatabase& db) {
        return ensureTables(db) && clearAll(db) && putKey(db, kStampKey, stamp);
    });
}
