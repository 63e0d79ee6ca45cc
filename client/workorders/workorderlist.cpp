/*
 * Puts the work order list on screen and connects its tabs, search box and table to the model
 * behind them. The tab goes to the model, the search text to the table's proxy, and opening a row
 * pushes a route on the navigation. While something lies on the navigation stack the model is
 * paused; when the stack empties, the page returns to its defaults and the model catches up. The
 * selected id is saved and restored around a model reset, because row numbers mean nothing across
 * one.
 */
#include "workorders/workorderlist.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "core/theme.h"
#include "workorders/workorderlistdelegate.h"
#include "workorders/workorderlistmodel.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTabBar>

WorkOrderListPage::WorkOrderListPage(StateStore& store, Navigation& navigation, QWidget* parent)
    : PageFrame(QStringLiteral("Work Orders"), parent)
    , m_store(store)
    , m_navigation(navigation)
{
    // Used for both the tab bar and the model, so the two agree from the start. The tab bar is set
    // before its signal is connected below, and the model gets the tab through its constructor.
    const WorkOrderTab initialTab = defaultTab(currentRole(m_store.state()));

    m_tabs = new QTabBar;
    m_tabs->setAccessibleName(QStringLiteral("Work order tabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    for (WorkOrderTab tab : workOrderTabs())
        m_tabs->addTab(tabLabel(tab));
    // A tab's index in the bar is its position in workOrderTabs(), here and in the handler that
    // maps it back.
    m_tabs->setCurrentIndex(int(workOrderTabs().indexOf(initialTab)));
    setCentre(m_tabs);

    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("RO #, vehicle, customer, VIN…"));
    addHeaderAction(m_search);

    m_new = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("New Work Order"));
    m_new->setProperty("variant", QStringLiteral("primary"));
    m_new->setAccessibleName(QStringLiteral("New Work Order"));
    addHeaderAction(m_new);
    connect(m_new, &QPushButton::clicked, this, [this] { m_navigation.push(Route::newWorkOrder()); });

    m_model = new WorkOrderListModel(m_store, initialTab, this);
    m_table = new SortableTable;
    m_table->setAccessibleName(QStringLiteral("Work orders"));
    m_table->setSourceModel(m_model);
    auto* delegate = new WorkOrderListDelegate(m_table);
    // Only these columns need their own painting; the others keep the table's default delegate.
    for (int column : {WorkOrderListModel::Number, WorkOrderListModel::Concern, WorkOrderListModel::Status})
        m_table->setItemDelegateForColumn(column, delegate);
    // Names and the concern share what the fixed columns leave; the delegate cuts the concern
    // at its own limit, so a wide window gives most of the room to vehicle and customer names.
    // Below the minimums the table scrolls sideways rather than squeezing the names.
    m_table->setColumnSizing(WorkOrderListModel::Number, 100, 0);
    m_table->setColumnSizing(WorkOrderListModel::Date, 110, 0);
    // The last number is a column's share of the spare width: vehicle and customer take three
    // parts each and the concern two, while a 0 keeps a column fixed. The minimums add up to 100 +
    // 110 + 150 + 140 + 160 + 130 + 100 + 120 = 1010.
    m_table->setColumnSizing(WorkOrderListModel::Vehicle, 150, 3);
    m_table->setColumnSizing(WorkOrderListModel::Customer, 140, 3);
    m_table->setColumnSizing(WorkOrderListModel::Concern, 160, 2);
    m_table->setColumnSizing(WorkOrderListModel::Technician, 130, 0);
    m_table->setColumnSizing(WorkOrderListModel::Total, 100, 0);
    m_table->setColumnSizing(WorkOrderListModel::Status, 120, 0);
    m_table->setSort(WorkOrderListModel::Date, Qt::DescendingOrder);

    m_empty = new EmptyState;
    m_empty->setIcon(lineIcon(Screens::workOrders, Theme::textDim, 48));
    m_table->setEmptyContent(m_empty);

    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_table);

    // An index outside the list, such as the -1 of a tab bar without a current tab, falls back to
    // All.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_model->setTab(workOrderTabs().value(index, WorkOrderTab::All));
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_table->proxy()->setSearch(text);
        // The wording of an empty table depends on whether there is a search text, so it changes
        // along with it.
        updateEmptyState();
    });
    connect(m_table, &SortableTable::openRequested, this, &WorkOrderListPage::openRow);
    // A save or a refresh changes rows in place, and the selection follows its row; when the
    // rows are replaced whole (another user), the selected work order stays selected if there.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_selectedId = m_model->idAt(m_table->selectedSourceRow()); });
    // Runs once the new rows are in, and looks for the id saved just before the reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, &WorkOrderListPage::restoreSelection);
    connect(&m_store, &StateStore::changed, this, [this](StateFields fields) {
        // The role comes with the user, so the button is looked at again only when the user
        // changes.
        if (fields & StateField::User)
            updateRoleActions();
        if (fields & StateField::ListsLoading)
            updateEmptyState();
    });
    // Rows may still be in the making on a worker thread after the page is built; this switches
    // the text once they arrive.
    connect(m_model, &WorkOrderListModel::loadingChanged, this, &WorkOrderListPage::updateEmptyState);
    // The screen stays alive under an opened work order; coming back shows it as new, and
    // brings it up to date in one go.
    connect(&m_navigation, &Navigation::changed, this, [this] {
        const bool covered = !m_navigation.stack().isEmpty();
        // Moving between screens above this one changes the stack but not whether it is covered;
        // only the first push and the last pop get past here.
        if (covered == m_covered)
            return;
        m_covered = covered;
        // The defaults come before the model resumes. The selection is then already cleared if the
        // held back changes cause a reset, and the rows are brought up to date with the right tab
        // in place.
        if (!covered)
            resetToDefaults();
        m_model->setPaused(covered);
    });

    updateRoleActions();
    updateEmptyState();
}

