// The time clock's rules and records, without widgets: how hours, times and weeks are written,
// which days a week asks for, and what the client makes of the server's loosely typed JSON.

#include "core/appstate.h"
#include "timeclock/timerecords.h"
#include "timeclock/timerules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>

namespace {

// A QJsonDocument holds an array or an object, so a bare string cannot come through here; the
// garbage case in recordsFromLooseJson builds its QJsonValue directly. Text that does not parse
// gives an empty object, so a typo in a JSON literal shows up as absent fields, not as a parse
// error.
QJsonValue json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// An empty createdAt becomes no date at all, which is what the callers passing {} rely on. The
// number is left out by default, so an order stays unnumbered unless a test asks for one.
WorkOrder order(qint64 id, const QString& status, const QString& createdAt, std::optional<QString> number = std::nullopt)
{
    WorkOrder o;
    o.id = id;
    o.status = status;
    o.created_at = createdAt.isEmpty() ? std::nullopt : std::optional<QString>(createdAt);
    o.order_number = number;
    return o;
}

// The hours are fixed at 7.5 whether or not the entry is closed. An expected text showing 7.50 h
// therefore comes from this field, and one showing another figure was worked out from the times.
TimeEntry entry(std::optional<QString> clockOut)
{
    TimeEntry e;
    e.id = 5;
    e.employee_id = 2;
    e.employee_name = QStringLiteral("Dana");
    e.clock_in = QStringLiteral("2025-03-03T14:05:00Z"); // 8:05 AM in Chicago
    e.clock_out = clockOut;
    e.hours = 7.5;
    return e;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The name and type in each QFETCH must match an
// addColumn, and the values of a row must follow the column order. Plain string literals in a row
// are stored as QString.
class TimeRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. Only the locale is set here, not the time
    // zone: the expected wall times below also need the process to run on Chicago time.
    void initTestCase()
    {
        // The runner's locale is German; the English forms make the expectations readable.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void hoursRoundHalvesUp_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.00 h";
        QTest::newRow("a half hundredth goes up") << 0.005 << "0.01 h";
        // The counterweight to the rows that go up: 0.00499 is 0.499 hundredths, so whatever makes
        // up for binary error must stay below a thousandth of a hundredth.
        QTest::newRow("just under a half goes down") << 0.00499 << "0.00 h";
        QTest::newRow("7.499") << 7.499 << "7.50 h";
        QTest::newRow("whole hours get two decimals") << 12.0 << "12.00 h";
        // The nearest double to 2.675 lies slightly below it, so rounding the stored value to two
        // places would give 2.67. The same holds for 1.005 in the next row, which would come out
        // as 1.00.
        QTest::newRow("binary 2.675 still goes up") << 2.675 << "2.68 h";
        QTest::newRow("1.005 goes up") << 1.005 << "1.01 h";
        QTest::newRow("long week") << 61.25 << "61.25 h";
    }
    void hoursRoundHalvesUp()
    {
        QFETCH(double, hours);
        QFETCH(QString, text);
        QCOMPARE(hoursText(hours), text);
    }

    void overtimeHintFromTwoHoursBefore_data()
    {
        QTest::addColumn<double>("week");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<bool>("shown");
        QTest::newRow("37.99 of 40") << 37.99 << 40.0 << false;
        // The boundary itself counts: 40 - 2 = 38 shows the hint, while 37.99 does not.
        QTest::newRow("38 of 40") << 38.0 << 40.0 << true;
        QTest::newRow("at the threshold") << 40.0 << 40.0 << true;
        QTest::newRow("past it") << 52.5 << 40.0 << true;
        // A second threshold shows that the margin is a fixed two hours and not a share of the
        // week. 38 is 95% of 40, but 95% of 44 is 41.8, and 41.99 must still show nothing.
        QTest::newRow("a 44-hour shop at 41.99") << 41.99 << 44.0 << false;
        QTest::newRow("a 44-hour shop at 42") << 42.0 << 44.0 << true;
        QTest::newRow("nothing yet") << 0.0 << 40.0 << false;
    }
    void overtimeHintFromTwoHoursBefore()
    {
        QFETCH(double, week);
        QFETCH(double, threshold);
        QFETCH(bool, shown);
        QCOMPARE(showsOvertimeHint(week, threshold), shown);
    }

    // Unlike hoursText, the threshold is written without padding: 40 has no decimals and 37.5
    // keeps its one.
    void overtimeHintReadsThePlainThreshold()
    {
        QCOMPARE(overtimeHintText(40), QStringLiteral("Overtime after 40 h"));
        QCOMPARE(overtimeHintText(37.5), QStringLiteral("Overtime after 37.5 h"));
    }

    // What "This Week" shows once a first weekday is chosen, and where the arrows go from there.
    void weekAfterChoosingFirstDay_data()
    {
        QTest::addColumn<QDate>("today");
        // 0 stands for Sunday, 1 for Monday and 6 for Saturday, whereas QDate::dayOfWeek() gives 7
        // for Sunday. The days to go back are (dayOfWeek - firstDay + 7) % 7: for Sunday 9 March
        // with Monday first that is (7 - 1 + 7) % 7 = 6, so the week starts on 3 March.
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("previousFrom");
        QTest::addColumn<QString>("heading");
        QTest::newRow("Monday chosen, today a Sunday")
            << QDate(2025, 3, 9) << 1 << "2025-03-03" << "2025-03-09" << "2025-02-24" << "Mar 3, 2025 – Mar 9, 2025";
        QTest::newRow("Monday chosen, today a Monday")
            << QDate(2025, 3, 3) << 1 << "2025-03-03" << "2025-03-09" << "2025-02-24" << "Mar 3, 2025 – Mar 9, 2025";
        QTest::newRow("Monday chosen, today a Wednesday")
            << QDate(2025, 3, 5) << 1 << "2025-03-03" << "2025-03-09" << "2025-02-24" << "Mar 3, 2025 – Mar 9, 2025";
        // The same Sunday as in the first row, now opening its own week: (7 - 0 + 7) % 7 = 0 days
        // back. Without the modulo it would go back a full week.
        QTest::newRow("Sunday chosen, today a Sunday")
            << QDate(2025, 3, 9) << 0 << "2025-03-09" << "2025-03-15" << "2025-03-02" << "Mar 9, 2025 – Mar 15, 2025";
        // The first day's number is above today's here: (5 - 6 + 7) % 7 = 6 days back from 7 March
        // is 1 March. Without the added 7 the difference would be negative.
        QTest::newRow("Saturday chosen, today a Friday")
            << QDate(2025, 3, 7) << 6 << "2025-03-01" << "2025-03-07" << "2025-02-22" << "Mar 1, 2025 – Mar 7, 2025";
        // US clocks went forward on 9 March 2025: going back over it still lands on whole days.
        QTest::newRow("Monday chosen, back over daylight saving")
            << QDate(2025, 3, 12) << 1 << "2025-03-10" << "2025-03-16" << "2025-03-03" << "Mar 10, 2025 – Mar 16, 2025";
        // 1 January 2025 is a Wednesday, so the week starts two days earlier, in 2024. The heading
        // has to carry a year on both sides.
        QTest::newRow("Monday chosen, across the new year")
            << QDate(2025, 1, 1) << 1 << "2024-12-30" << "2025-01-05" << "2024-12-23" << "Dec 30, 2024 – Jan 5, 2025";
    }
    void weekAfterChoosingFirstDay()
    {
        QFETCH(QDate, today);
        QFETCH(int, firstDay);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, previousFrom);
        QFETCH(QString, heading);
        const QDate start = weekStart(today, firstDay);
        // Both bounds are inclusive: the last day is the start plus 6, not the first day of the
        // next week.
        QCOMPARE(weekBounds(start).from, from);
        QCOMPARE(weekBounds(start).to, to);
        QCOMPARE(weekHeading(start), heading);
        QCOMPARE(weekBounds(start.addDays(-7)).from, previousFrom);
        // Stepping back seven days from a week start must give a week start again, so that moving
        // by weeks and recomputing from a date agree.
        QCOMPARE(weekStart(start.addDays(-7), firstDay), start.addDays(-7));
        // Without a start the heading is a placeholder. This does not depend on the row and is
        // simply repeated for each one.
        QCOMPARE(weekHeading(std::nullopt), QStringLiteral("…"));
    }

