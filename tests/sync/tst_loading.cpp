// The refresh and the cache writer: what a refresh keeps, what it drops, and what reaches disk.

#include "testmain.h"
#include "stubserver.h"
#include "syncrig.h"

#include "core/cachesnapshot.h"
#include "core/localstore.h"
#include "core/localstorecache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    // Optional lists that fail keep what the state had; the four main lists replace it and
    // waiting changes are laid over them; a library gone from the server takes its entries along.
    void refreshKeepsWhatFailedAndWhatWaits()
    {
        StubServer stub;
        QVERIFY(stub.listen());
        stub.handler = [](const StubRequest& r) -> StubReply {
            if (r.path == "/jobs" || r.path == "/libraries/2/entries")
                return {500, R"({"error": "no"})"};
            if (r.path == "/customers")
                return {200, R"([{"id": 5, "first_name": "Server", "last_name": "Copy"}])"};
            if (r.path == "/libraries")
                return {200, R"([{"id": 2, "name": "Kept"}])"};
            if (r.path == "/shop")
                return {200, R"({"id": 1, "name": "Stub Shop"})"};
            if (r.method == "GET" && r.path != "/shop-settings")
                return {200, "[]"};
            return {200, "{}"};
        };
        SyncRig rig(stub.address());
        Job cached;
        cached.id = 3;
        LibraryEntry entry;
        entry.id = 9;
        StatePatch p;
        p.jobs = QList<Job>{cached};
        p.libraryEntries = QMap<qint64, QList<LibraryEntry>>{{2, {entry}}, {4, {entry}}};
        p.online = false;
        rig.store.update(p);
        Customer offline;
        offline.first_name = QStringLiteral("Offline");
        rig.outbox->saveCustomer(offline);
        rig.outbox->deleteRecord(QStringLiteral("customer"), 5, QStringLiteral("Server Copy"));
        WorkOrder mine = emptyWorkOrder();
        mine.employee_id = rig.state().user->id;
        mine = rig.outbox->saveWorkOrder(mine);
        // Refused so the queue stays; the refresh is then run by hand as after a drained queue.
        stub.handler = [old = stub.handler](const StubRequest& r) -> StubReply {
            if (r.method != "GET")
                return {422, R"({"error": "held back"})"};
            return old(r);
        };
        QVERIFY(QCoro::waitFor(rig.loader->refresh()));

        QCOMPARE(rig.state().jobs, QList<Job>{cached});
        QCOMPARE(rig.state().libraryEntries.keys(), QList<qint64>{2});
        QCOMPARE(rig.state().libraryEntries.value(2).size(), 1);
        QCOMPARE(rig.state().customers.size(), 1);
        QCOMPARE(rig.state().customers.first().first_name, QStringLiteral("Offline"));
        QVERIFY(rig.state().online);
        QCOMPARE(rig.state().shop.name, QStringLiteral("Stub Shop"));
        QVERIFY(workOrderById(rig.state(), mine.id));
        QCOMPARE(rig.state().myOrderIds, QList<qint64>{mine.id}); // the server does not know it yet
        QVERIFY(!stub.lines().contains("GET /work-orders/mine")); // not a technician
    }

    void refreshFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("lastError");
        QTest::newRow("unreachable") << 503 << false << false << QString();
        QTest::newRow("token rejected") << 401 << true << true << QString();
        QTest::newRow("refused") << 500 << true << false << "Broken";
    }
    void refreshFailures()
    {
        QFETCH(int, status);
        StubServer stub;
        QVERIFY(stub.listen());
        stub.handler = [status](const StubRequest& r) -> StubReply {
            if (r.path == "/vehicles")
                return {status, R"({"error": "Broken"})"};
            return {200, "[]"};
        };
        SyncRig rig(stub.address());
        Customer kept;
        kept.id = 8;
        StatePatch p;
        p.customers = QList<Customer>{kept};
        rig.store.update(p);
        QVERIFY(!QCoro::waitFor(rig.loader->refresh()));
        QCOMPARE(rig.state().customers, QList<Customer>{kept});
        QTEST(rig.state().online, "online");
        QTEST(rig.state().sessionExpired, "expired");
        QTEST(rig.state().lastError.value_or(QString()), "lastError");
    }

    // A sign-out while the shop is being fetched: nothing of the old session lands in the signed-out
    // state, and the removed cache is not written again.
    void shopArrivingAfterSignOutIsDropped()
    {
        StubServer stub;
        QVERIFY(stub.listen());
        SyncRig rig(stub.address());
        stub.handler = [&rig](const StubRequest& r) -> StubReply {
            if (r.path == "/shop") {
                StatePatch out = cacheResetPatch();
                out.user = std::optional<SessionUser>();
                out.token = std::optional<QString>();
                rig.store.update(out);
                return {200, R"({"id": 1, "name": "Ann Lee Auto", "has_logo": true})"};
            }
            return {200, "[]"};
        };
        QCoro::waitFor(rig.loader->loadShop());
        QTRY_VERIFY(rig.cache->isIdle());
        QCOMPARE(rig.state().shop.name, QString());
        QVERIFY(!rig.state().shopLogo);
        QVERIFY(!stub.lines().contains("GET /shop/logo"));
        QVERIFY(readCacheValues(*rig.keyValues).isEmpty());
    }

    // A work order's inspection is fetched while something else changes it: the older answer
    // does not overwrite what happened meanwhile.
    void staleInspectionIsNotApplied_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("signed out") << "sign-out";
        QTest::newRow("another user signed in") << "other user";
        QTest::newRow("saved and sent") << "saved";
        QTest::newRow("work order deleted") << "deleted";
    }
    void staleInspectionIsNotApplied()
    {
        QFETCH(QString, meanwhile);
        StubServer stub;
        QVERIFY(stub.listen());
        SyncRig rig(stub.address());
        WorkOrder order = emptyWorkOrder();
        order.id = 5;
        StatePatch start;
        start.workOrders = QList<WorkOrder>{order};
        rig.store.update(start);
        Inspection local;
        local.notes = QStringLiteral("saved meanwhile");
        stub.handler = [&](const StubRequest& r) -> StubReply {
            if (r.path == "/work-orders/5/inspection") {
                StatePatch p;
                if (meanwhile == u"sign-out" || meanwhile == u"other user") {
                    p = cacheResetPatch();
                    p.workOrders = QList<WorkOrder>{order};
                    if (meanwhile == u"sign-out")
                        p.user = std::optional<SessionUser>();
                    else
                        p.user = std::optional(SessionUser{2, QStringLiteral("Bea"), QStringLiteral("admin")});
                } else if (meanwhile == u"saved") {
                    p.inspections = QMap<qint64, std::optional<Inspection>>{{5, local}};
                } else {
                    p.workOrders = QList<WorkOrder>();
                }
                rig.store.update(p);
                return {200, R"({"status": "completed", "notes": "from the server", "results": []})"};
            }
            if (r.method == "GET")
                return {200, "[]"};
            return {200, "{}"};
        };
        QCoro::waitFor(rig.loader->loadWorkOrderDetails(5));
        const std::optional<Inspection> held = rig.state().inspections.value(5);
        QVERIFY(!held || held->notes != std::optional(QStringLiteral("from the server")));
        if (meanwhile == u"saved")
            QCOMPARE(held, std::optional(local));
    }

    // At start the writer waits for the stored lists; once told what the tables hold it writes
    // the rows that differ from them, not the whole cache.
    void heldWriterWritesOnlyWhatChangedOnceAdopted()
    {
        SyncRig rig(QStringLiteral("http://127.0.0.1:9"));
        AppState stored;
        stored.customers = {Customer{.id = 1, .first_name = QStringLiteral("Ann")},
                            Customer{.id = 2, .first_name = QStringLiteral("Bo")}};
        std::optional<StoredCache> image;
        QVERIFY(writeCache(*rig.keyValues, image, stored));
        // A row the writer does not know of: only a write of every row would drop it.
        QVERIFY(rig.keyValues->transaction([](QSqlDatabase& db) {
            return QSqlQuery(db).exec(QStringLiteral(
                "INSERT INTO cache_customers (id, n, place, body) VALUES (77, 0, 99999999, '{\"id\":77}')"));
        }));

        rig.cache->holdUntilAdopted();
        QList<Customer> customers = stored.customers;
        customers[1].last_name = QStringLiteral("Lee");
        rig.store.update({.customers = customers});
        rig.cache->requestWrite();
        rig.cache->flush();
        QCOMPARE(rig.cache->snapshotsStored(), quint64(0));
        QCOMPARE(readStoredCache(*rig.keyValues)->state.customers, stored.customers + QList{Customer{.id = 77}});

        rig.cache->adoptStored(image);
        QTRY_COMPARE(rig.cache->snapshotsStored(), quint64(1));
        QCOMPARE(readStoredCache(*rig.keyValues)->state.customers, customers + QList{Customer{.id = 77}});
    }

    // Many changes, one complete snapshot on disk; the latest state wins after a flush.
    void cacheWritesAreCoalescedAndComplete()
    {
        SyncRig rig(QStringLiteral("http://127.0.0.1:9"));
        QSignalSpy written(rig.cache.get(), &CacheWriter::written);
        for (int i = 0; i < 50; ++i) {
            Job job;
            job.id = i;
            QList<Job> jobs = rig.state().jobs;
            jobs.append(job);
            rig.loader->setJobs(jobs);
        }
        QTRY_VERIFY(written.count() >= 1);
        QTRY_VERIFY(rig.cache->isIdle());
        QVERIFY(written.count() < 5);
        QCOMPARE(readStoredCache(*rig.keyValues)->state.jobs.size(), 50);

        StatePatch p;
        p.nextTempId = qint64(-42);
        rig.store.update(p);
        rig.cache->requestWrite();
        rig.cache->flush();
        QCOMPARE(readStoredCache(*rig.keyValues)->state.nextTempId, -42);
    }
};

TAVREL_WIDGET_TEST_MAIN(TestLoading)
#include "tst_loading.moc"
