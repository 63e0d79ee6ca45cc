/*
 * Checks how an order's payments and customer signatures are recorded, by driving a real editor
 * page against a stub HTTP server. A fixture fills the store first and then opens the page; the
 * tests click and type in its sections, then read back widget texts, the page's draft, the outbox
 * entries and the requests the stub received. Payments go from the sheet to the draft, on saving
 * to the outbox, and by a sync pass to the server, while a signature is posted straight from its
 * dialog. Pure functions for proposed amounts, stored days and pad coordinates are tested from
 * data tables without a page. Expected times assume the Chicago time zone.
 */
#include "testmain.h"
#include "../sync/stubserver.h"
#include "../sync/syncrig.h"

#include "core/widgets/numberinput.h"
#include "records/money.h"
#include "workorders/attachments.h"
#include "workorders/editordraft.h"
#include "workorders/editorpage.h"
#include "workorders/editorsheet.h"
#include "workorders/paymentrules.h"
#include "workorders/paymentssection.h"
#include "workorders/signaturepad.h"
#include "workorders/signaturessection.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// Lets addColumn and QFETCH carry a StubReply in the failed-signature table. The macro specialises
// a Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(StubReply)

namespace {

// The quantity is 1, so the unit cost is also what the line adds to the order's total.
PartLine partLine(const QString& key, double unitCost)
{
    PartLine line;
    line.key = key;
    line.description = QStringLiteral("Part %1").arg(key);
    line.quantity = 1;
    line.unit_cost = unitCost;
    return line;
}

// Leaves paid_at, reference and notes unset. The method is "cash", unlike the "cash_app" that
// recordPayment gives, so an existing payment can be told from a newly recorded one.
Payment payment(const QString& key, double amount)
{
    Payment p;
    p.payment_key = key;
    p.amount = amount;
    p.method = QStringLiteral("cash");
    return p;
}

// Encodes an opaque black image in memory. The buffer writes straight into the returned array and
// must be open before save() is called; fill() is needed because a new QImage has undefined
// pixels.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Work order 100 comes to $850.00 (labor 500, one part at 350) and is on the server; work
// order -5 was created on this PC and not sent. Ann Baker owns the vehicle of both. The stub
// keeps the signatures as they are posted. The session stays expired, so no sync pass runs on
// its own: the outbox holds exactly what the editor queued.
struct PaymentsFixture
{
    PaymentsFixture()
    {
        // The handler keeps this fixture's address, so a fixture has to stay where it was created;
        // the tests hold it as a local variable. It is set before listen() so that the first
        // request already finds it, and the server listens before the rig is given its address.
        server.handler = [this](const StubRequest& r) { return answer(r); };
        QVERIFY(server.listen());
        rig = std::make_unique<SyncRig>(server.address());
        Customer ann;
        ann.id = 1;
        ann.first_name = QStringLiteral("Ann");
        ann.last_name = QStringLiteral("Baker");
        Vehicle car;
        car.id = 10;
        car.customer_id = 1;
        car.make = QStringLiteral("Ford");
        WorkOrder sent = emptyWorkOrder();
        sent.id = 100;
        sent.order_number = QStringLiteral("1001");
        sent.vehicle_id = 10;
        sent.customer_id = 1;
        sent.labor = 500;
        sent.parts_lines = {partLine(QStringLiteral("p1"), 350)};
        // Derives the totals from labor and parts, 500 + 1 × 350 = 850. It has to run before the
        // copy below, which takes the computed totals over to order -5.
        sent = recalcTotals(sent);
        WorkOrder local = sent;
        local.id = -5;
        local.order_number = std::nullopt;
        StatePatch p;
        p.workOrders = QList<WorkOrder>{sent, local};
        p.customers = QList<Customer>{ann};
        p.vehicles = QList<Vehicle>{car};
        p.myOrderIds = QList<qint64>{100};
        p.sessionExpired = true;
        rig->store.update(p);
    }

