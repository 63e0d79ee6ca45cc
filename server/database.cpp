#include "database.h"

#include <QDir>
#include <QSqlError>
#include <QUrl>
#include <QUuid>
#include <QtDebug>

namespace {

// Only the first line of a driver message: later lines may quote stored values.
QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

Database::~Database()
{
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

std::optional<Database *> Database::open(const QString &dataDir, const QString &url, QString *error)
{
    auto db = new Database;
    db->m_name = QStringLiteral("tavrel-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (url.isEmpty()) {
        if (!QDir().mkpath(dataDir)) {
            *error = QStringLiteral("Cannot create the data directory %1").arg(dataDir);
            delete db;
            return std::nullopt;
        }
        db->m_dialect = Dialect::Sqlite;
        db->m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->m_name);
        db->m_db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("tavrel.sqlite")));
        // Another process holding the write lock longer than this gets a 503 with Retry-After.
        db->m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    } else {
        const QUrl u(url);
        const QString scheme = u.scheme();
        if (!u.isValid() || (scheme != QLatin1String("postgres") && scheme != QLatin1String("postgresql"))
            || u.host().isEmpty() || u.path().size() < 2) {
            *error = QStringLiteral("The database address must look like postgres://USER[:PASSWORD]@HOST:PORT/DATABASE");
            delete db;
            return std::nullopt;
        }
        db->m_dialect = Dialect::Postgres;
        db->m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), db->m_name);
        db->m_db.setHostName(u.host());
        db->m_db.setPort(u.port(5432));
        db->m_db.setUserName(u.userName(QUrl::FullyDecoded));
        db->m_db.setPassword(u.password(QUrl::FullyDecoded));
        db->m_db.setDatabaseName(u.path(QUrl::FullyDecoded).mid(1));
    }
    if (!db->m_db.open()) {
        *error = QStringLiteral("Cannot open the database: %1").arg(firstLine(db->m_db.lastError().text()));
        delete db;
        return std::nullopt;
    }
    if (db->m_dialect == Dialect::Sqlite) {
        for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA synchronous=NORMAL"}) {
            if (!db->run(QString::fromLatin1(pragma))) {
                *error = QStringLiteral("Cannot prepare the SQLite database");
                delete db;
                return std::nullopt;
            }
        }
    } else {
        db->run(QStringLiteral("SET client_min_messages TO WARNING"));
    }
    return db;
}

std::optional<QSqlQuery> Database::run(const QString &sql, const QVariantList &args)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // PostgreSQL cannot prepare DDL and settings, so statements without values run directly.
    if (args.isEmpty()) {
        if (!q.exec(sql)) {
            qWarning().noquote() << "SQL failed:" << firstLine(q.lastError().text()) << "in:" << sql.left(80);
            noteFailure(q.lastError());
            return std::nullopt;
        }
        return q;
    }
    if (!q.prepare(sql)) {
        qWarning().noquote() << "SQL prepare failed:" << firstLine(q.lastError().text()) << "in:" << sql.left(80);
        noteFailure(q.lastError());
        return std::nullopt;
    }
    for (const QVariant &a : args)
        q.addBindValue(a);
    if (!q.exec()) {
        qWarning().noquote() << "SQL failed:" << firstLine(q.lastError().text()) << "in:" << sql.left(80);
        noteFailure(q.lastError());
        return std::nullopt;
    }
    return q;
}

std::optional<qint64> Database::insert(const QString &sql, const QVariantList &args)
{
    auto q = run(sql, args);
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toLongLong();
}

std::optional<QVariant> Database::scalar(const QString &sql, const QVariantList &args)
{
    auto q = run(sql, args);
    if (!q)
        return std::nullopt;
    if (!q->next())
        return QVariant();
    return q->value(0);
}

bool Database::begin()
{
    // SQLite: take the write lock at once. A transaction that reads first and writes later would
    // fail at its first write if another connection wrote in between, instead of waiting.
    if (m_dialect == Dialect::Sqlite) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            qWarning().noquote() << "Cannot begin a transaction:" << firstLine(q.lastError().text());
            noteFailure(q.lastError());
            return false;
        }
        return true;
    }
    if (!m_db.transaction()) {
        qWarning().noquote() << "Cannot begin a transaction:" << firstLine(m_db.lastError().text());
        noteFailure(m_db.lastError());
        return false;
    }
    return true;
}

bool Database::beginSnapshot()
{
    QSqlQuery q(m_db);
    const QString sql = m_dialect == Dialect::Sqlite ? QStringLiteral("BEGIN")
                                                     : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (!q.exec(sql)) {
        noteFailure(q.lastError());
        return false;
    }
    return true;
}

void Database::noteFailure(const QSqlError &error)
{
    if (m_dialect == Dialect::Sqlite) {
        // SQLITE_BUSY and SQLITE_LOCKED, with their extended codes.
        bool ok = false;
        const int code = error.nativeErrorCode().toInt(&ok);
        if (ok && ((code & 0xff) == 5 || (code & 0xff) == 6))
            m_trouble = Trouble::Busy;
        return;
    }
    // A statement can fail for its own reasons; only a connection that no longer answers a
    // trivial query is lost.
    if (error.type() == QSqlError::ConnectionError || !healthy())
        m_trouble = Trouble::Unreachable;
}

bool Database::healthy()
{
    QSqlQuery q(m_db);
    if (m_db.isOpen() && q.exec(QStringLiteral("SELECT 1")) && q.next())
        return true;
    // The connection is found lost only when it is used; the next ready() opens it again.
    if (m_dialect == Dialect::Postgres)
        m_trouble = Trouble::Unreachable;
    return false;
}

bool Database::ready()
{
    const bool lost = m_trouble == Trouble::Unreachable;
    m_trouble = Trouble::None;
    if (!lost && m_db.isOpen())
        return true;
    if (m_dialect == Dialect::Sqlite)
        return m_db.isOpen() || m_db.open();
    // A dead server is not asked again on every request.
    if (!m_nextReopen.hasExpired()) {
        m_trouble = Trouble::Unreachable;
        return false;
    }
    m_db.close();
    if (m_db.open()) {
        QSqlQuery(m_db).exec(QStringLiteral("SET client_min_messages TO WARNING"));
        qInfo("The database connection was opened again");
        return true;
    }
    qWarning().noquote() << "The database is unreachable:" << firstLine(m_db.lastError().text());
    m_nextReopen.setRemainingTime(1000);
    m_trouble = Trouble::Unreachable;
    return false;
}

bool Database::commit()
{
    if (!m_db.commit()) {
        qWarning().noquote() << "Cannot commit:" << firstLine(m_db.lastError().text());
        m_db.rollback();
        return false;
    }
    return true;
}

void Database::rollback()
{
    m_db.rollback();
}
