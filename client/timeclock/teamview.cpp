/*
 * Builds the administrators' team page and keeps it in step with the server. The loaded settings
 * give the first week; setWeek stores a week, and loadWeek fetches its sheet, its entries and the
 * open entries into members. showWeek and showEntries redraw from those members, so a change of
 * state has to be followed by one of them. The add, fix and delete dialogs hand their input to a
 * coroutine, which calls the server, tells the dialog how it went and, on success, loads the week
 * again. A resumed coroutine checks a QPointer to the view before touching it, as the view may
 * have been deleted meanwhile.
 */
#include "timeclock/teamview.h"

#include "core/files.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/section.h"
#include "core/widgets/spinner.h"
#include "timeclock/deletetimedialog.h"
#include "timeclock/payratesdialog.h"
#include "timeclock/timeclockicons.h"
#include "timeclock/timeclocksettingsdialog.h"
#include "timeclock/timeentrydialog.h"
#include "timeclock/timeentrylist.h"
#include "timeclock/timeentrymodel.h"
#include "timeclock/timerules.h"
#include "timeclock/timesheetmodel.h"
#include "timeclock/timesheettable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Plain text format keeps Qt from reading markup in the text: a "<" shows as typed. The look is
// left to the "dim" and "small" properties instead of being set here.
QLabel* dimText(const QString& text, bool small = false)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("dim", true);
    label->setProperty("small", small);
    return label;
}

