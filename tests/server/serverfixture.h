// What the HTTP-level server suites share: the real tavrel-server binary over a fresh database
// (a SQLite file in a temporary directory, or a new database on the throw-away PostgreSQL cluster
// the run was given), its command line, and calls to it as the client makes them.
//
// Each target defines TAVREL_SERVER_BIN_DEFAULT (see CMakeLists.txt); TAVREL_SERVER_BIN overrides it.

#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVariant>

#include <optional>
#include <utility>

namespace serverfixture {

using Headers = QList<QPair<QByteArray, QByteArray>>;

constexpr int kCallTimeoutMs = 60000;

// Why a PostgreSQL run skips itself: ctest starts it whether or not ./test made a cluster.
constexpr const char *kNoPostgres = "TAVREL_TEST_PG_URL is not set; run ./test to start a throw-away PostgreSQL";

// One answer of the server, with the headers some suites check.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray retryAfter;
    QByteArray cacheControl;
    QByteArray noSniff;
    QByteArray disposition;
    QJsonValue json; // set when the answer is JSON

    QJsonObject obj() const { return json.toObject(); }
    QJsonArray arr() const { return json.toArray(); }
    QString error() const { return obj().value(QStringLiteral("error")).toString(); }
    QString code() const { return obj().value(QStringLiteral("code")).toString(); }
    qint64 id() const { return obj().value(QStringLiteral("id")).toInteger(); }
};

// A JSON object or array as sent; a null array (no body, no Content-Type) for anything else.
inline QByteArray jsonBytes(const QJsonValue &body)
{
    if (body.isObject())
        return QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    if (body.isArray())
        return QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return {};
}

// Sends without waiting. A path may carry its query ("/x?since=..."); raw, unless null, goes as JSON.
inline QNetworkReply *send(QNetworkAccessManager &nam, const QUrl &base, const QByteArray &method, const QString &path, const QString &token,
                           const QByteArray &raw, const Headers &headers = {}, int timeoutMs = kCallTimeoutMs)
{
    QUrl url = base;
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    url.setPath(q < 0 ? path : path.left(q));
    if (q >= 0)
        url.setQuery(path.mid(q + 1));
    QNetworkRequest req(url);
    req.setTransferTimeout(timeoutMs);
    if (!raw.isNull())
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    for (const auto &[name, value] : headers)
        req.setRawHeader(name, value);
    return nam.sendCustomRequest(req, method, raw);
}

// Waits for the reply and takes it apart; the reply is deleted later.
inline Answer read(QNetworkReply *reply, int timeoutMs = kCallTimeoutMs)
{
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(timeoutMs);
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    a.retryAfter = reply->rawHeader("Retry-After");
    a.cacheControl = reply->rawHeader("Cache-Control");
    a.noSniff = reply->rawHeader("X-Content-Type-Options");
    a.disposition = reply->rawHeader("Content-Disposition");
    // Wrapped in an array so that "null" and other bare values parse too.
    if (!a.body.isEmpty() && a.contentType.startsWith("application/json"))
        a.json = QJsonDocument::fromJson("[" + a.body + "]").array().at(0);
    reply->deleteLater();
    return a;
}

inline QString serverBinary()
{
    return qEnvironmentVariable("TAVREL_SERVER_BIN", QStringLiteral(TAVREL_SERVER_BIN_DEFAULT));
}

inline bool postgresRequested()
{
    return qEnvironmentVariable("TAVREL_TEST_BACKEND") == QLatin1String("postgres");
}

// Points a QPSQL connection at the database of a postgres:// URL.
inline void connectTo(QSqlDatabase &db, const QUrl &url)
{
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setUserName(url.userName());
    db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
}

