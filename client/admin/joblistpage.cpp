/*
 * Shows the canned jobs in a searchable, sortable table and carries out what the user does with
 * them. Rows flow one way: the state store announces a change, fill() rebuilds the rows, and the
 * table's proxy filters and sorts them. Edits go the other way, from the dialog, the row menu or
 * the rate bar into coroutines that wait for the store, report to the widget concerned and emit a
 * finished signal. Since the page can be destroyed during such a wait, those coroutines check a
 * guarded pointer before touching a member again.
 */
#include "admin/joblistpage.h"

#include "admin/inventorycells.h"
#include "admin/joblistmodel.h"
#include "admin/jobratebar.h"
#include "admin/jobrules.h"
#include "admin/jobstore.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "sync/dataloader.h"

#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The admin flag is read once and decides which widgets are built, so newButton() and the menu
// column follow the user's role as it was at construction.
JobListPage::JobListPage(AdminServices services, InventoryPick pickInventory, QWidget* parent)
    : PageFrame(Screens::title(Screens::jobList), parent)
    , m_services(services)
    , m_pickInventory(std::move(pickInventory))
    , m_admin(isAdmin(services.state.state()))
{
    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("Job, category, vehicle or part"));
    addHeaderAction(m_search);
    m_refresh = new QPushButton(lineIcon(Screens::syncQueue, Theme::text), QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(m_refresh->text());
    addHeaderAction(m_refresh);
    if (m_admin) {
        m_new = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("New Job"));
        m_new->setAccessibleName(m_new->text());
        m_new->setProperty("variant", "primary");
        addHeaderAction(m_new);
        connect(m_new, &QPushButton::clicked, this, [this] { openJob(newJob()); });
    }

    m_rateBar = new JobRateBar(m_admin);
    m_error = new ErrorBar;
    m_error->setDismissible(true);

    m_model = new JobListModel(m_admin, this);
    m_table = new SortableTable;
    m_table->setAccessibleName(Screens::title(Screens::jobList));
    m_table->setSourceModel(m_model);
    m_table->setSort(JobNameColumn, Qt::AscendingOrder);
    m_table->setColumnSizing(JobNameColumn, 180, 3);
    m_table->setColumnSizing(JobCategoryColumn, 110, 1);
    m_table->setColumnSizing(JobVehiclesColumn, 130, 2);
    m_table->setColumnSizing(JobHoursColumn, 80, 0);
    m_table->setColumnSizing(JobPartsColumn, 110, 0);
    m_table->setColumnSizing(JobTotalColumn, 110, 0);
    if (m_admin) {
        m_table->setColumnSizing(JobMenuColumn, 48, 0);
        m_table->setItemDelegateForColumn(
            JobMenuColumn, new RowButtonDelegate(paintMenuDots,
                                                 [this](const QModelIndex& index, const QRect& cell) {
                                                     // The delegate hands over an index of the sorted and
                                                     // filtered proxy, while rowMenu() counts in model
                                                     // rows; without mapToSource() the menu could act on
                                                     // another job.
                                                     QMenu* menu = rowMenu(m_table->proxy()->mapToSource(index).row());
                                                     // The menu is a child of the page, so without this
                                                     // each opening would leave one more behind until the
                                                     // page goes.
                                                     menu->setAttribute(Qt::WA_DeleteOnClose);
                                                     menu->popup(cell.bottomLeft());
                                                 },
                                                 m_table));
        // The menu key (or a right-click) offers the same menu, for the keyboard.
        connect(m_table, &SortableTable::contextRequested, this, [this](int row, const QPoint& at) {
            QMenu* menu = rowMenu(row);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        });
    }
    m_empty = new EmptyState;
    m_empty->setIcon(lineIcon(Screens::jobList, Theme::textDim, 48));
    m_table->setEmptyContent(m_empty);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_rateBar);
    layout->addWidget(m_error);
    layout->addWidget(m_table, 1);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(body);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& query) {
        m_table->proxy()->setSearch(query);
        updateEmptyState();
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { reload(); });
    connect(m_rateBar, &JobRateBar::saveRequested, this, [this](double rate) { saveRate(rate); });
    connect(m_table, &SortableTable::openRequested, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            openJob(m_model->row(row).job);
    });
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        // setRate() overwrites the entry, so it runs only when the settings changed; a change of
        // jobs alone leaves a half-typed rate in place.
        if (fields & StateField::ShopSettings)
            m_rateBar->setRate(m_services.state.state().shopSettings.labor_rate);
        if (fields & (StateField::Jobs | StateField::ShopSettings))
            fill();
    });
    m_rateBar->setRate(m_services.state.state().shopSettings.labor_rate);
    fill();
    updateEmptyState();
}