    // The order of the branches matters: the exact signature paths and the image suffix come
    // before the general /work-orders/ prefix, which would otherwise answer them with an empty
    // list. What matches no branch, such as the PUT of payments, gets a default StubReply.
    StubReply answer(const StubRequest& r)
    {
        const QByteArray base = "/work-orders/100/";
        if (r.method == "POST" && r.path == base + "signatures") {
            // Returns before anything is stored, so a refused signature appears neither in posted
            // nor in the list that a later GET returns.
            if (failSignature)
                return *failSignature;
            posted.append(r.json().toObject());
            // The newest signature goes first. The id is computed from the size before the
            // insertion, so the first signature gets 10 and the second 11. The signing time is
            // fixed at noon in Chicago, which makes the day in the caption predictable.
            signatures.prepend(QJsonObject{{"id", 10 + signatures.size()},
                                           {"kind", r.json()["kind"]},
                                           {"signed_name", r.json()["signed_name"]},
                                           {"signed_at", "2025-03-05T18:00:00Z"}});
            return StubReply{201, "{}"};
        }
        if (r.method == "GET" && r.path == base + "signatures")
            return StubReply{200, QJsonDocument(signatures).toJson()};
        // Matches by suffix, so whichever signature is asked for, the same small picture comes
        // back, a tenth of the pad's 1120 × 360 surface on each side.
        if (r.method == "GET" && r.path.endsWith("/image"))
            return StubReply{200, png({112, 36})};
        if (r.method == "GET" && r.path.startsWith("/work-orders/"))
            return StubReply{200, "[]"};
        return StubReply{};
    }

    // Patches the user alone and leaves the fixture's orders in place. The tests call it before
    // open(), so the page is built for that role from the start.
    void signInAs(const QString& role)
    {
        StatePatch p;
        p.user = std::optional(SessionUser{5, QStringLiteral("User"), role});
        rig->store.update(p);
    }

    // Pushes the route before building the page for it. The window is shown and made active
    // because typeAmount() depends on keyboard focus. The fixture owns the page: the returned
    // pointer is good until the next open() or the end of the fixture.
    EditorPage* open(qint64 id)
    {
        const Route route = Route::workOrder(id);
        navigation.push(route);
        EditorServices services{rig->store, *rig->outbox, navigation};
        services.api = rig->api.get();
        page = std::make_unique<EditorPage>(services, route);
        page->resize(1000, 800);
        page->show();
        QApplication::setActiveWindow(page.get());
        return page.get();
    }
    // This lookup and the next two helpers dereference page, so open() has to come first.
    PaymentsSection* payments() const { return page->findChild<PaymentsSection*>(); }
    SignaturesSection* signaturesSection() const { return page->findChild<SignaturesSection*>(); }
    // Becomes true once the attachments are no longer loading. Replies arrive through the event
    // loop, so tests wait for it with QTRY_VERIFY before they touch the signature boxes.
    bool settled() const { return !page->attachments()->loading(); }
    const AppState& state() const { return rig->state(); }

    // The pointers lead into the store's pending list and may dangle once the store changes. Call
    // it again after each save or sync, and copy out whatever has to outlive one.
    QList<const OutboxEntry*> entries(const QString& kind) const
    {
        QList<const OutboxEntry*> out;
        for (const OutboxEntry& e : state().pending) {
            if (e.kind == kind)
                out << &e;
        }
        return out;
    }

    // Members are destroyed in reverse order, so the page goes before the navigation, the rig and
    // the server. Keep that order: the page is built on the rig's store and outbox and on the
    // navigation.
    StubServer server;
    std::unique_ptr<SyncRig> rig;
    Navigation navigation;
    std::unique_ptr<EditorPage> page;
    QJsonArray signatures;
    QList<QJsonObject> posted;
    // When set, answers each signature POST in place of the usual 201; other requests are not
    // affected.
    std::optional<StubReply> failSignature;
};

// The cast is unchecked, so the row has to exist and its Amount cell has to hold a NumberInput.
NumberInput* amountOf(PaymentsSection* section, int row)
{
    return static_cast<NumberInput*>(section->cell(row, PaymentsSection::Amount));
}

// Edits the way a user does: the whole old value is selected, so typing replaces it. An empty text
// would send no key at all, so Backspace deletes the selection instead. Giving up the focus ends
// the edit before the caller reads the result.
void typeAmount(PaymentsSection* section, int row, const QString& text)
{
    NumberInput* input = amountOf(section, row);
    input->setFocus();
    input->selectAll();
    if (text.isEmpty())
        QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
    input->clearFocus();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot named without that ending, which then runs once per row.
class TestPayments : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests, and a failure here keeps them from running. In any other zone
    // the fixed UTC strings below would fail for reasons that have nothing to do with the code
    // under test.
    void initTestCase()
    {
        // The noon rule is about time zones a few hours off UTC; the suite runs in Chicago.
        QCOMPARE(QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::LocalTime).offsetFromUtc(), -6 * 3600);
    }