// The first column of every row sql answers, on a connection of its own to a server's database:
// the SQLite file in dataDir when dbUrl is empty. nullopt when the database or the query fails.
inline std::optional<QVariantList> firstColumn(const QString &dataDir, const QString &dbUrl, const QString &sql,
                                               const QString &connection = QStringLiteral("behind-the-server"))
{
    std::optional<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(dbUrl.isEmpty() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), connection);
        if (dbUrl.isEmpty()) {
            db.setDatabaseName(QDir(dataDir).filePath(QStringLiteral("tavrel.sqlite")));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        } else {
            connectTo(db, QUrl(dbUrl));
        }
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                rows.emplace();
                while (q.next())
                    rows->append(q.value(0));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

struct CliResult {
    int exitCode = -1; // -1 when it did not start, did not finish or crashed
    QByteArray out;
};

enum class PasswordVia { Environment, Stdin };

// Runs a tavrel-server command with TAVREL_ADMIN_PASSWORD set to password (or, with Stdin, unset
// and the password written to its input); its errors go to the test's output.
inline CliResult runCommand(const QString &bin, const QStringList &args, const QByteArray &password, PasswordVia via = PasswordVia::Environment)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TAVREL_ADMIN_PASSWORD"));
    if (via == PasswordVia::Environment)
        env.insert(QStringLiteral("TAVREL_ADMIN_PASSWORD"), QString::fromUtf8(password));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(bin, args);
    if (!p.waitForStarted(10000))
        return {};
    if (via == PasswordVia::Stdin)
        p.write(password + '\n');
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

// Waits for a started `serve` to print the address it listens on, serving events meanwhile (a
// suite's fake services run on this thread). The line it printed, or why there was none.
inline bool awaitListening(QProcess &server, QUrl *base, QString *line)
{
    if (!server.waitForStarted(10000)) {
        *line = QStringLiteral("did not start");
        return false;
    }
    // A server that never says where it listens is caught by the check of the line below.
    (void)QTest::qWaitFor([&] { return server.canReadLine() || server.state() != QProcess::Running; }, 30000);
    *line = QString::fromUtf8(server.readLine()).trimmed();
    if (!line->startsWith(QLatin1String("listening on http://127.0.0.1:")))
        return false;
    *base = QUrl(line->section(QLatin1Char(' '), 2, 2));
    return true;
}

// Ends a server: asked to stop first when graceful, killed otherwise or when it does not.
inline void stopServer(QProcess &server, bool graceful)
{
    if (server.state() == QProcess::NotRunning)
        return;
    if (graceful) {
        server.terminate();
        if (server.waitForFinished(15000))
            return;
    }
    server.kill();
    server.waitForFinished(10000);
}

// Databases made on the run's PostgreSQL cluster through one administrative connection, named
// "pgadmin" so that a suite can reach it, and dropped again at the end.
class ThrowawayPostgres {
public:
    static constexpr const char *kConnection = "pgadmin";

    // Opens the connection to the cluster at adminUrl; false, with the reason, when it fails.
    bool open(const QString &adminUrl, QString *why)
    {
        m_adminUrl = QUrl(adminUrl);
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(kConnection));
        connectTo(admin, m_adminUrl);
        if (admin.open())
            return true;
        *why = admin.lastError().text();
        return false;
    }

    // A new, empty database named prefix and random digits; its URL, or empty (with the reason).
    QString create(const QString &prefix, QString *why)
    {
        const QString name = prefix + QString::number(QRandomGenerator::global()->generate());
        {
            QSqlQuery q(QSqlDatabase::database(QLatin1String(kConnection)));
            // The name is made here from digits only; CREATE DATABASE takes no parameters.
            if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(name))) {
                *why = q.lastError().text();
                return {};
            }
        }
        m_names << name;
        QUrl url = m_adminUrl;
        url.setPath(QLatin1Char('/') + name);
        return url.toString();
    }

    // The name of the first database made, for statements about it.
    QString firstName() const { return m_names.value(0); }

    void dropAll()
    {
        if (!QSqlDatabase::contains(QLatin1String(kConnection)))
            return;
        {
            QSqlQuery q(QSqlDatabase::database(QLatin1String(kConnection)));
            for (const QString &name : std::as_const(m_names))
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        }
        m_names.clear();
        QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    }

private:
    QUrl m_adminUrl;
    QStringList m_names;
};