// The button shows no text, so its name goes into both the tooltip and the accessible name;
// without the latter a screen reader would have only an icon.
QToolButton* arrowButton(const QString& icon, const QString& name)
{
    auto* button = new QToolButton;
    button->setIcon(timeClockIcon(icon, Theme::text));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setProperty("iconOnly", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* barButton(const QString& icon, const QString& text)
{
    auto* button = new QPushButton(timeClockIcon(icon, Theme::text), text);
    button->setAccessibleName(text);
    return button;
}

} // namespace

TeamView::TeamView(TimeClockServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_api(services.state, services.api)
{
    // Shared by the settings load, the week load and the export. A failed save or delete is
    // reported in its own dialog instead.
    m_error = new ErrorBar;
    m_error->setDismissible(true);

    // Who is on the clock now.
    m_nowSection = new Section;
    m_nowEmpty = dimText(QStringLiteral("Nobody is clocked in."));
    m_nowModel = new TimeEntryModel(false, this);
    m_nowList = new TimeEntryList(m_nowModel);
    m_nowList->setAccessibleName(QStringLiteral("On the clock now"));
    m_nowSection->addBodyWidget(m_nowEmpty);
    m_nowSection->addBodyWidget(m_nowList);

    // The week bar.
    m_previous = arrowButton(QStringLiteral("arrowLeft"), QStringLiteral("Previous week"));
    m_next = arrowButton(QStringLiteral("arrowRight"), QStringLiteral("Next week"));
    m_weekLabel = new QLabel;
    m_weekLabel->setObjectName(QStringLiteral("weekHeading"));
    QFont semiBold = m_weekLabel->font();
    semiBold.setWeight(QFont::DemiBold);
    m_weekLabel->setFont(semiBold);
    m_thisWeek = new QPushButton(QStringLiteral("This Week"));
    m_thisWeek->setAccessibleName(m_thisWeek->text());
    m_thisWeek->setProperty("link", true);
    m_export = barButton(QStringLiteral("download"), QStringLiteral("Export for Payroll"));
    m_payRates = barButton(QStringLiteral("money"), QStringLiteral("Pay Rates…"));
    m_settingsButton = barButton(QStringLiteral("settings"), QStringLiteral("Settings…"));
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->addWidget(m_previous);
    bar->addWidget(m_weekLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_thisWeek);
    bar->addStretch(1);
    bar->addWidget(m_export);
    bar->addWidget(m_payRates);
    bar->addWidget(m_settingsButton);

    // The timesheet.
    m_sheetSection = new Section(QStringLiteral("Timesheet"));
    m_sheetSection->setAccessibleName(m_sheetSection->title());
    m_sheetSpinner = new Spinner;
    m_sheetSpinner->setAccessibleName(QStringLiteral("Loading the timesheet"));
    m_sheetEmpty = dimText(QStringLiteral("No time this week."));
    m_sheetModel = new TimesheetModel(this);
    m_sheetTable = new TimesheetTable(m_sheetModel);
    m_sheetNote = dimText(QString(), true);
    m_sheetSection->addBodyWidget(m_sheetSpinner);
    m_sheetSection->addBodyWidget(m_sheetEmpty);
    m_sheetSection->addBodyWidget(m_sheetTable);
    m_sheetSection->addBodyWidget(m_sheetNote);

    // The week's entries.
    m_entriesSection = new Section;
    m_add = new QPushButton(timeClockIcon(QStringLiteral("add"), Theme::text, 14), QStringLiteral("Add Time"));
    m_add->setAccessibleName(m_add->text());
    m_entriesSection->addHeaderAction(m_add);
    m_entriesEmpty = dimText(QStringLiteral("No entries."));
    m_entriesModel = new TimeEntryModel(true, this);
    m_entriesList = new TimeEntryList(m_entriesModel);
    m_entriesSection->addBodyWidget(m_entriesEmpty);
    m_entriesSection->addBodyWidget(m_entriesList);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    layout->addWidget(m_error);
    layout->addWidget(m_nowSection);
    // The bar has no parent until this call. Adding it to the layout installed on this view also
    // makes the view the parent of the bar's widgets.
    layout->addLayout(bar);
    layout->addWidget(m_sheetSection);
    layout->addWidget(m_entriesSection);
    layout->addStretch(1);

    connect(m_previous, &QToolButton::clicked, this, &TeamView::previousWeek);
    connect(m_next, &QToolButton::clicked, this, &TeamView::nextWeek);
    connect(m_thisWeek, &QPushButton::clicked, this, &TeamView::thisWeek);
    // The lambda drops the returned task. A QCoro task runs on without its handle, so the export
    // continues after the click has been handled.
    connect(m_export, &QPushButton::clicked, this, [this] { exportTimesheet(); });
    connect(m_payRates, &QPushButton::clicked, this, &TeamView::openPayRates);
    connect(m_settingsButton, &QPushButton::clicked, this, &TeamView::openSettings);
    connect(m_add, &QPushButton::clicked, this, &TeamView::openAdd);
    connect(m_sheetTable, &TimesheetTable::rowClicked, this, &TeamView::clickTimesheetRow);
    // The row is an index into m_shown, which showEntries fills together with the list's model.
    // The range check covers a row that no longer exists.
    connect(m_entriesList, &TimeEntryList::fixRequested, this, [this](int row) {
        if (row >= 0 && row < m_shown.size())
            openFix(m_shown.at(row));
    });
    connect(m_entriesList, &TimeEntryList::deleteRequested, this, [this](int row) {
        if (row >= 0 && row < m_shown.size())
            openDelete(m_shown.at(row));
    });

    // Draws the state before any answer: arrows, "This Week" and export disabled, spinner visible.
    // It needs all the widgets above, so it comes after them.
    showWeek();
    loadSettings();
}

// Runs once, from the constructor. On success it picks the current week, which starts the first
// loadWeek; on failure no week is set and the arrows stay disabled. settingsLoaded is sent either
// way, and on success before the week is chosen.
QCoro::Task<> TeamView::loadSettings()
{
    QPointer<TeamView> self(this);
    // The copy lives in the coroutine's frame. The call suspended inside it refers to this object,
    // so using m_api directly would leave it dangling if the view were deleted during the wait.
    TimeClockApi api = m_api;
    const Result<TimeClockSettings> settings = co_await api.settings();
    if (!self)
        co_return;
    if (!settings.ok()) {
        m_error->setError(settings.error().message);
        emit settingsLoaded();
        co_return;
    }
    m_settings = settings.value();
    emit settingsLoaded();
    thisWeek();
    // openSettings was used before the settings were there; the dialog it asked for opens now. The
    // flag is cleared first so that the request is met once.
    if (m_settingsWanted) {
        m_settingsWanted = false;
        showSettingsDialog();
    }
}

// Takes the date as given, without moving it to the first day of a week. The heading changes at
// once; the figures follow when loadWeek has its answers.
void TeamView::setWeek(const QDate& start)
{
    m_week = start;
    showWeek();
    loadWeek();
}

// Steps seven days from the week in view, so the weekday of the start is kept: from Monday the
// 11th to Monday the 4th.
void TeamView::previousWeek()
{
    if (m_week)
        setWeek(m_week->addDays(-7));
}

void TeamView::nextWeek()
{
    if (m_week)
        setWeek(m_week->addDays(7));
}

// Works out the start from today's date on each call, so a page left open overnight still lands on
// the right week. Without settings the first weekday is unknown and nothing happens.
void TeamView::thisWeek()
{
    if (m_settings)
        setWeek(weekStart(QDate::currentDate(), m_settings->week_starts_on));
}

QCoro::Task<> TeamView::loadWeek()
{
    if (!m_week)
        co_return;
    // Copied because m_week can change while the answers are under way.
    const QDate week = *m_week;
    // Numbers this load. If load 4 is waiting and the user clicks "Next week", the counter becomes
    // 5; when 4 resumes, 4 != 5 and its answers are dropped.
    const quint64 load = ++m_weekLoads;
    QPointer<TeamView> self(this);
    TimeClockApi api = m_api;
    // Started together; the answers are only used once all three are in.
    auto sheetCall = api.timesheet(week);
    auto entriesCall = api.weekEntries(week);
    auto nowCall = api.onTheClock();
    const Result<Timesheet> sheet = co_await std::move(sheetCall);
    const Result<QList<TimeEntry>> entries = co_await std::move(entriesCall);
    const Result<QList<TimeEntry>> open = co_await std::move(nowCall);
    if (!self)
        co_return;
    // A later load (another week, or the same one after a change) has the last word.
    if (load != m_weekLoads) {
        // Sent for a dropped load too, so the signal means that a load ended, not that new data is
        // shown.
        emit weekLoaded();
        co_return;
    }
    // Takes the first failure in the order sheet, entries, open entries. The pointer refers to the
    // results above, which live until the coroutine ends. One failure is enough to keep all the
    // earlier data, so the three parts never come from different loads.
    const ApiError* failure = !sheet.ok()     ? &sheet.error()
                              : !entries.ok() ? &entries.error()
                              : !open.ok()    ? &open.error()
                                              : nullptr;
    if (failure) {
        m_error->setError(failure->message);
    } else {
        m_sheet = sheet.value();
        m_entries = entries.value();
        m_open = open.value();
        m_error->clear();
        showWeek();
    }
    emit weekLoaded();
}

// Fetches the CSV and hands it to saveFile. m_exporting is set before the first wait, which turns
// a second export away and disables the button; both the success and the failure path reach the
// reset at the end.
QCoro::Task<> TeamView::exportTimesheet()
{
    if (!m_week || !m_sheet || m_exporting)
        co_return;
    m_exporting = true;
    showWeek();
    // Used for the request and the file name alike, so the two agree even if the user moves to
    // another week during the wait.
    const QDate week = *m_week;
    QPointer<TeamView> self(this);
    TimeClockApi api = m_api;
    const Result<QByteArray> csv = co_await api.timesheetCsv(week);
    if (!self)
        co_return;
    if (!csv.ok()) {
        m_error->setError(csv.error().message);
    } else {
        const FileResult saved = co_await saveFile(csv.value(), timesheetFileName(week), QStringLiteral("text/csv"), true);
        if (!self)
            co_return;
        if (saved.failed())
            m_error->setError(saved.message);
    }
    m_exporting = false;
    showWeek();
    emit exportFinished();
}

void TeamView::clickTimesheetRow(int row)
{
    // The negative row is ruled out first, before the model is asked about it. The total row
    // belongs to no employee and cannot be a filter.
    if (row < 0 || m_sheetModel->isTotalRow(row))
        return;
    // The filter goes to the sheet model and, through showEntries, to the entry list. Nothing is
    // fetched: m_entries holds the whole week.
    m_filter = toggledFilter(m_filter, m_sheetModel->employeeAt(row));
    m_sheetModel->setFilter(m_filter);
    showEntries();
}

// Redraws everything from the members and may be called at any time after the widgets exist. It
// fetches nothing.
void TeamView::showWeek()
{
    m_weekLabel->setText(weekHeading(m_week));
    m_weekLabel->setAccessibleName(QStringLiteral("Week: ") + m_weekLabel->text());
    m_previous->setEnabled(m_week.has_value());
    m_next->setEnabled(m_week.has_value());
    m_thisWeek->setEnabled(m_settings.has_value());
    m_export->setEnabled(m_sheet.has_value() && !m_exporting);

    // Three open entries give "On the clock now (3)".
    m_nowSection->setTitle(QStringLiteral("On the clock now (%1)").arg(m_open.size()));
    m_nowSection->setAccessibleName(m_nowSection->title());
    m_nowModel->setEntries(m_open, true);
    m_nowEmpty->setVisible(m_open.isEmpty());
    m_nowList->setVisible(!m_open.isEmpty());

    // Three cases: no sheet yet shows the spinner, a sheet without employees shows the "No time"
    // text, and any other sheet shows the table with its note.
    m_sheetSpinner->setVisible(!m_sheet);
    const bool noRows = m_sheet && m_sheet->employees.isEmpty();
    m_sheetEmpty->setVisible(noRows);
    m_sheetTable->setVisible(m_sheet && !noRows);
    m_sheetNote->setVisible(m_sheet && !noRows);
    if (m_sheet) {
        m_sheetModel->setTimesheet(*m_sheet);
        // Set again after each new sheet so that the table and the entry list below keep using the
        // same filter.
        m_sheetModel->setFilter(m_filter);
        m_sheetNote->setText(QStringLiteral("Overtime is hours over %1 in a week, at 1.5×. The estimate is before taxes "
                                            "and deductions. Click a name to see only their time.")
                                 .arg(plainNumber(m_sheet->overtime_after_hours)));
    }
    showEntries();
}

void TeamView::showEntries()
{
    // m_shown must change together with the model further down, since the fix and delete handlers
    // look entries up in it by row.
    m_shown = filteredEntries(m_entries, m_filter);
    QString title = QStringLiteral("Time entries");
    // The name is taken from the first shown entry. With none shown an empty string is used, as
    // first() must not be called on an empty list.
    if (m_filter)
        title += QStringLiteral(" · ") + (m_shown.isEmpty() ? QString() : m_shown.first().employee_name);
    m_entriesSection->setTitle(title);
    m_entriesSection->setAccessibleName(title);
    m_entriesList->setAccessibleName(title);
    // The flag is true only without a filter, when the rows can belong to different employees.
    m_entriesModel->setEntries(m_shown, !m_filter);
    m_entriesEmpty->setVisible(m_shown.isEmpty());
    m_entriesList->setVisible(!m_shown.isEmpty());
}

// The pointers turn null when their dialogs are deleted, which WA_DeleteOnClose brings about on
// closing. The open methods ask here first, so one dialog is up at a time.
bool TeamView::dialogOpen() const
{
    return m_timeDialog || m_deleteDialog || m_payRatesDialog || m_settingsDialog;
}

void TeamView::openAdd()
{
    if (dialogOpen())
        return;
    // No entry is passed, which makes this an addition; the current filter goes along with it.
    m_timeDialog = new TimeEntryDialog(m_services.state, std::nullopt, m_filter, this);
    m_timeDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_timeDialog, &TimeEntryDialog::saveRequested, this, [this](const TimeEntryForm& form) { saveEntry(form); });
    m_timeDialog->open();
}

void TeamView::openFix(const TimeEntry& entry)
{
    if (dialogOpen())
        return;
    m_timeDialog = new TimeEntryDialog(m_services.state, entry, m_filter, this);
    m_timeDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_timeDialog, &TimeEntryDialog::saveRequested, this, [this](const TimeEntryForm& form) { saveEntry(form); });
    m_timeDialog->open();
    // Started after the dialog is open, so the user need not wait for the history.
    loadChanges(entry.id);
}

