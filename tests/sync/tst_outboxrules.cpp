// The queue's folding and id-replacement rules, the summaries and the status texts.

#include "core/appstate.h"
#include "sync/outboxrules.h"
#include "sync/summaries.h"
#include "sync/syncstatus.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// A queue written as text: "c:customer:-1" is a create of customer -1, "u:..." an update,
// "d:..." a delete; a trailing "*" marks an entry as sent without an answer, "!" as parked and
// "?" as in conflict.
struct Queue
{
    QList<OutboxEntry> entries;
};

// The index is what lets a test follow an entry through the code: it becomes the id, the body's
// "v" and the last digit of the timestamp. At index 1, "u:customer:5!" gives a parked update of
// customer 5 with id "e1" and v 1. The text must have three parts separated by colons, since they
// are read without a length check.
OutboxEntry entryFrom(const QString& spec, int index)
{
    QString text = spec;
    OutboxEntry::State state = OutboxEntry::State::Waiting;
    if (text.endsWith(QLatin1Char('*')))
        state = OutboxEntry::State::Sending;
    else if (text.endsWith(QLatin1Char('!')))
        state = OutboxEntry::State::Parked;
    else if (text.endsWith(QLatin1Char('?')))
        state = OutboxEntry::State::Conflict;
    // The mark has to go before the split: "-1*" is not a number, and toLongLong() would turn it
    // into id 0.
    if (state != OutboxEntry::State::Waiting)
        text.chop(1);
    const QStringList parts = text.split(QLatin1Char(':'));
    OutboxEntry e;
    // Any letter other than "c" and "u" makes a delete, so a mistyped action in a test row is not
    // reported.
    e.action = parts[0] == QLatin1String("c") ? QStringLiteral("create")
             : parts[0] == QLatin1String("u") ? QStringLiteral("update")
                                              : QStringLiteral("delete");
    e.kind = parts[1];
    e.entityId = parts[2].toLongLong();
    e.id = QStringLiteral("e%1").arg(index);
    e.summary = (e.action == QLatin1String("create") ? QStringLiteral("New ") : QStringLiteral("Edit ")) + e.kind;
    e.body = QJsonObject{{QStringLiteral("v"), index}};
    // Modulo 10 keeps the seconds to one digit after the fixed 0, so the time stays well formed
    // for large indexes: 99 gives second 09.
    e.createdAt = QStringLiteral("2025-01-01T00:00:0%1Z").arg(index % 10);
    e.state = state;
    return e;
}

// An entry's version is its position in the list, so the three entries of a queue carry versions
// 0, 1 and 2.
Queue queueFrom(const QStringList& specs)
{
    Queue q;
    for (int i = 0; i < specs.size(); ++i)
        q.entries << entryFrom(specs[i], i);
    return q;
}

// Back to text, with the body's version number: "c:customer:-1=3".
QStringList describe(const QList<OutboxEntry>& entries)
{
    QStringList out;
    // State, id, summary and errors are left out, so a row compared through this text cannot
    // notice a change in them. Tests that care about those read the fields directly. A body
    // without "v" shows as 0.
    for (const OutboxEntry& e : entries)
        out << QStringLiteral("%1:%2:%3=%4").arg(e.action.left(1), e.kind).arg(e.entityId).arg(e.body.value(QStringLiteral("v")).toInt());
    return out;
}

} // namespace

