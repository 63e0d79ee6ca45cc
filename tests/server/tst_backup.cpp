// tavrel-server backup and restore of the SQLite database: a backup taken while clients write
// holds every write acknowledged before it began and restores into a sound, servable database;
// restore refuses what is not a sound Tavrel database and a data directory a server is using.

#include "serverfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Cli {
    int exitCode = -1;
    QString out, err;
};

// The first column of every row of sql over the SQLite file at path; a failure is a row "error: ...".
QStringList column(const QString &path, const QString &sql)
{
    static int serial = 0;
    const QString name = QStringLiteral("inspect-%1").arg(++serial);
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return {QStringLiteral("error: ") + db.lastError().text()};
        QSqlQuery q(db);
        if (!q.exec(sql))
            rows << QStringLiteral("error: ") + q.lastError().text();
        while (q.next())
            rows << q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void backupDuringWrites();
    void backupRefused_data();
    void backupRefused();
    void restoreRefused_data();
    void restoreRefused();
    void restoreAfterCrash();

private:
    Cli run(const QStringList &args);
    bool startServer(QProcess &server, const QString &dataDir, QUrl *base);
    QNetworkReply *send(QNetworkAccessManager &nam, const QUrl &base, const QByteArray &method, const QString &path, const QString &token,
                        const QJsonObject &body = {});
    QJsonValue call(const QUrl &base, const QByteArray &method, const QString &path, const QString &token, const QJsonObject &body = {},
                    int *status = nullptr);
    QString login(const QUrl &base, const QString &email);
    bool createShop(const QString &dataDir, const QString &name, const QString &email);
    QString dir(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

    QTemporaryDir m_tmp;
    QString m_bin, m_live, m_idle, m_backup;
    QProcess m_server;
    QUrl m_base;
    QString m_token;
    QNetworkAccessManager m_nam;
};

// ---------------------------------------------------------------- fixture

Cli TestBackup::run(const QStringList &args)
{
    QProcess p;
    p.start(m_bin, args);
    Cli r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool TestBackup::createShop(const QString &dataDir, const QString &name, const QString &email)
{
    const QStringList args{"create-shop", "--data-dir", dataDir, "--name", name, "--admin-name", "Ann Admin", "--admin-email", email};
    return serverfixture::runCommand(m_bin, args, "admin-password").exitCode == 0;
}

bool TestBackup::startServer(QProcess &server, const QString &dataDir, QUrl *base)
{
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(m_bin, {"serve", "--data-dir", dataDir, "--listen", "127.0.0.1:0", "--workers", "6"});
    QString line;
    return serverfixture::awaitListening(server, base, &line);
}

QNetworkReply *TestBackup::send(QNetworkAccessManager &nam, const QUrl &base, const QByteArray &method, const QString &path,
                                const QString &token, const QJsonObject &body)
{
    // An empty object sends no body at all.
    return serverfixture::send(nam, base, method, path, token, body.isEmpty() ? QByteArray() : serverfixture::jsonBytes(body));
}

QJsonValue TestBackup::call(const QUrl &base, const QByteArray &method, const QString &path, const QString &token, const QJsonObject &body,
                            int *status)
{
    const serverfixture::Answer a = serverfixture::read(send(m_nam, base, method, path, token, body));
    if (status)
        *status = a.status;
    return a.json;
}

QString TestBackup::login(const QUrl &base, const QString &email)
{
    return call(base, "POST", "/employees/login", QString(), {{"email", email}, {"password", "admin-password"}})
        .toObject()
        .value("token")
        .toString();
}

void TestBackup::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_bin = serverfixture::serverBinary();
    QVERIFY2(QFile::exists(m_bin), qPrintable(m_bin));
    m_live = dir("live");
    m_idle = dir("idle");
    QVERIFY(createShop(m_live, "Alpha Garage", "ann@alpha.test"));
    QVERIFY(createShop(m_idle, "Idle Motors", "ann@idle.test"));
    QVERIFY(startServer(m_server, m_live, &m_base));
    m_token = login(m_base, "ann@alpha.test");
    QVERIFY(!m_token.isEmpty());
}

void TestBackup::cleanupTestCase()
{
    serverfixture::stopServer(m_server, true);
}

// ---------------------------------------------------------------- backup

void TestBackup::backupDuringWrites()
{
    // Four clients each create customers one after another, without pause, until told to stop.
    struct Client {
        std::unique_ptr<QNetworkAccessManager> nam = std::make_unique<QNetworkAccessManager>();
        int sent = 0;
    };
    std::vector<Client> clients(4);
    QElapsedTimer clock;
    clock.start();
    QList<QPair<qint64, qint64>> acknowledged; // customer id, when its 201 arrived
    QStringList failures;
    bool stopping = false;
    int running = 0;
    std::function<void(int)> next = [&](int c) {
        if (stopping) {
            --running;
            return;
        }
        Client &client = clients[c];
        const QString name = QStringLiteral("c%1-%2").arg(c).arg(++client.sent);
        QNetworkReply *reply = send(*client.nam, m_base, "POST", "/customers", m_token, {{"first_name", "Burst"}, {"last_name", name}});
        connect(reply, &QNetworkReply::finished, this, [&, reply, c] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            if (status == 201)
                acknowledged.append({QJsonDocument::fromJson(body).object().value("id").toInteger(), clock.nsecsElapsed()});
            else
                failures << QStringLiteral("%1 %2").arg(status).arg(QString::fromUtf8(body.left(200)));
            next(c);
        });
    };
    for (int c = 0; c < int(clients.size()); ++c) {
        ++running;
        next(c);
    }
    QTRY_VERIFY_WITH_TIMEOUT(acknowledged.size() >= 60 || !failures.isEmpty(), 60000);

    const QString out = dir("during-writes.sqlite");
    const qint64 backupStarted = clock.nsecsElapsed();
    QProcess backup;
    qint64 backupFinished = 0;
    connect(&backup, &QProcess::finished, this, [&] { backupFinished = clock.nsecsElapsed(); });
    backup.start(m_bin, {"backup", "--data-dir", m_live, "--out", out});
    QTRY_VERIFY_WITH_TIMEOUT(backupFinished > 0, 60000);
    const qsizetype doneAt = acknowledged.size();
    QTRY_VERIFY_WITH_TIMEOUT(acknowledged.size() >= doneAt + 20 || !failures.isEmpty(), 60000);
    stopping = true;
    QTRY_COMPARE_WITH_TIMEOUT(running, 0, 60000);

    // Writers went on while the copy was made, and none was turned away.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1String("; "))));
    QVERIFY(std::count_if(acknowledged.cbegin(), acknowledged.cend(), [&](const auto &a) {
                return a.second > backupStarted && a.second < backupFinished;
            }) > 0);
    QVERIFY2(backup.exitStatus() == QProcess::NormalExit && backup.exitCode() == 0, backup.readAllStandardError().constData());
    QVERIFY(QString::fromUtf8(backup.readAllStandardOutput()).contains(QLatin1String("integrity check ok")));
    QCOMPARE(entries(m_tmp.path()).filter(QStringLiteral("partial")), QStringList());

    const QString restored = dir("restored");
    const Cli restore = run({"restore", "--data-dir", restored, "--from", out});
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    const QString file = QDir(restored).filePath("tavrel.sqlite");
    QCOMPARE(column(file, "PRAGMA integrity_check"), QStringList{"ok"});
    const QStringList ids = column(file, "SELECT id FROM customers WHERE first_name = 'Burst'");
    const QSet<QString> present(ids.cbegin(), ids.cend());
    QStringList missing;
    int before = 0;
    for (const auto &[id, at] : std::as_const(acknowledged)) {
        if (at >= backupStarted)
            continue;
        ++before;
        if (!present.contains(QString::number(id)))
            missing << QString::number(id);
    }
    QVERIFY(before >= 60);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("acknowledged before the backup but missing: ") + missing.join(QLatin1Char(' '))));
    // The backup is one moment: it does not hold writes acknowledged after it finished.
    QVERIFY(ids.size() < acknowledged.size());

    // Restored, the copy is served as it was.
    QProcess server;
    QUrl base;
    QVERIFY(startServer(server, restored, &base));
    const QString token = login(base, "ann@alpha.test");
    int status = 0;
    const QJsonArray customers = call(base, "GET", "/customers", token, {}, &status).toArray();
    server.terminate();
    QVERIFY(server.waitForFinished(15000));
    QCOMPARE(status, 200);
    QCOMPARE(customers.size(), ids.size());
}