QCoro::Task<> TeamView::loadChanges(qint64 entryId)
{
    QPointer<TeamView> self(this);
    TimeClockApi api = m_api;
    const Result<QList<TimeChange>> changes = co_await api.changes(entryId);
    // The history is a courtesy: a failure leaves it out.
    if (!self || !changes.ok() || !m_timeDialog || m_timeDialog->entryId() != entryId)
        co_return;
    m_timeDialog->setChanges(changes.value());
}

// Serves both adding and fixing: the dialog's entry id decides. The form is taken by value because
// the signal's reference need not outlive the first wait.
QCoro::Task<> TeamView::saveEntry(TimeEntryForm form)
{
    if (!m_timeDialog)
        co_return;
    // Read before waiting, as the dialog can be gone afterwards.
    const std::optional<qint64> id = m_timeDialog->entryId();
    QPointer<TeamView> self(this);
    TimeClockApi api = m_api;
    // Not a ?: with co_await in both arms: GCC 12 corrupts the heap with it.
    Result<void> saved;
    if (id)
        saved = co_await api.fixEntry(*id, std::move(form));
    else
        saved = co_await api.addEntry(std::move(form));
    if (!self)
        co_return;
    // On failure the dialog gets the server's message and the week is not loaded again.
    if (m_timeDialog)
        m_timeDialog->saveFinished(saved.ok(), saved.ok() ? QString() : saved.error().message);
    if (saved.ok()) {
        co_await loadWeek();
        if (!self)
            co_return;
    }
    // Sent after a failure as well, and after a success only once the reload has ended.
    emit saveFinished();
}

