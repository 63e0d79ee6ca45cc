// The sync engine against a real tavrel-server on a free loopback port with temporary data.

#include "testmain.h"
#include "realserver.h"
#include "syncrig.h"

#include "core/cachesnapshot.h"
#include "core/localstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"
#include "sync/syncstatus.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace {

QStringList lastNamesOnServer(SyncRig& rig)
{
    const Result<QJsonValue> answer = QCoro::waitFor(rig.api->get(QStringLiteral("/customers")));
    QStringList names;
    if (answer.ok()) {
        for (const QJsonValue& c : answer.value().toArray())
            names << c.toObject().value("last_name").toString();
    }
    return names;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (RealServer::bin().isEmpty())
            QSKIP("TAVREL_SERVER_BIN is not set: no server to test against");
    }

    // Server stopped: saves stay on this PC and the status says so; server back: the queue
    // drains in order and the refresh brings the server's copy.
    void offlineThenBack()
    {
        RealServer server;
        QVERIFY(server.createShop());
        QVERIFY(server.start());
        SyncRig rig(server.address);
        QVERIFY(signIn(rig) > 0);
        rig.sync();
        QVERIFY(rig.state().lastRefresh);

        const QString listen = server.hostPort();
        server.stop();
        Customer ann;
        ann.first_name = QStringLiteral("Ann");
        ann.last_name = QStringLiteral("First");
        ann = rig.outbox->saveCustomer(ann);
        Vehicle car = emptyVehicle(ann.id);
        car.make = QStringLiteral("Ford");
        rig.outbox->saveVehicle(car);
        rig.sync();
        QVERIFY(!rig.state().online);
        QCOMPARE(rig.state().pending.size(), 2);
        QCOMPARE(syncStatusText(rig.state()).headline, QStringLiteral("Offline — saving on this PC"));
        QCOMPARE(syncStatusText(rig.state()).detail, QStringLiteral("2 changes waiting"));

        // A refused connection proves the create never arrived, so a later edit still folds
        // into it instead of queueing a separate update.
        ann.last_name = QStringLiteral("Final");
        rig.outbox->saveCustomer(ann);
        rig.sync();
        QCOMPARE(rig.state().pending.size(), 2);
        QCOMPARE(rig.state().pending.first().action, QStringLiteral("create"));
        QCOMPARE(rig.state().pending.first().body.value("last_name").toString(), QStringLiteral("Final"));

        QVERIFY(server.start(listen));
        rig.sync();
        QVERIFY(rig.state().online);
        QVERIFY(rig.state().pending.isEmpty());
        QCOMPARE(lastNamesOnServer(rig), QStringList{"Final"});
        QCOMPARE(rig.state().customers.size(), 1);
        QVERIFY(rig.state().customers.first().id > 0);
        QCOMPARE(rig.state().vehicles.size(), 1);
        QCOMPARE(rig.state().vehicles.first().customer_id, rig.state().customers.first().id);
    }

    // Killed at a random moment while saving: after a restart the outbox reads back, and every
    // save that returned is on the server or still queued, none of them twice.
    void crashWhileSaving()
    {
        RealServer server;
        QVERIFY(server.createShop());
        QVERIFY(server.start());
        QTemporaryDir store;
        SyncRig login(server.address);
        const qint64 userId = signIn(login);
        QVERIFY(userId > 0);

        QProcess saver;
        saver.start(QStringLiteral(TAVREL_CRASHSAVER_BIN),
                    {store.path(), server.address, *login.state().token, QString::number(userId)});
        QVERIFY(saver.waitForStarted());
        QTest::qWait(700 + QRandomGenerator::global()->bounded(800));
        ::kill(pid_t(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(10000));
        QStringList acknowledged;
        for (const QByteArray& line : saver.readAllStandardOutput().split('\n')) {
            if (line.startsWith("saved "))
                acknowledged << QString::fromUtf8(line.mid(6));
        }
        QVERIFY2(acknowledged.size() > 10, "the saver did not get going");

        // Start again over the same store, as the app does.
        SyncRig rig(server.address, store.path());
        const AppState restored = readStoredCache(*rig.keyValues)->state;
        StatePatch p;
        p.customers = restored.customers;
        p.nextTempId = restored.nextTempId;
        p.pending = loadOutbox(*rig.keyValues).pending;
        p.token = login.state().token;
        p.user = login.state().user;
        rig.store.update(p);
        rig.outbox->applyAcceptedChanges();
        rig.loader->reapplyPending();
        QStringList local;
        for (const Customer& c : rig.state().customers)
            local << c.last_name;
        for (const QString& name : acknowledged)
            QVERIFY2(local.contains(name), qPrintable(name + " is missing after the restart"));

        rig.sync();
        QVERIFY(rig.state().pending.isEmpty());
        const QStringList onServer = lastNamesOnServer(rig);
        for (const QString& name : acknowledged) {
            QVERIFY2(onServer.count(name) == 1,
                     qPrintable(QStringLiteral("%1 is on the server %2 times").arg(name).arg(onServer.count(name))));
        }
        QCOMPARE(QSet<QString>(onServer.begin(), onServer.end()).size(), onServer.size());
    }
};

TAVREL_WIDGET_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