void TestBackup::backupRefused_data()
{
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("existing"); // what FILE holds before; empty: no such file
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("file exists") << "live" << "keep me" << QStringList() << 1 << "give --force";
    QTest::newRow("--force replaces it") << "live" << "replace me" << QStringList{"--force"} << 0 << "";
    QTest::newRow("no database in the data directory") << "empty" << "" << QStringList() << 1 << "no database";
    QTest::newRow("PostgreSQL names pg_dump, not the password")
        << "live" << "" << QStringList{"--database", "postgres://tavrel:s3cret@db.example:5433/shop"} << 2 << "pg_dump --format=custom";
}

void TestBackup::backupRefused()
{
    QFETCH(QString, dataDir);
    QFETCH(QString, existing);
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString data = dir(dataDir);
    QVERIFY(QDir().mkpath(data));
    const QString outDir = dir(QStringLiteral("out-%1").arg(QTest::currentDataTag()).replace(QRegularExpression("\\W"), "_"));
    QVERIFY(QDir().mkpath(outDir));
    const QString out = QDir(outDir).filePath("backup.sqlite");
    if (!existing.isEmpty()) {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing.toUtf8());
    }
    const QStringList dataBefore = entries(data);
    const Cli r = run(QStringList{"backup", "--data-dir", data, "--out", out} + extra);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QLatin1String("s3cret")), qPrintable(r.err));
    // Neither a half-made copy nor a database made up where there was none.
    QCOMPARE(entries(outDir), existing.isEmpty() && exitCode != 0 ? QStringList() : QStringList{"backup.sqlite"});
    QCOMPARE(entries(data).filter(QStringLiteral("tavrel.sqlite")).isEmpty(), dataBefore.filter(QStringLiteral("tavrel.sqlite")).isEmpty());
    if (exitCode == 0)
        QCOMPARE(column(out, "PRAGMA integrity_check"), QStringList{"ok"});
    else if (!existing.isEmpty())
        QCOMPARE(QFile(out).size(), existing.size());
}

