// Several tavrel-server processes on one PostgreSQL database, as behind a load balancer: a
// session, the sign-in throttle, work-order numbers, Idempotency-Keys and the order of a shop's
// changes hold across processes, and processes started together on an empty database migrate it
// once. PostgreSQL only: SQLite serves one process.

#include "serverfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using serverfixture::Answer;

// One request of a batch sent all at once.
struct Call {
    int server = 0; // index into the running servers
    QByteArray method;
    QString path;
    QString token;
    QJsonObject body;
    QByteArray idempotencyKey;
};

} // namespace

class TestMultiProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void simultaneousStartMigratesOnce_data();
    void simultaneousStartMigratesOnce();
    void sessionServesOnEitherProcess_data();
    void sessionServesOnEitherProcess();
    void concurrentCreatorsGetGapFreeNumbers();
    void idempotencyKeyRunsOnceAcrossProcesses();
    void concurrentMergesAcrossProcessesKeepEveryEdit();
    // Last: it leaves this address throttled.
    void signInThrottleCountsEveryProcess();

private:
    // A new, empty database on the test cluster; its URL, or empty when it could not be made.
    QString newDatabase();
    // Starts count servers on the database together, without waiting between them, and waits until
    // each listens; false (with the reason in why) when one did not.
    bool startServers(std::vector<std::unique_ptr<QProcess>> &into, QList<QUrl> &bases, const QString &url, int count, QString *why);
    static void stopServers(std::vector<std::unique_ptr<QProcess>> &servers);
    Answer call(int server, const QByteArray &method, const QString &path, const QString &token, const QJsonObject &body = {});
    // Sends every call at once and waits for all the answers, in the calls' order.
    QList<Answer> together(const QList<Call> &calls);
    QString loginOn(int server, const QString &email, const QString &password);
    std::optional<QVariant> valueIn(const QString &url, const QString &sql);

    QTemporaryDir m_dir;
    QString m_bin = serverfixture::serverBinary();
    serverfixture::ThrowawayPostgres m_pg; // its databases are dropped at the end
    QString m_dbUrl; // the shared database of the two servers below
    std::vector<std::unique_ptr<QProcess>> m_servers;
    QList<QUrl> m_bases;
    QNetworkAccessManager m_nam;
    QString m_admin; // the shop's administrator, signed in on server 0
    qint64 m_vehicle = 0;
};

// ---------------------------------------------------------------- fixture

QString TestMultiProcess::newDatabase()
{
    QString why;
    const QString url = m_pg.create(QStringLiteral("tavrel_multi_"), &why);
    if (url.isEmpty())
        qWarning().noquote() << why;
    return url;
}

bool TestMultiProcess::startServers(std::vector<std::unique_ptr<QProcess>> &into, QList<QUrl> &bases, const QString &url, int count,
                                    QString *why)
{
    const size_t first = into.size();
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // One data directory for all: with a database URL it holds nothing shared.
        p->start(m_bin, QStringList{QStringLiteral("serve"), QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("--database"), url,
                                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--workers"), QStringLiteral("4")});
        into.push_back(std::move(p));
    }
    for (size_t i = first; i < into.size(); ++i) {
        QProcess &p = *into[i];
        if (!p.waitForStarted(10000)) {
            *why = QStringLiteral("server %1 did not start").arg(i);
            return false;
        }
        QUrl base;
        QString line;
        if (!serverfixture::awaitListening(p, &base, &line)) {
            *why = QStringLiteral("server %1 said \"%2\" and is %3").arg(i).arg(line, p.state() == QProcess::Running ? "running" : "gone");
            return false;
        }
        bases << base;
    }
    return true;
}

void TestMultiProcess::stopServers(std::vector<std::unique_ptr<QProcess>> &servers)
{
    for (auto &p : servers)
        serverfixture::stopServer(*p, true);
    servers.clear();
}

QList<Answer> TestMultiProcess::together(const QList<Call> &calls)
{
    QList<QNetworkReply *> replies;
    for (const Call &c : calls) {
        serverfixture::Headers headers;
        if (!c.idempotencyKey.isEmpty())
            headers.append({QByteArrayLiteral("Idempotency-Key"), c.idempotencyKey});
        const QByteArray raw = c.method != "GET" ? serverfixture::jsonBytes(c.body) : QByteArray();
        replies << serverfixture::send(m_nam, m_bases.at(c.server), c.method, c.path, c.token, raw, headers);
    }
    QList<Answer> out;
    for (QNetworkReply *reply : replies)
        out << serverfixture::read(reply);
    return out;
}

Answer TestMultiProcess::call(int server, const QByteArray &method, const QString &path, const QString &token, const QJsonObject &body)
{
    return together({Call{server, method, path, token, body, {}}}).value(0);
}

QString TestMultiProcess::loginOn(int server, const QString &email, const QString &password)
{
    return call(server, "POST", QStringLiteral("/employees/login"), QString(), QJsonObject{{"email", email}, {"password", password}})
        .obj()
        .value(QStringLiteral("token"))
        .toString();
}

std::optional<QVariant> TestMultiProcess::valueIn(const QString &url, const QString &sql)
{
    const std::optional<QVariantList> rows = serverfixture::firstColumn(QString(), url, sql, QStringLiteral("peek"));
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return rows->first();
}

void TestMultiProcess::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(m_bin), qPrintable(m_bin));
    const QString adminUrl = qEnvironmentVariable("TAVREL_TEST_PG_URL");
    if (adminUrl.isEmpty())
        QSKIP("TAVREL_TEST_PG_URL is not set; several server processes need a PostgreSQL database (run ./test)");
    QString why;
    QVERIFY2(m_pg.open(adminUrl, &why), qPrintable(why));

    m_dbUrl = newDatabase();
    QVERIFY(!m_dbUrl.isEmpty());
    QVERIFY2(startServers(m_servers, m_bases, m_dbUrl, 2, &why), qPrintable(why));

    QCOMPARE(serverfixture::runCommand(m_bin,
                                       QStringList{"create-shop", "--data-dir", m_dir.path(), "--database", m_dbUrl, "--name", "Alpha Garage",
                                                   "--admin-name", "Ann Admin", "--admin-email", "ann@alpha.test"},
                                       "alpha-password")
                 .exitCode,
             0);

    m_admin = loginOn(0, QStringLiteral("ann@alpha.test"), QStringLiteral("alpha-password"));
    QVERIFY(!m_admin.isEmpty());
    const qint64 customer = call(0, "POST", "/customers", m_admin, QJsonObject{{"first_name", "Maria"}, {"last_name", "Lopez"}}).id();
    m_vehicle = call(1, "POST", "/vehicles", m_admin, QJsonObject{{"customer_id", customer}, {"year", 2016}, {"make", "Nissan"}}).id();
    QVERIFY(customer > 0 && m_vehicle > 0);
}