    // The proposal is the total less what is paid, and never below zero: 850 − 200 leaves 650,
    // while 850 − 900 gives 0 and not −50.
    void proposals_data()
    {
        QTest::addColumn<QList<double>>("paid");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("proposed");

        QTest::newRow("first proposes the full total") << QList<double>{} << 850.0 << 850.0;
        QTest::newRow("then what is left") << QList<double>{200} << 850.0 << 650.0;
        QTest::newRow("paid in full") << QList<double>{200, 650} << 850.0 << 0.0;
        QTest::newRow("overpaid proposes nothing") << QList<double>{900} << 850.0 << 0.0;
        // As doubles, 0.1 + 0.2 is slightly more than 0.3, so a bare subtraction leaves a tiny
        // negative rest. Comparing with 0.0 allows no tolerance, so such a rest would fail the
        // row.
        QTest::newRow("cents add up exactly") << QList<double>{0.1, 0.2} << 0.3 << 0.0;
        QTest::newRow("a zero payment leaves the total") << QList<double>{0} << 19.99 << 19.99;
    }
    void proposals()
    {
        QFETCH(QList<double>, paid);
        QFETCH(double, total);
        QFETCH(double, proposed);

        QList<Payment> list;
        // The size is read before the append, which gives the keys k0, k1 and so on.
        for (double amount : paid)
            list << payment(QStringLiteral("k%1").arg(list.size()), amount);
        // The time is passed in, so the stored text can be compared exactly. It is expected in UTC
        // with milliseconds.
        const QDateTime now(QDate(2025, 3, 5), QTime(21, 30), Qt::UTC);
        const QList<Payment> after = recordPayment(list, total, now);
        QCOMPARE(after.size(), list.size() + 1);
        // Recording appends: the earlier payments keep their values and their order.
        QCOMPARE(after.mid(0, list.size()), list);
        const Payment& added = after.last();
        QCOMPARE(added.amount, proposed);
        QCOMPARE(added.method, QStringLiteral("cash_app"));
        QCOMPARE(added.paid_at, std::optional(QStringLiteral("2025-03-05T21:30:00.000Z")));
        QVERIFY(!added.reference && !added.notes);
        QVERIFY(!added.payment_key.isEmpty());
        // The new payment's key must not repeat one already in the list.
        for (const Payment& p : list)
            QVERIFY(p.payment_key != added.payment_key);
    }

    void recordingOnTheSheet()
    {
        PaymentsFixture f;
        f.open(100);
        PaymentsSection* section = f.payments();
        QVERIFY(section);
        QCOMPARE(section->summary(), QStringLiteral("Paid $0.00 · Balance $850.00"));
        QVERIFY(section->emptyNote()->isVisible());

        // Nothing is paid yet, so the new row proposes the full 850.
        QTest::mouseClick(section->recordButton(), Qt::LeftButton);
        QCOMPARE(section->rowCount(), 1);
        QCOMPARE(amountOf(section, 0)->value(), std::optional(850.0));
        QVERIFY(!section->emptyNote()->isVisible());

        typeAmount(section, 0, QStringLiteral("200"));
        // The summary follows the edited amount, and the next proposal is worked out from it: 850
        // − 200 = 650.
        QCOMPARE(section->summary(), QStringLiteral("Paid $200.00 · Balance $650.00"));
        QTest::mouseClick(section->recordButton(), Qt::LeftButton);
        QCOMPARE(section->rowCount(), 2);
        QCOMPARE(amountOf(section, 1)->value(), std::optional(650.0));

        // An emptied amount counts as 0.
        typeAmount(section, 1, QString());
        QCOMPARE(f.page->draft().payments().at(1).amount, 0.0);
        QCOMPARE(section->summary(), QStringLiteral("Paid $200.00 · Balance $650.00"));

        // More than the total never shows a negative balance.
        typeAmount(section, 1, QStringLiteral("1,000"));
        // Paid is 200 + 1,000 = 1,200, so the balance would be −350 and is shown as zero. The
        // typed thousands separator is accepted.
        QCOMPARE(section->summary(), QStringLiteral("Paid $1,200.00 · Balance $0.00"));

        auto* remove = qobject_cast<QToolButton*>(section->cell(0, PaymentsSection::Remove));
        QVERIFY(remove);
        QCOMPARE(remove->toolTip(), QStringLiteral("Remove"));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(section->rowCount(), 1);
        // Removing row 0, the $200 payment, moves the $1,000 payment up to index 0.
        QCOMPARE(f.page->draft().payments().at(0).amount, 1000.0);
    }

