/*
 * Follows a recall check from the server's JSON to the box in the work order editor. The first
 * tests run answers straight through the normaliser, the wording rules and the rule for which
 * actions are open; the later ones click the buttons of a real editor page while a stub server
 * answers. RecallFixture holds the server, the client's state and the page. A test sets the reply
 * and, where it matters, the signed-in user, calls open(), clicks, and lets waitIdle() run until
 * the call is over. It then compares the box with the store, the page's working copy and the
 * requests the server saw.
 */
#include "testmain.h"
#include "../sync/stubserver.h"
#include "../sync/syncrig.h"

#include "core/widgets/inforow.h"
#include "workorders/editordraft.h"
#include "workorders/editorpage.h"
#include "workorders/editorsheet.h"
#include "workorders/recallbox.h"
#include "workorders/recallrules.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Three recalls as the server words them: one to park, one to park outside, one with neither.
const QByteArray kThreeFound = R"({"checked_at":"2025-03-05T15:07:00","checked_by":"Sam Writer","count":3,
  "recalls":[
    {"campaign":"24V123000","component":"FUEL SYSTEM","summary":"The fuel pump may fail.","remedy":"Dealers will replace the pump.","park_it":true},
    {"campaign":"23V045000","component":"ELECTRICAL","summary":"A fuse may overheat.","park_outside":true},
    {"campaign":null,"component":"AIR BAGS"}]})";
// The same three in the field names of NHTSA's public records, without a count.
const QByteArray kThreeFoundNhtsa = R"({"checked_at":"2025-03-05T15:07:00","checked_by_name":"Sam Writer",
  "recalls":[
    {"NHTSACampaignNumber":"24V123000","Component":"FUEL SYSTEM","Summary":"The fuel pump may fail.","Remedy":"Dealers will replace the pump.","parkIt":true},
    {"NHTSACampaignNumber":"23V045000","Component":"ELECTRICAL","Summary":"A fuse may overheat.","parkOutSide":true},
    {"Component":"AIR BAGS"}]})";
// Has no checked_by, so the line about the check has to do without a name.
const QByteArray kOneFound =
    R"({"checked_at":"2025-03-05T15:07:00","count":1,"recalls":[{"campaign":"20V001000","component":"BRAKES"}]})";
const QByteArray kNoneFound = R"({"checked_at":"2025-03-05T15:07:00","checked_by":"Sam Writer","count":0,"recalls":[]})";

// Takes the normaliser's result as given, so it is meant for objects that yield a check;
// normaliser() covers the answers that yield none.
RecallCheck checkFrom(const QByteArray& json) { return *normRecallCheck(QJsonDocument::fromJson(json).object()); }

// A signed-in client that knows work order 100 (on the server, assigned to the technician,
// employee 5) and -5 (made on this PC, not sent). The server answers the recall calls with
// `checkReply` and `removeReply`. The session stays expired, so no sync pass and no detail
// loading runs on its own: the server sees only the recall calls.
struct RecallFixture
{
    // `storedCheck` goes to work order 100 alone; -5 starts without a check in every test.
    explicit RecallFixture(std::optional<QByteArray> storedCheck = std::nullopt)
    {
        // The reply is looked up on each request, so a test can change checkReply or removeReply
        // between two clicks. Paths other than the recall call get a 404.
        server.handler = [this](const StubRequest& r) {
            if (r.path.endsWith("/recall-check"))
                return r.method == "DELETE" ? removeReply : checkReply;
            return StubReply{404, R"({"error":"Not found"})"};
        };
        // The server must be listening before the rig is made, since the rig is given its address.
        QVERIFY(server.listen());
        rig = std::make_unique<SyncRig>(server.address());
        QList<WorkOrder> orders;
        for (qint64 id : {100, -5}) {
            WorkOrder o = emptyWorkOrder();
            o.id = id;
            o.vehicle_id = 10;
            if (id == 100) {
                o.order_number = QStringLiteral("1001");
                // The same number that everyRoleOnTheEditor() signs in with.
                o.employee_id = 5;
                if (storedCheck)
                    o.recall_check = checkFrom(*storedCheck);
            }
            orders << o;
        }
        Vehicle v;
        v.id = 10;
        v.year = 2019;
        v.make = QStringLiteral("Ford");
        StatePatch p;
        p.workOrders = orders;
        p.vehicles = QList<Vehicle>{v};
        p.sessionExpired = true;
        // Orders, vehicle and the expired session go in with one update, so the store never holds
        // these orders beside a live session.
        rig->store.update(p);
    }

