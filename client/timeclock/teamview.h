/*
 * Keeps the loaded settings, sheet and entry lists as values beside the widgets that show them.
 * The optionals tell "not loaded yet" from "loaded but empty". Settings come first, then a week,
 * then that week's answers; the filter narrows the entries already held. Server work runs in QCoro
 * tasks, and the signals report that an action has ended, whatever its outcome.
 */
#pragma once

#include "timeclock/deletetimedialog.h"
#include "timeclock/payratesdialog.h"
#include "timeclock/timeclockapi.h"
#include "timeclock/timeclocksettingsdialog.h"
#include "timeclock/timeentrydialog.h"
#include "timeclock/timeclockservices.h"
#include "timeclock/timerecords.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

// A declaration is enough for plain pointers. The four dialog headers are included because the
// getters convert a QPointer to the dialog type, which needs the full class.
class ErrorBar;
class QLabel;
class QPushButton;
class QToolButton;
class Section;
class Spinner;
class TimeEntryList;
class TimeEntryModel;
class TimesheetModel;
class TimesheetTable;

// "Team", for administrators: who is on the clock now, one work week's timesheet and time
// entries, fixes with their reasons, the payroll export and the pay-rate and settings dialogs.
// The server does all the time arithmetic; this view only picks the week and shows answers.
class TeamView : public QWidget {
    Q_OBJECT
public:
    // Starts loading the settings itself; no further call is needed to fill the page.
    explicit TeamView(TimeClockServices services, QWidget* parent = nullptr);

    // The week in view; none until the settings have loaded.
    std::optional<QDate> week() const { return m_week; }
    // Expects the first day of a work week and does not adjust the date.
    void setWeek(const QDate& start);
    void previousWeek();
    void nextWeek();
    // Does nothing until the settings have loaded.
    void thisWeek();
    // Sends the timesheet, the week's entries and who is on the clock together; shows them
    // only once all three are in, and only if the week is still the one they were asked for.
    QCoro::Task<> loadWeek();
    // Returns at once, without exportFinished, if no week or sheet is there or an export is
    // running.
    QCoro::Task<> exportTimesheet();

    // The employee whose entries are shown; none means everybody.
    std::optional<qint64> filter() const { return m_filter; }
    void clickTimesheetRow(int row);

    // The open methods do nothing while one of the four dialogs is up.
    void openAdd();
    void openFix(const TimeEntry& entry);
    void openDelete(const TimeEntry& entry);
    void openPayRates();
    void openSettings();

    const std::optional<TimeClockSettings>& settings() const { return m_settings; }
    // In the row order of entriesModel().
    const QList<TimeEntry>& shownEntries() const { return m_shown; }

    ErrorBar* errorBar() const { return m_error; }
    Section* nowSection() const { return m_nowSection; }
    TimeEntryModel* nowModel() const { return m_nowModel; }
    QLabel* weekLabel() const { return m_weekLabel; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QPushButton* thisWeekButton() const { return m_thisWeek; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* payRatesButton() const { return m_payRates; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    TimesheetModel* timesheetModel() const { return m_sheetModel; }
    TimesheetTable* timesheetTable() const { return m_sheetTable; }
    QLabel* timesheetEmpty() const { return m_sheetEmpty; }
    QLabel* timesheetNote() const { return m_sheetNote; }
    Section* entriesSection() const { return m_entriesSection; }
    TimeEntryModel* entriesModel() const { return m_entriesModel; }
    TimeEntryList* entriesList() const { return m_entriesList; }
    QPushButton* addButton() const { return m_add; }
    // The dialog getters return null when that dialog is not there.
    TimeEntryDialog* timeDialog() const { return m_timeDialog; }
    DeleteTimeDialog* deleteDialog() const { return m_deleteDialog; }
    PayRatesDialog* payRatesDialog() const { return m_payRatesDialog; }
    TimeClockSettingsDialog* settingsDialog() const { return m_settingsDialog; }

signals:
    void settingsLoaded();
    // Also sent when the load failed or was overtaken by a later one.
    void weekLoaded();
    void exportFinished();
    void saveFinished();
    void deleteFinished();

private:
    QCoro::Task<> loadSettings();
    QCoro::Task<> saveEntry(TimeEntryForm form);
    QCoro::Task<> deleteEntry(qint64 id, QString reason);
    QCoro::Task<> loadChanges(qint64 entryId);
    void showSettingsDialog();
    void showWeek();
    void showEntries();
    bool dialogOpen() const;

    TimeClockServices m_services;
    TimeClockApi m_api;
    std::optional<TimeClockSettings> m_settings;
    std::optional<QDate> m_week;
    // Keeps the last sheet that arrived; a failed load does not clear it.
    std::optional<Timesheet> m_sheet;
    QList<TimeEntry> m_entries;
    // The entries of those on the clock now, whichever week is in view.
    QList<TimeEntry> m_open;
    // What m_filter leaves of m_entries; rebuilt by showEntries.
    QList<TimeEntry> m_shown;
    std::optional<qint64> m_filter;
    // Number of the newest load; an older one drops its answers.
    quint64 m_weekLoads = 0;
    // Settings were asked for before they had loaded.
    bool m_settingsWanted = false;
    bool m_exporting = false;

    ErrorBar* m_error = nullptr;
    Section* m_nowSection = nullptr;
    QLabel* m_nowEmpty = nullptr;
    TimeEntryModel* m_nowModel = nullptr;
    TimeEntryList* m_nowList = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_weekLabel = nullptr;
    QToolButton* m_next = nullptr;
    QPushButton* m_thisWeek = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_payRates = nullptr;
    QPushButton* m_settingsButton = nullptr;
    Section* m_sheetSection = nullptr;
    Spinner* m_sheetSpinner = nullptr;
    QLabel* m_sheetEmpty = nullptr;
    TimesheetModel* m_sheetModel = nullptr;
    TimesheetTable* m_sheetTable = nullptr;
    QLabel* m_sheetNote = nullptr;
    Section* m_entriesSection = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_entriesEmpty = nullptr;
    TimeEntryModel* m_entriesModel = nullptr;
    TimeEntryList* m_entriesList = nullptr;
    // The dialogs delete themselves on closing; QPointer then becomes null instead of dangling.
    QPointer<TimeEntryDialog> m_timeDialog;
    QPointer<DeleteTimeDialog> m_deleteDialog;
    QPointer<PayRatesDialog> m_payRatesDialog;
    QPointer<TimeClockSettingsDialog> m_settingsDialog;
};
