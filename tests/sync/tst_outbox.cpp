// The outbox against an in-process HTTP stub that forces the faults a real server rarely shows.

#include "testmain.h"
#include "stubserver.h"
#include "syncrig.h"

#include "core/cachesnapshot.h"
#include "core/localstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"
#include "core/persistence.h"
#include "sync/entrytext.h"
#include "sync/syncqueuepage.h"
#include "sync/syncqueuemodel.h"
#include "core/widgets/confirmdialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Answers like a server that accepts everything: lists are empty, creates get ids from 100.
StubReply accept(const StubRequest& r, int& nextId)
{
    if (r.method == "POST" && r.path.count('/') == 1)
        return {200, QJsonDocument(QJsonObject{{"id", nextId++}}).toJson()};
    if (r.method == "GET" && r.path == "/shop")
        return {200, R"({"id": 1, "name": "Stub Shop", "has_logo": false})"};
    if (r.method == "GET" && r.path == "/shop-settings")
        return {200, R"({"labor_rate": 120})"};
    if (r.method == "GET")
        return {200, "[]"};
    return {200, ""};
}

QList<QByteArray> writes(const StubServer& stub)
{
    QList<QByteArray> out;
    for (const QByteArray& line : stub.lines()) {
        if (!line.startsWith("GET"))
            out << line;
    }
    return out;
}

bool refreshed(const StubServer& stub)
{
    return stub.lines().contains("GET /work-orders");
}

Customer customer(const QString& first, qint64 id = 0)
{
    Customer c;
    c.id = id;
    c.first_name = first;
    c.last_name = QStringLiteral("Lee");
    return c;
}

} // namespace

class TestOutbox : public QObject
{
    Q_OBJECT

    std::unique_ptr<StubServer> stub;
    std::unique_ptr<SyncRig> rig;
    int nextId = 100;

    // The stub answers with `fault` when it returns a reply, else like a healthy server.
    void answer(std::function<std::optional<StubReply>(const StubRequest&)> fault = {})
    {
        stub->handler = [this, fault](const StubRequest& r) {
            if (fault) {
                if (std::optional<StubReply> reply = fault(r))
                    return *reply;
            }
            return accept(r, nextId);
        };
    }

private slots:
    void init()
    {
        nextId = 100;
        stub = std::make_unique<StubServer>();
        QVERIFY(stub->listen());
        answer();
        rig = std::make_unique<SyncRig>(stub->address());
    }
    void cleanup()
    {
        rig.reset();
        stub.reset();
    }

    void everyRequestCarriesTheEntryIdAsIdempotencyKey()
    {
        const Customer saved = rig->outbox->saveCustomer(customer("Ann"));
        QVERIFY(saved.id < 0);
        const QString entryId = rig->state().pending.first().id;
        rig->sync();
        QCOMPARE(stub->requests.first().path, QByteArray("/customers"));
        QCOMPARE(stub->requests.first().header("Idempotency-Key"), entryId.toUtf8());
        QVERIFY(rig->state().pending.isEmpty());
        QVERIFY(refreshed(*stub));
        QVERIFY(rig->state().lastRefresh);
    }

