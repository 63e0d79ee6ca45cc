/*
 * Shows the shop's report figures, an inspection summary and a follow-up list, and can export a
 * CSV. Two independent flows feed the page. Local figures go from the state store through
 * recompute, compute and startComputation to a worker, and come back to showFigures; the
 * inspection summary goes from the server through loadInspections to showInspections. Both flows
 * wait in coroutines, so each checks afterwards that the page still exists and that the answer is
 * still the wanted one. The constructor builds the widgets first, then connects signals, then
 * starts both flows.
 */
#include "admin/reportspage.h"

#include "admin/reportbars.h"
#include "admin/reportcsv.h"
#include "admin/reportinspections.h"
#include "admin/reporttables.h"
#include "core/files.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/flowlayout.h"
#include "core/widgets/icons.h"
#include "core/widgets/section.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/spinner.h"
#include "core/widgets/stattile.h"
#include "core/widgets/statusbadge.h"
#include "core/workerresult.h"
#include "records/format.h"
#include "records/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The store changes that call for new figures. A change that touches none of these fields is
// ignored by the page.
constexpr StateFields kSourceFields = StateField::WorkOrders | StateField::Customers | StateField::Vehicles;
// Months by tab index, shared by both tab bars: index 0 is 3 months, index 2 is 12. The label
// lists given to monthTabs must keep this order.
const QList<int> kMonthChoices{3, 6, 12};
// Sets the order of the status rows and the keys of m_statusBars and m_statusCounts. A status
// added here also needs an entry in the counts map of showFigures, or its row stays at 0.
const QStringList kStatuses{QStringLiteral("open"), QStringLiteral("in_progress"), QStringLiteral("completed")};

// Both tab bars come from here, so that a tab index means the same number of months in each.
QTabBar* monthTabs(const QString& accessibleName, const QStringList& labels)
{
    auto* tabs = new QTabBar;
    tabs->setAccessibleName(accessibleName);
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    for (const QString& label : labels)
        tabs->addTab(label);
    // Index 1 with the present choices. The handlers are connected later in the constructor, so
    // this selection starts no computation or request.
    tabs->setCurrentIndex(int(kMonthChoices.indexOf(6)));
    return tabs;
}

// Starts at zero money without a caption; showFigures fills in both through setTile.
StatTile* tile(const QString& title, const QString& iconName)
{
    auto* tile = new StatTile(title, formatMoney(0), lineIcon(iconName, Theme::navyBright, 20));
    tile->setMinimumWidth(200);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return tile;
}

void setTile(StatTile* tile, const QString& value, const QString& caption)
{
    tile->setValue(value);
    tile->setCaption(caption);
    // The frame is what a screen reader lands on; it carries the figure with its caption.
    tile->setAccessibleDescription(value + QStringLiteral(", ") + caption);
}

// The layout wraps its items, so the row gets taller as the window gets narrower. The
// height-for-width flag makes the parent layout ask for that height; without it wrapped tiles
// could be cut off.
QWidget* flowRow(const QList<QWidget*>& items)
{
    auto* row = new QWidget;
    auto* layout = new FlowLayout(row);
    layout->setSpacing(Theme::sectionGap);
    for (QWidget* item : items)
        layout->addWidget(item);
    QSizePolicy policy = row->sizePolicy();
    policy.setHeightForWidth(true);
    row->setSizePolicy(policy);
    return row;
}

// Rows in the order the figures give them.
SortableTable* listTable(QAbstractItemModel* model, const QString& name)
{
    auto* table = new SortableTable;
    table->setSourceModel(model);
    table->setAccessibleName(name);
    return table;
}

QLabel* dimLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("dim", true);
    label->setWordWrap(true);
    return label;
}

QString inspectionsTitle(int months)
{
    return QStringLiteral("Inspections by Technician (last %1 months)").arg(months);
}

// Only exactly 1 takes the singular: 0 gives "0 orders" and 2 gives "2 orders".
QString ordersCaption(int count)
{
    return count == 1 ? QStringLiteral("1 order") : QStringLiteral("%1 orders").arg(count);
}

} // namespace