    void whoRecordsPayments_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("editable");

        QTest::newRow("admin") << QStringLiteral("admin") << true;
        QTest::newRow("service writer") << QStringLiteral("service_writer") << true;
        QTest::newRow("assigned technician") << QStringLiteral("technician") << false;
    }
    // A role without the right to edit still sees the payments and the balance. Its Record button
    // is hidden, its Remove cell does not exist, and the other cells are present but disabled.
    void whoRecordsPayments()
    {
        QFETCH(QString, role);
        QFETCH(bool, editable);

        PaymentsFixture f;
        // Stored before the page opens, so the payment is there as an existing row.
        f.rig->store.update({.payments = PaymentsByOrder{{100, {payment("k1", 50)}}}});
        f.signInAs(role);
        f.open(100);
        PaymentsSection* section = f.payments();
        QCOMPARE(section->rowCount(), 1);
        QCOMPARE(section->recordButton()->isVisibleTo(f.page.get()), editable);
        QCOMPARE(section->cell(0, PaymentsSection::Remove) != nullptr, editable);
        // Remove is left out of this loop because its cell is null for the technician and calling
        // isEnabled() on it would crash.
        for (int column : {PaymentsSection::Date, PaymentsSection::Method, PaymentsSection::Reference,
                           PaymentsSection::Amount})
            QCOMPARE(section->cell(0, column)->isEnabled(), editable);
        QCOMPARE(section->summary(), QStringLiteral("Paid $50.00 · Balance $800.00"));
    }

    // Noon in Chicago is 18:00 UTC in winter (UTC-6) and 17:00 UTC in summer (UTC-5).
    void chosenDayStoredAtLocalNoon_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<std::optional<QString>>("stored");

        QTest::newRow("winter, UTC-6") << QDate(2025, 1, 15) << std::optional(QStringLiteral("2025-01-15T18:00:00.000Z"));
        QTest::newRow("summer, UTC-5") << QDate(2025, 7, 4) << std::optional(QStringLiteral("2025-07-04T17:00:00.000Z"));
        // The clock jumps from 2:00 to 3:00 on this day, so noon is already at UTC-5. Using the
        // offset of the preceding midnight would store 18:00 instead of 17:00.
        QTest::newRow("clocks go forward that night") << QDate(2025, 3, 9)
                                                      << std::optional(QStringLiteral("2025-03-09T17:00:00.000Z"));
        QTest::newRow("new year's eve") << QDate(2024, 12, 31) << std::optional(QStringLiteral("2024-12-31T18:00:00.000Z"));
        QTest::newRow("no day") << QDate() << std::optional<QString>();
    }
    void chosenDayStoredAtLocalNoon()
    {
        QFETCH(QDate, day);
        QFETCH(std::optional<QString>, stored);

        QCOMPARE(paidAtOf(day), stored);
        // Lies outside the table's days, so a fallback to today can't pass for a correct round
        // trip. The row without a day stores nothing and has to come back as today.
        const QDate today(2030, 1, 1);
        QCOMPARE(paidDay(paidAtOf(day), today), day.isValid() ? day : today);
    }

    void shownDayIsTheLocalDay_data()
    {
        QTest::addColumn<std::optional<QString>>("paidAt");
        QTest::addColumn<QDate>("shown");

        // 22:30 in Chicago is already the next day in UTC.
        QTest::newRow("late evening") << std::optional(QStringLiteral("2025-03-06T04:30:00.000Z")) << QDate(2025, 3, 5);
        // Taking off six hours gives 00:10, still the same day. This time also has no
        // milliseconds, so both ways of writing it must be readable.
        QTest::newRow("early morning") << std::optional(QStringLiteral("2025-03-05T06:10:00Z")) << QDate(2025, 3, 5);
        QTest::newRow("no time shows today") << std::optional<QString>() << QDate(2030, 1, 1);
        QTest::newRow("unreadable shows today") << std::optional(QStringLiteral("soon")) << QDate(2030, 1, 1);
    }
    void shownDayIsTheLocalDay()
    {
        QFETCH(std::optional<QString>, paidAt);
        QFETCH(QDate, shown);
        QCOMPARE(paidDay(paidAt, QDate(2030, 1, 1)), shown);
    }

    // Showing a stored time must not change it; choosing a day replaces it with noon of that day.
    void dateFieldStoresNoon()
    {
        PaymentsFixture f;
        Payment late = payment("k1", 20);
        late.paid_at = QStringLiteral("2025-03-06T04:30:00.000Z");
        f.rig->store.update({.payments = PaymentsByOrder{{100, {late}}}});
        f.open(100);
        auto* date = qobject_cast<QDateEdit*>(f.payments()->cell(0, PaymentsSection::Date));
        QVERIFY(date);
        QCOMPARE(date->date(), QDate(2025, 3, 5));
        QCOMPARE(date->text(), QStringLiteral("Mar 5, 2025"));
        // Filling the field is not an edit. If it were, merely opening the order would mark it as
        // changed.
        QVERIFY(!f.page->draft().isDirty());

        date->setDate(QDate(2025, 3, 4));
        QCOMPARE(f.page->draft().payments().at(0).paid_at, std::optional(QStringLiteral("2025-03-04T18:00:00.000Z")));
        QVERIFY(f.page->draft().isDirty());
    }

    // Payments recorded without a connection wait in the outbox as one entry for the work order,
    // also after the same work order is edited and saved again, and reach the server once.
    void offlinePaymentsReachTheOutboxOnce()
    {
        // The fixture's session is expired, so both saves below leave their entries waiting until
        // the test ends that state itself.
        PaymentsFixture f;
        EditorPage* page = f.open(100);
        PaymentsSection* section = f.payments();
        QTest::mouseClick(section->recordButton(), Qt::LeftButton);
        page->save();
        // Only payments changed, so saving queues no work order entry. The local amount_paid is
        // already 850 although the server has received nothing.
        QCOMPARE(f.entries("payments").size(), 1);
        QCOMPARE(f.entries("payments").first()->entityId, 100);
        QCOMPARE(f.entries("workOrder").size(), 0);
        QCOMPARE(workOrderById(f.state(), 100)->amount_paid, 850.0);

        // Lowering the first payment to 200 makes the second one propose 650. The complaint text
        // is changed too, so this save has both a work order and payments to queue.
        typeAmount(section, 0, QStringLiteral("200"));
        QTest::mouseClick(section->recordButton(), Qt::LeftButton);
        page->sheet()->textField(QStringLiteral("complaint"))->setPlainText(QStringLiteral("Noise when braking"));
        page->save();

        QCOMPARE(f.entries("workOrder").size(), 1);
        const QList<const OutboxEntry*> waiting = f.entries("payments");
        // The second save replaced the waiting payments instead of adding an entry. Its body holds
        // the full list, not just what changed since the first save.
        QCOMPARE(waiting.size(), 1);
        // Copied out of the entry because the sync pass below removes it, and the copy is compared
        // with what was sent.
        const QJsonArray body = waiting.first()->body[QLatin1String("payments")].toArray();
        QCOMPARE(body.size(), 2);
        QCOMPARE(body[0]["amount"].toDouble(), 200.0);
        QCOMPARE(body[1]["amount"].toDouble(), 650.0);
        QCOMPARE(body[1]["method"].toString(), QStringLiteral("cash_app"));
        // isNull() is false for a missing key, so the reference has to be present as an explicit
        // null.
        QVERIFY(body[1]["reference"].isNull());
        QCOMPARE(f.state().payments.value(100).size(), 2);
        QCOMPARE(workOrderById(f.state(), 100)->amount_paid, 850.0);
        QVERIFY(!page->draft().isDirty());

        // With the session valid again the pass can send. One PUT must carry both payments exactly
        // as they were queued, and its entry must then be gone.
        f.rig->store.update({.sessionExpired = false});
        f.rig->sync();
        QList<StubRequest> puts;
        for (const StubRequest& r : f.server.requests) {
            if (r.method == "PUT" && r.path == "/work-orders/100/payments")
                puts << r;
        }
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().json()["payments"].toArray(), body);
        QVERIFY(f.entries("payments").isEmpty());
    }

    // Each axis is scaled on its own to the 1120 × 360 surface. On a pad of 560 × 180 both factors
    // are 2, so (100.5, 45) becomes (201, 90).
    void padMapping_data()
    {
        QTest::addColumn<QPointF>("displayed");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("surface");

        QTest::newRow("top left") << QPointF(0, 0) << QSizeF(560, 180) << QPointF(0, 0);
        QTest::newRow("bottom right") << QPointF(560, 180) << QSizeF(560, 180) << QPointF(1120, 360);
        QTest::newRow("inside, twice") << QPointF(100.5, 45) << QSizeF(560, 180) << QPointF(201, 90);
        QTest::newRow("pad shown smaller") << QPointF(140, 45) << QSizeF(280, 90) << QPointF(560, 180);
        // Width and height need different factors here: x is 280 × 1120 / 1120 = 280 and y is 90 ×
        // 360 / 180 = 180. One common factor would get one of them wrong.
        QTest::newRow("pad stretched unevenly") << QPointF(280, 90) << QSizeF(1120, 180) << QPointF(280, 180);
    }
    void padMapping()
    {
        QFETCH(QPointF, displayed);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, surface);
        QCOMPARE(toSurface(displayed, size), surface);
    }

    // A sequence of pointer events on an untouched pad: "press x,y", "move x,y", "release x,y",
    // "right x,y" (a press of the other button) and "clear".
    void saveNeedsInk_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QPoint>("inked"); // a surface pixel under the ink; (-1,-1): a blank surface

        QTest::newRow("untouched") << QStringList{} << false << QPoint(-1, -1);
        QTest::newRow("a single tap leaves a dot") << QStringList{"press 100,50", "release 100,50"} << true
                                                   << QPoint(200, 100);
        // The probe is the middle of the stroke, (150, 50) on the pad and (300, 100) on the
        // surface. It finds ink only if the two points are joined by a line.
        QTest::newRow("a stroke") << QStringList{"press 100,50", "move 200,50", "release 200,50"} << true
                                  << QPoint(300, 100);
        QTest::newRow("hovering draws nothing") << QStringList{"move 100,50", "move 200,60"} << false << QPoint(-1, -1);
        QTest::newRow("other button draws nothing") << QStringList{"right 100,50"} << false << QPoint(-1, -1);
        QTest::newRow("cleared") << QStringList{"press 100,50", "release 100,50", "clear"} << false << QPoint(-1, -1);
        QTest::newRow("signed again after clear")
            << QStringList{"press 100,50", "release 100,50", "clear", "press 10,20", "release 10,20"} << true
            << QPoint(20, 40);
    }
    // Replays the events on the pad, then checks that the Save button and the surface agree: ink
    // enables saving, a blank surface does not.
    void saveNeedsInk()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, enabled);
        QFETCH(QPoint, inked);

        PaymentsFixture f;
        f.open(100);
        QTRY_VERIFY(f.settled());
        SignaturesSection* section = f.signaturesSection();
        QTest::mouseClick(section->button("total_due"), Qt::LeftButton);
        SignaturePadDialog* dialog = section->pad();
        QVERIFY(dialog);
        QVERIFY(!dialog->saveButton()->isEnabled());
        SignaturePad* pad = dialog->pad();
        // The expected surface pixels in the table are twice the event coordinates, which holds at
        // this size only.
        QCOMPARE(pad->size(), QSize(560, 180));

        for (const QString& event : events) {
            const QStringList parts = event.split(' ');
            // Handled first because "clear" has no coordinates and parts[1] would not exist.
            if (parts[0] == "clear") {
                QTest::mouseClick(dialog->clearButton(), Qt::LeftButton);
                continue;
            }
            const QStringList xy = parts[1].split(',');
            const QPoint at(xy[0].toInt(), xy[1].toInt());
            if (parts[0] == "press")
                QTest::mousePress(pad, Qt::LeftButton, {}, at);
            else if (parts[0] == "right")
                QTest::mouseClick(pad, Qt::RightButton, {}, at);
            else if (parts[0] == "release")
                QTest::mouseRelease(pad, Qt::LeftButton, {}, at);
            else
                QTest::mouseMove(pad, at);
        }
        QCOMPARE(dialog->saveButton()->isEnabled(), enabled);
        const QImage surface = pad->strokes().image();
        QCOMPARE(surface.size(), QSize(1120, 360));
        // Alpha is what tells ink from an empty surface, since a fully transparent pixel also
        // reports pure black.
        if (inked.x() >= 0)
            QVERIFY(surface.pixelColor(inked).alpha() > 128 && surface.pixelColor(inked).black() == 255);
        else
            QCOMPARE(surface, [] {
                // The format has to match as well, because images of different formats compare
                // unequal even with the same pixels.
                QImage blank(1120, 360, QImage::Format_ARGB32_Premultiplied);
                blank.fill(Qt::transparent);
                return blank;
            }());
    }

    void signatureBoxes_data()
    {
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<bool>("terms");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("capture");

        QTest::newRow("on the server, with terms") << qint64(100) << true << QStringList{"total_due", "terms"} << true;
        QTest::newRow("on the server, no terms") << qint64(100) << false << QStringList{"total_due"} << true;
        QTest::newRow("not sent yet") << qint64(-5) << true << QStringList{"total_due", "terms"} << false;
    }
    // The terms box depends on the shop having terms, and capturing depends on the order being on
    // the server. An unsent order still shows its boxes, but disabled and with a hint to save
    // first.
    void signatureBoxes()
    {
        QFETCH(qint64, orderId);
        QFETCH(bool, terms);
        QFETCH(QStringList, kinds);
        QFETCH(bool, capture);

        PaymentsFixture f;
        if (terms) {
            Shop shop;
            shop.id = 1;
            shop.terms = {ShopTerm{QStringLiteral("Warranty."), QStringLiteral("Parts 12 months.")}};
            f.rig->store.update({.shop = shop});
        }
        f.signInAs(QStringLiteral("technician")); // every role that opens the work order
        f.open(orderId);
        SignaturesSection* section = f.signaturesSection();
        QTRY_VERIFY(f.settled());
        QCOMPARE(section->kinds(), kinds);
        for (const QString& kind : kinds) {
            QPushButton* button = section->button(kind);
            QCOMPARE(button->text(), QStringLiteral("Capture signature…"));
            QCOMPARE(button->isEnabled(), capture);
            QCOMPARE(button->toolTip(), capture ? QString() : QStringLiteral("Save the work order first"));
        }
        QCOMPARE(section->caption("total_due")->text(), QStringLiteral("Customer Signature — I approve the total due"));
        QCOMPARE(section->saveFirstNote()->isVisibleTo(f.page.get()), !capture);
    }

    // Follows one signature from the dialog to the server and back into its box on the sheet.
    void savingASignature()
    {
        PaymentsFixture f;
        Shop shop;
        shop.terms = {ShopTerm{QStringLiteral("Storage."), QStringLiteral("<b>$5</b> a day after 3 days.")}};
        f.rig->store.update({.shop = shop});
        f.open(100);
        QTRY_VERIFY(f.settled());
        SignaturesSection* section = f.signaturesSection();
        QTest::mouseClick(section->button("terms"), Qt::LeftButton);
        SignaturePadDialog* dialog = section->pad();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("I agree to the Terms & Conditions"));
        // The name is filled in from the order's customer and can be overwritten.
        QCOMPARE(dialog->printedName()->text(), QStringLiteral("Ann Baker"));
        QVERIFY(!dialog->termsPanel()->isVisible());
        dialog->termsToggle()->click();
        QVERIFY(dialog->termsPanel()->isVisible());

        QTest::mouseClick(dialog->pad(), Qt::LeftButton, {}, QPoint(50, 50));
        // The outer spaces must be gone in the posted name.
        dialog->printedName()->setText(QStringLiteral("  Ann B.  "));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Read before the wait below lets the reply arrive. Save is disabled meanwhile, so a
        // second click can't post the signature twice. On success the dialog closes and pad()
        // returns null.
        QVERIFY(dialog->saving());
        QVERIFY(!dialog->saveButton()->isEnabled());
        QTRY_VERIFY(!section->pad());

        QCOMPARE(f.posted.size(), 1);
        const QJsonObject body = f.posted.first();
        QCOMPARE(body["kind"].toString(), QStringLiteral("terms"));
        QCOMPARE(body["signed_name"].toString(), QStringLiteral("Ann B."));
        const QString image = body["image"].toString();
        QVERIFY(image.startsWith(QStringLiteral("data:image/png;base64,")));
        // The prefix checked above is 22 characters long; the Base64 data starts right after it.
        const QImage sent = QImage::fromData(QByteArray::fromBase64(image.mid(22).toLatin1()), "PNG");
        QCOMPARE(sent.size(), QSize(1120, 360));
        // The tap at (50, 50) lands at (100, 100) on the surface. A point far from it is still
        // transparent, so the image is sent without a background.
        QVERIFY(sent.pixelColor(100, 100).alpha() > 128);
        QCOMPARE(sent.pixelColor(600, 300).alpha(), 0);

        // The button text and the picture are waited for separately, as the picture comes from a
        // request of its own. The day in the caption is the stub's signed_at, so it comes from the
        // server's list and not from this PC's clock.
        QTRY_COMPARE(section->button("terms")->text(), QStringLiteral("Sign again…"));
        QTRY_VERIFY(!section->image("terms")->pixmap().isNull());
        QCOMPARE(section->caption("terms")->text(),
                 QStringLiteral("Customer Signature — I agree to the Terms & Conditions · Ann B. Mar 5, 2025"));
        // Signing one kind leaves the other box unsigned.
        QCOMPARE(section->button("total_due")->text(), QStringLiteral("Capture signature…"));
    }

    // A refusal shows the text from the reply's "error" field. A dropped connection has no reply
    // to read, so a fixed message appears.
    void failedSignatureStaysInTheDialog_data()
    {
        QTest::addColumn<StubReply>("reply");
        QTest::addColumn<QString>("message");

        QTest::newRow("server refuses") << StubReply{500, R"({"error":"Disk is full"})"}
                                        << QStringLiteral("Disk is full");
        QTest::newRow("no connection") << StubReply{.dropConnection = true}
                                       << QStringLiteral("Can't reach the server. Check your internet connection.");
    }
    void failedSignatureStaysInTheDialog()
    {
        QFETCH(StubReply, reply);
        QFETCH(QString, message);

        PaymentsFixture f;
        f.failSignature = reply;
        f.open(100);
        QTRY_VERIFY(f.settled());
        SignaturesSection* section = f.signaturesSection();
        QTest::mouseClick(section->button("total_due"), Qt::LeftButton);
        SignaturePadDialog* dialog = section->pad();
        QTest::mouseClick(dialog->pad(), Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->error(), message);
        // After a failure the same dialog stays open with its ink and an enabled Save button, so
        // the customer can try again without signing anew.
        QCOMPARE(section->pad(), dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->pad()->strokes().hasInk());
        QVERIFY(dialog->saveButton()->isEnabled());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the generated moc code has to be included
// below, after the class.
TAVREL_WIDGET_TEST_MAIN(TestPayments)
#include "tst_payments.moc"
