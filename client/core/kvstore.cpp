#include "core/kvstore.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

namespace {

QAtomicInteger<quint64> nextInstance;

const QString kFileName = QStringLiteral("tavrel.sqlite");

// However long another writer holds the lock, a change is given up only after this: a writer
// that holds it longer has hung, and the caller must hear of the failure.
constexpr int kLockedGiveUpMs = 120'000;

// SQLITE_BUSY and SQLITE_LOCKED (and their extended codes): another connection holds the lock.
bool lockedOut(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

void closeConnection(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QString KeyValueStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

KeyValueStore::KeyValueStore(const QString& folder)
    : m_filePath(QDir(folder).filePath(kFileName))
    , m_connectionPrefix(QStringLiteral("tavrel-kv-%1-").arg(nextInstance.fetchAndAddRelaxed(1)))
{
    QDir().mkpath(folder);
}

KeyValueStore::~KeyValueStore()
{
    // A connection may only be closed by the thread that opened it; those of
    // worker threads close when their thread finishes.
    const QString own = connectionName();
    if (QSqlDatabase::contains(own))
        closeConnection(own);
}

QString KeyValueStore::connectionName() const
{
    return m_connectionPrefix
        + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

std::optional<QSqlDatabase> KeyValueStore::database()
{
    const QString name = connectionName();
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_filePath);
        // A second thread writing at the same moment waits instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
        QThread* thread = QThread::currentThread();
        if (QCoreApplication::instance() && thread != QCoreApplication::instance()->thread()) {
            QObject::connect(thread, &QThread::finished, thread,
                             [name] { closeConnection(name); }, Qt::DirectConnection);
        }
    }
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isOpen())
        return db;
    if (!db.open())
        return std::nullopt;
    QSqlQuery query(db);
    // WAL with full sync: a committed write survives a power cut; an interrupted
    // one rolls back to the previous value.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS records "
                                   "(key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)"))) {
        db.close();
        return std::nullopt;
    }
    return db;
}

std::optional<QByteArray> KeyValueStore::read(const QString& key)
{
    const auto db = database();
    if (!db)
        return std::nullopt;
    QSqlQuery query(*db);
    query.prepare(QStringLiteral("SELECT value FROM records WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toByteArray();
}

bool KeyValueStore::write(const QString& key, const QByteArray& value)
{
    // A null QByteArray would bind as SQL NULL and break the NOT NULL rule.
    return change(QStringLiteral("INSERT OR REPLACE INTO records (key, value) VALUES (?, ?)"),
                  {key, value.isNull() ? QByteArray("") : value});
}

bool KeyValueStore::remove(const QString& key)
{
    return change(QStringLiteral("DELETE FROM records WHERE key = ?"), {key});
}

QList<QPair<QString, QByteArray>> KeyValueStore::readPrefix(const QString& prefix)
{
    QList<QPair<QString, QByteArray>> rows;
    const auto db = database();
    if (!db)
        return rows;
    QSqlQuery query(*db);
    // A range instead of LIKE: the prefix may hold LIKE's wildcards, and the range uses the key's index.
    query.prepare(QStringLiteral("SELECT key, value FROM records WHERE key >= ? AND key < ? ORDER BY key"));
    query.addBindValue(prefix);
    query.addBindValue(prefix + QChar(0xFFFF));
    if (!query.exec())
        return rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toByteArray()});
    return rows;
}

bool KeyValueStore::writeBatch(const QList<Change>& changes)
{
    if (changes.isEmpty())
        return true;
    return transaction([&changes](QSqlDatabase& db) {
        QSqlQuery put(db);
        QSqlQuery drop(db);
        put.prepare(QStringLiteral("INSERT OR REPLACE INTO records (key, value) VALUES (?, ?)"));
        drop.prepare(QStringLiteral("DELETE FROM records WHERE key = ?"));
        for (const Change& change : changes) {
            QSqlQuery& step = change.second ? put : drop;
            step.bindValue(0, change.first);
            if (change.second)
                step.bindValue(1, change.second->isNull() ? QByteArray("") : *change.second);
            if (!step.exec())
                return false;
        }
        return true;
    });
}

bool KeyValueStore::transaction(const std::function<bool(QSqlDatabase&)>& work)
{
    const QDeadlineTimer giveUp(kLockedGiveUpMs);
    for (;;) {
        const auto db = database();
        if (!db)
            return false;
        QSqlDatabase connection = *db;
        QSqlQuery query(connection);
        // IMMEDIATE takes the write lock up front, so a busy file fails here and not half-way.
        if (query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            // Holding the write lock, the work's statements do not meet another writer: a
            // failure there is the disk's or the file's.
            if (!work(connection)) {
                query.exec(QStringLiteral("ROLLBACK"));
                return false;
            }
            if (query.exec(QStringLiteral("COMMIT")))
                return true;
            const QSqlError failure = query.lastError();
            query.exec(QStringLiteral("ROLLBACK"));
            if (!lockedOut(failure) || giveUp.hasExpired())
                return false;
        } else if (!lockedOut(query.lastError()) || giveUp.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
}

bool KeyValueStore::readTransaction(const std::function<bool(QSqlDatabase&)>& work)
{
    const auto db = database();
    if (!db)
        return false;
    QSqlDatabase connection = *db;
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral("BEGIN")))
        return false;
    const bool ok = work(connection);
    query.exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    return ok;
}

bool KeyValueStore::change(const QString& sql, const QList<QVariant>& values)
{
    const QDeadlineTimer giveUp(kLockedGiveUpMs);
    for (;;) {
        const auto db = database();
        if (!db)
            return false;
        QSqlQuery query(*db);
        query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (query.exec())
            return true;
        // The busy timeout already waited inside SQLite; anything but a lock is a real failure.
        if (!lockedOut(query.lastError()) || giveUp.hasExpired())
            return false;
        QThread::msleep(20);
    }
}