ReportsPage::ReportsPage(AdminServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::reports), parent)
    , m_services(services)
{
    m_periodTabs = monthTabs(QStringLiteral("Period"), {QStringLiteral("3 months"), QStringLiteral("6 months"),
                                                         QStringLiteral("12 months")});
    setCentre(m_periodTabs);
    m_export = new QPushButton(lineIcon(QStringLiteral("download"), Theme::text), QStringLiteral("Export CSV"));
    m_export->setAccessibleName(QStringLiteral("Export CSV"));
    addHeaderAction(m_export);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    m_error = new ErrorBar;
    m_error->setDismissible(true);
    layout->addWidget(m_error);
    layout->addWidget(buildTiles());

    auto* revenue = new Section(QStringLiteral("Revenue by Month"));
    m_chart = new RevenueChart;
    revenue->addBodyWidget(m_chart);
    layout->addWidget(revenue);
    layout->addWidget(buildStatusPanel());

    auto* groups = new QHBoxLayout;
    groups->setSpacing(Theme::sectionGap);
    auto* customers = new Section(QStringLiteral("Top Customers"));
    m_topCustomers = topCustomersModel(this);
    m_topCustomersTable = listTable(m_topCustomers, QStringLiteral("Top Customers"));
    customers->addBodyWidget(m_topCustomersTable);
    // The two sections stand side by side at equal height; the stretch keeps the shorter table at
    // the top of its section.
    customers->bodyLayout()->addStretch(1);
    auto* technicians = new Section(QStringLiteral("Technician Performance"));
    m_technicians = techniciansModel(this);
    m_techniciansTable = listTable(m_technicians, QStringLiteral("Technician Performance"));
    technicians->addBodyWidget(m_techniciansTable);
    technicians->bodyLayout()->addStretch(1);
    groups->addWidget(customers, 1);
    groups->addWidget(technicians, 1);
    layout->addLayout(groups);

    layout->addWidget(buildInspectionsPanel());
    layout->addWidget(buildFollowUpPanel());
    layout->addStretch(1);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(body);

    // The new period is stored first because the title, the computation and the request all read
    // it from m_settings. An index outside the choices, such as -1 for no tab, falls back to 6.
    connect(m_periodTabs, &QTabBar::currentChanged, this, [this](int index) {
        m_settings.periodMonths = kMonthChoices.value(index, 6);
        m_inspectionsPanel->setTitle(inspectionsTitle(m_settings.periodMonths));
        recompute();
        loadInspections();
    });
    // The follow-up age only affects the local figures, so the server is not asked again.
    connect(m_followUpTabs, &QTabBar::currentChanged, this, [this](int index) {
        m_settings.followUpMonths = kMonthChoices.value(index, 6);
        recompute();
    });
    connect(m_export, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & kSourceFields)
            recompute();
    });
    // Comes last because the results go into widgets and models built above. The two run
    // independently, so a slow or failed request does not hold up the local figures.
    recompute();
    loadInspections();
}

// showFigures addresses the tiles by position, so their order here must match its indexes 0 to 5.
// The last two depend on the chosen period and get a row of their own.
QWidget* ReportsPage::buildTiles()
{
    m_tiles = {tile(QStringLiteral("Total Revenue"), Screens::reports),
               tile(QStringLiteral("This Month"), Screens::reports),
               tile(QStringLiteral("Avg Ticket"), Screens::workOrders),
               tile(QStringLiteral("Unpaid Balances"), Screens::workOrders),
               tile(QStringLiteral("Avg Repair Order"), Screens::workOrders),
               tile(QStringLiteral("Effective Labor Rate"), QStringLiteral("wrench"))};
    auto* tiles = new QWidget;
    auto* layout = new QVBoxLayout(tiles);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    layout->addWidget(flowRow({m_tiles.at(0), m_tiles.at(1), m_tiles.at(2), m_tiles.at(3)}));
    layout->addWidget(flowRow({m_tiles.at(4), m_tiles.at(5)}));
    return tiles;
}

Section* ReportsPage::buildStatusPanel()
{
    auto* panel = new Section(QStringLiteral("Work Order Status"));
    for (const QString& status : kStatuses) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(12);
        auto* badge = new StatusBadge(status);
        // The fixed badge width and the minimum count width make the bars of the three rows start
        // and end at the same places.
        badge->setFixedWidth(110);
        auto* bar = new ShareBar(Theme::statusColour(status));
        bar->setAccessibleName(statusLabel(status));
        auto* count = new QLabel(QStringLiteral("0"));
        count->setMinimumWidth(48);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(badge);
        line->addWidget(bar, 1);
        line->addWidget(count);
        panel->addBodyWidget(row);
        // Kept by status key, so that showFigures can update the rows without building them again.
        m_statusBars.insert(status, bar);
        m_statusCounts.insert(status, count);
    }
    return panel;
}

Section* ReportsPage::buildInspectionsPanel()
{
    m_inspectionsPanel = new Section(inspectionsTitle(m_settings.periodMonths));
    m_inspectionsMessage = dimLabel({});
    m_spinner = new Spinner;
    m_inspectionRows = inspectionsModel(this);
    m_inspectionsTable = new SortableTable;
    m_inspectionsTable->setSourceModel(m_inspectionRows);
    m_inspectionsTable->setAccessibleName(QStringLiteral("Inspections by Technician"));
    m_inspectionsTable->setColumnSizing(TechnicianColumn, 160, 1);
    m_inspectionsPanel->addBodyWidget(m_inspectionsMessage);
    m_inspectionsPanel->bodyLayout()->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_inspectionsPanel->addBodyWidget(m_inspectionsTable);
    // Puts the panel in its waiting state: with neither rows nor a failure yet, only the spinner
    // shows.
    showInspections();
    return m_inspectionsPanel;
}

