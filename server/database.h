#pragma once

#include <QDeadlineTimer>

#include "fault.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

enum class Dialect { Sqlite, Postgres };

// One connection. All its work runs on the thread that opened it; each worker has its own.
class Database {
public:
    ~Database();

    // url: empty for the SQLite file in dataDir, or postgres://USER[:PASS]@HOST[:PORT]/DB.
    static std::optional<Database *> open(const QString &dataDir, const QString &url, QString *error);

    Dialect dialect() const { return m_dialect; }

    // Runs one statement with bound parameters; nullopt (and a log line) when it fails.
    std::optional<QSqlQuery> run(const QString &sql, const QVariantList &args = {});
    // Runs a statement ending in RETURNING id and gives the id.
    std::optional<qint64> insert(const QString &sql, const QVariantList &args);
    // First column of the first row, or an invalid QVariant when there is no row; nullopt on failure.
    std::optional<QVariant> scalar(const QString &sql, const QVariantList &args = {});

    bool begin();
    // A read-only transaction whose reads all see the same moment, for answers read in parts.
    bool beginSnapshot();
    bool commit();
    void rollback();

    // Why the last failed statement failed, for answering 503 instead of 500 when the database,
    // not the request, is the trouble.
    enum class Trouble { None, Busy, Unreachable };
    Trouble trouble() const { return m_trouble; }
    // Before each request: forgets the last request's trouble and, when the PostgreSQL
    // connection was lost, opens it again (at most once a second). False while it can't.
    bool ready();
    // Whether the database answers a trivial query now.
    bool healthy();

    QSqlDatabase &connection() { return m_db; }

private:
    Database() = default;
    void noteFailure(const QSqlError &error);
    QSqlDatabase m_db;
    Trouble m_trouble = Trouble::None;
    QDeadlineTimer m_nextReopen;
    QString m_name;
    Dialect m_dialect = Dialect::Sqlite;
};

// A bound SQL NULL.
inline QVariant sqlNull() { return QVariant(); }

// Rolls back unless committed; every change runs inside one.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db), m_open(db.begin()) {}
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        return m_db.commit();
    }

private:
    Database &m_db;
    bool m_open;
};

// A read-only snapshot for an answer read in several queries; ended when the object goes.
class Snapshot {
public:
    explicit Snapshot(Database &db) : m_db(db), m_open(db.beginSnapshot()) {}
    ~Snapshot()
    {
        if (m_open)
            m_db.rollback();
    }
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;
    bool isOpen() const { return m_open; }

private:
    Database &m_db;
    bool m_open;
};