void TestMultiProcess::cleanupTestCase()
{
    stopServers(m_servers);
    m_pg.dropAll();
}

// ---------------------------------------------------------------- tests

void TestMultiProcess::simultaneousStartMigratesOnce_data()
{
    QTest::addColumn<int>("processes");
    QTest::newRow("two") << 2;
    QTest::newRow("four") << 4;
}

// Each start upgrades an empty database or waits for the one that does; none fails on a table
// another has just made, and every schema step is recorded once.
void TestMultiProcess::simultaneousStartMigratesOnce()
{
    QFETCH(int, processes);
    const QString url = newDatabase();
    QVERIFY(!url.isEmpty());
    std::vector<std::unique_ptr<QProcess>> servers;
    QList<QUrl> bases;
    QString why;
    const bool started = startServers(servers, bases, url, processes, &why);
    stopServers(servers);
    QVERIFY2(started, qPrintable(why));
    const auto steps = valueIn(url, QStringLiteral("SELECT COUNT(*) FROM schema_version"));
    const auto newest = valueIn(url, QStringLiteral("SELECT MAX(version) FROM schema_version"));
    QVERIFY(steps && newest);
    QVERIFY(newest->toLongLong() > 0);
    QCOMPARE(steps->toLongLong(), newest->toLongLong());
}

void TestMultiProcess::sessionServesOnEitherProcess_data()
{
    QTest::addColumn<int>("signIn");
    QTest::addColumn<int>("use");
    QTest::newRow("in on the first, used on the second") << 0 << 1;
    QTest::newRow("in on the second, used on the first") << 1 << 0;
}

// The session, a list's change cursor and a sign-out all live in the database: what one process
// gave or took back counts on the other at once.
void TestMultiProcess::sessionServesOnEitherProcess()
{
    QFETCH(int, signIn);
    QFETCH(int, use);
    const QString email = QStringLiteral("wendy%1@alpha.test").arg(signIn);
    QCOMPARE(call(signIn, "POST", "/employees", m_admin,
                  QJsonObject{{"first_name", "Wendy"}, {"last_name", "Writer"}, {"email", email}, {"role", "service_writer"},
                              {"password", "writer-password"}})
                 .status,
             201);
    const QString token = loginOn(signIn, email, QStringLiteral("writer-password"));
    QVERIFY(!token.isEmpty());

    const Answer listed = call(use, "GET", "/customers", token);
    QCOMPARE(listed.status, 200);
    const QString cursor = call(signIn, "GET", "/customers?since=", token).obj().value("cursor").toString();
    QVERIFY(!cursor.isEmpty());
    const qint64 made = call(use, "POST", "/customers", token, QJsonObject{{"first_name", "Carl"}, {"last_name", "Made"}}).id();
    QVERIFY(made > 0);
    const Answer since = call(signIn, "GET", QStringLiteral("/customers?since=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor)), token);
    QCOMPARE(since.status, 200);
    QCOMPARE(since.obj().value("full").toBool(), false);
    const QJsonArray changed = since.obj().value("changed").toArray();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).toObject().value("id").toInteger(), made);

    // A password reset on the other process signs the employee out here too.
    const qint64 id = call(use, "GET", "/employees", m_admin).arr().last().toObject().value("id").toInteger();
    QCOMPARE(call(use, "POST", QStringLiteral("/employees/%1/reset-password").arg(id), m_admin,
                  QJsonObject{{"password", "another-password"}})
                 .status,
             204);
    QCOMPARE(call(signIn, "GET", "/customers", token).status, 401);
}