Section* ReportsPage::buildFollowUpPanel()
{
    auto* panel = new Section(QStringLiteral("Follow-Up Reminders"));
    m_followUpTabs = monthTabs(QStringLiteral("Follow-up age"),
                               {QStringLiteral("3mo+"), QStringLiteral("6mo+"), QStringLiteral("12mo+")});
    panel->addHeaderAction(m_followUpTabs);
    panel->addBodyWidget(dimLabel(QStringLiteral("Vehicles not seen since their last completed visit.")));
    m_followUps = followUpsModel(this);
    m_followUpsTable = listTable(m_followUps, QStringLiteral("Follow-Up Reminders"));
    m_followUpsTable->setColumnSizing(0, 160, 1);
    m_followUpsTable->setColumnSizing(1, 160, 1);
    panel->addBodyWidget(m_followUpsTable);
    m_nobodyOverdue = dimLabel(QStringLiteral("Nobody overdue"));
    panel->addBodyWidget(m_nobodyOverdue);
    // Hidden until showFigures has rows for it; from then on exactly one of the table and the
    // "Nobody overdue" line is visible.
    m_followUpsTable->hide();
    return panel;
}

void ReportsPage::recompute()
{
    // One computation at a time; changes meanwhile ask for one more when it ends.
    if (m_computing) {
        // However many changes arrive during one run, they add up to a single further run, which
        // reads the newest lists and settings.
        m_stale = true;
        return;
    }
    compute();
}

// Must be called on the page's own thread: it reads the store and m_settings there and hands the
// worker copies.
QFuture<ReportFigures> ReportsPage::startComputation()
{
    const AppState& state = m_services.state.state();
    // Ten years of work orders take a while: the lists are shared snapshots, read on a worker.
    ReportSources sources{state.workOrders, state.customers, state.vehicles};
    // The tabs can change m_settings while the worker runs, so the settings of this run are kept
    // apart for showFigures to label the numbers with.
    m_computingSettings = m_settings;
    // Everything is captured by value and the page itself is not, so the worker touches no widget
    // or member and may outlive the page.
    return QtConcurrent::run([sources = std::move(sources), settings = m_settings, now = QDateTime::currentDateTime()] {
        return reportFigures(sources, settings, now);
    });
}

// Runs until a computation finishes with no change behind it. Call it through recompute, which
// keeps two loops from running at once.
QCoro::Task<> ReportsPage::compute()
{
    m_computing = true;
    do {
        // Cleared before the snapshot is taken: a change from here on sets it again and is caught
        // by the loop condition.
        m_stale = false;
        QFuture<ReportFigures> computing = startComputation();
        std::optional<ReportFigures> figures = co_await resultOf(this, computing);
        if (!figures)
            co_return; // the page is gone
        // Figures of lists or settings that have changed since would flash stale numbers.
        if (!m_stale) {
            // Set before showFigures, which takes the months in its captions from
            // m_figuresSettings.
            m_figuresSettings = m_computingSettings;
            showFigures(*figures);
        }
    } while (m_stale);
    // Cleared only after the loop. If a listener of figuresShown causes another recompute,
    // m_computing is still true, so the request lands in m_stale and the loop picks it up.
    m_computing = false;
}

