#pragma once

#include "core/kvstore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The records kept between runs, each one JSON text under a fixed key. The cache and the
// outbox moved to rows of their own (localstorecache.h, outboxjournal.h); their keys here name
// the older single records, read once and turned into rows.
inline const QString kSessionKey = QStringLiteral("tvl.session.v1");
inline const QString kSettingsKey = QStringLiteral("tvl.settings.v1");
inline const QString kPrefsKey = QStringLiteral("tvl.prefs.v1");
inline const QString kCacheKey = QStringLiteral("tvl.cache.v1");
inline const QString kOutboxKey = QStringLiteral("tvl.outbox.v1");

struct PrintPrefs
{
    bool doubleSided = true;
};

// Reads and writes the stored records. A missing or damaged record reads as its
// defaults; a failed write is dropped silently (the in-memory state stays
// authoritative for the run). Safe to use from several threads.
class LocalStore
{
public:
    explicit LocalStore(const QString& folder = KeyValueStore::defaultFolder());

    KeyValueStore& keyValueStore() { return m_store; }

    // The defaults with every top-level field of the stored object put over them.
    QJsonObject loadRecord(const QString& key, const QJsonObject& defaults);
    // The stored list; empty when absent, unreadable or not a list.
    QJsonArray loadList(const QString& key);
    void saveRecord(const QString& key, const QJsonValue& value);
    void removeRecord(const QString& key);

    PrintPrefs readPrintPrefs();
    // Puts the fields of `change` over the stored preferences.
    void writePrintPrefs(const QJsonObject& change);

private:
    std::optional<QJsonValue> loadJson(const QString& key);

    KeyValueStore m_store;
};