    // Each call replaces the list of the user's own orders, so leaving out `mine` empties it.
    // Tests call this before open(), so that the page is built for the right user.
    void signInAs(const QString& role, qint64 userId, QList<qint64> mine = {})
    {
        StatePatch p;
        p.user = std::optional(SessionUser{userId, QStringLiteral("User"), role});
        p.myOrderIds = mine;
        rig->store.update(p);
    }

    // The box belongs to the page: the pointer is good until the page is closed or open() is
    // called again, which replaces the page.
    RecallBox* open(const Route& route)
    {
        navigation.push(route);
        page = std::make_unique<EditorPage>(EditorServices{rig->store, *rig->outbox, navigation, rig->loader.get()},
                                            route);
        page->resize(1100, 900);
        // Needed for the visibility checks: isVisible() is false for a widget as long as a parent
        // is not shown.
        page->show();
        QApplication::setActiveWindow(page.get());
        return page->findChild<RecallBox*>();
    }

    const AppState& state() const { return rig->state(); }
    // The order must be in the store, as the lookup is dereferenced at once. An empty result
    // therefore means an order without a check, not a missing order.
    std::optional<RecallCheck> stored(qint64 id) const { return workOrderById(state(), id)->recall_check; }

    // The default answers, a check with three recalls and a removal without a body; most tests of
    // the box change just one of them or neither.
    StubReply checkReply{200, kThreeFound};
    StubReply removeReply{204, ""};
    // The order of these members counts. The page refers to the navigation and the rig, the rig
    // was given the server's address, and the server's handler reads the replies above. Members
    // are destroyed from the last to the first, so each goes before what it uses.
    StubServer server;
    std::unique_ptr<SyncRig> rig;
    Navigation navigation;
    std::unique_ptr<EditorPage> page;
};

// Keeps the event loop turning while it waits, which the call needs in order to finish. It asks
// the box again and again, so the page must stay open until then.
void waitIdle(RecallBox* box) { QTRY_VERIFY_WITH_TIMEOUT(!box->busy(), 10000); }

// The value a screen reader would be given, or an empty text when the widget has no accessible
// interface.
QString spokenValue(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Value) : QString();
}

// Searches the whole tree below `parent` and takes hidden labels too, so a test that cares whether
// the texts can be seen has to check that apart.
QStringList labelTexts(QWidget* parent, const QString& objectName)
{
    QStringList out;
    for (QLabel* label : parent->findChildren<QLabel*>(objectName))
        out << label->text();
    return out;
}

} // namespace

