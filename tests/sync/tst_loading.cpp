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
#include <QTemporaryDir>
#include <QTest>

namespace {

const QList<QByteArray> kCoveredLists{"/work-orders", "/customers", "/vehicles", "/employees", "/inventory"};

// A list answer in the object form.
QByteArray sinceAnswer(const QByteArray& cursor, bool full, const QByteArray& changed, const QByteArray& deleted = "[]")
{
    return "{\"cursor\": \"" + cursor + "\", \"full\": " + (full ? "true" : "false") + ", \"changed\": " + changed
        + ", \"deleted\": " + deleted + "}";
}

// A shop whose lists answer by the cursor sent: none gets everything at e.1.5, e.1.5 gets what
// changed up to e.1.9, e.1.9 gets nothing new. Writes are refused, so a save stays queued.
StubReply shopByCursor(const StubRequest& r)
{
    if (r.method != "GET")
        return {422, R"({"error": "held back"})"};
    if (r.path == "/shop")
        return {200, R"({"id": 1, "name": "Stub Shop"})"};
    if (r.path == "/shop-settings")
        return {200, "{}"};
    if (!kCoveredLists.contains(r.path))
        return {200, "[]"};
    const QByteArray since = r.since().value_or("none");
    if (since.isEmpty()) {
        if (r.path == "/customers")
            return {200, sinceAnswer("e.1.5", true, R"([{"id": 1, "first_name": "Ann"}, {"id": 2, "first_name": "Bo"},
                                                        {"id": 3, "first_name": "Cy"}])")};
        if (r.path == "/work-orders")
            return {200, sinceAnswer("e.1.5", true, R"([{"id": 3}, {"id": 2}, {"id": 1}])")};
        if (r.path == "/employees")
            return {200, sinceAnswer("e.1.5", true, R"([{"id": 1, "name": "Ada Admin"}])")};
        return {200, sinceAnswer("e.1.5", true, R"([{"id": 1}])")};
    }
    if (since == "e.1.5") {
        if (r.path == "/customers")
            return {200, sinceAnswer("e.1.9", false, R"([{"id": 4, "first_name": "Di"}, {"id": 2, "first_name": "Bob"},
                                                         {"id": 3, "first_name": "Cyrus"}])", "[1]")};
        if (r.path == "/work-orders")
            return {200, sinceAnswer("e.1.9", false, R"([{"id": 4}])", "[2]")};
        return {200, sinceAnswer("e.1.9", false, "[]")};
    }
    if (since == "e.1.9")
        return {200, sinceAnswer("e.1.9", false, "[]")};
    return {400, R"({"error": "unexpected cursor"})"};
}

template<class T>
QList<qint64> idsOf(const RecordList<T>& records)
{
    QList<qint64> ids;
    for (const T& record : records)
        ids.append(record.id);
    return ids;
}

QStringList firstNames(const RecordList<Customer>& customers)
{
    QStringList names;
    for (const Customer& c : customers)
        names << c.first_name;
    return names;
}

// The `since` each covered list was last asked with ("none" for a call without one).
QMap<QByteArray, QByteArray> sinceSent(const StubServer& stub)
{
    QMap<QByteArray, QByteArray> sent;
    for (const StubRequest& r : stub.requests) {
        if (r.method == "GET" && kCoveredLists.contains(r.path))
            sent.insert(r.path, r.since().value_or("none"));
    }
    return sent;
}

QMap<QByteArray, QByteArray> allSent(const QByteArray& since)
{
    QMap<QByteArray, QByteArray> sent;
    for (const QByteArray& list : kCoveredLists)
        sent.insert(list, since);
    return sent;
}

QMap<QString, QString> allCursors(const QString& cursor)
{
    QMap<QString, QString> cursors;
    for (const QByteArray& list : kCoveredLists)
        cursors.insert(QString::fromLatin1(list), cursor);
    return cursors;
}

} // namespace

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

    // A pass with cursors sends them and applies what changed by id: changed records replace
    // theirs (new ones fall into the server's order), deleted ids go, the rest stays untouched,
    // and a change still waiting in the outbox lies over the server's newer copy. The new cursors
    // reach the cache; a discarded change brings a full refresh, which puts the server's copy back.
    void incrementalPassAppliesChangesById()
    {
        StubServer stub;
        QVERIFY(stub.listen());
        stub.handler = shopByCursor;
        SyncRig rig(stub.address());
        rig.sync();
        QCOMPARE(sinceSent(stub), allSent(""));
        QCOMPARE(firstNames(rig.state().customers), (QStringList{"Ann", "Bo", "Cy"}));
        QCOMPARE(rig.state().syncCursors, allCursors("e.1.5"));

        Customer mine = *customerById(rig.state(), 3);
        mine.first_name = QStringLiteral("Cyd");
        rig.outbox->saveCustomer(mine);
        const RecordList<Vehicle> vehicles = rig.state().vehicles;
        const RecordList<Employee> employees = rig.state().employees;
        stub.requests.clear();
        rig.sync();
        QCOMPARE(rig.state().pending.size(), 1);
        QCOMPARE(sinceSent(stub), allSent("e.1.5"));
        QCOMPARE(idsOf(rig.state().customers), (QList<qint64>{2, 3, 4}));
        QCOMPARE(firstNames(rig.state().customers), (QStringList{"Bob", "Cyd", "Di"}));
        QCOMPARE(idsOf(rig.state().workOrders), (QList<qint64>{4, 3, 1}));
        // Nothing changed in them: the same lists, not equal copies that every view would redraw.
        QVERIFY(rig.state().vehicles.isSharedWith(vehicles));
        QVERIFY(rig.state().employees.isSharedWith(employees));
        QCOMPARE(rig.state().syncCursors, allCursors("e.1.9"));
        rig.cache->flush();
        QCOMPARE(readStoredCache(*rig.keyValues)->state.syncCursors, allCursors("e.1.9"));

        rig.outbox->discardEntry(rig.state().pending.first());
        stub.requests.clear();
        rig.sync();
        QCOMPARE(sinceSent(stub), allSent(""));
        QCOMPARE(firstNames(rig.state().customers), (QStringList{"Ann", "Bo", "Cy"}));
        QCOMPARE(rig.state().syncCursors, allCursors("e.1.5"));
    }

    // An answer that is the whole list replaces what the state held, records made on this PC
    // aside (their waiting creates put them back). The object form leaves its cursor; a bare
    // array, from a server that does not know cursors, leaves none, so the next call asks anew.
    void wholeListAnswersReplace_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("cursor");
        QTest::newRow("full answer") << sinceAnswer("e.2.1", true, R"([{"id": 7, "first_name": "Gus"}])")
                                     << "e.2.1";
        QTest::newRow("bare array") << QByteArray(R"([{"id": 7, "first_name": "Gus"}])") << QString();
    }
    void wholeListAnswersReplace()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, cursor);
        StubServer stub;
        QVERIFY(stub.listen());
        stub.handler = [answer](const StubRequest& r) -> StubReply {
            if (r.path == "/customers")
                return {200, answer};
            return shopByCursor(r);
        };
        SyncRig rig(stub.address());
        rig.store.update({.customers = QList<Customer>{Customer{.id = 1}, Customer{.id = 7, .first_name = QStringLiteral("Old")}},
                          .syncCursors = allCursors("e.1.9")});
        const Customer local = rig.outbox->saveCustomer(Customer{.first_name = QStringLiteral("New")});
        rig.sync();
        QCOMPARE(rig.state().pending.size(), 1);
        QCOMPARE(sinceSent(stub).value("/customers"), QByteArray("e.1.9"));
        QCOMPARE(idsOf(rig.state().customers), (QList<qint64>{local.id, 7}));
        QCOMPARE(firstNames(rig.state().customers), (QStringList{"New", "Gus"}));
        QCOMPARE(rig.state().syncCursors.value(QStringLiteral("/customers")), cursor);
        QCOMPARE(rig.state().syncCursors.value(QStringLiteral("/vehicles")), QStringLiteral("e.1.9"));
    }

    // The cursors are stored with the other single values: a restart over the same store sends
    // them, and a reload asked for by the user sends none.
    void cursorsSurviveARestart()
    {
        StubServer stub;
        QVERIFY(stub.listen());
        stub.handler = shopByCursor;
        QTemporaryDir folder;
        {
            SyncRig rig(stub.address(), folder.path());
            rig.sync();
            rig.sync();
            QCOMPARE(rig.state().syncCursors, allCursors("e.1.9"));
        }
        SyncRig rig(stub.address(), folder.path());
        AppState restarted = rig.state();
        applyCacheValuesJson(restarted, readCacheValues(*rig.keyValues));
        const AppState stored = readStoredCache(*rig.keyValues)->state;
        rig.store.update({.workOrders = stored.workOrders, .customers = stored.customers,
                          .syncCursors = restarted.syncCursors});
        stub.requests.clear();
        rig.sync();
        QCOMPARE(sinceSent(stub), allSent("e.1.9"));
        QCOMPARE(firstNames(rig.state().customers), (QStringList{"Bob", "Cyrus", "Di"}));

        stub.requests.clear();
        QCoro::waitFor(rig.outbox->reloadEverything());
        QTRY_VERIFY(!rig.state().syncing);
        QCOMPARE(sinceSent(stub), allSent(""));
        QCOMPARE(rig.state().syncCursors, allCursors("e.1.5"));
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
        QList<Customer> customers = stored.customers.toList();
        customers[1].last_name = QStringLiteral("Lee");
        rig.store.update({.customers = customers});
        rig.cache->requestWrite();
        rig.cache->flush();
        QCOMPARE(rig.cache->snapshotsStored(), quint64(0));
        QCOMPARE(readStoredCache(*rig.keyValues)->state.customers, RecordList<Customer>(stored.customers.toList() + QList{Customer{.id = 77}}));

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
            QList<Job> jobs = rig.state().jobs.toList();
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
