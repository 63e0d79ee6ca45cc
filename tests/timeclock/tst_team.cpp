// "Team": the week's timesheet and entries, the employee filter, fixing and deleting time with
// a reason, the payroll export, and the pay-rate and settings dialogs, against a stub server.

#include "core/files.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/section.h"
#include "testmain.h"
#include "timeclock/payratemodel.h"
#include "timeclock/teamview.h"
#include "timeclock/timeentrymodel.h"
#include "timeclock/timerules.h"
#include "timeclock/timesheetmodel.h"
#include "timeclockrig.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// 14:00 to 22:30 UTC is 8.5 h, or 08:00 to 16:30 in Chicago on that date. Pass a null clockOut for
// an entry still running; its hours stay at 8.5.
QJsonObject entryJson(qint64 id, qint64 employee, const QString& name, const QJsonValue& clockOut = "2025-03-03T22:30:00Z")
{
    return {{"id", id},          {"employee_id", employee}, {"employee_name", name},
            {"clock_in", "2025-03-03T14:00:00Z"}, {"clock_out", clockOut}, {"hours", 8.5},
            {"work_order_id", QJsonValue()}, {"source", "clock"}};
}

// The team's week as the server would answer it; every request is still recorded by the stub.
struct TeamServer {
    // Kept as state: a PUT replaces it, and the next GET returns what was saved.
    QJsonObject settings{{"week_starts_on", 1}, {"overtime_after_hours", 40}, {"time_zone", "America/Chicago"}};
    // Three kinds of row: Dana has overtime, a rate and an open entry; Sam has no rate; Former has
    // no employee id, as for a deleted employee. Dana's pay is 40 × 25 + 2.5 × 25 × 1.5 = 1000 +
    // 93.75 = 1093.75.
    QJsonObject timesheet{
        {"employees",
         QJsonArray{QJsonObject{{"employee_id", 2}, {"employee_name", "Dana"}, {"regular_hours", 40},
                                {"overtime_hours", 2.5}, {"hours", 42.5}, {"hourly_rate", 25},
                                {"estimated_pay", 1093.75}, {"open_entries", 1}},
                    QJsonObject{{"employee_id", 3}, {"employee_name", "Sam"}, {"regular_hours", 12},
                                {"overtime_hours", 0}, {"hours", 12}, {"hourly_rate", QJsonValue()},
                                {"estimated_pay", QJsonValue()}, {"open_entries", 0}},
                    QJsonObject{{"employee_id", QJsonValue()}, {"employee_name", "Former"}, {"regular_hours", 4},
                                {"overtime_hours", 0}, {"hours", 4}, {"hourly_rate", QJsonValue()},
                                {"estimated_pay", QJsonValue()}, {"open_entries", 0}}}},
        {"overtime_after_hours", 40}};
    // Two entries for Dana and one for Sam, so a filter changes the row count. Entry 7 is still
    // open and is also the one in now.
    QJsonArray entries{entryJson(5, 2, "Dana"), entryJson(6, 3, "Sam"), entryJson(7, 2, "Dana", QJsonValue())};
    QJsonArray now{entryJson(7, 2, "Dana", QJsonValue())};
    // The first change has no name, to test what is shown instead; the second closes an entry that
    // was open, so its "before" has a null end.
    QJsonArray changes{QJsonObject{{"id", 1}, {"action", "add"}, {"changed_by_name", ""},
                                   {"changed_at", "2025-03-04T16:00:00Z"}, {"reason", "Forgot to clock in"}},
                       QJsonObject{{"id", 2}, {"action", "edit"}, {"changed_by_name", "Ada"},
                                   {"changed_at", "2025-03-05T16:00:00Z"}, {"reason", "Left at 4:30"},
                                   {"before", QJsonObject{{"clock_in", "2025-03-03T14:00:00Z"}, {"clock_out", QJsonValue()}}},
                                   {"after", QJsonObject{{"clock_in", "2025-03-03T14:00:00Z"},
                                                         {"clock_out", "2025-03-03T22:30:00Z"}}}}};
    // Listed with 7 before 3, so saving in id order differs from saving in the order received.
    QJsonArray payRates{QJsonObject{{"employee_id", 7}, {"name", "Lee"}, {"hourly_rate", 22}},
                        QJsonObject{{"employee_id", 3}, {"name", "Sam"}, {"hourly_rate", 18.5}}};
    // Any request whose "METHOD /path" is here gets this answer instead.
    QHash<QByteArray, StubReply> refusals;