class TestOutboxRules : public QObject
{
    Q_OBJECT
private slots:
    // In the expected lists "=9" marks the incoming entry's body, and any other number is the
    // starting position of an entry whose body was left alone.
    void folding_data()
    {
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QString>("incoming"); // gets body version 9
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("create appends") << QStringList{"u:customer:5"} << "c:customer:-1"
                                        << QStringList{"u:customer:5=0", "c:customer:-1=9"};
        // The folded create must stay ahead of the vehicle, which could refer to the customer:
        // moved to the end, it would be sent too late to supply the server's id.
        QTest::newRow("edit of a waiting create folds into it, in place")
            << QStringList{"c:customer:-1", "c:vehicle:-2"} << "u:customer:-1"
            << QStringList{"c:customer:-1=9", "c:vehicle:-2=1"};
        QTest::newRow("second edit folds into the first update")
            << QStringList{"u:customer:5", "u:vehicle:7"} << "u:customer:5"
            << QStringList{"u:customer:5=9", "u:vehicle:7=1"};
        QTest::newRow("same id, other kind does not fold")
            << QStringList{"u:vehicle:5"} << "u:customer:5" << QStringList{"u:vehicle:5=0", "u:customer:5=9"};
        // The server never heard of customer -1, so there is nothing to delete there. The create
        // and its update both go, and the vehicle's entry keeps version 1 from its old position.
        QTest::newRow("delete of an unsent create drops everything, queues nothing")
            << QStringList{"c:customer:-1", "u:vehicle:3", "u:customer:-1"} << "d:customer:-1"
            << QStringList{"u:vehicle:3=1"};
        // The delete is added at the end and does not take the place of the update it removes.
        QTest::newRow("delete of a known record replaces its update")
            << QStringList{"u:customer:5", "u:vehicle:3"} << "d:customer:5"
            << QStringList{"u:vehicle:3=1", "d:customer:5=9"};
        // Inspection and payments entries carry the work order's id as their own entityId, which
        // is how they are matched. The payments of work order 9 must stay.
        QTest::newRow("work-order delete takes its inspection and payments along")
            << QStringList{"u:workOrder:8", "u:inspection:8", "u:payments:8", "u:payments:9"} << "d:workOrder:8"
            << QStringList{"u:payments:9=3", "d:workOrder:8=9"};
        // A sent entry may already have been carried out by the server, and it is resent under the
        // same key. Changing its body now could lose the edit, so the edit gets its own entry.
        QTest::newRow("no fold into a create that was sent: the edit follows it")
            << QStringList{"c:customer:-1*", "c:vehicle:-2"} << "u:customer:-1"
            << QStringList{"c:customer:-1=0", "c:vehicle:-2=1", "u:customer:-1=9"};
        QTest::newRow("no fold into an update that was sent")
            << QStringList{"u:customer:5*"} << "u:customer:5" << QStringList{"u:customer:5=0", "u:customer:5=9"};
        QTest::newRow("a later unsent update behind a sent create still takes the fold")
            << QStringList{"c:customer:-1*", "u:customer:-1"} << "u:customer:-1"
            << QStringList{"c:customer:-1=0", "u:customer:-1=9"};
        // The create was in flight when the first edit came (so it was queued apart), then it was
        // refused: the next edit must land in the update, which is sent last.
        QTest::newRow("edit after a create that settled again lands in the update behind it")
            << QStringList{"c:customer:-1", "u:customer:-1"} << "u:customer:-1"
            << QStringList{"c:customer:-1=0", "u:customer:-1=9"};
        // Folding into the first match would send version 9 and then the older version 2, which
        // would overwrite the newer edit.
        QTest::newRow("edit after an update that settled again lands in the update behind it")
            << QStringList{"u:customer:5", "u:vehicle:7", "u:customer:5"} << "u:customer:5"
            << QStringList{"u:customer:5=0", "u:vehicle:7=1", "u:customer:5=9"};
        QTest::newRow("no fold into an update in conflict: the edit waits behind it")
            << QStringList{"u:customer:5?"} << "u:customer:5" << QStringList{"u:customer:5=0", "u:customer:5=9"};
        QTest::newRow("a refused update takes the fold and is tried again")
            << QStringList{"u:customer:5!", "u:vehicle:7"} << "u:customer:5"
            << QStringList{"u:customer:5=9", "u:vehicle:7=1"};
        // The server may have made the record already, so the create has to stay and the delete
        // must follow it. The unsent update between them is dropped, as its result would be
        // deleted anyway.
        QTest::newRow("delete while the create is unanswered: kept, delete follows")
            << QStringList{"c:customer:-1*", "u:customer:-1"} << "d:customer:-1"
            << QStringList{"c:customer:-1=0", "d:customer:-1=9"};
    }
    void folding()
    {
        QFETCH(QStringList, queue);
        QFETCH(QString, incoming);
        QFETCH(QStringList, expected);
        const Queue q = queueFrom(queue);
        // Index 99 gives the incoming entry an id that none of the queued ones has. Its body is
        // then set to version 9, the number the expected lists use.
        OutboxEntry entry = entryFrom(incoming, 99);
        entry.body = QJsonObject{{QStringLiteral("v"), 9}};
        QCOMPARE(describe(foldIntoQueue(q.entries, entry)), expected);
    }