void WorkOrderListPage::selectTab(WorkOrderTab tab)
{
    // Goes through the tab bar, whose signal passes the tab on to the model. Choosing the current
    // tab again sends no signal.
    m_tabs->setCurrentIndex(int(workOrderTabs().indexOf(tab)));
}

void WorkOrderListPage::resetToDefaults()
{
    selectTab(defaultTab(currentRole(m_store.state())));
    m_search->clear();
    m_table->setSort(WorkOrderListModel::Date, Qt::DescendingOrder);
    m_table->clearSelection();
    // An id left from an earlier reset must not bring a selection back.
    m_selectedId = 0;
}

// Does nothing when no row was selected before the reset, which idAt() reports as 0, or when the
// work order is no longer among the rows.
void WorkOrderListPage::restoreSelection()
{
    if (m_selectedId == 0)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->idAt(row) != m_selectedId)
            continue;
        // Without scrolling: the user may have scrolled away from the selected row.
        const QModelIndex index = m_table->proxy()->mapFromSource(m_model->index(row, 0));
        // The view scrolls to a new current index while auto scroll is on, so it is switched off
        // for this one call and then put back as it was.
        const bool autoScroll = m_table->hasAutoScroll();
        m_table->setAutoScroll(false);
        m_table->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_table->setAutoScroll(autoScroll);
        return;
    }
}

void WorkOrderListPage::updateEmptyState()
{
    // Loading has two sources, the rows being built by the model and the lists being fetched into
    // the store. Either one comes before the search text, since "No matches" would be premature
    // while rows are still missing.
    if (m_model->loading() || m_store.state().listsLoading) {
        m_empty->setTitle(QStringLiteral("Loading work orders…"));
        m_empty->setMessage(QString());
    } else if (m_search->text().isEmpty()) {
        m_empty->setTitle(QStringLiteral("No work orders here"));
        m_empty->setMessage(QString());
    } else {
        m_empty->setTitle(QStringLiteral("No matches"));
        m_empty->setMessage(QStringLiteral("Try a different search."));
    }
}

void WorkOrderListPage::updateRoleActions()
{
    m_new->setVisible(currentRole(m_store.state()) != QLatin1String("technician"));
}

// The row counts in the source model, not in the sorted and filtered table. A row outside the
// model has id 0 and opens nothing.
void WorkOrderListPage::openRow(int row)
{
    if (const qint64 id = m_model->idAt(row); id != 0)
        m_navigation.push(Route::workOrder(id));
}