    // The rig uses this as FakeClock's overrides, so nullopt hands the request on to
    // FakeClock::answer.
    std::optional<StubReply> answer(const StubRequest& request)
    {
        const QByteArray line = request.method + ' ' + request.path;
        // Looked up first, so a test can refuse a request that is otherwise answered below.
        if (refusals.contains(line))
            return refusals.value(line);
        if (line == "GET /timeclock/settings")
            return FakeClock::reply(settings);
        if (line == "PUT /timeclock/settings") {
            settings = request.json().toObject();
            return FakeClock::reply(settings);
        }
        // The view and the export share one path; the query alone tells them apart.
        if (line == "GET /timeclock/timesheet")
            return request.query.contains("format=csv") ? StubReply{200, "Employee,Hours\nDana,42.5\n"}
                                                        : FakeClock::reply(timesheet);
        if (line == "GET /timeclock/entries")
            return FakeClock::reply(entries);
        if (line == "GET /timeclock/now")
            return FakeClock::reply(now);
        if (line == "GET /timeclock/changes")
            return FakeClock::reply(changes);
        if (line == "GET /timeclock/pay-rates")
            return FakeClock::reply(payRates);
        // Covers adding, fixing and deleting entries and saving a rate. Nothing is stored, so a
        // reload shows the same data as before. It must stay below the exact GET for the entries,
        // which the prefix would also match.
        if (request.path.startsWith("/timeclock/entries") || request.path.startsWith("/timeclock/pay-rates/"))
            return FakeClock::reply(QJsonObject{{"ok", true}});
        return std::nullopt;
    }
};

// The bounds come from the app's own weekBounds(), so a comparison shows that the view asks for
// the right week, not that the bounds themselves are right.
QByteArray weekQuery(const QDate& start)
{
    const WeekBounds bounds = weekBounds(start);
    return QStringLiteral("from=%1&to=%2").arg(bounds.from, bounds.to).toLatin1();
}

// Only the id and name are filled in; the ids match those in TeamServer's answers.
Employee employee(qint64 id, const QString& name)
{
    Employee e;
    e.id = id;
    e.name = name;
    return e;
}

} // namespace

class TeamTest : public QObject {
    Q_OBJECT

private slots:
    // Amounts and times are compared as text, such as "$1,093.75" and "8:00 AM", so the locale
    // must not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init()
    {
        server = TeamServer();
        rig = std::make_unique<TimeClockRig>();
        // The lambda reads server when a request comes in, so a test can change it after init()
        // and the next request sees the change.
        rig->clock.overrides = [this](const StubRequest& r) { return server.answer(r); };
        rig->store.update({.employees = RecordList<Employee>(QList<Employee>{employee(2, QStringLiteral("Dana")),
                                                                             employee(3, QStringLiteral("Sam"))})});
    }
    // The export test installs callbacks that refer to its own locals. Restoring the system
    // platform keeps them from being called once those locals are gone.
    void cleanup()
    {
        rig.reset();
        setFilePlatform(systemFilePlatform());
    }