// The editor tests each make their own RecallFixture, once per row, so no stored check, reply or
// request is carried from one to the next.
class TestRecall : public QObject
{
    Q_OBJECT

private slots:
    // Each field takes the server's name, else NHTSA's; the count falls back to the list.
    void normaliser_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray recallOurs = R"({"campaign":"24V1","component":"BRAKES","summary":"S","consequence":"C",
            "remedy":"R","report_date":"2024-02-01","park_it":true,"park_outside":false})";
        // The flags come as 1 and as an empty text here and must end as true and false, so both
        // spellings can share one expected recall.
        const QByteArray recallTheirs = R"({"NHTSACampaignNumber":"24V1","Component":"BRAKES","Summary":"S",
            "Consequence":"C","Remedy":"R","ReportReceivedDate":"2024-02-01","parkIt":1,"parkOutSide":""})";
        const QByteArray expectedRecall = R"({"campaign":"24V1","component":"BRAKES","summary":"S","consequence":"C",
            "remedy":"R","report_date":"2024-02-01","park_it":true,"park_outside":false})";
        // Left open after the bracket of the list; each row adds its recall and closes it with
        // "]}".
        const QByteArray check = R"({"checked_at":"2025-03-05T15:07:00Z","checked_by":"Sam","year":2019,"make":"Ford",
            "model":"F-150","model_searched":"F150","vin":"1FT","count":1,"recalls":[)";
        QTest::newRow("server's names") << check + recallOurs + "]}" << check + expectedRecall + "]}";
        QTest::newRow("NHTSA's names") << check + recallTheirs + "]}" << check + expectedRecall + "]}";

        // Being present decides, not being true: park_it is false and still beats parkIt, which is
        // true.
        QTest::newRow("server's name wins")
            << QByteArray(R"({"recalls":[{"campaign":"A","NHTSACampaignNumber":"B","park_it":false,"parkIt":true}]})")
            << QByteArray(R"({"checked_at":null,"checked_by":null,"year":null,"make":null,"model":null,
                   "model_searched":null,"vin":null,"count":1,"recalls":[{"campaign":"A","component":null,
                   "summary":null,"consequence":null,"remedy":null,"report_date":null,"park_it":false,"park_outside":false}]})");
        // The number 7 is passed over as a name, and the texts "2" and "2019" are read as numbers.
        // A count that is given stands, even with no recalls listed.
        QTest::newRow("checked_by_name before checked_by, count as text")
            << QByteArray(R"({"checked_by_name":"Sam Writer","checked_by":7,"count":"2","year":"2019"})")
            << QByteArray(R"({"checked_at":null,"checked_by":"Sam Writer","year":2019,"make":null,"model":null,
                   "model_searched":null,"vin":null,"count":2,"recalls":[]})");
        // Empty objects still count as recalls, so two of them give a count of 2 with all their
        // texts null and both flags false.
        QTest::newRow("no count: the recalls listed")
            << QByteArray(R"({"checked_by":"Sam","recalls":[{},{}]})")
            << QByteArray(R"({"checked_at":null,"checked_by":"Sam","year":null,"make":null,"model":null,
                   "model_searched":null,"vin":null,"count":2,"recalls":[
                   {"campaign":null,"component":null,"summary":null,"consequence":null,"remedy":null,
                    "report_date":null,"park_it":false,"park_outside":false},
                   {"campaign":null,"component":null,"summary":null,"consequence":null,"remedy":null,
                    "report_date":null,"park_it":false,"park_outside":false}]})");
        // An object in place of the list is read as no recalls, which also makes the count 0.
        QTest::newRow("recalls not a list")
            << QByteArray(R"({"recalls":{"campaign":"A"}})")
            << QByteArray(R"({"checked_at":null,"checked_by":null,"year":null,"make":null,"model":null,
                   "model_searched":null,"vin":null,"count":0,"recalls":[]})");
        // Here the answer as a whole is unusable and no check comes out, unlike an object with
        // nothing useful in it, which gives a check full of nulls.
        QTest::newRow("not an object") << QByteArray("[1]") << QByteArray("null");
        QTest::newRow("null") << QByteArray("null") << QByteArray("null");
    }
    void normaliser()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, expected);
        // Wrapped in brackets because a JSON document must be an object or an array at its top,
        // and some rows are a bare null.
        const QJsonValue value = QJsonDocument::fromJson("[" + answer + "]").array().at(0);
        const std::optional<RecallCheck> check = normRecallCheck(value);
        const QJsonValue want = QJsonDocument::fromJson("[" + expected + "]").array().at(0);
        // Compared as JSON values, so the order of the keys plays no part. A missing check is
        // turned into null to match the rows that expect one.
        QCOMPARE(check ? QJsonValue(check->toJson()) : QJsonValue(QJsonValue::Null), want);
        // The cache keeps what the normaliser made.
        if (check)
            QCOMPARE(normRecallCheck(check->toJson()), check);
    }

    void texts_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("checked");

        // The time has no zone and is shown as it is written, 15:07 as 3:07 PM.
        QTest::newRow("three") << kThreeFound << "3 found" << "3 recalls found" << "#B03A36"
                               << "· checked Mar 5, 2025, 3:07 PM by Sam Writer";
        QTest::newRow("one, nobody named") << kOneFound << "1 found" << "1 recall found" << "#B03A36"
                                           << "· checked Mar 5, 2025, 3:07 PM";
        QTest::newRow("none") << kNoneFound << "None found" << "No open recalls found" << "#2E7D4F"
                              << "· checked Mar 5, 2025, 3:07 PM by Sam Writer";
        // There is no list here, so the words follow the count alone. With neither a time nor a
        // name the line about the check is empty, without a lone "checked".
        QTest::newRow("no time, blank name") << QByteArray(R"({"checked_by":"  ","count":2})") << "2 found"
                                             << "2 recalls found" << "#B03A36" << "";
        // A time that cannot be read is left out and the name stays.
        QTest::newRow("unreadable time") << QByteArray(R"({"checked_at":"soon","checked_by":"Sam","count":12})")
                                         << "12 found" << "12 recalls found" << "#B03A36" << "· checked by Sam";
    }
    void texts()
    {
        QFETCH(QByteArray, answer);
        const RecallCheck check = checkFrom(answer);
        // QTEST compares with the column of that name in the current row, so these columns need no
        // QFETCH.
        QTEST(recallResultText(check), "result");
        QTEST(recallCountText(check), "words");
        QTEST(recallResultColor(check), "colour");
        QTEST(recallCheckedText(check), "checked");
    }

    void recallLines_data()
    {
        QTest::addColumn<QByteArray>("recall");
        QTest::addColumn<QString>("campaign");
        // Each badge is written as its text, a space and its background colour, so one comparison
        // covers wording, colour and order.
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("remedy");

        QTest::newRow("park it") << QByteArray(R"({"campaign":"24V1","park_it":true,"summary":"S","remedy":"Fix"})")
                                 << "24V1" << QStringList{"DO NOT DRIVE #B03A36"} << "S" << "Remedy: Fix";
        // The answer names parkOutSide first, yet DO NOT DRIVE leads: the order is fixed by the
        // rule and not by the JSON. The text "Y" counts as true.
        QTest::newRow("both badges, in order")
            << QByteArray(R"({"campaign":"24V1","parkOutSide":"Y","parkIt":"Y"})") << "24V1"
            << QStringList{"DO NOT DRIVE #B03A36", "PARK OUTSIDE #C08A1A"} << "" << "";
        // A campaign of spaces shows as a dash so that the entry still has a heading, while an
        // empty remedy gives no line, not even the word "Remedy:".
        QTest::newRow("blank campaign and remedy")
            << QByteArray(R"({"campaign":" ","remedy":"","park_it":0})") << "—" << QStringList{} << "" << "";
    }
    void recallLines()
    {
        QFETCH(QByteArray, recall);
        const Recall r = normRecall(QJsonDocument::fromJson(recall).object());
        QTEST(recallCampaignText(r), "campaign");
        QStringList badges;
        for (const RecallBadge& b : recallBadges(r))
            badges << b.text + QLatin1Char(' ') + b.background;
        QTEST(badges, "badges");
        // An absent text and an empty one look the same after value_or(), so an empty cell stands
        // for no line.
        QTEST(recallSummaryText(r).value_or(QString()), "summary");
        QTEST(recallRemedyText(r).value_or(QString()), "remedy");
    }

    // The edit right does not enter: only being signed in, the server's id and no call running.
    void roleRule_data()
    {
        QTest::addColumn<QString>("role"); // empty: nobody signed in
        QTest::addColumn<qint64>("serverId");
        QTest::addColumn<bool>("hasCheck");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("remove");

        QTest::newRow("admin") << "admin" << qint64(100) << true << false << true << true;
        QTest::newRow("service writer") << "service_writer" << qint64(100) << true << false << true << true;
        QTest::newRow("technician") << "technician" << qint64(100) << true << false << true << true;
        // Checking does not need an earlier check; removing does.
        QTest::newRow("nothing to remove") << "admin" << qint64(100) << false << false << true << false;
        // A running call closes both actions, so a second one cannot overlap it.
        QTest::newRow("call running") << "admin" << qint64(100) << true << true << false << false;
        // An id of 0 stands for a work order the server does not know yet.
        QTest::newRow("not on the server") << "admin" << qint64(0) << true << false << false << false;
        QTest::newRow("signed out") << "" << qint64(100) << true << false << false << false;
    }
    void roleRule()
    {
        QFETCH(QString, role);
        QFETCH(qint64, serverId);
        QFETCH(bool, hasCheck);
        QFETCH(bool, busy);
        // Starts with nobody signed in, and the user is filled in only when the row names a role.
        AppState state;
        if (!role.isEmpty())
            state.user = SessionUser{1, QStringLiteral("User"), role};
        const RecallActions actions = recallActions(state, serverId, hasCheck, busy);
        QTEST(actions.check, "check");
        QTEST(actions.remove, "remove");
    }

    // In the editor: a technician on a work order not assigned to them (a read-only page) may
    // still check and remove.
    void everyRoleOnTheEditor_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<qint64>>("mine");
        QTest::addColumn<bool>("edit");

        QTest::newRow("admin") << "admin" << QList<qint64>{} << true;
        QTest::newRow("service writer") << "service_writer" << QList<qint64>{} << true;
        QTest::newRow("technician, assigned") << "technician" << QList<qint64>{100} << true;
        // The order's employee_id equals the user's id, and still no edit right is expected: with
        // an empty list of own orders the technician counts as not assigned.
        QTest::newRow("technician, not assigned") << "technician" << QList<qint64>{} << false;
    }
    void everyRoleOnTheEditor()
    {
        QFETCH(QString, role);
        QFETCH(QList<qint64>, mine);
        RecallFixture f(kOneFound);
        f.signInAs(role, 5, mine);
        RecallBox* box = f.open(Route::workOrder(100));
        // Checked before the buttons, so that the last row is known to run on a read-only page.
        QTEST(f.page->draft().rights().edit, "edit");
        QVERIFY(box->checkButton()->isEnabled());
        QVERIFY(box->removeButton()->isEnabled());

        QTest::mouseClick(box->removeButton(), Qt::LeftButton);
        waitIdle(box);
        // The removal has to reach the store; a button that is merely enabled would not prove the
        // right to use it.
        QVERIFY(!f.stored(100));
    }

    // A work order made on this PC has no server record to check until the outbox sent it;
    // then the box follows the server's id, also on a page that still holds edits.
    void waitsForTheServersId_data()
    {
        QTest::addColumn<bool>("withEdits");
        QTest::newRow("page without edits") << false;
        QTest::newRow("page with edits") << true;
    }
    void waitsForTheServersId()
    {
        QFETCH(bool, withEdits);
        RecallFixture f;
        RecallBox* box = f.open(Route::workOrder(-5));
        QVERIFY(!box->checkButton()->isEnabled());
        QCOMPARE(box->checkButton()->toolTip(), QStringLiteral("Save the work order and sync first"));
        QCOMPARE(box->resultLabel()->text(), QStringLiteral("Not checked"));
        // Typing into a field gives the page an unsaved edit, which decides whether it takes over
        // the new id below.
        if (withEdits)
            QTest::keyClicks(f.page->sheet()->textField(QStringLiteral("diagnosis")), QStringLiteral("Noise"));

        // Stands in for the outbox having sent the order: the local id -5 becomes the server's 42.
        f.rig->outbox->replaceLocalId(QStringLiteral("workOrder"), -5, 42);
        // A page without edits moves on to the new id, one with edits keeps its working copy under
        // -5. The box must use 42 in both cases, as the request below shows.
        QCOMPARE(f.page->draft().order().id, withEdits ? -5 : 42);
        QVERIFY(box->checkButton()->isEnabled());
        QCOMPARE(box->checkButton()->toolTip(), QStringLiteral("Look up open NHTSA recalls for this year/make/model"));

        QTest::mouseClick(box->checkButton(), Qt::LeftButton);
        waitIdle(box);
        // Compares the whole list, so this also proves that nothing but the one check was sent.
        QCOMPARE(f.server.lines(), QList<QByteArray>{"POST /work-orders/42/recall-check"});
        QCOMPARE(box->resultLabel()->text(), QStringLiteral("3 found"));
        QCOMPARE(f.stored(42)->count, 3.0);
        // The working copy has it too (the printout reads it); the typing stays.
        QCOMPARE(f.page->draft().order().recall_check, f.stored(42));
        // Putting the check into the working copy must not replace the rest of it: the typed text
        // survives, and without typing the field stays unset.
        QCOMPARE(f.page->draft().order().diagnosis,
                 withEdits ? std::optional(QStringLiteral("Noise")) : std::nullopt);
    }

    // This order has not been saved at all, so it does not even have a local id in the store; the
    // box treats it like one that waits to be sent.
    void newWorkOrderCannotBeChecked()
    {
        RecallFixture f;
        RecallBox* box = f.open(Route::newWorkOrder(10));
        QVERIFY(!box->checkButton()->isEnabled());
        QCOMPARE(box->checkButton()->toolTip(), QStringLiteral("Save the work order and sync first"));
        QVERIFY(box->removeButton()->isHidden());
    }

    // NHTSA's field names show the same as the server's; one recall, and none, show as such.
    void checkShowsTheResult_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QStringList>("campaigns");
        QTest::addColumn<QStringList>("badges");

        // The third recall has no campaign and shows a dash. It has neither flag either, which is
        // why there are three campaigns but two badges.
        const QStringList three{"24V123000", "23V045000", "—"};
        const QStringList threeBadges{"DO NOT DRIVE", "PARK OUTSIDE"};
        QTest::newRow("three") << kThreeFound << "3 found" << "3 recalls found" << three << threeBadges;
        QTest::newRow("three, NHTSA's names") << kThreeFoundNhtsa << "3 found" << "3 recalls found" << three
                                              << threeBadges;
        QTest::newRow("one") << kOneFound << "1 found" << "1 recall found" << QStringList{"20V001000"}
                             << QStringList{};
        QTest::newRow("none") << kNoneFound << "None found" << "No open recalls found" << QStringList{}
                              << QStringList{};
    }
    // The one test that follows a check through all its stages: before the click, while the call
    // runs, and after the answer.
    void checkShowsTheResult()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        QFETCH(QStringList, campaigns);
        RecallFixture f;
        f.checkReply = StubReply{200, answer};
        RecallBox* box = f.open(Route::workOrder(100));
        QCOMPARE(box->resultLabel()->text(), QStringLiteral("Not checked"));
        QCOMPARE(box->checkButton()->text(), QStringLiteral("Check Recalls"));
        QVERIFY(box->removeButton()->isHidden());
        QVERIFY(box->checkingLabel()->isHidden());

        // The click returns before the answer can arrive, since that needs the event loop, so the
        // state during the call can be checked without a delay in the server.
        QTest::mouseClick(box->checkButton(), Qt::LeftButton);
        // The page goes on while the server looks it up.
        QVERIFY(box->busy());
        QVERIFY(box->checkingLabel()->isVisible());
        QVERIFY(!box->checkButton()->isEnabled());
        waitIdle(box);

        QCOMPARE(f.server.lines(), QList<QByteArray>{"POST /work-orders/100/recall-check"});
        QCOMPARE(f.server.requests.first().body, QByteArray("{}"));
        // Each recall shows one campaign label, so the length of that list is also the expected
        // count.
        QCOMPARE(f.stored(100)->count, double(campaigns.size()));
        QCOMPARE(box->resultLabel()->text(), result);
        // The value read aloud is the short text on the label; the fuller wording is in the
        // description.
        QCOMPARE(spokenValue(box->resultLabel()), result);
        QCOMPARE(box->resultLabel()->accessibleName(), QStringLiteral("Recalls"));
        QTEST(box->resultLabel()->accessibleDescription(), "spoken");
        // Compares only the beginning, because kOneFound has no name to follow the time.
        QVERIFY(box->checkedLabel()->text().startsWith(QStringLiteral("· checked Mar 5, 2025, 3:07 PM")));
        QVERIFY(box->checkingLabel()->isHidden());
        QCOMPARE(box->checkButton()->text(), QStringLiteral("Check Again"));
        QVERIFY(box->checkButton()->isEnabled());
        QVERIFY(box->removeButton()->isVisible());
        QVERIFY(box->errorLabel()->isHidden());
        // A result is no edit of the work order.
        QCOMPARE(f.page->statusText(), QString());
        // The working copy must match the store, although the page reports nothing unsaved.
        QCOMPARE(f.page->draft().order().recall_check, f.stored(100));

        // The details are open at first and can be folded.
        const bool found = !campaigns.isEmpty();
        QCOMPARE(box->detailsButton()->isVisible(), found);
        QCOMPARE(box->details()->isVisible(), found);
        QCOMPARE(labelTexts(box->details(), QStringLiteral("recallCampaign")), campaigns);
        QTEST(labelTexts(box->details(), QStringLiteral("recallBadge")), "badges");
        // Without recalls there are no details to fold, and the footnote looked up below would not
        // be there.
        if (!found)
            return;
        QCOMPARE(box->detailsButton()->text(), QStringLiteral("Hide recall details"));
        QVERIFY(labelTexts(box->details(), QStringLiteral("recallMuted"))
                    .first()
                    .endsWith(QStringLiteral("confirm by VIN with a dealer or at https://www.nhtsa.gov/recalls.")));
        // Folding changes the button's text and its accessible name together, so that a screen
        // reader hears what the next press will do.
        QTest::mouseClick(box->detailsButton(), Qt::LeftButton);
        QVERIFY(box->details()->isHidden());
        QCOMPARE(box->detailsButton()->text(), QStringLiteral("Show recall details"));
        QCOMPARE(box->detailsButton()->accessibleName(), QStringLiteral("Show recall details"));
    }

    // Texts that are missing get no label rather than an empty one: of the three recalls two have
    // a summary and one has a remedy, so the lists are 3, 2 and 1 long.
    void detailsOfThreeRecalls()
    {
        RecallFixture f(kThreeFoundNhtsa);
        RecallBox* box = f.open(Route::workOrder(100));
        QCOMPARE(labelTexts(box->details(), QStringLiteral("recallComponent")),
                 (QStringList{"FUEL SYSTEM", "ELECTRICAL", "AIR BAGS"}));
        QCOMPARE(labelTexts(box->details(), QStringLiteral("recallSummary")),
                 (QStringList{"The fuel pump may fail.", "A fuse may overheat."}));
        QCOMPARE(labelTexts(box->details(), QStringLiteral("recallRemedy")),
                 QStringList{"Remedy: Dealers will replace the pump."});
    }

    // A failed call names its failure under the box and leaves the result as it was; the next
    // call clears the line.
    void failureKeepsTheResult_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("status"); // 0: the connection is cut
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        // When the server sends an error text, the box shows it word for word; with the connection
        // cut there is none, and the client's own wording appears.
        const QByteArray serviceDown = R"({"error":"The recall service did not answer. Try again later."})";
        QTest::newRow("check, service failed") << false << 424 << serviceDown
                                               << "The recall service did not answer. Try again later.";
        QTest::newRow("check, refused") << false << 403 << QByteArray(R"({"error":"This work order belongs to another shop"})")
                                        << "This work order belongs to another shop";
        QTest::newRow("check, offline") << false << 0 << QByteArray()
                                        << "Can't reach the server. Check your internet connection.";
        QTest::newRow("remove, server error") << true << 500 << QByteArray(R"({"error":"Database is locked"})")
                                              << "Database is locked";
        QTest::newRow("remove, offline") << true << 0 << QByteArray()
                                         << "Can't reach the server. Check your internet connection.";
    }
    void failureKeepsTheResult()
    {
        QFETCH(bool, remove);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Starts with a stored check, so there is a result that a failure could wrongly wipe out.
        RecallFixture f(kOneFound);
        const StubReply failure = status ? StubReply{status, body} : StubReply{.dropConnection = true};
        (remove ? f.removeReply : f.checkReply) = failure;
        RecallBox* box = f.open(Route::workOrder(100));
        const std::optional<RecallCheck> before = f.stored(100);

        QTest::mouseClick(remove ? box->removeButton() : box->checkButton(), Qt::LeftButton);
        waitIdle(box);
        QVERIFY(box->errorLabel()->isVisible());
        QTEST(box->errorLabel()->text(), "message");
        QTEST(spokenValue(box->errorLabel()), "message");
        // Compares the whole check and not just its count, for a failed removal as well as a
        // failed check.
        QCOMPARE(f.stored(100), before);
        QCOMPARE(box->resultLabel()->text(), QStringLiteral("1 found"));
        QVERIFY(box->checkButton()->isEnabled());
        QVERIFY(box->removeButton()->isVisible());

        (remove ? f.removeReply : f.checkReply) = remove ? StubReply{204, ""} : StubReply{200, kNoneFound};
        QTest::mouseClick(remove ? box->removeButton() : box->checkButton(), Qt::LeftButton);
        // Looked at straight after the click, before any answer: the old error goes when a call
        // starts, not when it succeeds.
        QVERIFY(box->errorLabel()->isHidden());
        waitIdle(box);
        QVERIFY(box->errorLabel()->isHidden());
        QCOMPARE(box->resultLabel()->text(), remove ? QStringLiteral("Not checked") : QStringLiteral("None found"));
    }

    // A single click is enough, with no question in between, and the box must return fully to its
    // state before any check.
    void removeTakesEffectAtOnce()
    {
        RecallFixture f(kThreeFound);
        RecallBox* box = f.open(Route::workOrder(100));
        // Makes sure there are open details to lose, or the checks for hidden parts below would
        // prove nothing.
        QVERIFY(box->details()->isVisible());

        QTest::mouseClick(box->removeButton(), Qt::LeftButton);
        waitIdle(box);
        QCOMPARE(f.server.lines(), QList<QByteArray>{"DELETE /work-orders/100/recall-check"});
        QVERIFY(!f.stored(100));
        // The store and the page's working copy are separate, and the check has to leave both.
        QVERIFY(!f.page->draft().order().recall_check);
        QCOMPARE(box->resultLabel()->text(), QStringLiteral("Not checked"));
        QVERIFY(box->checkedLabel()->isHidden());
        QCOMPARE(box->checkButton()->text(), QStringLiteral("Check Recalls"));
        QVERIFY(box->removeButton()->isHidden());
        QVERIFY(box->details()->isHidden());
        QVERIFY(box->detailsButton()->isHidden());
        QCOMPARE(f.page->statusText(), QString());
    }

    // A check is no edit of the page: with edits open, undoing them leaves nothing unsaved.
    void aCheckIsNoEditOfThePage()
    {
        RecallFixture f;
        RecallBox* box = f.open(Route::workOrder(100));
        const WorkOrder saved = f.page->draft().order();
        WorkOrder edited = saved;
        edited.complaint = QStringLiteral("Noise on braking");
        f.page->draft().setOrder(edited);
        // The edit has to be seen as one before the check, or the last line would pass without
        // proving anything.
        QVERIFY(f.page->draft().isDirty());

        f.checkReply = StubReply{200, kThreeFound};
        QTest::mouseClick(box->checkButton(), Qt::LeftButton);
        waitIdle(box);
        QVERIFY(f.page->draft().order().recall_check);
        QCOMPARE(f.page->draft().order().complaint, edited.complaint);

        // Starts from the working copy as it is now. Going back to `saved` would also take out the
        // check that has arrived since.
        WorkOrder undone = f.page->draft().order();
        undone.complaint = saved.complaint;
        f.page->draft().setOrder(undone);
        // The working copy holds a check that `saved` did not have and still counts as unchanged,
        // so the check must not enter into that comparison as an edit.
        QVERIFY(!f.page->draft().isDirty());
    }

    // The page may close while the server is still looking.
    void pageClosedDuringACheck()
    {
        RecallFixture f;
        RecallBox* box = f.open(Route::workOrder(100));
        QTest::mouseClick(box->checkButton(), Qt::LeftButton);
        // Destroys the box too, so `box` must not be used after this and waitIdle() cannot be
        // called. The test watches the store instead, where the answer still has to arrive.
        f.page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(f.stored(100).has_value(), 10000);
    }
};

TAVREL_WIDGET_TEST_MAIN(TestRecall)
#include "tst_recall.moc"