    void exportNameAndQueries()
    {
        QCOMPARE(timesheetFileName(QDate(2025, 3, 3)), QStringLiteral("Timesheet 2025-03-03 to 2025-03-09.csv"));
        // The range runs from 14 days before today to one day after it: 7 March gives 21 February
        // to 8 March.
        QCOMPARE(myEntriesPath(QDate(2025, 3, 7), 12),
                 QStringLiteral("/timeclock/entries?from=2025-02-21&to=2025-03-08&employee_id=12"));
        // With no employee id the parameter stays in the query with an empty value; it is not
        // dropped.
        QCOMPARE(myEntriesPath(QDate(2025, 3, 7), std::nullopt),
                 QStringLiteral("/timeclock/entries?from=2025-02-21&to=2025-03-08&employee_id="));
    }

    void addDaysKeepsTheWallClock()
    {
        // 8:00 on the Saturday before the spring change, a day on: still 8:00, 23 hours later.
        const QDateTime saturday(QDate(2025, 3, 8), QTime(8, 0));
        // Adding 24 * 3600 seconds instead would land on 9:00, because the clocks skip from 2:00
        // to 3:00 that night.
        const QDateTime sunday = addDays(saturday, 1);
        QCOMPARE(sunday.time(), QTime(8, 0));
        QCOMPARE(saturday.secsTo(sunday), 23 * 3600);
    }

