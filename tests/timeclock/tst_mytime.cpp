// "My Time": punching in, switching and out against a fake clock behind a stub server, the
// buttons that must not fire twice while a punch is out, and what the card and list show.

#include "core/widgets/errorbar.h"
#include "core/widgets/loadingpanel.h"
#include "testmain.h"
#include "timeclock/mytimeview.h"
#include "timeclock/teamview.h"
#include "timeclock/timeclockpage.h"
#include "timeclock/timeentrymodel.h"
#include "timeclock/timerules.h"
#include "timeclock/workorderpicker.h"
#include "timeclockrig.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>

namespace {

// The number is what the picker and the card show later, as "#1042" and "RO #1042"; the id is what
// the punch sends.
WorkOrder workOrder(qint64 id, const QString& number)
{
    WorkOrder o;
    o.id = id;
    o.order_number = number;
    o.status = QStringLiteral("open");
    o.created_at = QStringLiteral("2025-03-01T10:00:00Z");
    return o;
}

// A choice made as the user makes it, so the picker reports it.
void pick(WorkOrderPicker* picker, std::optional<qint64> id)
{
    QComboBox* combo = picker->comboBox();
    // No id means index 0, shop time. An id that is not listed gives -1 and fails the check below.
    const int index = id ? combo->findData(QVariant::fromValue(*id)) : 0;
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // Changing the index in code does not send activated(), so without this line the picker would
    // not report a choice.
    emit combo->activated(index);
}

// The spy sees only signals sent after it is made, so call this straight after whatever starts the
// load, before the event loop runs again. A failed load also sends loadFinished, so true does not
// mean that data arrived.
bool waitForLoad(MyTimeView& view)
{
    QSignalSpy loaded(&view, &MyTimeView::loadFinished);
    return loaded.wait(5000);
}

} // namespace

class MyTimeTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh rig for each test and data row, so requests counted in one do not reach the
        // next.
        rig = std::make_unique<TimeClockRig>();
        rig->store.update({.workOrders = RecordList<WorkOrder>(QList<WorkOrder>{workOrder(12, QStringLiteral("1042"))})});
    }
    // The view is a local of the test and is gone by now, so the rig can follow.
    void cleanup() { rig.reset(); }

    // A punch is out (its call, or the load after it) until the server answers or the call
    // fails: a second press sends nothing, and the buttons come back whatever happened.
    void punchCannotFireTwice_data()
    {
        // The row names the request that gets no answer; the two rows cover both halves of a
        // punch.
        QTest::addColumn<QByteArray>("hangs");
        QTest::newRow("the punch itself is out") << QByteArray("POST /timeclock/in");
        QTest::newRow("the load after the punch is out") << QByteArray("GET /timeclock/me");
    }
    void punchCannotFireTwice()
    {
        QFETCH(QByteArray, hangs);
        MyTimeView view(rig->services());
        QVERIFY(waitForLoad(view));
        // Set after the first load on purpose: that load also asks for GET /timeclock/me and would
        // hang in the second row.
        rig->clock.overrides = [hangs](const StubRequest& r) -> std::optional<StubReply> {
            if (r.method + ' ' + r.path == hangs)
                return StubReply{.hang = true};
            return std::nullopt;
        };
        // Longer than the rig's 5 seconds, so the hanging call stays out until the test aborts it.
        rig->api->setTimeout(60'000);

        view.clockInButton()->click();
        // The first load sends two requests, for the card and for the entries. The punch is the
        // third, and the load after it begins with a fourth, which is the one that hangs in the
        // GET row.
        QTRY_COMPARE(rig->stub.requests.count(), hangs.startsWith("GET") ? 4 : 3);
        QVERIFY(view.isBusy());
        QVERIFY(!view.clockInButton()->isEnabled());
        QVERIFY(!view.clockOutButton()->isEnabled());
        QVERIFY(!view.switchButton()->isEnabled());
        view.clockInButton()->click();
        // A disabled button swallows its click, so punch() is also called directly to test the
        // guard inside the view.
        view.punch(MyTimeView::Action::ClockIn);
        view.punch(MyTimeView::Action::ClockOut);
        // Gives a request sent by mistake time to reach the stub before the count.
        QTest::qWait(100);
        QCOMPARE(rig->sent("POST /timeclock/in").size(), 1);
        QCOMPARE(rig->sent("POST /timeclock/out").size(), 0);

        // The network goes: the call out fails and the view is usable again.
        QSignalSpy finished(&view, &MyTimeView::punchFinished);
        rig->api->abortAll();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!view.isBusy());
        QVERIFY(!view.errorBar()->error().isEmpty());
        // Which button comes back depends on how far the punch got, so either one passes.
        QVERIFY(view.clockInButton()->isEnabled() || view.clockOutButton()->isEnabled());
    }

    // One spy follows the whole day: in on shop time, over to a work order, back to shop time,
    // out. After each punch the view loads again, so the texts checked come from FakeClock's
    // answer.
    void clockInSwitchAndOut()
    {
        MyTimeView view(rig->services());
        QVERIFY(waitForLoad(view));
        QCOMPARE(view.heading()->text(), QStringLiteral("Off the clock"));
        QCOMPARE(view.runningLine()->text(), QStringLiteral("Clock in when you start work."));
        QCOMPARE(view.picker()->label(), QStringLiteral("Work order (optional)"));
        // The view is not shown, so isVisible() would be false throughout; isVisibleTo() asks
        // whether the widget would appear if the view did.
        QVERIFY(view.clockInButton()->isVisibleTo(&view));
        QVERIFY(!view.clockOutButton()->isVisibleTo(&view));
        QVERIFY(!view.switchButton()->isVisibleTo(&view));

        // Shop time: the work order goes as null.
        QSignalSpy punched(&view, &MyTimeView::punchFinished);
        view.clockInButton()->click();
        QVERIFY(punched.wait(5000));
        QJsonValue sent = rig->sent("POST /timeclock/in").value(0).json().toObject().value("work_order_id");
        // A missing key would read as undefined, not null, so this also proves that the key was
        // sent.
        QVERIFY(sent.isNull());
        QVERIFY(view.heading()->text().startsWith(QStringLiteral("On the clock since ")));
        QVERIFY(view.runningLine()->text().endsWith(QStringLiteral(" so far · shop time")));
        QCOMPARE(view.picker()->label(), QStringLiteral("Working on"));
        QVERIFY(!view.switchButton()->isEnabled()); // shop time is what is running

        // Another choice enables the switch, which sends it.
        pick(view.picker(), 12);
        QVERIFY(view.switchButton()->isEnabled());
        view.switchButton()->click();
        QVERIFY(punched.wait(5000));
        QCOMPARE(rig->sent("POST /timeclock/switch").value(0).json().toObject().value("work_order_id").toInteger(), 12);
        QVERIFY(view.runningLine()->text().endsWith(QStringLiteral(" so far · RO #1042")));
        // The load after the punch has set the picker to the running entry, so there is nothing to
        // switch to and the button is off again.
        QCOMPARE(view.picker()->selected(), std::optional<qint64>(12));
        QVERIFY(!view.switchButton()->isEnabled());

        // Back to shop time: none goes as null.
        pick(view.picker(), std::nullopt);
        QVERIFY(view.switchButton()->isEnabled());
        view.switchButton()->click();
        QVERIFY(punched.wait(5000));
        // value(1) is the second switch; value(0) was the one to work order 12.
        QVERIFY(rig->sent("POST /timeclock/switch").value(1).json().toObject().value("work_order_id").isNull());
        QVERIFY(rig->sent("POST /timeclock/switch").value(1).json().toObject().contains("work_order_id"));

        view.clockOutButton()->click();
        QVERIFY(punched.wait(5000));
        // Clocking out names no entry; the body is an empty object.
        QCOMPARE(rig->sent("POST /timeclock/out").value(0).body, QByteArray("{}"));
        QCOMPARE(view.heading()->text(), QStringLiteral("Off the clock"));
        // FakeClock files an entry on clocking out but not on a switch, so three punches before
        // this one still leave one row.
        QCOMPARE(view.entriesModel()->rowCount(), 1);
        QVERIFY(!view.emptyLabel()->isVisibleTo(&view));
    }

    // A refusal has to leave the user where they were: the server's message is shown, the chosen
    // work order stays, and the button can be pressed again.
    void refusedPunchKeepsTheChoice()
    {
        rig->clock.overrides = [](const StubRequest& r) -> std::optional<StubReply> {
            if (r.path == "/timeclock/in")
                return FakeClock::refusal(409, QStringLiteral("You are already on the clock."));
            return std::nullopt;
        };
        MyTimeView view(rig->services());
        QVERIFY(waitForLoad(view));
        pick(view.picker(), 12);
        QSignalSpy punched(&view, &MyTimeView::punchFinished);
        view.clockInButton()->click();
        QVERIFY(punched.wait(5000));
        QCOMPARE(view.errorBar()->error(), QStringLiteral("You are already on the clock."));
        QCOMPARE(view.picker()->selected(), std::optional<qint64>(12));
        QVERIFY(view.clockInButton()->isEnabled());
        // The one request is the load made when the view opened.
        QCOMPARE(rig->sent("GET /timeclock/me").size(), 1); // no load after a refusal
    }

    void refreshShowsTheOpenEntryAgain()
    {
        // Opened before the view exists, so the first load already finds the user on the clock.
        rig->clock.open = rig->clock.openEntry(12);
        MyTimeView view(rig->services());
        QVERIFY(waitForLoad(view));
        QCOMPARE(view.picker()->selected(), std::optional<qint64>(12));
        // A choice that was not sent is dropped by a refresh, which puts the picker back on the
        // running entry.
        pick(view.picker(), std::nullopt);
        view.refreshButton()->click();
        QVERIFY(waitForLoad(view));
        QCOMPARE(view.picker()->selected(), std::optional<qint64>(12));
        QCOMPARE(view.picker()->comboBox()->currentText(), QStringLiteral("#1042"));
        QVERIFY(!view.switchButton()->isEnabled());
    }

    void totalsAndOvertimeHint_data()
    {
        QTest::addColumn<double>("week");
        QTest::addColumn<bool>("hint");
        // The hint starts two hours before the threshold: with 40 h, a week of 38 shows it and
        // 37.99 does not.
        QTest::newRow("37.99 h") << 37.99 << false;
        QTest::newRow("38 h") << 38.0 << true;
    }
    void totalsAndOvertimeHint()
    {
        QFETCH(double, week);
        QFETCH(bool, hint);
        // Must be set before the view is made, as the first load reads it.
        rig->clock.week = week;
        MyTimeView view(rig->services());
        QVERIFY(waitForLoad(view));
        // A screen reader hears each figure with its caption.
        QCOMPARE(view.todayLabel()->accessibleName(), QStringLiteral("Today: 3.25 h"));
        QCOMPARE(view.weekLabel()->accessibleName(), QStringLiteral("This week: ") + hoursText(week));
        QCOMPARE(view.overtimeLabel()->isVisibleTo(&view), hint);
        QCOMPARE(view.overtimeLabel()->text(), QStringLiteral("Overtime after 40 h"));
    }

    void entriesAskForTheLastTwoWeeks()
    {
        MyTimeView view(rig->services());
        QVERIFY(waitForLoad(view));
        // The range ends tomorrow, so today is covered: on 15 March it asks from 1 March to 16
        // March. Employee 1 is the user the rig signs in.
        const QDate today = QDate::currentDate();
        QCOMPARE(rig->sent("GET /timeclock/entries").value(0).query,
                 QStringLiteral("from=%1&to=%2&employee_id=1")
                     .arg(today.addDays(-14).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate))
                     .toLatin1());
        QVERIFY(view.emptyLabel()->isVisibleTo(&view));
        QCOMPARE(view.emptyLabel()->text(), QStringLiteral("No time yet."));
    }

    // The card's request goes first, and when it fails the entries are not asked for. With nothing
    // loaded yet, the card and the loading panel stay hidden and the error stands alone.
    void failedFirstLoadShowsOnlyTheError()
    {
        rig->clock.overrides = [](const StubRequest& r) -> std::optional<StubReply> {
            if (r.path == "/timeclock/me")
                return StubReply{.status = 500, .body = "{}"};
            return std::nullopt;
        };
        MyTimeView view(rig->services());
        QVERIFY(waitForLoad(view));
        QCOMPARE(view.errorBar()->error(), QStringLiteral("Server error (500)"));
        QVERIFY(!view.card()->isVisibleTo(&view));
        QVERIFY(!view.loadingPanel()->isVisibleTo(&view));
        QCOMPARE(rig->sent("GET /timeclock/entries").size(), 0);

        // An empty function makes FakeClock answer for itself again, so the refresh succeeds and
        // must clear the error.
        rig->clock.overrides = nullptr;
        view.refreshButton()->click();
        QVERIFY(waitForLoad(view));
        QVERIFY(view.card()->isVisibleTo(&view));
        QVERIFY(view.errorBar()->error().isEmpty());
    }

    // Administrators get "My Time" and "Team", always opening on "My Time"; everyone else gets
    // the punch clock alone.
    void teamTabOnlyForAdmins_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("tabs");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("service writer") << "service_writer" << false;
        QTest::newRow("technician") << "technician" << false;
    }
    void teamTabOnlyForAdmins()
    {
        QFETCH(QString, role);
        QFETCH(bool, tabs);
        // Replaces the rig from init(), which signed in as an administrator, before the page is
        // built on it.
        rig = std::make_unique<TimeClockRig>(role);
        TimeClockPage page(rig->services());
        QVERIFY(page.myTime());
        // A null tab bar is how the page says there are no tabs, so the checks below would have
        // nothing to read.
        QCOMPARE(page.tabs() != nullptr, tabs);
        if (!tabs)
            return;
        QCOMPARE(page.tabs()->currentIndex(), 0);
        QCOMPARE(page.tabs()->tabText(1), QStringLiteral("Team"));
        page.tabs()->setCurrentIndex(1);
        QVERIFY(page.team());
        QTRY_VERIFY(!page.myTime()); // leaving a view drops it
    }

private:
    // Held by pointer so that a test can swap in a rig with another role.
    std::unique_ptr<TimeClockRig> rig;
};

TAVREL_WIDGET_TEST_MAIN(MyTimeTest)
#include "tst_mytime.moc"