    void newWorkOrderWithInspectionAndPaymentsGoesOutInOrder()
    {
        WorkOrder order = emptyWorkOrder();
        order = rig->outbox->saveWorkOrder(order);
        rig->outbox->saveInspection(order.id, Inspection());
        Payment cash;
        cash.amount = 40;
        rig->outbox->savePayments(order.id, {cash});
        QCOMPARE(rig->state().pending.size(), 3);
        rig->sync();
        QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /work-orders", "PUT /work-orders/100/inspection",
                                                   "PUT /work-orders/100/payments"}));
        QCOMPARE(rig->state().idRemaps.value(order.id), 100);
    }

    void vehicleOfAnOfflineCustomerCarriesTheServersId()
    {
        const Customer ann = rig->outbox->saveCustomer(customer("Ann"));
        Vehicle car = emptyVehicle(ann.id);
        car.make = QStringLiteral("Ford");
        rig->outbox->saveVehicle(car);
        rig->sync();
        QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /customers", "POST /vehicles"}));
        QCOMPARE(stub->requests[1].json().toObject().value("customer_id").toInteger(), 100);
    }

    // A save made while its record's create is on the wire reaches the server afterwards, as
    // an update of the record the create made.
    void editDuringTheCreateIsSentAfterIt()
    {
        const Customer ann = rig->outbox->saveCustomer(customer("Ann"));
        answer([this, ann](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "POST" && r.path == "/customers" && stub->requests.size() == 1)
                rig->outbox->saveCustomer(customer("Anna", ann.id));
            return std::nullopt;
        });
        rig->sync();
        QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /customers", "PUT /customers/100"}));
        QCOMPARE(stub->requests[0].json().toObject().value("first_name").toString(), QStringLiteral("Ann"));
        QCOMPARE(stub->requests[1].json().toObject().value("first_name").toString(), QStringLiteral("Anna"));
        QVERIFY(stub->requests[0].header("Idempotency-Key") != stub->requests[1].header("Idempotency-Key"));
        QVERIFY(rig->state().pending.isEmpty());
    }

    void deleteDuringTheCreateReachesTheServer()
    {
        const Customer ann = rig->outbox->saveCustomer(customer("Ann"));
        answer([this, ann](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "POST" && r.path == "/customers" && stub->requests.size() == 1)
                rig->outbox->deleteRecord(QStringLiteral("customer"), ann.id, QStringLiteral("Ann Lee"));
            return std::nullopt;
        });
        rig->sync();
        QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /customers", "DELETE /customers/100"}));
        QVERIFY(rig->state().pending.isEmpty());
    }

    // An edit saved while the create was on the wire is queued apart; the create is then refused.
    // A later edit must go into that update, which is sent last, not into the create before it.
    void editAfterARefusedCreateIsSentLast()
    {
        const Customer ann = rig->outbox->saveCustomer(customer("Ann"));
        answer([this, ann](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "POST" && stub->requests.size() == 1) {
                rig->outbox->saveCustomer(customer("Anna", ann.id));
                return StubReply{422, R"({"error": "Try later"})"};
            }
            return std::nullopt;
        });
        rig->sync();
        QCOMPARE(rig->state().pending.size(), 2);
        QCOMPARE(rig->state().pending.first().state, OutboxEntry::State::Parked);
        rig->outbox->saveCustomer(customer("Annie", ann.id));
        QCOMPARE(rig->state().pending.size(), 2);
        rig->outbox->retryAll();
        rig->sync();
        QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /customers", "POST /customers", "PUT /customers/100"}));
        const auto put = std::find_if(stub->requests.cbegin(), stub->requests.cend(),
                                      [](const StubRequest& r) { return r.method == "PUT"; });
        QCOMPARE(put->json().toObject().value("first_name").toString(), QStringLiteral("Annie"));
        QVERIFY(rig->state().pending.isEmpty());
    }

    // Discarding a create takes the record's later changes along: sent, they could only fail on
    // the local id and block the queue.
    void discardingACreateDropsTheRecordsLaterChanges()
    {
        const Customer ann = rig->outbox->saveCustomer(customer("Ann"));
        answer([this, ann](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "POST" && r.path == "/customers") {
                if (stub->requests.size() == 1)
                    rig->outbox->saveCustomer(customer("Anna", ann.id));
                return StubReply{422, R"({"error": "Last name is taken"})"};
            }
            return std::nullopt;
        });
        rig->sync();
        rig->outbox->saveCustomer(customer("Bob", 7));
        QCOMPARE(rig->state().pending.size(), 3);
        rig->outbox->discardEntry(rig->state().pending.first());
        QCOMPARE(rig->state().pending.size(), 1);
        QCOMPARE(rig->state().pending.first().entityId, 7);
        QVERIFY(!customerById(rig->state(), ann.id));
        QTRY_VERIFY(rig->state().pending.isEmpty());
        QCOMPARE(writes(*stub).last(), QByteArray("PUT /customers/7"));
    }

    // A create answered after a sign-out and another user's sign-in: that user's local ids start
    // at -1 again, so the answer must not touch their state. Their first pass, dropped while the
    // old one ran, follows at once.
    void answerArrivingForAnotherUserIsDropped()
    {
        rig->outbox->saveCustomer(customer("Ann"));
        // The server keeps Bea's customer: the refresh after her save lists it.
        answer([this](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "GET" && r.path == "/customers" && writes(*stub).size() == 2)
                return StubReply{200, R"([{"id": 101, "first_name": "Bea", "last_name": "Lee"}])"};
            if (r.method == "POST" && stub->requests.size() == 1) {
                StatePatch other = cacheResetPatch();
                other.user = std::optional(SessionUser{2, QStringLiteral("Bea Boss"), QStringLiteral("admin")});
                other.token = std::optional<QString>(QStringLiteral("token-b"));
                other.pending = QList<OutboxEntry>();
                rig->store.update(other);
                rig->outbox->saveCustomer(customer("Bea"));
            }
            return std::nullopt;
        });
        QCoro::waitFor(rig->outbox->syncNow());
        // Bea's pass sends her customer and then refreshes; the state is read once it is over.
        QTRY_VERIFY(rig->state().pending.isEmpty() && refreshed(*stub) && !rig->state().syncing);
        QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /customers", "POST /customers"}));
        QCOMPARE(stub->requests[1].header("Authorization"), QByteArray("Bearer token-b"));
        QCOMPARE(rig->state().customers.size(), 1);
        QCOMPARE(rig->state().customers.first().first_name, QStringLiteral("Bea"));
        QCOMPARE(rig->state().customers.first().id, 101);
    }

    // An accepted create leaves the queue at once but reaches the cache only with the next
    // background write. A crash in between must not leave the cache with the local id, nor lose
    // the change; the start puts the accepted change in again.
    void acceptedChangeSurvivesACrashBeforeTheCacheWrite()
    {
        const Customer ann = rig->outbox->saveCustomer(customer("Ann"));
        rig->cache->flush();
        // What the journal holds when the process dies right after the server's answer: the
        // create marked accepted, and a later edit already carrying the server's id.
        OutboxJournal journal(*rig->keyValues);
        journal.adopt(loadOutbox(*rig->keyValues));
        OutboxEntry create = rig->state().pending.first();
        create.entityId = 100;
        create.record = customer("Ann", 100).toJson();
        OutboxEntry edit = create;
        edit.action = QStringLiteral("update");
        edit.id = newEntryId();
        edit.seq = journal.nextSeq();
        edit.record = customer("Anna", 100).toJson();
        QVERIFY(journal.store({edit}, {AcceptedChange{create, 100, ann.id}}));

        SyncRig restarted(stub->address(), rig->dir.path());
        AppState loaded = readStoredCache(*restarted.keyValues)->state;
        QCOMPARE(loaded.customers.first().id, ann.id);
        StatePatch p;
        p.customers = loaded.customers;
        p.pending = loadOutbox(*restarted.keyValues).pending;
        restarted.store.update(p);
        restarted.outbox->applyAcceptedChanges();
        restarted.loader->reapplyPending();
        QCOMPARE(restarted.state().customers.size(), 1);
        QCOMPARE(restarted.state().customers.first().id, 100);
        QCOMPARE(restarted.state().customers.first().first_name, QStringLiteral("Anna"));
        QCOMPARE(restarted.state().pending.size(), 1);

        // Once a cache write holding it is done, the accepted row goes.
        QCOMPARE(loadOutbox(*restarted.keyValues).accepted.size(), 1);
        restarted.cache->flush();
        QVERIFY(loadOutbox(*restarted.keyValues).accepted.isEmpty());
        loaded = readStoredCache(*restarted.keyValues)->state;
        QCOMPARE(loaded.customers.first().id, 100);
    }

    // An outbox stored in the older single-record form is read into rows once, keeping the
    // order, the entry that was in flight and what had been accepted.
    void olderStoredOutboxIsCarriedOver()
    {
        OutboxEntry first;
        first.kind = QStringLiteral("customer");
        first.action = QStringLiteral("create");
        first.entityId = -2;
        first.id = QStringLiteral("a-1");
        OutboxEntry second = first;
        second.action = QStringLiteral("update");
        second.id = QStringLiteral("a-2");
        LocalStore local(rig->dir.path());
        local.saveRecord(kOutboxKey, outboxToJson({first, second}));
        local.saveRecord(kUnsettledKey, QJsonArray{"a-1"});
        local.saveRecord(kIdMapKey, QJsonArray{QJsonArray{-1, 40, "vehicle"}});

        const StoredOutbox stored = loadOutbox(*rig->keyValues);
        QCOMPARE(stored.pending.size(), 2);
        QCOMPARE(stored.pending[0].id, QStringLiteral("a-1"));
        QCOMPARE(stored.pending[0].state, OutboxEntry::State::Sending);
        QCOMPARE(stored.pending[1].state, OutboxEntry::State::Waiting);
        QCOMPARE(stored.accepted.size(), 1);
        QCOMPARE(stored.accepted[0].serverId, std::optional<qint64>(40));
        QVERIFY(!rig->keyValues->read(kOutboxKey));
        QVERIFY(!rig->keyValues->read(kUnsettledKey));
        // Read again, the rows give the same queue.
        QCOMPARE(loadOutbox(*rig->keyValues).pending, stored.pending);
    }

    // "Discard" is not offered for the entry on the wire, and a confirmation given while the
    // entry went out does nothing.
    void theEntryBeingSentCannotBeDiscarded()
    {
        const Customer ann = rig->outbox->saveCustomer(customer("Ann"));
        SyncQueuePage page(rig->store, *rig->outbox);
        int asked = 0;
        ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options&) {
            ++asked;
            rig->outbox->syncNow(); // the pass starts while the question is open
            return true;
        });
        page.askToDiscard(0);
        QCOMPARE(asked, 1);
        QCOMPARE(rig->state().pending.size(), 1);
        QVERIFY(customerById(rig->state(), ann.id));
        QVERIFY(page.model()->index(0).data(SyncQueueModel::SendingRole).toBool());
        page.askToDiscard(0);
        ConfirmDialog::setAskerForTests({});
        QCOMPARE(asked, 1);
        QTRY_VERIFY(rig->state().pending.isEmpty());
        QCOMPARE(writes(*stub), QList<QByteArray>{"POST /customers"});
    }

    // The server committed the create but the answer never came: the resend uses the same key
    // (so the server can replay its answer) and the edit made meanwhile follows as an update.
    void lostAnswerIsResentWithTheSameKey()
    {
        const Customer ann = rig->outbox->saveCustomer(customer("Ann"));
        answer([](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "POST")
                return StubReply{.dropConnection = true};
            return std::nullopt;
        });
        rig->sync();
        QVERIFY(!rig->state().online);
        QCOMPARE(rig->state().pending.size(), 1);
        QVERIFY(!refreshed(*stub));

        rig->outbox->saveCustomer(customer("Anna", ann.id));
        QCOMPARE(rig->state().pending.size(), 2);
        answer();
        rig->sync();
        const QList<StubRequest> posts = [&] {
            QList<StubRequest> out;
            for (const StubRequest& r : stub->requests) {
                if (r.method == "POST")
                    out << r;
            }
            return out;
        }();
        QVERIFY(posts.size() >= 2);
        for (const StubRequest& post : posts)
            QCOMPARE(post.header("Idempotency-Key"), posts.first().header("Idempotency-Key"));
        QCOMPARE(writes(*stub).last(), QByteArray("PUT /customers/100"));
        QVERIFY(rig->state().pending.isEmpty());
        QVERIFY(rig->state().online);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("transient");
        QTest::newRow("server fault") << 500 << QByteArray(R"({"error": "Database unavailable"})")
                                      << "Database unavailable" << true;
        QTest::newRow("request timeout") << 408 << QByteArray(R"({"error": "Too slow"})") << "Too slow" << true;
        QTest::newRow("validation") << 400 << QByteArray(R"({"error": "Last name is required.", "code": "invalid"})")
                                    << "Last name is required." << false;
        QTest::newRow("create without id") << 200 << QByteArray(R"({"ok": true})")
                                           << "The server did not return an id." << false;
    }
    // A passing failure keeps the order: nothing behind the entry goes first, it is tried again
    // later with its count shown, and "Sync now" sends it at once. A refusal parks the entry
    // with the server's message and lets the other record's change through; "Try Again Now"
    // sends it again.
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, transient);
        rig->outbox->saveCustomer(customer("Ann"));
        rig->outbox->saveCustomer(customer("Bob", 7));
        answer([&](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "POST")
                return StubReply{status, body};
            return std::nullopt;
        });
        rig->sync();
        const OutboxEntry held = rig->state().pending.first();
        QCOMPARE(held.lastError, std::optional(message));
        QCOMPARE(rig->state().lastError, std::optional(QStringLiteral("New customer Ann Lee couldn't be saved: ") + message));
        SyncQueueModel model(rig->store);
        if (transient) {
            QCOMPARE(writes(*stub), QList<QByteArray>{"POST /customers"});
            QCOMPARE(rig->state().pending.size(), 2);
            QCOMPARE(held.failures, 1);
            QVERIFY(held.nextTryMs > QDateTime::currentMSecsSinceEpoch());
            QVERIFY(model.index(0).data(SyncQueueModel::RetryRole).toString().startsWith("Tried 1 time · next try at"));
            QVERIFY(!refreshed(*stub));
            // "Sync now" does not wait for the next try; a second failure counts.
            rig->sync();
            QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /customers", "POST /customers"}));
            QCOMPARE(rig->state().pending.first().failures, 2);
        } else {
            QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /customers", "PUT /customers/7"}));
            QCOMPARE(rig->state().pending.size(), 1);
            QCOMPARE(held.state, OutboxEntry::State::Parked);
            QVERIFY(model.index(0).data(SyncQueueModel::RetryRole).toString().isEmpty());
            // Nothing else can go: the copy is refreshed, and the problem is still shown.
            QVERIFY(refreshed(*stub));
            QVERIFY(rig->state().lastError);
            rig->sync();
            QCOMPARE(writes(*stub).size(), 2);
        }

        answer();
        rig->outbox->retryAll();
        QVERIFY(!rig->state().lastError);
        QTRY_VERIFY(rig->state().pending.isEmpty());
        QTRY_VERIFY(!rig->state().syncing);
        QVERIFY(refreshed(*stub));
        QVERIFY(!rig->state().lastError);
    }

    // 429 with Retry-After: automatic passes wait as long as the server asked.
    void throttledEntryWaitsAsAsked()
    {
        rig->outbox->saveCustomer(customer("Ann"));
        answer([](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "POST")
                return StubReply{429, R"({"error": "Slow down.", "code": "throttled"})", {{"Retry-After", "30"}}};
            return std::nullopt;
        });
        rig->sync();
        const qint64 wait = rig->state().pending.first().nextTryMs - QDateTime::currentMSecsSinceEpoch();
        QVERIFY2(wait > 25'000 && wait <= 30'000, qPrintable(QString::number(wait)));
        answer();
        rig->outbox->requestSync();
        QTRY_VERIFY(!rig->state().syncing);
        QTest::qWait(100);
        QCOMPARE(writes(*stub), QList<QByteArray>{"POST /customers"});
        QCOMPARE(rig->state().pending.size(), 1);
    }

    // A 409 from another PC's change waits for the user's choice; "Keep mine" sends the change
    // again under a new key, telling the server to let this PC's values win.
    void conflictWaitsForTheUsersChoice()
    {
        rig->outbox->saveCustomer(customer("Ann", 5));
        rig->outbox->saveCustomer(customer("Bob", 7));
        answer([](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method == "PUT" && r.path == "/customers/5" && !r.json().toObject().contains("resolve"))
                return StubReply{409, R"({"error": "Changed on another PC.", "code": "conflict",
                                          "conflicts": [{"field": "first_name", "mine": "Ann", "theirs": "Anne"}]})"};
            return std::nullopt;
        });
        rig->sync();
        QCOMPARE(writes(*stub), (QList<QByteArray>{"PUT /customers/5", "PUT /customers/7"}));
        QCOMPARE(rig->state().pending.size(), 1);
        const OutboxEntry held = rig->state().pending.first();
        QCOMPARE(held.state, OutboxEntry::State::Conflict);
        QCOMPARE(conflictLines(held), QStringList{"First name — yours: “Ann”; other PC: “Anne”"});

        // "Try Again Now" would only hear the same answer: the entry keeps waiting for a choice.
        rig->outbox->retryAll();
        QTRY_VERIFY(!rig->state().syncing);
        QCOMPARE(rig->state().pending.first().state, OutboxEntry::State::Conflict);

        rig->outbox->keepMine(held);
        QTRY_VERIFY(rig->state().pending.isEmpty());
        const StubRequest resent = stub->requests.last().method == "PUT" ? stub->requests.last() : [&] {
            for (qsizetype i = stub->requests.size() - 1; i >= 0; --i) {
                if (stub->requests[i].method == "PUT")
                    return stub->requests[i];
            }
            return StubRequest();
        }();
        QCOMPARE(resent.json().toObject().value("resolve").toString(), QStringLiteral("mine"));
        QVERIFY(resent.header("Idempotency-Key") != held.id.toUtf8());
    }

    void discardingARefusedWorkOrderCreateDropsItsInspectionAndPayments()
    {
        const WorkOrder order = rig->outbox->saveWorkOrder(emptyWorkOrder());
        rig->outbox->saveInspection(order.id, Inspection());
        rig->outbox->savePayments(order.id, {});
        rig->outbox->saveCustomer(customer("Ann", 5));
        answer([](const StubRequest& r) -> std::optional<StubReply> {
            if (r.path == "/work-orders")
                return StubReply{422, R"({"error": "Vehicle is required"})"};
            return std::nullopt;
        });
        rig->sync();
        // The customer's change went past; the work order's inspection and payments wait with it.
        QCOMPARE(writes(*stub), (QList<QByteArray>{"POST /work-orders", "PUT /customers/5"}));
        QCOMPARE(rig->state().pending.size(), 3);

        // Through the screen, as the user does it.
        SyncQueuePage page(rig->store, *rig->outbox);
        QCOMPARE(page.model()->rowCount(), 3);
        QCOMPARE(page.model()->index(0).data(SyncQueueModel::ErrorRole).toString(),
                 QStringLiteral("The server said: Vehicle is required"));
        QString asked;
        ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& o) {
            asked = o.message;
            return true;
        });
        page.askToDiscard(0);
        ConfirmDialog::setAskerForTests({});
        QCOMPARE(asked, QStringLiteral("“New work order for vehicle” will be removed from this PC and never sent."));

        QVERIFY(rig->state().pending.isEmpty());
        QVERIFY(!rig->state().lastError);
        QVERIFY(!workOrderById(rig->state(), order.id));
        QVERIFY(!rig->state().inspections.contains(order.id));
        QTRY_VERIFY(rig->state().pending.isEmpty());
        QTRY_COMPARE(page.model()->rowCount(), 0);
    }

    // The id counter is stored with the cache, which may lag behind the outbox after a crash.
    void localIdsAreNeverHandedOutTwice()
    {
        StatePatch p;
        p.pending = QList<OutboxEntry>{OutboxEntry{.kind = "customer", .action = "create", .entityId = -3,
                                                   .id = "x-1"}};
        p.nextTempId = -1;
        rig->store.update(p);
        QCOMPARE(rig->outbox->takeTempId(), -4);
        QCOMPARE(rig->outbox->takeTempId(), -5);
    }

    void outboxIsStoredBeforeTheSaveReturns()
    {
        rig->outbox->saveCustomer(customer("Ann"));
        QCOMPARE(loadOutbox(*rig->keyValues).pending, rig->state().pending);
    }
};

TAVREL_WIDGET_TEST_MAIN(TestOutbox)
#include "tst_outbox.moc"