    // The date-and-time fields hold local time; the server gets UTC. The runner is in Chicago.
    void inputValues_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("utc");
        // Chicago is six hours behind UTC in winter, so 08:05 becomes 14:05. The summer row and
        // the one after the spring change use five hours, so the offset must come from the date
        // entered and not from today.
        QTest::newRow("winter") << "2025-03-03T08:05" << "2025-03-03T14:05:00.000Z";
        QTest::newRow("summer") << "2025-07-01T17:30" << "2025-07-01T22:30:00.000Z";
        QTest::newRow("just after the spring change") << "2025-03-09T03:30" << "2025-03-09T08:30:00.000Z";
        QTest::newRow("empty") << "" << "";
        // The hour needs both digits. A half-typed value gives no time, just like a day that is
        // not in the calendar, instead of being guessed at or moved to a nearby date.
        QTest::newRow("half typed") << "2025-03-03T8:05" << "";
        QTest::newRow("no such day") << "2025-02-30T08:00" << "";
    }
    void inputValues()
    {
        QFETCH(QString, input);
        QFETCH(QString, utc);
        // An input that gives no time is turned into an empty string here, so refused rows can
        // share the text column with the valid ones.
        QCOMPARE(fromInputValue(input).value_or(QString()), utc);
        // Only valid rows can make the trip back. It also shows that toInputValue reads the form
        // with milliseconds that fromInputValue writes.
        if (!utc.isEmpty())
            QCOMPARE(toInputValue(utc), input);
    }

    void timesOfDayAndDays()
    {
        QCOMPARE(timeOfDay(QStringLiteral("2025-12-14T14:05:00Z")), QStringLiteral("8:05 AM"));
        QCOMPARE(timeOfDay(QStringLiteral("2025-12-14T23:30:00Z")), QStringLiteral("5:30 PM"));
        // A missing time and an unreadable one both give empty text, so callers need no check of
        // their own before showing it.
        QCOMPARE(timeOfDay(std::nullopt), QString());
        QCOMPARE(timeOfDay(QStringLiteral("not a time")), QString());
        QCOMPARE(dayText(QStringLiteral("2025-12-14T14:05:00Z")), QStringLiteral("Sun, Dec 14"));
        // Late evening in Chicago is already tomorrow in UTC.
        QCOMPARE(dayText(QStringLiteral("2025-12-15T03:00:00Z")), QStringLiteral("Sun, Dec 14"));
        QCOMPARE(toInputValue(std::nullopt), QString());
    }

    void runningTimeUnderTheHeading()
    {
        TimeEntry open = entry(std::nullopt);
        // The current time is passed in, which keeps the result independent of the real clock.
        // From 14:05 to 15:20 is 75 minutes, or 1.25 h; the entry's own 7.5 hours are not used.
        // Two hours earlier, now is 13:20, 45 minutes before the clock-in, and the text must stop
        // at 0.00 instead of showing -0.75.
        const QDateTime now = QDateTime(QDate(2025, 3, 3), QTime(15, 20), Qt::UTC);
        QCOMPARE(runningText(open, now), QStringLiteral("1.25 h so far · shop time"));
        open.work_order_number = QStringLiteral("1042");
        QCOMPARE(runningText(open, now), QStringLiteral("1.25 h so far · RO #1042"));
        // This PC's clock a little behind the server's.
        QCOMPARE(runningText(open, now.addSecs(-2 * 3600)), QStringLiteral("0.00 h so far · RO #1042"));
    }

    void entryLines_data()
    {
        QTest::addColumn<TimeEntry>("entry");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("detail");
        TimeEntry closed = entry(QStringLiteral("2025-03-03T22:30:00Z"));
        // A closed entry without an order has an empty detail line; "shop time" belongs to the
        // running text only.
        QTest::newRow("closed, no names") << closed << false << "Mon, Mar 3 · 8:05 AM – 4:30 PM" << "";
        TimeEntry open = entry(std::nullopt);
        open.work_order_number = QStringLiteral("1042");
        open.note = QStringLiteral("waiting on parts");
        QTest::newRow("open, with name") << open << true << "Dana · Mon, Mar 3 · 8:05 AM – on the clock"
                                         << "RO #1042 · waiting on parts";
        TimeEntry manual = closed;
        manual.source = QStringLiteral("manual");
        manual.edited_at = QStringLiteral("2025-03-04T10:00:00Z");
        // An entry carrying both marks is described by its source alone: "added by admin" wins
        // over the later change.
        QTest::newRow("added, later changed") << manual << false << "Mon, Mar 3 · 8:05 AM – 4:30 PM" << "added by admin";
        TimeEntry changed = closed;
        changed.source = QStringLiteral("clock");
        changed.edited_at = QStringLiteral("2025-03-04T10:00:00Z");
        QTest::newRow("punched, then changed") << changed << false << "Mon, Mar 3 · 8:05 AM – 4:30 PM"
                                               << "changed by admin";
    }
    void entryLines()
    {
        // From here on, entry is the row's record and hides the helper function of that name.
        QFETCH(TimeEntry, entry);
        QFETCH(bool, names);
        QFETCH(QString, when);
        QFETCH(QString, detail);
        QCOMPARE(entryWhenText(entry, names), when);
        QCOMPARE(entryDetailText(entry), detail);
    }

    void deleteLineAndHistory()
    {
        // The bracketed figure is the record's hours field, shown even while the entry is still
        // open.
        QCOMPARE(entrySummaryText(entry(std::nullopt)), QStringLiteral("Dana · Mon, Mar 3 · 8:05 AM – on the clock (7.50 h)"));

        TimeChange change;
        change.action = QStringLiteral("remove");
        change.changed_at = QStringLiteral("2025-03-04T16:00:00Z");
        change.reason = QStringLiteral("Clocked in twice");
        // Only the two ends are checked, which leaves the wording of the date between them open.
        // With no changed_by_name the line falls back to "admin".
        QVERIFY(changeHeadline(change).startsWith(QStringLiteral("Deleted by admin on ")));
        QVERIFY(changeHeadline(change).endsWith(QStringLiteral(" — Clocked in twice")));
        QCOMPARE(changeSpanText(change), QString()); // neither side known
        change.action = QStringLiteral("edit");
        change.changed_by_name = QStringLiteral("Ada");
        // A side that exists but has no clock-out reads "open". That differs from a missing side,
        // and with both sides missing there is no span text at all.
        change.before = TimeSpan{QStringLiteral("2025-03-03T14:00:00Z"), std::nullopt};
        change.after = TimeSpan{QStringLiteral("2025-03-03T14:00:00Z"), QStringLiteral("2025-03-03T22:30:00Z")};
        QVERIFY(changeHeadline(change).startsWith(QStringLiteral("Changed by Ada on ")));
        QCOMPARE(changeSpanText(change), QStringLiteral("8:00 AM–open → 8:00 AM–4:30 PM"));
    }

    void workOrderLabels()
    {
        WorkOrder o = order(7, QStringLiteral("open"), {}, QStringLiteral("1042"));
        QCOMPARE(workOrderLabel(o), QStringLiteral("#1042"));
        // The make is still unset, and the vehicle part must close up around it: "2016 F-150" with
        // a single space.
        o.year = 2016;
        o.model = QStringLiteral("F-150");
        o.customer_name = QStringLiteral("Dana Reyes");
        QCOMPARE(workOrderLabel(o), QStringLiteral("#1042 · 2016 F-150 · Dana Reyes"));
        // With the order number gone, the record id 7 takes its place after the #.
        o.order_number.reset();
        o.make = QStringLiteral("Ford");
        QCOMPARE(workOrderLabel(o), QStringLiteral("#7 · 2016 Ford F-150 · Dana Reyes"));
    }

    void pickerChoices_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<std::optional<qint64>>("selected");
        QTest::addColumn<QList<qint64>>("ids");
        // 1 open, 2 completed, 3 in progress and mine, 4 open without a date, 5 completed and mine.
        QTest::newRow("admin: not completed, newest first") << "admin" << std::optional<qint64>() << QList<qint64>{3, 1, 4};
        // The kept selection takes its place by date, between 3 (3 March) and 1 (1 March), and is
        // not put at either end. Order 4 has no date and sorts last.
        QTest::newRow("admin keeps a completed selection") << "admin" << std::optional<qint64>(2) << QList<qint64>{3, 2, 1, 4};
        // Of the technician's orders 3 and 5, the completed 5 drops out.
        QTest::newRow("technician: only theirs") << "technician" << std::optional<qint64>() << QList<qint64>{3};
        // Order 1 is not among the technician's own; being selected is enough to keep it in the
        // list.
        QTest::newRow("technician keeps the open entry's order")
            << "technician" << std::optional<qint64>(1) << QList<qint64>{3, 1};
        // Order 5 is the newest, dated 4 March, so it comes ahead of 3 although it is completed.
        QTest::newRow("technician keeps a completed one of theirs")
            << "technician" << std::optional<qint64>(5) << QList<qint64>{5, 3};
    }
    void pickerChoices()
    {
        QFETCH(QString, role);
        QFETCH(std::optional<qint64>, selected);
        QFETCH(QList<qint64>, ids);
        AppState state;
        state.user = SessionUser{9, QStringLiteral("Tech"), role};
        state.workOrders = RecordList<WorkOrder>(QList<WorkOrder>{
            order(1, QStringLiteral("open"), QStringLiteral("2025-03-01T10:00:00Z")),
            order(2, QStringLiteral("completed"), QStringLiteral("2025-03-02T10:00:00Z")),
            order(3, QStringLiteral("in_progress"), QStringLiteral("2025-03-03T10:00:00Z")),
            order(4, QStringLiteral("open"), {}),
            order(5, QStringLiteral("completed"), QStringLiteral("2025-03-04T10:00:00Z")),
        });
        // This list decides which orders count as the technician's. The admin rows still expect 1
        // and 4, which are not in it.
        state.myOrderIds = {3, 5};
        QList<qint64> shown;
        for (const WorkOrder& o : pickableWorkOrders(state, selected))
            shown << o.id;
        // Comparing whole lists checks the order and any duplicates as well as which orders are
        // present.
        QCOMPARE(shown, ids);
    }

    void timesheetTotalsAndFilter()
    {
        TimesheetRow a;
        a.employee_id = 1;
        a.regular_hours = 40;
        a.hours = 45;
        a.overtime_hours = 5;
        a.estimated_pay = 1187.5;
        TimesheetRow b; // a deleted employee without a rate
        b.hours = 12.25;
        const TimesheetTotals totals = timesheetTotals({a, b});
        QCOMPARE(totals.hours, 57.25);
        QCOMPARE(totals.overtime, 5.0);
        // Regular time is what remains after overtime: 57.25 - 5 = 52.25. The 40 in a's
        // regular_hours alone would miss b's 12.25 hours.
        QCOMPARE(totals.regular, 52.25);
        QCOMPARE(totals.pay, 1187.5);
        // A row without an estimate adds nothing, and a sheet made up only of such rows totals 0,
        // not "no value".
        QCOMPARE(timesheetTotals({b}).pay, 0.0);

        // The first argument is the filter in force and the second the employee picked. Picking
        // another employee replaces the filter, picking the same one again clears it, and picking
        // no employee clears it too.
        QCOMPARE(toggledFilter(std::nullopt, 1), std::optional<qint64>(1));
        QCOMPARE(toggledFilter(1, 2), std::optional<qint64>(2));
        QCOMPARE(toggledFilter(1, 1), std::nullopt);
        QCOMPARE(toggledFilter(1, std::nullopt), std::nullopt);

        TimeEntry x = entry(std::nullopt);
        TimeEntry y = entry(std::nullopt);
        y.employee_id = 3;
        // The helper gives x employee 2. It is passed twice and must come back twice: filtering
        // does not merge equal entries.
        QCOMPARE(filteredEntries({x, y, x}, 2).size(), 2);
        QCOMPARE(filteredEntries({x, y, x}, std::nullopt).size(), 3);
    }

    void zones()
    {
        QCOMPARE(zoneLabel(QStringLiteral("America/Los_Angeles")), QStringLiteral("Los Angeles"));
        QCOMPARE(zoneLabel(QStringLiteral("Pacific/Honolulu")), QStringLiteral("Honolulu"));
        // Only the part before the first slash is dropped, so a zone with three parts keeps its
        // region.
        QCOMPARE(zoneLabel(QStringLiteral("America/Indiana/Indianapolis")), QStringLiteral("Indiana/Indianapolis"));
        // A zone already on the shop list leaves that list as it is, in the same order and without
        // a second copy.
        QCOMPARE(zoneChoices(QStringLiteral("America/Chicago")), shopTimeZones());
        const QStringList indiana = zoneChoices(QStringLiteral("America/Indiana/Indianapolis"));
        // The count is written out, so a change to the shop's list of zones is likely to need a
        // new number here.
        QCOMPARE(indiana.size(), 8);
        QCOMPARE(indiana.first(), QStringLiteral("America/Indiana/Indianapolis"));
    }

    void decimalFields_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<std::optional<double>>("value");
        QTest::newRow("rate with unit") << "25.5/hr" << "25.5" << std::optional<double>(25.5);
        QTest::newRow("dollar sign and comma") << "$1,250" << "1250" << std::optional<double>(1250);
        QTest::newRow("leading point") << ".75" << ".75" << std::optional<double>(0.75);
        // decimalInput filters characters but does not judge the result, so a lone point or a
        // second point stays in the text. readDecimal is the one that refuses it.
        QTest::newRow("lone point") << "." << "." << std::optional<double>();
        QTest::newRow("two points") << "1.2.3" << "1.2.3" << std::optional<double>();
        QTest::newRow("empty") << "" << "" << std::optional<double>();
        // No digits means no value, which is not the same as a rate of zero.
        QTest::newRow("letters only") << "abc" << "" << std::optional<double>();
    }
    void decimalFields()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(std::optional<double>, value);
        QCOMPARE(decimalInput(typed), kept);
        // The parser gets the filtered text, not what was typed, so the two functions are checked
        // as a chain.
        QCOMPARE(readDecimal(kept), value);
    }

    void recordsFromLooseJson()
    {
        // Numbers arrive as strings and strings as numbers: id "9" must become 9, and
        // work_order_number 1042 must become the text "1042".
        const TimeClockStatus status = normTimeClockStatus(json(
            R"({"open":{"id":"9","clock_in":"2025-03-03T14:00:00Z","clock_out":null,"work_order_id":"12",
                "work_order_number":1042,"hours":"1.5"},"today_hours":"3.25","week_hours":38})"));
        // QVERIFY leaves the function when it fails, so the dereferences below are not reached
        // without an open entry.
        QVERIFY(status.open);
        QCOMPARE(status.open->id, 9);
        QVERIFY(status.open->isOpen());
        QCOMPARE(status.open->work_order_id, std::optional<qint64>(12));
        QCOMPARE(status.open->work_order_number, std::optional<QString>(QStringLiteral("1042")));
        QCOMPARE(status.today_hours, 3.25);
        QCOMPARE(status.overtime_after_hours, 40.0); // absent: the usual week

        QVERIFY(!normTimeClockStatus(json(R"({"open":null})")).open);
        QVERIFY(!normTimeClockStatus(QJsonValue(QStringLiteral("garbage"))).open);
        // An object where a list is expected counts as an empty list.
        QCOMPARE(normTimeEntries(json(R"({"not":"a list"})")).size(), 0);

        // Blank text, null and an empty string all come out as absent. For clock_out this matters
        // most: an empty one leaves the entry open.
        const TimeEntry blank = normTimeEntry(json(R"({"note":"  ","work_order_id":null,"clock_out":""})"));
        QVERIFY(!blank.note);
        QVERIFY(!blank.work_order_id);
        QVERIFY(blank.isOpen());

        // A weekday outside 0 to 6 falls back to 0, Sunday, so the week arithmetic never sees a 9.
        QCOMPARE(normTimeClockSettings(json(R"({"week_starts_on":9})")).week_starts_on, 0);
        // The parentheses around the expected record keep the commas in its braces from being read
        // as further macro arguments.
        QCOMPARE(normTimeClockSettings(json(R"({"week_starts_on":"1","overtime_after_hours":"44"})")),
                 (TimeClockSettings{1, 44, QString()}));

        // A row without an employee id is kept, since its hours still count. A null rate and an
        // empty estimate stay absent and do not become 0.
        const Timesheet sheet = normTimesheet(json(
            R"({"employees":[{"employee_id":null,"employee_name":"Gone","hours":"4","hourly_rate":null,
                "estimated_pay":"","open_entries":"1"}],"overtime_after_hours":40})"));
        QCOMPARE(sheet.employees.size(), 1);
        QVERIFY(!sheet.employees.first().employee_id);
        QVERIFY(!sheet.employees.first().hourly_rate);
        QVERIFY(!sheet.employees.first().estimated_pay);
        QCOMPARE(sheet.employees.first().open_entries, 1);

        // The missing "before" stays absent, while "after" exists with an open end. Its clock_in
        // is "x": times are taken over as text and not checked at this stage.
        const QList<TimeChange> changes = normTimeChanges(json(
            R"([{"id":1,"action":"add","changed_by_name":null,"after":{"clock_in":"x","clock_out":null}}])"));
        QCOMPARE(changes.size(), 1);
        QVERIFY(!changes.first().before);
        QVERIFY(changes.first().after);
        QVERIFY(!changes.first().after->clock_out);

        const QList<PayRate> rates = normPayRates(json(R"([{"employee_id":"3","name":"Lee","hourly_rate":"22.5"}])"));
        // value(0) returns a default record if the list is empty, so the comparison fails cleanly
        // where first() would be invalid.
        QCOMPARE(rates.value(0), (PayRate{3, QStringLiteral("Lee"), 22.5}));
    }

    void entryBodies()
    {
        TimeEntryForm form;
        form.employee_id = 4;
        form.clock_in = QStringLiteral("2025-03-03T14:00:00.000Z");
        form.note = QStringLiteral("   ");
        form.reason = QStringLiteral("  Forgot to clock in  ");
        // The flag says whether the entry is new. Without it the employee is left out of the body
        // even though the form holds one; the last check sets it and gets 4.
        const QJsonObject put = timeEntryBody(form, false);
        QVERIFY(!put.contains(QLatin1String("employee_id")));
        // A key that is not there reads as undefined, for which isNull() is false. These checks
        // therefore prove that the cleared fields are sent as explicit nulls and not left out.
        QVERIFY(put.value(QLatin1String("clock_out")).isNull());
        QVERIFY(put.value(QLatin1String("work_order_id")).isNull());
        // A note of spaces only counts as no note, while the reason keeps its words and loses just
        // the outer spaces.
        QVERIFY(put.value(QLatin1String("note")).isNull());
        QCOMPARE(put.value(QLatin1String("reason")).toString(), QStringLiteral("Forgot to clock in"));
        QCOMPARE(timeEntryBody(form, true).value(QLatin1String("employee_id")).toInteger(), 4);
    }
};

// This main creates a QCoreApplication, so the tests run without a display. The .moc include after
// it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TimeRulesTest)
#include "tst_timerules.moc"