// Puts one finished set of figures on every local panel and keeps a copy for the CSV export.
void ReportsPage::showFigures(const ReportFigures& f)
{
    m_figures = f;
    setTile(m_tiles.at(0), formatMoney(f.totalRevenue), QStringLiteral("Completed work orders"));
    setTile(m_tiles.at(1), formatMoney(f.thisMonthRevenue), ordersCaption(f.thisMonthOrders));
    setTile(m_tiles.at(2), formatMoney(f.averageTicket), QStringLiteral("Per completed order"));
    setTile(m_tiles.at(3), formatMoney(f.unpaidBalances),
            QStringLiteral("%1 open · %2 in progress").arg(f.openOrders).arg(f.inProgressOrders));
    const int months = m_figuresSettings.periodMonths;
    setTile(m_tiles.at(4), formatMoney(f.averageRepairOrder),
            QStringLiteral("%1 completed in the last %2 months").arg(f.periodOrders).arg(months));
    // The rate is optional and may be read only when set; without one the tile shows a dash
    // instead of a misleading zero.
    setTile(m_tiles.at(5),
            f.effectiveLaborRate ? formatMoney(*f.effectiveLaborRate) + QStringLiteral("/hr") : QStringLiteral("—"),
            QStringLiteral("%1 labor hrs billed in the last %2 months").arg(formatNumber(f.laborHours)).arg(months));

    m_chart->setMonths(f.months);

    // Worked out as the rest: of 20 orders with 5 open and 3 in progress, 12 count as completed.
    // Any order in another status would land here too.
    const int completed = f.allOrders - f.openOrders - f.inProgressOrders;
    const QMap<QString, int> counts{{QStringLiteral("open"), f.openOrders},
                                    {QStringLiteral("in_progress"), f.inProgressOrders},
                                    {QStringLiteral("completed"), completed}};
    for (const QString& status : kStatuses) {
        const int count = counts.value(status);
        m_statusBars.value(status)->setShare(count, f.allOrders);
        m_statusBars.value(status)->setAccessibleDescription(
            QStringLiteral("%1 of %2 work orders").arg(count).arg(f.allOrders));
        m_statusCounts.value(status)->setText(QString::number(count));
    }

    m_topCustomers->setRows(f.topCustomers);
    m_topCustomersTable->setVisible(!f.topCustomers.isEmpty());
    // Must follow setRows, because the height is taken from the model's current row count.
    fitRows(m_topCustomersTable, ReportFigures::kTopCustomers);
    m_technicians->setRows(f.technicians);
    m_techniciansTable->setVisible(!f.technicians.isEmpty());
    fitRows(m_techniciansTable, 10);

    m_followUps->setRows(f.followUps);
    m_followUpsTable->setVisible(!f.followUps.isEmpty());
    m_nobodyOverdue->setVisible(f.followUps.isEmpty());
    fitRows(m_followUpsTable, 12);
    emit figuresShown();
}

// Asks for the summary of the current period. It can overlap with earlier calls, so every request
// takes a number and only the newest one may change the panel.
QCoro::Task<> ReportsPage::loadInspections()
{
    // Going from 6 to 12 months quickly makes, say, requests 2 and 3; answer 2 is dropped even if
    // it arrives last.
    const int request = ++m_inspectionRequest;
    // Tested before m_inspectionRequest after the wait, since reading a member of a deleted page
    // would be undefined behaviour.
    QPointer<ReportsPage> self(this);
    // Copied before the wait, so that m_inspectionsMonths names the period asked for.
    const int months = m_settings.periodMonths;
    const Result<QList<TechnicianStats>> answer = co_await fetchInspectionSummary(m_services.api, months);
    // Only the answer to the latest period counts.
    if (!self || request != m_inspectionRequest)
        co_return;
    if (answer.ok()) {
        m_inspections = answer.value();
        m_inspectionsMonths = months;
        m_inspectionsFailure.clear();
    } else {
        // On failure the earlier rows and their period stay in place, while the failure decides
        // what the panel shows. The fixed prefix also keeps this text from being empty, which
        // showInspections reads as no failure.
        m_inspectionsFailure = QStringLiteral("Needs a connection: ") + answer.error().message;
    }
    showInspections();
    emit inspectionsShown();
}

// Picks one of four states: failure text, spinner, "No inspections yet" or the table. A failure
// wins over rows from an earlier answer, which stay in the model but are hidden.
void ReportsPage::showInspections()
{
    const bool failed = !m_inspectionsFailure.isEmpty();
    const bool waiting = !failed && !m_inspections;
    const bool none = !failed && m_inspections && m_inspections->isEmpty();
    m_inspectionsMessage->setText(failed ? m_inspectionsFailure : QStringLiteral("No inspections yet"));
    m_inspectionsMessage->setVisible(failed || none);
    m_spinner->setVisible(waiting);
    if (m_inspections)
        m_inspectionRows->setRows(*m_inspections);
    m_inspectionsTable->setVisible(!failed && !waiting && !none);
    fitRows(m_inspectionsTable, 12);
}

// Exports the figures last shown, with the settings they were worked out for, not the tabs'
// current choice. Before the first computation ends, default figures are used.
QByteArray ReportsPage::csv(const QDate& today) const
{
    const ReportInspectionsShown inspections{m_inspections, m_inspectionsFailure, m_inspectionsMonths};
    return reportCsv(m_figures.value_or(ReportFigures{}), m_figuresSettings, inspections, today);
}

QCoro::Task<> ReportsPage::exportCsv()
{
    QPointer<ReportsPage> self(this);
    // Read once, so that the contents and the file name carry the same day even around midnight.
    const QDate today = QDate::currentDate();
    m_error->clear();
    // Stays disabled until the save ends, so a second click cannot start another export meanwhile.
    m_export->setEnabled(false);
    const FileResult saved = co_await saveFile(csv(today), reportCsvFileName(today), QStringLiteral("text/csv"), true);
    if (!self)
        co_return;
    m_export->setEnabled(true);
    if (saved.failed())
        m_error->setError(saved.message);
    // Sent after a failed save as well as a good one; the error bar tells them apart.
    emit exportFinished();
}
