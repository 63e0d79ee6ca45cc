// Two PCs of one shop against one real tavrel-server: both work offline at once, then sync.
// Every scenario ends with both PCs' records equal to the server's.

#include "testmain.h"
#include "realserver.h"
#include "syncrig.h"

#include "records/keys.h"
#include "records/list.h"
#include "sync/entrytext.h"
#include "sync/syncqueuemodel.h"
#include "sync/syncqueuepage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

namespace {

// Takes the list by value, so sorting leaves the caller's records in their own order. With both
// sides sorted by id, a QCOMPARE of two results fails on differing content and not on differing
// list order.
template<class T>
QJsonArray sortedById(RecordList<T> records)
{
    records.stableSort([](const T& a, const T& b) { return a.id < b.id; });
    QJsonArray out;
    for (const T& r : records)
        out.append(r.toJson());
    return out;
}

// Blocks until the reply is in. A failed request comes back as a JSON string with the error
// message, so a caller that calls toArray() on it gets an empty array.
QJsonValue serverAnswer(SyncRig& rig, const QString& path)
{
    const Result<QJsonValue> answer = QCoro::waitFor(rig.api->get(path));
    return answer.ok() ? answer.value() : QJsonValue(answer.error().message);
}

// The key comes from newKey() on each call, so two payments with equal amount and method are still
// separate records.
Payment payment(double amount, const QString& method)
{
    Payment p;
    p.payment_key = newKey();
    p.amount = amount;
    p.method = method;
    return p;
}

InspectionResult finding(const QString& name, const QString& condition)
{
    InspectionResult r;
    r.result_key = newKey();
    r.name = name;
    r.condition = condition;
    return r;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so
// scenarios share no records and can run alone or in any order. Within one, PC a and PC b have
// separate stores and meet only through the server.
class TestTwoPcs : public QObject
{
    Q_OBJECT

    std::unique_ptr<RealServer> server;
    std::unique_ptr<SyncRig> a;
    std::unique_ptr<SyncRig> b;
    // The server's id of the work order made in init(). While it is 0, compareWithServer() skips
    // the payments and the inspection.
    qint64 orderId = 0;

    // Both PCs lose the internet at once; saves stay on each PC. Each comes back on its own, so
    // a scenario decides which PC reaches the server first.
    void bothOffline()
    {
        // Just the server address changes. The session, the records and the queue stay in the
        // store, so saves still work and requests fail on the local machine.
        for (SyncRig* pc : {a.get(), b.get()}) {
            StatePatch p;
            p.server = QStringLiteral("http://127.0.0.1:1");
            pc->store.update(p);
        }
    }
    void backOnline(SyncRig& pc)
    {
        // The address has to be back in the store before the pass starts, or the pass would still
        // go to the dead address.
        StatePatch p;
        p.server = server->address;
        pc.store.update(p);
        pc.sync();
    }

    // A then B, then both again so that each refresh sees the other's changes.
    void syncBoth()
    {
        // This also works for a PC that is already online: it gets the same address again and one
        // more pass. A's first pass runs before B has sent anything, which is why A needs a later
        // one.
        backOnline(*a);
        backOnline(*b);
        a->sync();
        b->sync();
        a->sync();
        b->sync();
    }

    // This PC's copy is the server's: the lists, and the work order's payments and inspection.
    void compareWithServer(SyncRig& pc)
    {
        // A change still queued would be one the server lacks. A failing check here returns from
        // this helper and not from the scenario, which goes on to its next line.
        QVERIFY(pc.state().pending.isEmpty());
        // The server's rows go through the same norm function and record type as the PC's own, so
        // both sides are compared in one JSON form.
        QCOMPARE(sortedById(pc.state().workOrders),
                 sortedById(RecordList<WorkOrder>(normList(serverAnswer(pc, QStringLiteral("/work-orders")), normWorkOrder))));
        QCOMPARE(sortedById(pc.state().customers),
                 sortedById(RecordList<Customer>(normList(serverAnswer(pc, QStringLiteral("/customers")), normCustomer))));
        QCOMPARE(sortedById(pc.state().vehicles),
                 sortedById(RecordList<Vehicle>(normList(serverAnswer(pc, QStringLiteral("/vehicles")), normVehicle))));
        if (orderId > 0) {
            // The details are loaded afresh so that the state holds the current payments and
            // inspection. The payments are compared unsorted, so their order has to match too.
            QCoro::waitFor(pc.loader->loadWorkOrderDetails(orderId));
            const QString base = QStringLiteral("/work-orders/%1").arg(orderId);
            QCOMPARE(toJsonArray(pc.state().payments.value(orderId)),
                     toJsonArray(normList(serverAnswer(pc, base + QStringLiteral("/payments")), normPayment)));
            const std::optional<Inspection> held = pc.state().inspections.value(orderId);
            const std::optional<Inspection> onServer = normInspection(serverAnswer(pc, base + QStringLiteral("/inspection")));
            // A missing inspection counts as an empty object: missing on both sides is equal,
            // missing on one side shows up as a difference from the other's fields.
            QCOMPARE(held ? held->toJson() : QJsonObject(), onServer ? onServer->toJson() : QJsonObject());
        }
    }

    // The order must already be in this PC's list, as the lookup is dereferenced without a check.
    // The result is a copy, so a scenario can edit it freely and nothing changes until it is
    // saved.
    WorkOrder orderOn(SyncRig& pc) { return *workOrderById(pc.state(), orderId); }

private slots:
    void init()
    {
        if (RealServer::bin().isEmpty())
            QSKIP("TAVREL_SERVER_BIN is not set: no server to test against");
        server = std::make_unique<RealServer>();
        if (!server->usable())
            QSKIP("TAVREL_TEST_PG_URL is not set; run ./test to start a throw-away PostgreSQL");
        QVERIFY(server->createShop());
        QVERIFY(server->start());
        a = std::make_unique<SyncRig>(server->address);
        b = std::make_unique<SyncRig>(server->address);
        QVERIFY(signIn(*a) > 0);
        QVERIFY(signIn(*b) > 0);

        // One customer, vehicle and work order that both PCs know.
        Customer ann;
        ann.first_name = QStringLiteral("Ann");
        ann.last_name = QStringLiteral("Alpha");
        // The returned copy carries the id that the vehicle needs, and the vehicle's id is passed
        // to the work order in the same way, without waiting for the server's ids.
        ann = a->outbox->saveCustomer(ann);
        Vehicle car = emptyVehicle(ann.id);
        car.make = QStringLiteral("Ford");
        car = a->outbox->saveVehicle(car);
        WorkOrder order = emptyWorkOrder();
        order.vehicle_id = car.id;
        order.complaint = QStringLiteral("Noise up front");
        order.parts_lines = {makePartLine(QStringLiteral("Oil filter"), 1, 12.5)};
        a->outbox->saveWorkOrder(order);
        // A has to send before B asks, or B's list would still be empty at the check below.
        a->sync();
        b->sync();
        QCOMPARE(b->state().workOrders.size(), 1);
        // Read from B, which knows the order only through the server, so this is the server's id
        // and not a local one from A.
        orderId = b->state().workOrders.first().id;
        QVERIFY(orderId > 0);
    }
    void cleanup()
    {
        // Both PCs go before the server they talk to.
        a.reset();
        b.reset();
        server.reset();
        orderId = 0;
    }

    // A pass asks only for what changed since the last one: another PC's new, changed and deleted
    // records arrive by their ids, and a work order shows its customer's new name. A cursor the
    // server cannot follow (another database, as after a restore) brings everything again.
    void otherPcsChangesArriveSinceTheLastPass()
    {
        // Cat has to reach B first, so that the later deletion is a change to a record B holds.
        Customer cat;
        cat.first_name = QStringLiteral("Cat");
        cat.last_name = QStringLiteral("Gone");
        a->outbox->saveCustomer(cat);
        a->sync();
        b->sync();
        const QString cursor = b->state().syncCursors.value(QStringLiteral("/customers"));
        QVERIFY(!cursor.isEmpty());
        QCOMPARE(b->state().customers.size(), 2);

        const QList<Customer> held = a->state().customers.toList(); // the saves below replace the state's list
        for (Customer c : held) {
            if (c.first_name == QLatin1String("Cat")) {
                // With Dan below, one pass of B has to carry all three kinds of change: Cat
                // deleted, Ann renamed to Anne, Dan added.
                a->outbox->deleteRecord(QStringLiteral("customer"), c.id, c.first_name);
            } else {
                c.first_name = QStringLiteral("Anne");
                a->outbox->saveCustomer(c);
            }
        }
        Customer dan;
        dan.first_name = QStringLiteral("Dan");
        dan.last_name = QStringLiteral("New");
        a->outbox->saveCustomer(dan);
        a->sync();
        b->sync();
        QVERIFY(b->state().syncCursors.value(QStringLiteral("/customers")) != cursor);
        QStringList names;
        for (const Customer& c : b->state().customers)
            names << c.first_name;
        names.sort();
        // The exact list matters: a leftover Cat, or Ann kept beside Anne, would fail it.
        QCOMPARE(names, (QStringList{QStringLiteral("Anne"), QStringLiteral("Dan")}));
        // Nobody edited the work order itself. Its customer name has to follow from the renamed
        // customer alone.
        QVERIFY(orderOn(*b).customer_name.value_or(QString()).startsWith(QStringLiteral("Anne")));
        compareWithServer(*b);

        // The cursor of each list is replaced while the records stay, so B still holds its old
        // copy when everything arrives again. The comparison afterwards shows that this leaves no
        // duplicates.
        StatePatch restored;
        CursorsByList foreign = b->state().syncCursors;
        for (auto it = foreign.begin(); it != foreign.end(); ++it)
            it.value() = QStringLiteral("0123456789abcdef0123456789abcdef.1.999999");
        restored.syncCursors = foreign;
        b->store.update(restored);
        b->sync();
        QVERIFY(b->state().syncCursors.value(QStringLiteral("/customers")) != foreign.value(QStringLiteral("/customers")));
        compareWithServer(*b);
    }

    // The shop's worst case: a deposit on each PC while the internet is down.
    void twoDepositsOnOneWorkOrderAreBothKept()
    {
        bothOffline();
        // Each PC saves a list with just its own payment, unaware of the other's. If the later
        // list replaced the earlier one, the total would be 50 and not 100 + 50 = 150.
        a->outbox->savePayments(orderId, {payment(100, QStringLiteral("cash"))});
        b->outbox->savePayments(orderId, {payment(50, QStringLiteral("card"))});
        syncBoth();
        QCOMPARE(orderOn(*a).amount_paid, 150.0);
        QCOMPARE(orderOn(*b).amount_paid, 150.0);
        QCoro::waitFor(a->loader->loadWorkOrderDetails(orderId));
        QCOMPARE(a->state().payments.value(orderId).size(), 2);
        compareWithServer(*a);
        compareWithServer(*b);
    }

    void editsOnTwoPcsAreMerged_data()
    {
        // The value picks the branch in the test below. "remove" has no comparison of its own
        // there and takes the final else.
        QTest::addColumn<QString>("what");
        QTest::newRow("different fields") << "fields";
        QTest::newRow("a line added on each PC") << "lines";
        QTest::newRow("a line removed here, one added there") << "remove";
    }
    void editsOnTwoPcsAreMerged()
    {
        QFETCH(QString, what);
        bothOffline();
        // Both copies are taken before either PC saves, so the two edits start from the same
        // synced order.
        WorkOrder onA = orderOn(*a);
        WorkOrder onB = orderOn(*b);
        if (what == QLatin1String("fields")) {
            onA.complaint = QStringLiteral("Noise up front, worse when cold");
            onB.diagnosis = QStringLiteral("Worn sway-bar links");
        } else if (what == QLatin1String("lines")) {
            onA.parts_lines.append(makePartLine(QStringLiteral("Brake pads"), 1, 89.99));
            onB.parts_lines.append(makePartLine(QStringLiteral("Labor"), 1.5, 120, QStringLiteral("labor")));
        } else {
            // B's copy still lists the oil filter when it adds the wiper blades. Storing B's list
            // as a whole would bring the removed line back.
            onA.parts_lines.clear();
            onB.parts_lines.append(makePartLine(QStringLiteral("Wiper blades"), 2, 19.99));
        }
        a->outbox->saveWorkOrder(onA);
        b->outbox->saveWorkOrder(onB);
        syncBoth();

        // Checking A's copy is enough here, because compareWithServer() at the end holds both PCs
        // to the server's record.
        const WorkOrder merged = orderOn(*a);
        if (what == QLatin1String("fields")) {
            QCOMPARE(merged.complaint, std::optional<QString>(QStringLiteral("Noise up front, worse when cold")));
            QCOMPARE(merged.diagnosis, std::optional<QString>(QStringLiteral("Worn sway-bar links")));
        } else if (what == QLatin1String("lines")) {
            QStringList descriptions;
            for (const PartLine& line : merged.parts_lines)
                descriptions << line.description;
            descriptions.sort();
            QCOMPARE(descriptions, (QStringList{"Brake pads", "Labor", "Oil filter"}));
            // Parts leave out the labor line: 12.5 + 89.99 = 102.49, while 1.5 hours at 120 would
            // have added 180.
            QCOMPARE(merged.parts, 12.5 + 89.99);
        } else {
            QCOMPARE(merged.parts_lines.size(), 1);
            QCOMPARE(merged.parts_lines.first().description, QStringLiteral("Wiper blades"));
        }
        compareWithServer(*a);
        compareWithServer(*b);
    }

    // The same field changed to different values on two PCs: shown, never guessed.
    void sameFieldIsAConflictTheUserSettles_data()
    {
        QTest::addColumn<bool>("keepMine");
        QTest::newRow("keep mine") << true;
        QTest::newRow("keep theirs") << false;
    }
    void sameFieldIsAConflictTheUserSettles()
    {
        QFETCH(bool, keepMine);
        bothOffline();
        WorkOrder onA = orderOn(*a);
        WorkOrder onB = orderOn(*b);
        // Only the complaint is changed on both PCs. The diagnosis from A and the repair from B do
        // not collide and have to survive whichever way the conflict is settled.
        onA.complaint = QStringLiteral("Rattle");
        onA.diagnosis = QStringLiteral("Loose heat shield");
        onB.complaint = QStringLiteral("Knock");
        onB.repair = QStringLiteral("Replaced links");
        a->outbox->saveWorkOrder(onA);
        b->outbox->saveWorkOrder(onB);
        // A goes first, so "Rattle" is already on the server when B's "Knock" arrives and the
        // conflict lands in B's queue.
        backOnline(*a);
        backOnline(*b);

        QCOMPARE(b->state().pending.size(), 1);
        const OutboxEntry held = b->state().pending.first();
        QCOMPARE(held.state, OutboxEntry::State::Conflict);
        // The page is built on B's store and outbox, so the checks read what B's user would see.
        // The conflict is the one pending entry, hence row 0.
        SyncQueuePage page(b->store, *b->outbox);
        const QModelIndex card = page.model()->index(0);
        QCOMPARE(card.data(SyncQueueModel::ErrorRole).toString(), QStringLiteral("Changed on another PC"));
        QCOMPARE(card.data(SyncQueueModel::ConflictRole).toStringList(),
                 QStringList{"Complaint — yours: “Knock”; other PC: “Rattle”"});
        // The rest of B's change is saved already; the conflicting field kept A's value.
        QJsonObject stored;
        // Asks the server and not B's state. If the request failed, the loop has nothing to walk,
        // stored stays empty and the two comparisons below fail.
        for (const QJsonValue& o : serverAnswer(*b, QStringLiteral("/work-orders")).toArray()) {
            if (o.toObject().value("id").toInteger() == orderId)
                stored = o.toObject();
        }
        QCOMPARE(stored.value("complaint").toString(), QStringLiteral("Rattle"));
        QCOMPARE(stored.value("repair").toString(), QStringLiteral("Replaced links"));

        // Answers the conflict through the page, as the user would. With true the complaint ends
        // as "Knock" on both PCs, with false "Rattle" stays.
        page.resolve(0, keepMine);
        syncBoth();
        const WorkOrder settled = orderOn(*a);
        QCOMPARE(settled.complaint, std::optional<QString>(keepMine ? QStringLiteral("Knock") : QStringLiteral("Rattle")));
        QCOMPARE(settled.diagnosis, std::optional<QString>(QStringLiteral("Loose heat shield")));
        QCOMPARE(settled.repair, std::optional<QString>(QStringLiteral("Replaced links")));
        compareWithServer(*a);
        compareWithServer(*b);
    }

    void inspectionFindingsFromEachPcAreKept()
    {
        bothOffline();
        Inspection onA;
        // Each inspection holds one finding with its own key. If the second save replaced the
        // first, one of the two names would be gone.
        onA.results = {finding(QStringLiteral("Front brake pads"), QStringLiteral("red"))};
        Inspection onB;
        onB.results = {finding(QStringLiteral("Wiper blades"), QStringLiteral("yellow"))};
        a->outbox->saveInspection(orderId, onA);
        b->outbox->saveInspection(orderId, onB);
        syncBoth();
        QCoro::waitFor(a->loader->loadWorkOrderDetails(orderId));
        const std::optional<Inspection> merged = a->state().inspections.value(orderId);
        // Stops the test here when there is no inspection, before it is dereferenced below.
        QVERIFY(merged);
        QStringList names;
        for (const InspectionResult& r : merged->results)
            names << r.name;
        names.sort();
        QCOMPARE(names, (QStringList{"Front brake pads", "Wiper blades"}));
        compareWithServer(*a);
        compareWithServer(*b);
    }

    // A refused change waits with the server's message; the shop's other changes go on.
    void refusedChangeLetsOtherRecordsPass()
    {
        // The customer both PCs know, who stays on the server, so the Honda saved for this owner
        // can be accepted.
        const qint64 owner = orderOn(*b).customer_id.value();
        Customer zed;
        zed.first_name = QStringLiteral("Zed");
        zed = b->outbox->saveCustomer(zed);
        b->sync();
        // The copy returned by the save still has the id from before the sync. currentId() gives
        // the one the record has now, which A and the server know as well.
        const qint64 zedId = currentId(b->state(), zed.id).value();
        a->sync();
        QVERIFY(customerById(a->state(), zedId));
        // B removes the new customer; A, offline meanwhile, gives Zed a vehicle and adds Yan.
        bothOffline();
        // A stays offline while B deletes Zed, so A still holds him and can save a vehicle for
        // him.
        backOnline(*b);
        b->outbox->deleteRecord(QStringLiteral("customer"), zedId, QStringLiteral("Zed"));
        b->sync();
        Vehicle late = emptyVehicle(zedId);
        late.make = QStringLiteral("Kia");
        bothOffline();
        // The change to be refused is saved first, with Yan and the Honda behind it. If a refusal
        // stopped the queue, neither of them would get through.
        a->outbox->saveVehicle(late);
        Customer yan;
        yan.first_name = QStringLiteral("Yan");
        a->outbox->saveCustomer(yan);
        Vehicle fine = emptyVehicle(owner);
        fine.make = QStringLiteral("Honda");
        a->outbox->saveVehicle(fine);
        backOnline(*a);

        QCOMPARE(a->state().pending.size(), 1);
        QCOMPARE(a->state().pending.first().state, OutboxEntry::State::Parked);
        QCOMPARE(a->state().pending.first().lastError, std::optional<QString>(QStringLiteral("That customer does not exist.")));
        QVERIFY(a->state().lastError);
        QStringList names;
        for (const Customer& c : a->state().customers)
            names << c.first_name;
        QVERIFY(names.contains("Yan"));
        // An id above 0 is taken as the sign that the server has stored the vehicle, not just this
        // PC.
        QVERIFY(std::any_of(a->state().vehicles.cbegin(), a->state().vehicles.cend(),
                            [](const Vehicle& v) { return v.make == QStringLiteral("Honda") && v.id > 0; }));

        // compareWithServer() demands an empty queue, so the refused entry has to be dropped
        // first.
        a->outbox->discardEntry(a->state().pending.first());
        syncBoth();
        compareWithServer(*a);
        compareWithServer(*b);
    }

    // A save made while a pass refreshes goes out as soon as that pass ends, not a minute later.
    void saveDuringAPassIsSentRightAway()
    {
        // The pass is started but not waited for, so control returns here while it is still under
        // way. The check below makes sure that the save really falls inside it.
        auto pass = a->outbox->syncNow();
        QVERIFY(a->state().syncing);
        Customer late;
        late.first_name = QStringLiteral("Late");
        a->outbox->saveCustomer(late);
        // Runs the event loop for up to 10 seconds. That is well short of a minute, so a change
        // left for a later timed pass would fail here.
        QTRY_VERIFY_WITH_TIMEOUT(a->state().pending.isEmpty() && !a->state().syncing, 10000);
        QVERIFY(std::any_of(a->state().customers.cbegin(), a->state().customers.cend(),
                            [](const Customer& c) { return c.first_name == QStringLiteral("Late") && c.id > 0; }));
    }

    // Signing out and in again starts a new session: its local ids must not be followed to the
    // previous session's records.
    void recordMadeOfflineAfterSigningInAgainKeepsItsOwner()
    {
        // Ann was created on A in this run with a local id, now replaced by the server's.
        QVERIFY(!a->state().idRemaps.isEmpty());
        // A patch changes the fields it sets, so the token, the user and the queue are set to
        // empty values on top of the cache reset.
        StatePatch out = cacheResetPatch();
        out.token = std::optional<QString>();
        out.user = std::optional<SessionUser>();
        out.pending = QList<OutboxEntry>();
        a->store.update(out);
        QVERIFY(signIn(*a) > 0);
        a->sync();

        bothOffline();
        Customer ben;
        ben.first_name = QStringLiteral("Ben");
        ben.last_name = QStringLiteral("Beta");
        ben = a->outbox->saveCustomer(ben);
        // If Ben's new local id were also an old key in this map, it would lead to a record of the
        // previous session, and his car could end up with Ann.
        QVERIFY(!a->state().idRemaps.contains(ben.id));
        const Vehicle car = a->outbox->saveVehicle(emptyVehicle(ben.id));
        QCOMPARE(car.customer_id, std::optional<qint64>(ben.id));
        QCOMPARE(car.customer_name, std::optional<QString>(QStringLiteral("Ben Beta")));
        // One pass has to send Ben and then his car under the id the server gave him, because the
        // queue is checked right after it.
        backOnline(*a);
        QVERIFY(a->state().pending.isEmpty());
        const auto benNow = std::find_if(a->state().customers.cbegin(), a->state().customers.cend(),
                                         [](const Customer& c) { return c.first_name == QStringLiteral("Ben"); });
        QVERIFY(benNow != a->state().customers.cend() && benNow->id > 0);
        QStringList owners;
        // Ann's car is skipped by its customer id. A single "Ben Beta" in the result means the car
        // arrived once and with the right owner.
        for (const QJsonValue& v : serverAnswer(*a, QStringLiteral("/vehicles")).toArray()) {
            if (v.toObject().value("customer_id").toInteger() == benNow->id)
                owners << v.toObject().value("customer_name").toString();
        }
        QCOMPARE(owners, QStringList{"Ben Beta"});
        compareWithServer(*a);
    }
};

// The test class with Q_OBJECT is declared in this .cpp, so its moc output has to be included at
// the end, after the class is complete.
TAVREL_WIDGET_TEST_MAIN(TestTwoPcs)
#include "tst_twopcs.moc"