    void foldingKeepsTheFirstBase()
    {
        // The update starts with base 1 and is parked after three failures, while the edit brings
        // version 7 and base 0. The differing numbers show which side each part of the result came
        // from.
        Queue q = queueFrom({"u:customer:5", "c:customer:-1"});
        q.entries[0].body.insert(QStringLiteral("base"), QJsonObject{{QStringLiteral("v"), 1}});
        q.entries[0].state = OutboxEntry::State::Parked;
        q.entries[0].failures = 3;
        OutboxEntry edit = entryFrom("u:customer:5", 7);
        edit.body.insert(QStringLiteral("base"), QJsonObject{{QStringLiteral("v"), 0}});
        OutboxEntry createEdit = entryFrom("u:customer:-1", 8);
        createEdit.body.insert(QStringLiteral("base"), QJsonObject{{QStringLiteral("v"), 1}});
        // The second fold works on the result of the first. Both happen in place, so index 0 is
        // still the update and index 1 the create.
        const QList<OutboxEntry> folded = foldIntoQueue(foldIntoQueue(q.entries, edit), createEdit);
        // The server has seen neither edit: it merges the last one against the first base.
        QCOMPARE(folded[0].body.value("v").toInt(), 7);
        QCOMPARE(folded[0].body.value("base").toObject().value("v").toInt(), 1);
        // New content deserves a new attempt, so the fold also takes the entry out of its parked
        // state and clears its failure count.
        QCOMPARE(folded[0].state, OutboxEntry::State::Waiting);
        QCOMPARE(folded[0].failures, 0);
        // A create has nothing on the server to merge with.
        QVERIFY(!folded[1].body.contains("base"));
    }

    // The expected number is an index into the queue, or -1 when no entry may be sent.
    void nextSendable_data()
    {
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QStringList{} << -1;
        QTest::newRow("head goes first") << QStringList{"u:customer:5", "u:vehicle:7"} << 0;
        QTest::newRow("a sent entry is resent first") << QStringList{"c:customer:-1*", "u:vehicle:7"} << 0;
        QTest::newRow("another record passes a refused one") << QStringList{"u:customer:5!", "u:vehicle:7"} << 1;
        QTest::newRow("another record passes a conflict") << QStringList{"u:customer:5?", "u:vehicle:7"} << 1;
        // The delete at index 1 is not parked itself, but it has the kind and id of the parked
        // update before it. Sending it first would break the order of that record's changes.
        QTest::newRow("the same record waits behind it") << QStringList{"u:customer:5!", "d:customer:5", "u:vehicle:7"} << 2;
        // The kinds differ here, so the match has to treat inspection and payments as parts of
        // work order -3. Without the server's id they have no address to go to.
        QTest::newRow("a refused create holds its inspection and payments")
            << QStringList{"c:workOrder:-3!", "u:inspection:-3", "u:payments:-3", "u:customer:5"} << 3;
        QTest::newRow("nothing but waiting entries") << QStringList{"u:customer:5!", "u:customer:5"} << -1;
    }
    void nextSendable()
    {
        QFETCH(QStringList, queue);
        QFETCH(int, expected);
        // The global scope mark is needed because the slot of the same name hides the free
        // function inside this class.
        QCOMPARE(int(::nextSendable(queueFrom(queue).entries)), expected);
    }

    // Entries that refer to a waiting create wait too, and so do entries that refer to them.
    void nextSendableFollowsReferences()
    {
        Queue q = queueFrom({"c:customer:-1!", "c:vehicle:-2", "c:workOrder:-3", "u:customer:5"});
        // The vehicle points to the parked customer and the work order points to the vehicle, so
        // the hold has to pass along two steps. Only the edit of customer 5, at index 3, is free.
        // Once the customer's create is waiting again, it goes first.
        q.entries[1].body = QJsonObject{{QStringLiteral("customer_id"), -1}};
        q.entries[2].body = QJsonObject{{QStringLiteral("vehicle_id"), -2}};
        QCOMPARE(int(::nextSendable(q.entries)), 3);
        q.entries[0].state = OutboxEntry::State::Waiting;
        QCOMPARE(int(::nextSendable(q.entries)), 0);
    }

