/*
 * Holds one row for each work order in the store and turns store changes into the smallest table
 * change it can find. The m_from members keep the lists the current rows were made from; since Qt
 * lists share their data, comparing them with the store shows cheaply whether anything was
 * replaced. A large first load is built on a worker thread, and until it is done, or while the
 * model is paused, changes are only noted in m_missed. Tabs do not add or remove rows: they change
 * the Hidden value that the rows report.
 */
#include "workorders/workorderlistmodel.h"

#include "core/theme.h"
#include "core/widgets/tablesortproxy.h"
#include "records/format.h"
#include "records/labels.h"

#include <QFont>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

namespace {

struct ColumnLook {
    const char* label;
    int width; // 0: shares the free width
    bool sortable;
    Qt::Alignment align;
};

// Indexed by column number, so the entries must stay in the order of the model's column enum. An
// entry left out at the end would still compile, as zeros.
constexpr ColumnLook kColumns[WorkOrderListModel::ColumnCount] = {
    {"RO #", 120, true, Qt::AlignLeft},
    {"Date", 120, true, Qt::AlignLeft},
    {"Vehicle", 0, true, Qt::AlignLeft},
    {"Customer", 0, true, Qt::AlignLeft},
    {"Concern", 320, false, Qt::AlignLeft},
    {"Technician", 140, true, Qt::AlignLeft},
    {"Total", 110, true, Qt::AlignRight},
    {"Status", 120, true, Qt::AlignLeft},
};

QSet<qint64> toSet(const QList<qint64>& ids)
{
    return QSet<qint64>(ids.begin(), ids.end());
}

// No user is a value of its own, so signing in or out also counts as a change of user.
std::optional<qint64> userId(const AppState& state)
{
    return state.user ? std::optional(state.user->id) : std::nullopt;
}

} // namespace

WorkOrderListModel::WorkOrderListModel(StateStore& store, WorkOrderTab tab, QObject* parent)
    : KeyedTableModel(parent)
    , m_store(store)
    , m_tab(tab)
{
    const AppState& state = m_store.state();
    m_mine = toSet(state.myOrderIds);
    m_waiting = waitingWorkOrderIds(state.pending);
    m_userId = userId(state);
    m_fromMine = state.myOrderIds;
    m_fromPending = state.pending;
    // Copies that share their data with the store. They stay as they are when the store later
    // replaces its lists, which makes them a fixed snapshot for the worker and for later
    // comparison.
    const WorkOrderListSources sources{state.workOrders, state.vehicles, state.customers};
    if (state.workOrders.size() <= kRowsMadeInline) {
        m_rows = workOrderListRows(sources);
        m_from = sources;
    } else {
        // Ten years of work orders take a few hundred milliseconds: not on the UI thread.
        m_building = sources;
        m_build = new QFutureWatcher<QList<WorkOrderListRow>>(this);
        connect(m_build, &QFutureWatcherBase::finished, this, &WorkOrderListModel::takeBuiltRows);
        // The worker gets its own copy of the snapshot and touches neither the model nor the
        // store.
        m_build->setFuture(QtConcurrent::run([sources] { return workOrderListRows(sources); }));
    }
    connect(&m_store, &StateStore::changed, this, &WorkOrderListModel::onStateChanged);
}

// Called in the model's thread through the watcher. The rows match the older snapshot, so they are
// installed with that snapshot as m_from, and the difference to the present state is applied
// afterwards.
void WorkOrderListModel::takeBuiltRows()
{
    QList<WorkOrderListRow> rows = m_build->result();
    // The watcher is still emitting the signal that led here, so it cannot be deleted on the spot.
    // The pointer has to be null before onStateChanged() runs, or the changes would be put off
    // again.
    m_build->deleteLater();
    m_build = nullptr;
    beginResetModel();
    m_rows = std::move(rows);
    m_from = std::exchange(m_building, {});
    endResetModel();
    emit loadingChanged(false);
    // What changed while they were made, as row changes (or a reset for another user).
    onStateChanged(std::exchange(m_missed, {}) | StateField::WorkOrders | StateField::Vehicles
                   | StateField::Customers);
}

void WorkOrderListModel::setTab(WorkOrderTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    tabChanged();
}