// One server over one fresh database, for a suite that starts it in initTestCase and stops it in
// cleanupTestCase. Without TAVREL_TEST_BACKEND=postgres the database is a SQLite file in dir.
class ServerFixture {
public:
    QTemporaryDir dir;
    QString bin = serverBinary();
    QString dbUrl; // empty on SQLite
    QProcess server;
    QUrl base;
    QNetworkAccessManager nam;
    ThrowawayPostgres postgres;
    int timeoutMs = kCallTimeoutMs;

    // For a PostgreSQL run without a cluster, which the suite skips.
    static bool backendMissing() { return postgresRequested() && qEnvironmentVariable("TAVREL_TEST_PG_URL").isEmpty(); }

    // Makes the run's database (a new PostgreSQL database named prefix and digits, for that
    // backend); false, with the reason, when it could not.
    bool prepare(const QString &prefix, QString *why)
    {
        if (!dir.isValid()) {
            *why = QStringLiteral("no temporary directory");
            return false;
        }
        if (!QFile::exists(bin)) {
            *why = bin;
            return false;
        }
        if (!postgresRequested())
            return true;
        if (!postgres.open(qEnvironmentVariable("TAVREL_TEST_PG_URL"), why))
            return false;
        dbUrl = postgres.create(prefix, why);
        return !dbUrl.isEmpty();
    }

    // The flags that point a command at the run's database.
    QStringList dbArgs() const
    {
        QStringList a{QStringLiteral("--data-dir"), dir.path()};
        if (!dbUrl.isEmpty())
            a << QStringLiteral("--database") << dbUrl;
        return a;
    }

    CliResult command(const QStringList &args, const QByteArray &password, PasswordVia via = PasswordVia::Environment) const
    {
        return runCommand(bin, args, password, via);
    }

    // tavrel-server create-shop on the run's database.
    CliResult createShop(const QString &name, const QString &adminName, const QString &adminEmail, const QByteArray &password,
                         PasswordVia via = PasswordVia::Environment) const
    {
        return command(QStringList{QStringLiteral("create-shop")} + dbArgs()
                           + QStringList{QStringLiteral("--name"), name, QStringLiteral("--admin-name"), adminName, QStringLiteral("--admin-email"),
                                         adminEmail},
                       password, via);
    }

    // Starts `serve` on a free loopback port with the extra flags and waits until it listens;
    // line is what it printed first.
    bool serve(const QStringList &extra, QString *line)
    {
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(bin, QStringList{QStringLiteral("serve")} + dbArgs() + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}
                              + extra);
        return awaitListening(server, &base, line);
    }

    Answer callRaw(const QByteArray &method, const QString &path, const QString &token, const QByteArray &raw, const Headers &headers = {})
    {
        return read(send(nam, base, method, path, token, raw, headers, timeoutMs), timeoutMs);
    }

    Answer call(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body = QJsonValue::Undefined,
                const Headers &headers = {})
    {
        return callRaw(method, path, token, jsonBytes(body), headers);
    }

    // A session token, or empty when the sign-in was refused.
    QString loginAs(const QString &email, const QString &password)
    {
        const Answer a = call("POST", QStringLiteral("/employees/login"), QString(),
                              QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
        return a.status == 200 ? a.obj().value(QStringLiteral("token")).toString() : QString();
    }

    // The first column of what sql answers on the server's database, behind its back.
    std::optional<QVariantList> onDatabase(const QString &sql) const { return firstColumn(dir.path(), dbUrl, sql); }

    // The first value sql answers (null when no row); nullopt when it fails.
    std::optional<QVariant> valueOnDatabase(const QString &sql) const
    {
        const std::optional<QVariantList> rows = onDatabase(sql);
        if (!rows)
            return std::nullopt;
        return rows->isEmpty() ? QVariant() : rows->first();
    }

    // Stops the server and drops the run's database.
    void tearDown(bool graceful)
    {
        stopServer(server, graceful);
        postgres.dropAll();
    }
};

} // namespace serverfixture