    // Without a request from the server the delay starts at 2 seconds and doubles: the third
    // failure gives 2000 × 2 × 2 = 8000 ms. A retryAfter of -1 means the server named no time;
    // otherwise it is in seconds while the result is in milliseconds.
    void retryDelays_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("retryAfter");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("first") << 1 << -1 << qint64(2000);
        QTest::newRow("third") << 3 << -1 << qint64(8000);
        // Forty failures would double far past what 32 bits hold, so this row checks the
        // five-minute limit and also that a high count does not overflow.
        QTest::newRow("capped") << 40 << -1 << qint64(300000);
        QTest::newRow("server asks") << 1 << 30 << qint64(30000);
        // A wait named by the server has its own, higher limit: a day is cut to one hour, not to
        // the five minutes used for the doubling delay.
        QTest::newRow("server asks too much") << 1 << 86400 << qint64(3600000);
    }
    void retryDelays()
    {
        QFETCH(int, failures);
        QFETCH(int, retryAfter);
        QFETCH(qint64, delay);
        QCOMPARE(retryDelayMs(failures, retryAfter), delay);
    }

    void foldIntoCreateKeepsIdentityAndSaysNew()
    {
        Queue q = queueFrom({"c:customer:-1"});
        q.entries[0].lastError = QStringLiteral("Name is required");
        OutboxEntry edit = entryFrom("u:customer:-1", 5);
        edit.summary = QStringLiteral("Edit customer Ann Lee");
        const QList<OutboxEntry> folded = foldIntoQueue(q.entries, edit);
        QCOMPARE(folded.size(), 1);
        // The id is sent as the idempotency key, so a fold into an unsent create must not replace
        // it with the edit's.
        QCOMPARE(folded[0].id, q.entries[0].id);
        QCOMPARE(folded[0].createdAt, q.entries[0].createdAt);
        QCOMPARE(folded[0].action, QStringLiteral("create"));
        // The text comes from the edit, which knows the current name, but its "Edit" becomes "New"
        // because the entry still creates the record.
        QCOMPARE(folded[0].summary, QStringLiteral("New customer Ann Lee"));
        QVERIFY(!folded[0].lastError);
    }

    void replacingIdsInTheQueue()
    {
        // Customer -10 is there to catch a replacement that works on text: its id begins with the
        // characters of -1 but must not change.
        Queue q = queueFrom({"c:customer:-1", "c:vehicle:-2", "c:workOrder:-3", "u:inspection:-3", "u:payments:-3",
                             "u:customer:-10"});
        q.entries[1].body = QJsonObject{{QStringLiteral("customer_id"), -1}};
        q.entries[1].record = QJsonObject{{QStringLiteral("id"), -2}, {QStringLiteral("customer_id"), -1}};
        q.entries[2].body = QJsonObject{{QStringLiteral("vehicle_id"), -2}};
        q.entries[4].record = QJsonArray{QJsonObject{{QStringLiteral("amount"), 5}}};
        q.entries[5].record = QJsonObject{{QStringLiteral("id"), -10}};

        // References in both body and record have to change: the body is what gets sent, and the
        // record is the local copy put back into the state.
        QList<OutboxEntry> out = replaceIdInQueue(q.entries, QStringLiteral("customer"), -1, 41);
        QCOMPARE(out[0].entityId, 41);
        QCOMPARE(out[1].body.value("customer_id").toInteger(), 41);
        QCOMPARE(out[1].record.toObject().value("customer_id").toInteger(), 41);
        QCOMPARE(out[1].record.toObject().value("id").toInteger(), -2); // another kind's own id stays
        QCOMPARE(out[5].entityId, -10);

        // Each call continues from the previous result, as when the creates are answered one after
        // another.
        out = replaceIdInQueue(out, QStringLiteral("vehicle"), -2, 42);
        QCOMPARE(out[1].entityId, 42);
        QCOMPARE(out[1].record.toObject().value("id").toInteger(), 42);
        QCOMPARE(out[2].body.value("vehicle_id").toInteger(), 42);

        // One replacement reaches three entries, because the inspection and payments are filed
        // under the work order's id.
        out = replaceIdInQueue(out, QStringLiteral("workOrder"), -3, 43);
        QCOMPARE(out[2].entityId, 43);
        QCOMPARE(out[3].entityId, 43);
        QCOMPARE(out[4].entityId, 43);
        QVERIFY(out[4].record.isArray()); // a list stays a list
    }

    // New local ids are taken below this value, so an id that appears only as a reference counts
    // too: -7 in the body is lower than the vehicle's own -2. An empty queue gives 0, which is not
    // a local id.
    void lowestLocalIdCoversBodiesAndRecords()
    {
        Queue q = queueFrom({"u:customer:4", "c:vehicle:-2"});
        q.entries[0].body = QJsonObject{{QStringLiteral("customer_id"), -7}};
        QCOMPARE(lowestLocalIdIn(q.entries), -7);
        QCOMPARE(lowestLocalIdIn({}), 0);
    }

    void paths()
    {
        QCOMPARE(collectionPath("workOrder"), QStringLiteral("/work-orders"));
        QCOMPARE(itemPath("inventory", 4), QStringLiteral("/inventory/4"));
        // Inspection and payments have no ids of their own; the number in the path is the work
        // order's.
        QCOMPARE(itemPath("inspection", 12), QStringLiteral("/work-orders/12/inspection"));
        QCOMPARE(itemPath("payments", 12), QStringLiteral("/work-orders/12/payments"));
    }

    void summaries()
    {
        Customer ann;
        ann.first_name = QStringLiteral("Ann");
        ann.last_name = QStringLiteral("Lee");
        QCOMPARE(customerSummary(ann, true), QStringLiteral("New customer Ann Lee"));
        Vehicle car;
        car.year = 2012;
        car.make = QStringLiteral("Ford");
        car.model = QStringLiteral("F-150");
        WorkOrder pendingOrder;
        pendingOrder.id = -4;
        QCOMPARE(workOrderSummary(pendingOrder, true, &car), QStringLiteral("New work order for 2012 Ford F-150"));
        QCOMPARE(workOrderSummary(pendingOrder, true, nullptr), QStringLiteral("New work order for vehicle"));
        // An order without a number and with a local id is called "Pending", so the negative id is
        // never shown to the user.
        QCOMPARE(workOrderSummary(pendingOrder, false, nullptr), QStringLiteral("Edit work order Pending"));
        // With no work order at hand the text falls back to the id, without "#". When the order
        // has a number, that is shown and the id 5 passed below is ignored.
        QCOMPARE(inspectionSummary(77, nullptr), QStringLiteral("Inspection on work order 77"));
        WorkOrder numbered;
        numbered.order_number = QStringLiteral("1042");
        QCOMPARE(paymentsSummary(5, &numbered), QStringLiteral("Payments on work order #1042"));
        QCOMPARE(deleteSummary("workOrder", "#1042"), QStringLiteral("Delete work order #1042"));
        QCOMPARE(deleteSummary("inventory", "Filter"), QStringLiteral("Delete part Filter"));
    }

    // The rows fix which state wins. Waiting changes take the place of the sync time in the detail
    // but leave the headline alone, and being offline outranks a problem in the headline while the
    // warning stays on.
    void statusTexts_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<bool>("problem");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("detail");
        QTest::newRow("up to date") << true << false << false << 0 << "Up to date" << false << "Synced just now";
        QTest::newRow("one waiting") << true << false << false << 1 << "Up to date" << false << "1 change waiting";
        QTest::newRow("two waiting") << true << false << false << 2 << "Up to date" << false << "2 changes waiting";
        QTest::newRow("syncing") << true << true << false << 0 << "Syncing…" << false << "Synced just now";
        QTest::newRow("problem") << true << false << true << 1 << "Sync problem" << true << "1 change waiting";
        QTest::newRow("offline with a refused entry")
            << false << false << true << 1 << "Offline — saving on this PC" << true << "1 change waiting";
    }
    void statusTexts()
    {
        QFETCH(bool, online);
        QFETCH(bool, syncing);
        QFETCH(bool, problem);
        QFETCH(int, waiting);
        AppState state;
        state.online = online;
        state.syncing = syncing;
        if (problem)
            state.lastError = QStringLiteral("Edit customer X couldn't be saved: no");
        // The time has to be taken at run time, because the text "Synced just now" depends on its
        // age.
        state.lastRefresh = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        // The copies all name the same record, so the count in the text is of entries, not of
        // distinct records.
        state.pending = queueFrom(QStringList(waiting, QStringLiteral("u:customer:1"))).entries;
        const SyncStatusText text = syncStatusText(state);
        QTEST(text.headline, "headline");
        QTEST(text.warning, "warning");
        QTEST(text.detail, "detail");
    }
};

// These tests need no window or screen, so they run on a plain core application.
QTEST_GUILESS_MAIN(TestOutboxRules)
#include "tst_outboxrules.moc"