    // Which week is current depends on the first weekday in the server's settings. Until they
    // arrive there is no week to step from or export, hence the disabled buttons and the "…".
    void opensOnTheCurrentWeek()
    {
        TeamView view(rig->services());
        QVERIFY(!view.previousButton()->isEnabled());
        QVERIFY(!view.exportButton()->isEnabled());
        QCOMPARE(view.weekLabel()->text(), QStringLiteral("…"));
        QVERIFY(waitForWeek(view));

        const QDate start = weekStart(QDate::currentDate(), 1);
        QCOMPARE(view.week(), std::optional<QDate>(start));
        QCOMPARE(view.weekLabel()->text(), weekHeading(start));
        // The timesheet and the entries must cover the same days; the list of who is on the clock
        // has no week.
        QCOMPARE(rig->sent("GET /timeclock/timesheet").value(0).query, weekQuery(start));
        QCOMPARE(rig->sent("GET /timeclock/entries").value(0).query, weekQuery(start));
        QCOMPARE(rig->sent("GET /timeclock/now").size(), 1);
        QVERIFY(view.exportButton()->isEnabled());
        QCOMPARE(view.nowSection()->title(), QStringLiteral("On the clock now (1)"));
        QCOMPARE(view.nowModel()->data(view.nowModel()->index(0, 0), TimeEntryModel::NameRole).toString(),
                 QStringLiteral("Dana"));

        // Each step sends a new timesheet request, so value(1) is the one for the week before.
        view.previousButton()->click();
        QVERIFY(waitForWeek(view));
        QCOMPARE(rig->sent("GET /timeclock/timesheet").value(1).query, weekQuery(start.addDays(-7)));
        view.thisWeekButton()->click();
        QVERIFY(waitForWeek(view));
        QCOMPARE(view.week(), std::optional<QDate>(start));
    }

