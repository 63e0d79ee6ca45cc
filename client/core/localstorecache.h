#pragma once

#include "core/appstate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class KeyValueStore;

// The local cache on disk. Each kind of record has a table of its own with a row per record,
// keyed by the record's id, holding its JSON and its place in the list (the list reads back in
// the order it had). The maps kept by work order or library have a row per key. The seven single
// values are rows of the key-value table under kCacheValuePrefix, next to a stamp that every
// write renews: a writer that finds its own stamp knows the tables still hold what it wrote.
inline const QString kCacheValuePrefix = QStringLiteral("tvl.cache.v2/");
inline constexpr int kCacheListKinds = 10;

// What the cache tables hold, as last read or written.
struct StoredCache
{
    AppState state;     // the cached fields; the others keep their initial values
    QJsonObject values; // cacheValuesJson(state) as written
    std::array<QList<qint64>, kCacheListKinds> places; // of each list's rows, in list order
    QByteArray stamp;
    bool migrated = false; // this read turned an older single-record cache into rows
};

// The cached fields of `state`, the others left at their initial values.
AppState cachedFields(const AppState& state);

// Reads everything in one read transaction, from any thread. An older single-record cache is
// turned into rows first, in one transaction that also removes it. Records are taken as stored;
// a damaged row is left out. Nothing when the store cannot be read.
std::optional<StoredCache> readStoredCache(KeyValueStore& store);

// The seven single values (cacheValuesJson's form), cheap enough for the UI thread. Empty while
// an older single-record cache waits to be turned into rows.
QJsonObject readCacheValues(KeyValueStore& store);

// Brings the tables from `written` to `state` in one transaction, writing only the rows that
// differ. Every row is replaced instead when `written` is none or the tables no longer hold it
// (another writer's stamp). On success `written` describes `state`; on failure nothing changed.
bool writeCache(KeyValueStore& store, std::optional<StoredCache>& written, const AppState& state);

// Empties the tables and the single values, and drops an older single-record cache.
bool removeStoredCache(KeyValueStore& store);