// ---------------------------------------------------------------- restore

void TestBackup::restoreRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("intoRunning");
    QTest::addColumn<QString>("message");

    QTest::newRow("text file") << "text" << false << "not a readable SQLite database";
    QTest::newRow("SQLite but not Tavrel") << "foreign" << false << "not a Tavrel database";
    QTest::newRow("made by a newer server") << "newer" << false << "newer tavrel-server";
    QTest::newRow("cut short") << "truncated" << false << "cannot be restored";
    QTest::newRow("a running server's data directory") << "good" << true << "in use";
}

void TestBackup::restoreRefused()
{
    QFETCH(QString, source);
    QFETCH(bool, intoRunning);
    QFETCH(QString, message);

    if (m_backup.isEmpty()) {
        m_backup = dir("good.sqlite");
        const Cli made = run({"backup", "--data-dir", m_live, "--out", m_backup});
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    }
    const QString from = dir(source + QStringLiteral(".sqlite"));
    if (source != QLatin1String("good")) {
        QFile::remove(from);
        if (source == QLatin1String("text")) {
            QFile f(from);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("name,phone\nCarla,555-0100\n");
        } else if (source == QLatin1String("foreign")) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "foreign");
            db.setDatabaseName(from);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("foreign");
        } else if (source == QLatin1String("newer")) {
            QVERIFY(QFile::copy(m_backup, from));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "newer");
            db.setDatabaseName(from);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("INSERT INTO schema_version (version, applied_at) VALUES (9999, '2030-01-01T00:00:00.000Z')"));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("newer");
        } else if (source == QLatin1String("truncated")) {
            QVERIFY(QFile::copy(m_backup, from));
            QFile f(from);
            QVERIFY(f.setPermissions(f.permissions() | QFile::WriteOwner));
            QVERIFY(f.resize(f.size() / 2));
        }
    }

    const QString target = intoRunning ? m_live : m_idle;
    const QString file = QDir(target).filePath("tavrel.sqlite");
    const QByteArray before = digest(file);
    const QStringList filesBefore = entries(target);
    const Cli r = run({"restore", "--data-dir", target, "--from", from});
    QVERIFY2(r.exitCode != 0, qPrintable(r.out));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Nothing in the data directory was touched: no side copy, no leftover, the same database.
    QCOMPARE(entries(target), filesBefore);
    QCOMPARE(digest(file), before);
    if (intoRunning) {
        int status = 0;
        call(m_base, "POST", "/customers", m_token, {{"first_name", "Still"}, {"last_name", "Served"}}, &status);
        QCOMPARE(status, 201);
    } else {
        QCOMPARE(column(file, "SELECT name FROM shops"), QStringList{"Idle Motors"});
    }
}