    void timesheetRowsAndTotal()
    {
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        TimesheetModel* sheet = view.timesheetModel();
        auto cell = [sheet](int row, int column) { return sheet->index(row, column).data().toString(); };
        // Three employees and the total row.
        QCOMPARE(sheet->rowCount(), 4);
        QCOMPARE(cell(0, TimesheetModel::EmployeeColumn), QStringLiteral("Dana"));
        // Dana's open_entries is 1, which marks the row as on the clock.
        QVERIFY(sheet->index(0, 0).data(TimesheetModel::OnTheClockRole).toBool());
        QCOMPARE(cell(0, TimesheetModel::OvertimeColumn), QStringLiteral("2.50 h"));
        QCOMPARE(cell(0, TimesheetModel::RateColumn), QStringLiteral("$25.00"));
        // A null rate or estimate shows as a dash, not as $0.00.
        QCOMPARE(cell(1, TimesheetModel::RateColumn), QStringLiteral("—"));
        QCOMPARE(cell(1, TimesheetModel::PayColumn), QStringLiteral("—"));
        QCOMPARE(cell(2, TimesheetModel::EmployeeColumn), QStringLiteral("Former (deleted)"));
        QCOMPARE(cell(3, TimesheetModel::EmployeeColumn), QStringLiteral("Total"));
        // 40 + 12 + 4 = 56 regular hours, and 2.5 of overtime makes 58.5. Dana's is the only
        // estimate, so the pay total equals hers, and the total row has no rate to show.
        QCOMPARE(cell(3, TimesheetModel::RegularColumn), QStringLiteral("56.00 h"));
        QCOMPARE(cell(3, TimesheetModel::OvertimeColumn), QStringLiteral("2.50 h"));
        QCOMPARE(cell(3, TimesheetModel::TotalColumn), QStringLiteral("58.50 h"));
        QCOMPARE(cell(3, TimesheetModel::RateColumn), QString());
        QCOMPARE(cell(3, TimesheetModel::PayColumn), QStringLiteral("$1,093.75"));
        // Each cell is heard with its column.
        QCOMPARE(sheet->index(1, TimesheetModel::RateColumn).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Rate: —"));
        QVERIFY(view.timesheetNote()->text().startsWith(QStringLiteral("Overtime is hours over 40 in a week")));
    }

    void clickingNamesFiltersTheEntries()
    {
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        QCOMPARE(view.entriesModel()->rowCount(), 3);
        QVERIFY(view.entriesModel()->withNames());

        // Row 0 is Dana, id 2, who has entries 5 and 7. With one employee shown, the name column
        // has no use and goes.
        view.clickTimesheetRow(0);
        QCOMPARE(view.filter(), std::optional<qint64>(2));
        QCOMPARE(view.entriesModel()->rowCount(), 2);
        QVERIFY(!view.entriesModel()->withNames());
        QCOMPARE(view.entriesSection()->title(), QStringLiteral("Time entries · Dana"));
        QVERIFY(view.timesheetModel()->index(0, 0).data(Qt::BackgroundRole).isValid());

        // The filter survives a week change.
        view.nextButton()->click();
        QVERIFY(waitForWeek(view));
        QCOMPARE(view.filter(), std::optional<qint64>(2));

        // A second click on the same row takes the filter off.
        view.clickTimesheetRow(0);
        QCOMPARE(view.filter(), std::nullopt);
        QVERIFY(view.entriesModel()->withNames());
        QCOMPARE(view.entriesSection()->title(), QStringLiteral("Time entries"));

        view.clickTimesheetRow(1);
        view.clickTimesheetRow(2); // a deleted employee's row clears it
        QCOMPARE(view.filter(), std::nullopt);
        QCOMPARE(view.entriesModel()->rowCount(), 3);
    }

    void addTimeSendsTheForm()
    {
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        // The filter on Sam is what fills in the dialog's employee.
        view.clickTimesheetRow(1);
        view.openAdd();
        TimeEntryDialog* dialog = view.timeDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add time"));
        QCOMPARE(dialog->employeeField()->currentText(), QStringLiteral("Sam"));
        QVERIFY(!dialog->saveButton()->isEnabled());

        // The field takes shop time: 08:05 in Chicago is 14:05 UTC, six hours on, as daylight
        // saving has not begun on 3 March.
        dialog->clockInField()->setText(QStringLiteral("2025-03-03 08:05"));
        dialog->noteField()->setText(QStringLiteral("   "));
        dialog->reasonField()->setPlainText(QStringLiteral("   "));
        QVERIFY(!dialog->saveButton()->isEnabled()); // a reason of blanks is none
        dialog->reasonField()->setPlainText(QStringLiteral(" Forgot to clock in "));
        QVERIFY(dialog->saveButton()->isEnabled());
        dialog->clockOutField()->setText(QStringLiteral("2025-03-03 1"));
        QVERIFY(!dialog->saveButton()->isEnabled()); // half a time is not "still on the clock"
        // An empty clock-out is allowed and means the person is still working; it goes out as
        // null.
        dialog->clockOutField()->clear();

        // Counted before the save, so that exactly one reload can be checked.
        const int loads = rig->sent("GET /timeclock/timesheet").size();
        QSignalSpy saved(&view, &TeamView::saveFinished);
        dialog->saveButton()->click();
        QVERIFY(saved.wait(5000));
        const QJsonObject body = rig->sent("POST /timeclock/entries").value(0).json().toObject();
        QCOMPARE(body.value("employee_id").toInteger(), 3);
        QCOMPARE(body.value("clock_in").toString(), QStringLiteral("2025-03-03T14:05:00.000Z"));
        // Both halves matter: the key must be there and hold null, since a missing key is a
        // different message. The same goes for the note of blanks and the work order.
        QVERIFY(body.contains("clock_out") && body.value("clock_out").isNull());
        QVERIFY(body.contains("note") && body.value("note").isNull());
        QVERIFY(body.contains("work_order_id") && body.value("work_order_id").isNull());
        QCOMPARE(body.value("reason").toString(), QStringLiteral("Forgot to clock in"));
        // Checked without waiting, so saveFinished has to come after the reload's request has
        // reached the stub.
        QCOMPARE(rig->sent("GET /timeclock/timesheet").size(), loads + 1);
        QTRY_VERIFY(!view.timeDialog());
    }

    void fixShowsHistoryAndKeepsInputOnFailure()
    {
        // Only saving entry 5 is refused; loading the week and the history still works.
        server.refusals.insert("PUT /timeclock/entries/5",
                               FakeClock::refusal(422, QStringLiteral("Clock out is before clock in.")));
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        TimeEntry entry = view.shownEntries().first();
        view.openFix(entry);
        TimeEntryDialog* dialog = view.timeDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Fix time · Dana"));
        QCOMPARE(dialog->clockInField()->text(), QStringLiteral("2025-03-03 08:00"));
        QCOMPARE(dialog->clockOutField()->text(), QStringLiteral("2025-03-03 16:30"));
        // The history is fetched after the dialog opens, so its toggle appears later than the
        // fields.
        QTRY_VERIFY(dialog->historyToggle()->isVisibleTo(dialog));
        QCOMPARE(rig->sent("GET /timeclock/changes").value(0).query, QByteArray("entry_id=5"));
        QCOMPARE(dialog->historyToggle()->text(), QStringLiteral("Change history (2)"));
        // A change with an empty name is shown as made by "admin".
        QVERIFY(dialog->historyText()->text().contains(QStringLiteral("Added</b> by admin on")));
        // The null end in "before" reads as "open"; 14:00 and 22:30 UTC are shown in shop time.
        QVERIFY(dialog->historyText()->text().contains(QStringLiteral("8:00 AM–open → 8:00 AM–4:30 PM")));

        dialog->reasonField()->setPlainText(QStringLiteral("Left at 4:30"));
        QSignalSpy saved(&view, &TeamView::saveFinished);
        dialog->saveButton()->click();
        QVERIFY(saved.wait(5000));
        // A refused save keeps the dialog open with its input, so the pointer is still good for
        // the checks below.
        QVERIFY(view.timeDialog());
        QCOMPARE(dialog->errorBar()->error(), QStringLiteral("Clock out is before clock in."));
        QCOMPARE(dialog->reasonField()->toPlainText(), QStringLiteral("Left at 4:30"));
        QVERIFY(dialog->saveButton()->isEnabled());
        // Fixing an entry does not move it to another employee, so no employee is sent.
        QVERIFY(!rig->sent("PUT /timeclock/entries/5").value(0).json().toObject().contains("employee_id"));
        dialog->reject();
    }

    void deleteNeedsAReason()
    {
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        // The third entry is id 7, the one still open, which the DELETE path below confirms.
        view.openDelete(view.shownEntries().at(2));
        DeleteTimeDialog* dialog = view.deleteDialog();
        QVERIFY(dialog);
        // Spaces and line breaks do not count as a reason, and those around a real one are trimmed
        // before sending.
        dialog->reasonField()->setPlainText(QStringLiteral("  \n "));
        QVERIFY(!dialog->deleteButton()->isEnabled());
        dialog->reasonField()->setPlainText(QStringLiteral(" Clocked in twice by mistake "));
        QVERIFY(dialog->deleteButton()->isEnabled());
        QSignalSpy deleted(&view, &TeamView::deleteFinished);
        dialog->deleteButton()->click();
        QVERIFY(deleted.wait(5000));
        const StubRequest sent = rig->sent("DELETE /timeclock/entries/7").value(0);
        QCOMPARE(sent.json().toObject().value("reason").toString(), QStringLiteral("Clocked in twice by mistake"));
        // The reason travels in the body of a DELETE, so the request has to declare it as JSON.
        QVERIFY(sent.header("content-type").startsWith("application/json"));
    }

    void payRatesGoInIdOrder()
    {
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        view.openPayRates();
        PayRatesDialog* dialog = view.payRatesDialog();
        QVERIFY(dialog);
        // The rates are fetched when the dialog opens, so the rows take a moment.
        QTRY_COMPARE(dialog->model()->rowCount(), 2);
        QVERIFY(!dialog->saveButton()->isEnabled());
        const QList<QLineEdit*> fields = dialog->view()->findChildren<QLineEdit*>(QStringLiteral("rateField"));
        QCOMPARE(fields.size(), 2);
        // findChildren() gives no order to rely on here, so the fields are told apart by their
        // accessible names.
        QLineEdit* lee = fields.first()->accessibleName().endsWith(QStringLiteral("Lee")) ? fields[0] : fields[1];
        QLineEdit* sam = lee == fields[0] ? fields[1] : fields[0];
        QCOMPARE(lee->text(), QStringLiteral("22"));
        QCOMPARE(sam->text(), QStringLiteral("18.5"));

        lee->selectAll();
        // Typed key by key, so the field can turn down the characters that do not belong to a
        // number and keep "25.5".
        QTest::keyClicks(lee, QStringLiteral("25.5/hr"));
        QCOMPARE(lee->text(), QStringLiteral("25.5"));
        sam->selectAll();
        // An emptied field removes the rate; it is sent as null, not as 0.
        QTest::keyClick(sam, Qt::Key_Backspace);
        QVERIFY(dialog->saveButton()->isEnabled());

        const int loads = rig->sent("GET /timeclock/timesheet").size();
        dialog->saveButton()->click();
        QTRY_VERIFY(!view.payRatesDialog());
        // Taken from the stub's full record because two different paths are involved and their
        // order is the point: 3 goes before 7, although the server listed 7 first and Lee's field
        // was edited first.
        const QList<QByteArray> puts = [this] {
            QList<QByteArray> out;
            for (const QByteArray& line : rig->stub.lines()) {
                if (line.startsWith("PUT /timeclock/pay-rates/"))
                    out << line;
            }
            return out;
        }();
        QCOMPARE(puts, (QList<QByteArray>{"PUT /timeclock/pay-rates/3", "PUT /timeclock/pay-rates/7"}));
        QVERIFY(rig->sent("PUT /timeclock/pay-rates/3").value(0).json().toObject().value("hourly_rate").isNull());
        QCOMPARE(rig->sent("PUT /timeclock/pay-rates/7").value(0).json().toObject().value("hourly_rate").toDouble(), 25.5);
        // Closing reloads the week: the estimate may have changed.
        QTRY_COMPARE(rig->sent("GET /timeclock/timesheet").size(), loads + 1);
    }

    void settingsMoveTheWeek()
    {
        // Set before the view is made, so that it opens on a week starting on Sunday.
        server.settings = QJsonObject{{"week_starts_on", 0}, {"overtime_after_hours", 40},
                                      {"time_zone", "America/Indiana/Indianapolis"}};
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        QCOMPARE(view.week(), std::optional<QDate>(weekStart(QDate::currentDate(), 0)));
        view.settingsButton()->click();
        TimeClockSettingsDialog* dialog = view.settingsDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->zoneField()->count(), 8);
        // The saved zone comes first and selected, shown without its "America/" prefix; the PUT
        // further down still carries the full name.
        QCOMPARE(dialog->zoneField()->itemText(0), QStringLiteral("Indiana/Indianapolis"));
        QCOMPARE(dialog->zoneField()->currentIndex(), 0);
        QCOMPARE(dialog->overtimeField()->text(), QStringLiteral("40"));

        dialog->weekdayField()->setCurrentText(QStringLiteral("Monday"));
        // Saving settings must load the week again, as its first day may have moved. On Wednesday
        // 5 March 2025 it would go from Sunday the 2nd to Monday the 3rd.
        QSignalSpy loaded(&view, &TeamView::weekLoaded);
        dialog->saveButton()->click();
        QVERIFY(loaded.wait(5000));
        const QJsonObject sent = rig->sent("PUT /timeclock/settings").value(0).json().toObject();
        QCOMPARE(sent.value("week_starts_on").toInt(), 1);
        QCOMPARE(sent.value("overtime_after_hours").toDouble(), 40.0);
        QCOMPARE(sent.value("time_zone").toString(), QStringLiteral("America/Indiana/Indianapolis"));
        const QDate monday = weekStart(QDate::currentDate(), 1);
        QCOMPARE(view.week(), std::optional<QDate>(monday));
        // The last timesheet request is the one after the save; the first still asked for the
        // Sunday week.
        QCOMPARE(rig->sent("GET /timeclock/timesheet").last().query, weekQuery(monday));
        QTRY_VERIFY(!view.settingsDialog());
    }

