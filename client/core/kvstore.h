#pragma once


#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// A persistent per-user map from keys to byte strings, kept in one SQLite file.
// Each write is a single statement, so a crash or power cut leaves either the old
// or the new value under a key, never a torn one.
//
// One object may be shared between threads: every thread gets its own connection
// (the sync engine writes the cache from a worker thread while the UI thread writes
// the outbox). SQLite serialises the writers; readers are not blocked (WAL).
class KeyValueStore
{
public:
    // The platform's per-user application-data folder.
    static QString defaultFolder();

    explicit KeyValueStore(const QString& folder = defaultFolder());
    ~KeyValueStore();

    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    QString filePath() const { return m_filePath; }

    // How long one statement waits for another connection's write lock before SQLite gives up.
    // Applies to connections opened afterwards.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }

    // Nothing when the key is absent or the store cannot be read.
    std::optional<QByteArray> read(const QString& key);
    // False when the store could not take the value (disk full, file unusable). A write that
    // finds the file locked by another writer (the background cache write) tries again until
    // that writer is done, so a caller that was told "saved" is not let down by a busy lock.
    bool write(const QString& key, const QByteArray& value);
    bool remove(const QString& key);

    // Every key that starts with `prefix`, with its value, in key order. Empty when the store
    // cannot be read.
    QList<QPair<QString, QByteArray>> readPrefix(const QString& prefix);
    // Sets (a value) or removes (nullopt) several keys in one transaction: all or none.
    using Change = QPair<QString, std::optional<QByteArray>>;
    bool writeBatch(const QList<Change>& changes);

    // Runs `work` in one write transaction on this thread's connection: committed when it
    // returns true, rolled back otherwise. Waits while another writer holds the lock; should the
    // commit still meet one, `work` runs again after a rollback, so it must not depend on
    // having run before.
    bool transaction(const std::function<bool(QSqlDatabase&)>& work);
    // Runs `work` in one read transaction: everything it reads is of one moment, whatever
    // writers do meanwhile. False when the store cannot be read or `work` says so.
    bool readTransaction(const std::function<bool(QSqlDatabase&)>& work);

private:
    QString connectionName() const;
    // This thread's open connection, opened on first use.
    std::optional<QSqlDatabase> database();
    // Runs one prepared change, again while the file is locked by another writer.
    bool change(const QString& sql, const QList<QVariant>& values);

    QString m_filePath;
    QString m_connectionPrefix;
    int m_busyTimeoutMs = 5000;
};