void JobListPage::fill()
{
    const AppState& state = m_services.state.state();
    m_model->setRows(jobRows(state.jobs, state.shopSettings.labor_rate));
}

void JobListPage::updateEmptyState()
{
    // An empty table with a query typed means nothing matched; without one there are no jobs. Only
    // administrators are pointed to New Job, as others do not have that button.
    const bool searching = !m_search->text().isEmpty();
    m_empty->setTitle(searching ? QStringLiteral("No matches") : QStringLiteral("No jobs"));
    m_empty->setMessage(m_admin && !searching ? QStringLiteral("Click New Job to add your first one.") : QString());
}

void JobListPage::showEvent(QShowEvent* event)
{
    PageFrame::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; only a show by the program itself fetches again.
    if (!event->spontaneous())
        reload();
}

QCoro::Task<> JobListPage::reload()
{
    // Failures are silent: the local copy stays.
    return m_services.loader.reloadJobsAndRate();
}

void JobListPage::openJob(const Job& job)
{
    // One editor at a time. The pointer turns null by itself once the closed dialog is deleted,
    // which lets the next one open.
    if (m_dialog)
        return;
    const AppState& state = m_services.state.state();
    JobEditorDialog::Context context;
    context.categories = jobCategoryOptions(state.jobs, job.category);
    context.laborRate = state.shopSettings.labor_rate;
    context.editable = m_admin;
    context.hasInventory = !state.inventory.isEmpty();
    context.pickInventory = m_pickInventory;
    m_dialog = new JobEditorDialog(job, std::move(context), this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &JobEditorDialog::saveRequested, this, [this](const Job& edited) { save(edited); });
    m_dialog->open();
}

QMenu* JobListPage::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    if (row < 0 || row >= m_model->rowCount())
        return menu;
    // The actions keep copies, because a refill while the menu is open can replace the row.
    // "Edit…" opens the job as it was when the menu was built.
    const Job job = m_model->row(row).job;
    const qint64 id = job.id;
    menu->addAction(QStringLiteral("Edit…"), this, [this, job] { openJob(job); });
    menu->addAction(QStringLiteral("Duplicate"), this, [this, job] { openJob(duplicateJob(job)); });
    menu->addAction(QStringLiteral("Delete…"), this, [this, id] {
        // The row may have moved since the menu opened.
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (m_model->row(r).job.id == id) {
                deleteRow(r);
                return;
            }
        }
    });
    return menu;
}

// The job is taken by value because the coroutine can outlive the signal call that passed it, and
// a reference could then dangle.
QCoro::Task<> JobListPage::save(Job job)
{
    QPointer<JobListPage> self(this);
    const Result<Job> stored = co_await storeJob(m_services, std::move(job));
    if (!self)
        co_return;
    // The user may have closed the dialog while the store was out; then the message has nowhere to
    // be shown, and only the signal follows.
    if (m_dialog)
        m_dialog->saveFinished(stored.ok(), stored.ok() ? QString() : stored.error().message);
    emit saveFinished();
}

QCoro::Task<> JobListPage::deleteRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    // A copy, because rows can change while the removal is pending and `row` could then mean
    // another job.
    const Job job = m_model->row(row).job;
    ConfirmDialog::Options question;
    question.title = QStringLiteral("Delete %1?").arg(job.name);
    question.message =
        QStringLiteral("This removes it from the job list. Work orders that already used it are not changed.");
    question.confirmLabel = QStringLiteral("Delete");
    question.danger = true;
    if (!ConfirmDialog::ask(this, question))
        co_return;
    QPointer<JobListPage> self(this);
    m_error->clear();
    const Result<void> removed = co_await removeJob(m_services, job.id);
    if (!self)
        co_return;
    if (!removed.ok())
        m_error->setError(removed.error().message);
    emit deleteFinished();
}

QCoro::Task<> JobListPage::saveRate(double rate)
{
    QPointer<JobListPage> self(this);
    m_error->clear();
    m_rateBar->setSaving(true);
    const Result<void> stored = co_await storeLaborRate(m_services, rate);
    if (!self)
        co_return;
    // Released before the outcome is looked at, so that a failed save can be tried again; nothing
    // here resets the typed rate.
    m_rateBar->setSaving(false);
    if (!stored.ok())
        m_error->setError(stored.error().message);
    emit rateSaveFinished();
}