    void emptyOvertimeIsRefused()
    {
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        view.openSettings();
        TimeClockSettingsDialog* dialog = view.settingsDialog();
        // A letter is refused while typing, so the field keeps its 40.
        QTest::keyClicks(dialog->overtimeField(), QStringLiteral("h"));
        QCOMPARE(dialog->overtimeField()->text(), QStringLiteral("40"));
        dialog->overtimeField()->clear();
        // The save button works with an empty field, but the dialog reports the problem itself and
        // sends nothing.
        dialog->saveButton()->click();
        QVERIFY(!dialog->errorBar()->error().isEmpty());
        QCOMPARE(rig->sent("PUT /timeclock/settings").size(), 0);
        dialog->reject();
    }

    void exportSavesTheServersBytes_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("saved and opened") << false;
        QTest::newRow("save dialog cancelled") << true;
    }
    void exportSavesTheServersBytes()
    {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        QString proposed;
        QList<QUrl> opened;
        FilePlatform platform = systemFilePlatform();
        // Stands in for the save dialog: nullopt is the user cancelling, otherwise the file goes
        // to the temporary directory under the proposed name.
        platform.askSavePath = [&](const SaveDialogRequest& request) -> std::optional<QString> {
            proposed = request.proposedName;
            if (cancel)
                return std::nullopt;
            return dir.filePath(request.proposedName);
        };
        // Records the address instead of opening a program, so the test can count how often the
        // app tried.
        platform.openUrl = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        setFilePlatform(platform);

        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        QSignalSpy exported(&view, &TeamView::exportFinished);
        view.exportButton()->click();
        // exportFinished also comes when the user cancels, so both rows can wait for it.
        QVERIFY(exported.wait(5000));
        const QDate start = *view.week();
        // Holds in the cancelled row too, because the name is proposed before the user decides.
        QCOMPARE(proposed, timesheetFileName(start));
        QVERIFY(rig->sent("GET /timeclock/timesheet").last().query.endsWith("&format=csv"));
        // Cancelling is not an error, so the bar stays empty in both rows.
        QVERIFY(view.errorBar()->error().isEmpty());
        QCOMPARE(opened.size(), cancel ? 0 : 1);
        if (!cancel) {
            QFile file(dir.filePath(proposed));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The file must match the reply byte for byte, with no rewriting of line ends.
            QCOMPARE(file.readAll(), QByteArray("Employee,Hours\nDana,42.5\n"));
        }
    }

    void failedWeekLoadKeepsWhatWasShown()
    {
        TeamView view(rig->services());
        QVERIFY(waitForWeek(view));
        // One of the three answers fails while the entries would now come back empty. If the view
        // used the answers one by one, the list would drop to 0 rows instead of keeping 3.
        server.refusals.insert("GET /timeclock/now", StubReply{.status = 500, .body = "{}"});
        server.entries = QJsonArray();
        view.nextButton()->click();
        QVERIFY(waitForWeek(view));
        QCOMPARE(view.errorBar()->error(), QStringLiteral("Server error (500)"));
        QCOMPARE(view.entriesModel()->rowCount(), 3); // none of the three answers is used
    }

private:
    // weekLoaded also comes after a failed load, so true means that the load has ended. Call it
    // straight after the action that starts the load, since an earlier signal is not seen.
    static bool waitForWeek(TeamView& view)
    {
        QSignalSpy loaded(&view, &TeamView::weekLoaded);
        return loaded.wait(5000);
    }

    // Declared before rig so that it outlives the rig's handler, which asks it for answers.
    TeamServer server;
    std::unique_ptr<TimeClockRig> rig;
};

TAVREL_WIDGET_TEST_MAIN(TeamTest)
#include "tst_team.moc"
