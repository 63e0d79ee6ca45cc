#pragma once
// A real tavrel-server for the sync tests: a temporary data folder (and, when the suite runs
// against PostgreSQL, a fresh database of its own), listening on a free loopback port.

#include "syncrig.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

namespace realserver {

inline const QString kEmail = QStringLiteral("ada@example.com");
inline const QString kPassword = QStringLiteral("correct horse battery");

} // namespace realserver

class RealServer
{
public:
    RealServer()
    {
        if (qEnvironmentVariable("TAVREL_TEST_BACKEND") == QLatin1String("postgres"))
            m_database = freshPostgresDatabase();
    }
    ~RealServer() { stop(); }

    static QString bin() { return qEnvironmentVariable("TAVREL_SERVER_BIN"); }
    // Whether the backend this run asked for can be had.
    bool usable() const
    {
        return qEnvironmentVariable("TAVREL_TEST_BACKEND") != QLatin1String("postgres") || !m_database.isEmpty();
    }

    bool createShop()
    {
        QProcess create;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVREL_ADMIN_PASSWORD"), realserver::kPassword);
        create.setProcessEnvironment(env);
        create.start(bin(), QStringList{"create-shop"} + storageArgs()
                                + QStringList{"--name", "Test Shop", "--admin-name", "Ada Admin", "--admin-email",
                                              realserver::kEmail});
        return create.waitForFinished(30000) && create.exitCode() == 0;
    }
    // Listens on `listen` ("127.0.0.1:0" for any free port); the address is kept for restarts.
    bool start(const QString& listen = QStringLiteral("127.0.0.1:0"))
    {
        m_serve.start(bin(), QStringList{"serve"} + storageArgs() + QStringList{"--listen", listen});
        QByteArray out;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            m_serve.waitForReadyRead(200);
            out += m_serve.readAllStandardOutput();
            const QRegularExpressionMatch m = QRegularExpression("listening on (http://[^\\s]+)").match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                address = m.captured(1);
                return true;
            }
            if (m_serve.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
    void stop()
    {
        if (m_serve.state() == QProcess::NotRunning)
            return;
        m_serve.terminate();
        if (!m_serve.waitForFinished(10000))
            m_serve.kill();
        m_serve.waitForFinished();
    }
    QString hostPort() const { return QString(address).remove(QStringLiteral("http://")); }

    QString address;

private:
    QStringList storageArgs() const
    {
        QStringList args{"--data-dir", m_data.path()};
        if (!m_database.isEmpty())
            args << "--database" << m_database;
        return args;
    }

    static QString freshPostgresDatabase()
    {
        const QString adminUrl = qEnvironmentVariable("TAVREL_TEST_PG_URL");
        if (adminUrl.isEmpty())
            return {};
        const QUrl u(adminUrl);
        // Digits only: CREATE DATABASE takes no parameters.
        const QString name = QStringLiteral("tavrel_sync_%1").arg(QRandomGenerator::global()->generate());
        const QString connection = QStringLiteral("pgadmin-") + name;
        bool created = false;
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            admin.setHostName(u.host());
            admin.setPort(u.port(5432));
            admin.setUserName(u.userName());
            admin.setPassword(u.password());
            admin.setDatabaseName(u.path().mid(1));
            if (admin.open()) {
                QSqlQuery q(admin);
                created = q.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (!created)
            return {};
        QUrl db = u;
        db.setPath(QLatin1Char('/') + name);
        return db.toString();
    }

    QTemporaryDir m_data;
    QString m_database;
    QProcess m_serve;
};

// Signs the rig in for real and returns the user's id.
inline qint64 signIn(SyncRig& rig, const QString& email = realserver::kEmail,
                     const QString& password = realserver::kPassword)
{
    const Result<QJsonValue> answer = QCoro::waitFor(rig.api->login(email, password));
    if (!answer.ok())
        return 0;
    const QJsonObject body = answer.value().toObject();
    const QJsonObject user = body.value("user").toObject();
    StatePatch p;
    p.token = std::optional(body.value("token").toString());
    p.user = std::optional(SessionUser{user.value("id").toInteger(), user.value("name").toString(), user.value("role").toString()});
    rig.store.update(p);
    return user.value("id").toInteger();
}