// Announces a new Hidden value for the whole list. Without rows there is no valid index to
// announce.
void WorkOrderListModel::tabChanged()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {TableRole::Hidden});
}

void WorkOrderListModel::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    // A build still running applies the missed fields itself when it finishes, so they are left
    // alone then.
    if (!m_paused && !m_build && m_missed)
        onStateChanged(std::exchange(m_missed, {}));
}

qint64 WorkOrderListModel::idAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

// The row must be in range, unlike for idAt(), which answers 0 for others.
const WorkOrderListRow& WorkOrderListModel::rowAt(int row) const
{
    return m_rows.at(row);
}

void WorkOrderListModel::onStateChanged(StateFields fields)
{
    // Only the names of the changed fields are kept. The state is read afresh when they are
    // replayed, so many changes in between cost a single update.
    if (m_paused || m_build) {
        m_missed |= fields;
        return;
    }
    const AppState& state = m_store.state();
    // Compares ids, so a change to the same user's details does not reset the table.
    if ((fields & StateField::User) && userId(state) != m_userId) {
        // Another user's records: nothing on screen carries over.
        beginResetModel();
        m_userId = userId(state);
        m_rows = workOrderListRows(state);
        m_mine = toSet(state.myOrderIds);
        m_waiting = waitingWorkOrderIds(state.pending);
        m_from = {state.workOrders, state.vehicles, state.customers};
        m_fromMine = state.myOrderIds;
        m_fromPending = state.pending;
        endResetModel();
        return;
    }
    // A list that still shares its data with the copy in m_from has not been changed. If all three
    // do, the rows are current and the work below is skipped.
    if ((fields & (StateField::WorkOrders | StateField::Vehicles | StateField::Customers))
        && !(m_from.workOrders.isSharedWith(state.workOrders) && m_from.customers.isSharedWith(state.customers)
             && m_from.vehicles.isSharedWith(state.vehicles))) {
        // Three attempts, from the narrowest change to the most general. Each compares the state
        // with the old m_from, so m_from may be renewed only after the attempt has returned.
        if (auto changed = changedListRows(state, m_from, m_rows)) {
            // The same orders in the same places: only the changed rows are touched.
            m_from = {state.workOrders, state.vehicles, state.customers};
            replaceRowsAt(m_rows, std::move(*changed));
        } else if (auto splice = splicedListRows(state, m_from)) {
            // Orders put in or taken out at one place, the others untouched.
            m_from = {state.workOrders, state.vehicles, state.customers};
            if (splice->removed > 0) {
                // The last row is included: removing 2 rows at 3 announces 3 to 4. Removal and
                // insertion are announced separately, so the row count is right after each.
                beginRemoveRows({}, int(splice->at), int(splice->at + splice->removed - 1));
                m_rows.remove(splice->at, splice->removed);
                endRemoveRows();
            }
            if (!splice->inserted.isEmpty()) {
                beginInsertRows({}, int(splice->at), int(splice->at + splice->inserted.size() - 1));
                // Opens one gap of blank rows and moves the new ones into it, so the rows behind
                // shift only once.
                m_rows.insert(splice->at, splice->inserted.size(), WorkOrderListRow{});
                std::move(splice->inserted.begin(), splice->inserted.end(), m_rows.begin() + splice->at);
                endInsertRows();
            }
        } else {
            // Neither form fits, for example when changes are scattered. The old rows are passed
            // along, and the result is matched to them by id and then by content.
            QList<WorkOrderListRow> rows = workOrderListRows(state, m_from, m_rows);
            m_from = {state.workOrders, state.vehicles, state.customers};
            replaceRows(m_rows, std::move(rows), [](const WorkOrderListRow& row) { return row.id; },
                        [](const WorkOrderListRow& a, const WorkOrderListRow& b) { return a == b; });
        }
    }
    if ((fields & StateField::MyOrderIds) && !m_fromMine.isSharedWith(state.myOrderIds)) {
        m_fromMine = state.myOrderIds;
        QSet<qint64> mine = toSet(state.myOrderIds);
        // A list with the same ids in another order makes an equal set and changes nothing.
        if (mine != m_mine) {
            m_mine = std::move(mine);
            // Other tabs do not look at these ids; the new set is used when Mine is next chosen.
            if (m_tab == WorkOrderTab::Mine)
                tabChanged();
        }
    }
    if ((fields & StateField::Pending) && !m_fromPending.isSharedWith(state.pending)) {
        m_fromPending = state.pending;
        QSet<qint64> waiting = waitingWorkOrderIds(state.pending);
        if (waiting != m_waiting) {
            // Only the number cell shows it: the mark, its tooltip and what a screen reader says.
            const QSet<qint64> marked = (waiting - m_waiting) + (m_waiting - waiting);
            // Replaced only after the difference was taken. Going from {1, 2} to {2, 3} marks 1
            // and 3, and order 2 is not repainted.
            m_waiting = std::move(waiting);
            std::vector<int> rows;
            for (int row = 0; row < m_rows.size(); ++row) {
                if (marked.contains(m_rows.at(row).id))
                    rows.push_back(row);
            }
            for (int row : rows) {
                emit dataChanged(index(row, Number), index(row, Number),
                                 {WaitingRole, Qt::AccessibleTextRole, Qt::ToolTipRole});
            }
        }
    }
}

int WorkOrderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int WorkOrderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Sorts by raw values rather than displayed text: as a number a total of 900 comes before 1000,
// while as text it would come after. An order without a number sorts by its id, also as a string,
// so the column compares one type. The concern has no value, as its column is not sortable.
QVariant WorkOrderListModel::sortValue(const WorkOrderListRow& row, int column) const
{
    switch (column) {
    case Number: return row.order_number ? *row.order_number : QString::number(row.id);
    case Date: return double(row.createdKey);
    case Vehicle: return row.vehicle;
    case Customer: return row.customer;
    case Technician: return row.technician;
    case Total: return row.total;
    case Status: return row.status;
    default: return {};
    }
}

QVariant WorkOrderListModel::data(const QModelIndex& index, int role) const
{
    // rowAt() and kColumns are read without further range checks, so a bad index has to stop here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorkOrderListRow& row = rowAt(index.row());
    const int column = index.column();
    const bool waiting = m_waiting.contains(row.id);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Number: return row.number;
        // Formatted here, for the rows on screen only, rather than for every row at each change.
        case Date: return formatDate(row.created_at);
        case Vehicle: return row.vehicle;
        case Customer: return row.customer;
        // Line breaks become spaces to keep the cell on one line; the tooltip shows the text as
        // written.
        case Concern: return QString(row.complaint).replace(QLatin1Char('\n'), QLatin1Char(' '));
        case Technician: return row.technician;
        case Total: return formatMoney(row.total);
        case Status: return statusLabel(row.status);
        }
        return {};
    case Qt::AccessibleTextRole:
        if (column == Number && waiting)
            return row.number + QStringLiteral(", waiting to sync");
        return data(index, Qt::DisplayRole);
    case Qt::ToolTipRole:
        if (column == Number && waiting)
            return QStringLiteral("Waiting to sync");
        if (column == Concern && !row.complaint.isEmpty())
            return row.complaint;
        return {};
    case Qt::TextAlignmentRole:
        return int(kColumns[column].align | Qt::AlignVCenter);
    case Qt::FontRole:
        if (column == Number) {
            // Only the weight is set; the item delegate takes the other font properties from the
            // view.
            QFont font;
            font.setWeight(QFont::DemiBold);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        if (column == Concern)
            return Theme::textDim;
        return {};
    case TableRole::SortValue:
        return sortValue(row, column);
    case TableRole::SearchText:
        return row.searchText();
    case TableRole::Hidden:
        // Depends on the tab and on m_mine, so a change to either must be followed by tabChanged()
        // where it matters.
        return !passesTab(row, m_tab, m_mine);
    case IdRole:
        return row.id;
    case WaitingRole:
        return waiting;
    case StatusRole:
        return row.status;
    default:
        return {};
    }
}

QVariant WorkOrderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    const ColumnLook& look = kColumns[section];
    switch (role) {
    case Qt::DisplayRole: return QString::fromUtf8(look.label);
    case Qt::TextAlignmentRole: return int(look.align | Qt::AlignVCenter);
    // A width of 0 is reported as no value at all, which marks a column without a fixed width.
    case TableRole::Width: return look.width > 0 ? QVariant(look.width) : QVariant();
    case TableRole::Sortable: return look.sortable;
    default: return {};
    }
}