// Creators on both processes at once: every work order gets its own number and the numbers run
// on without a hole.
void TestMultiProcess::concurrentCreatorsGetGapFreeNumbers()
{
    constexpr int kCreators = 8;
    constexpr int kRounds = 5;
    QList<qint64> numbers;
    for (int round = 0; round < kRounds; ++round) {
        QList<Call> calls;
        for (int c = 0; c < kCreators; ++c)
            calls << Call{c % 2, "POST", QStringLiteral("/work-orders"), m_admin,
                          QJsonObject{{"vehicle_id", m_vehicle}, {"status", "open"}, {"complaint", QStringLiteral("Creator %1").arg(c)}}, {}};
        for (const Answer &a : together(calls)) {
            QCOMPARE(a.status, 201);
            bool ok = false;
            numbers << a.obj().value("order_number").toString().toLongLong(&ok);
            QVERIFY(ok);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    QCOMPARE(numbers.last() - numbers.first(), qint64(kCreators * kRounds - 1));
}

// The same keyed request sent to both processes at once runs once; both answers are its answer.
void TestMultiProcess::idempotencyKeyRunsOnceAcrossProcesses()
{
    constexpr int kKeys = 6;
    const int before = call(0, "GET", "/customers", m_admin).arr().size();
    for (int k = 0; k < kKeys; ++k) {
        const QByteArray key = "twice-" + QByteArray::number(k);
        const QJsonObject body{{"first_name", QStringLiteral("Kay%1").arg(k)}, {"last_name", "Twice"}};
        const QList<Answer> both = together({Call{0, "POST", "/customers", m_admin, body, key}, Call{1, "POST", "/customers", m_admin, body, key}});
        QCOMPARE(both[0].status, 201);
        QCOMPARE(both[1].status, 201);
        QCOMPARE(both[0].id(), both[1].id());
    }
    QCOMPARE(call(1, "GET", "/customers", m_admin).arr().size(), before + kKeys);
}

// Saves of one work order from the same base, each changing another field, arriving at both
// processes at once: each merges onto what the one before it committed, so no edit is lost.
void TestMultiProcess::concurrentMergesAcrossProcessesKeepEveryEdit()
{
    const Answer made = call(0, "POST", "/work-orders", m_admin, QJsonObject{{"vehicle_id", m_vehicle}, {"status", "open"}});
    QCOMPARE(made.status, 201);
    const QString path = QStringLiteral("/work-orders/%1").arg(made.id());
    QJsonObject base;
    for (const char *k : {"vehicle_id", "employee_id", "status", "complaint", "diagnosis", "repair", "labor", "advisor_notes",
                          "technician_notes", "mileage"})
        base.insert(QLatin1String(k), made.obj().value(QLatin1String(k)));
    base.insert(QStringLiteral("parts_lines"), QJsonArray());
    const QJsonObject edits{{"complaint", "Grinding noise"}, {"diagnosis", "Worn pads"}, {"repair", "Replaced pads"},
                            {"advisor_notes", "Call first"}, {"technician_notes", "Rotors fine"}, {"mileage", 81234},
                            {"labor", 150}, {"status", "in_progress"}};
    QList<Call> calls;
    int i = 0;
    for (auto it = edits.begin(); it != edits.end(); ++it, ++i) {
        QJsonObject body = base;
        body.insert(it.key(), it.value());
        body.insert(QStringLiteral("base"), base);
        calls << Call{i % 2, "PUT", path, m_admin, body, {}};
    }
    for (const Answer &a : together(calls))
        QCOMPARE(a.status, 200);
    QJsonObject after;
    for (const QJsonValue &v : call(1, "GET", "/work-orders", m_admin).arr()) {
        if (v.toObject().value("id").toInteger() == made.id())
            after = v.toObject();
    }
    for (auto it = edits.begin(); it != edits.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
}

// Failed sign-ins count in the database: failures spread over both processes slow the next try
// on either one as if they had all come to it.
void TestMultiProcess::signInThrottleCountsEveryProcess()
{
    const QJsonObject wrong{{"email", "ann@alpha.test"}, {"password", "not-the-password"}};
    for (int i = 0; i < 5; ++i) // the failures an address has free
        QCOMPARE(call(i % 2, "POST", "/employees/login", QString(), wrong).status, 401);
    for (int server : {0, 1}) {
        const Answer a = call(server, "POST", "/employees/login", QString(), wrong);
        QCOMPARE(a.status, 429);
        QVERIFY(a.retryAfter.toInt() >= 1);
    }
}

QTEST_GUILESS_MAIN(TestMultiProcess)
#include "tst_multiprocess.moc"