void TeamView::openDelete(const TimeEntry& entry)
{
    if (dialogOpen())
        return;
    m_deleteDialog = new DeleteTimeDialog(entry, this);
    m_deleteDialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda runs later, when the reference to the entry may no longer be valid, so it keeps
    // the id alone.
    const qint64 id = entry.id;
    connect(m_deleteDialog, &DeleteTimeDialog::deleteRequested, this,
            [this, id](const QString& reason) { deleteEntry(id, reason); });
    m_deleteDialog->open();
}

QCoro::Task<> TeamView::deleteEntry(qint64 id, QString reason)
{
    QPointer<TeamView> self(this);
    TimeClockApi api = m_api;
    const Result<void> removed = co_await api.deleteEntry(id, std::move(reason));
    if (!self)
        co_return;
    // The result goes only to the dialog that asked for this entry, not to one opened for another
    // during the wait.
    if (m_deleteDialog && m_deleteDialog->entryId() == id)
        m_deleteDialog->deleteFinished(removed.ok(), removed.ok() ? QString() : removed.error().message);
    if (removed.ok()) {
        co_await loadWeek();
        if (!self)
            co_return;
    }
    emit deleteFinished();
}

void TeamView::openPayRates()
{
    if (dialogOpen())
        return;
    m_payRatesDialog = new PayRatesDialog(m_api, this);
    m_payRatesDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Saved or not, the rates behind the estimate may have changed.
    connect(m_payRatesDialog, &QDialog::finished, this, [this] { loadWeek(); });
    m_payRatesDialog->open();
}

void TeamView::openSettings()
{
    if (dialogOpen())
        return;
    // The request is remembered, and loadSettings opens the dialog when the settings arrive.
    if (!m_settings) {
        m_settingsWanted = true;
        return;
    }
    showSettingsDialog();
}

void TeamView::showSettingsDialog()
{
    // Checked again because another dialog may have been opened while the settings were loading.
    if (dialogOpen() || !m_settings)
        return;
    m_settingsDialog = new TimeClockSettingsDialog(m_api, *m_settings, this);
    m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_settingsDialog, &TimeClockSettingsDialog::saved, this, [this](const TimeClockSettings& settings) {
        m_settings = settings;
        if (m_settingsDialog)
            m_settingsDialog->accept();
        // The first weekday may have changed, so the start is worked out anew. This also brings
        // the view back to the current week from any other.
        thisWeek();
    });
    m_settingsDialog->open();
}