void TestBackup::restoreAfterCrash()
{
    // A server killed outright leaves its last writes in the WAL file beside the database. Restore
    // keeps them in the side copy, and they must not leak into the restored database.
    const QString data = dir("crashed");
    QVERIFY(createShop(data, "Crashed Garage", "ann@crashed.test"));
    QProcess server;
    QUrl base;
    QVERIFY(startServer(server, data, &base));
    const QString token = login(base, "ann@crashed.test");
    int status = 0;
    call(base, "POST", "/customers", token, {{"first_name", "Last"}, {"last_name", "Before Crash"}}, &status);
    QCOMPARE(status, 201);
    server.kill();
    QVERIFY(server.waitForFinished(15000));
    const QString file = QDir(data).filePath("tavrel.sqlite");
    QVERIFY(QFileInfo(file + "-wal").size() > 0);

    if (m_backup.isEmpty()) {
        m_backup = dir("good.sqlite");
        QCOMPARE(run({"backup", "--data-dir", m_live, "--out", m_backup}).exitCode, 0);
    }
    const Cli r = run({"restore", "--data-dir", data, "--from", m_backup});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList sides = entries(data).filter(QStringLiteral("before-restore"));
    QCOMPARE(sides.size(), 1);
    QVERIFY2(r.out.contains(sides.first()), qPrintable(r.out));
    QCOMPARE(entries(data), (QStringList{"tavrel.sqlite", sides.first()}));

    const QString side = QDir(data).filePath(sides.first());
    QCOMPARE(column(side, "PRAGMA integrity_check"), QStringList{"ok"});
    QCOMPARE(column(side, "SELECT last_name FROM customers"), QStringList{"Before Crash"});
    QCOMPARE(column(file, "PRAGMA integrity_check"), QStringList{"ok"});
    QCOMPARE(column(file, "SELECT name FROM shops"), QStringList{"Alpha Garage"});
    QCOMPARE(column(file, "SELECT count(*) FROM customers WHERE last_name = 'Before Crash'"), QStringList{"0"});

    QVERIFY(startServer(server, data, &base));
    QVERIFY(!login(base, "ann@alpha.test").isEmpty());
    server.terminate();
    QVERIFY(server.waitForFinished(15000));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
