#include "customers/declinedpage.h"

#include "core/navigation.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/icons.h"
#include "core/widgets/loadingpanel.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "customers/declinedcalls.h"
#include "customers/declinedcells.h"
#include "customers/declineddonedialog.h"
#include "customers/declinedrules.h"
#include "customers/declinedtext.h"
#include "records/format.h"

#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kMarkDone = QStringLiteral("Mark done…");

QList<TableColumn<DeclinedItem>> columns()
{
    using Column = TableColumn<DeclinedItem>;
    using Cells = DeclinedCellDelegate;
    return {
        Column(QStringLiteral("Item"), [](const DeclinedItem& i) { return i.name; },
               [](const DeclinedItem& i) { return QVariant(i.name); }, 260, Qt::AlignLeft,
               [](const DeclinedItem& i, int role) -> QVariant {
                   if (role == Cells::DetailRole)
                       return declinedRecommendationSuffix(i);
                   if (role == Qt::AccessibleTextRole)
                       return i.name + declinedRecommendationSuffix(i);
                   return {};
               }),
        Column(QStringLiteral("Customer"), [](const DeclinedItem& i) { return i.customer_name.value_or(QString()); },
               [](const DeclinedItem& i) { return QVariant(i.customer_name.value_or(QString())); }, 180, Qt::AlignLeft,
               [](const DeclinedItem& i, int role) -> QVariant {
                   const QString phone = i.customer_phone.value_or(QString());
                   if (role == Cells::DetailRole)
                       return phone;
                   if (role == Qt::AccessibleTextRole) {
                       const QString name = i.customer_name.value_or(QString());
                       return name.isEmpty() || phone.isEmpty() ? name + phone : name + QStringLiteral(", ") + phone;
                   }
                   return {};
               }),
        Column(QStringLiteral("Vehicle"), [](const DeclinedItem& i) { return declinedVehicleText(i); }, nullptr, 180),
        Column(QStringLiteral("Declined"), [](const DeclinedItem& i) { return formatDate(i.decided_at); },
               [](const DeclinedItem& i) { return QVariant(i.decided_at.value_or(QString())); }, 110),
        Column(QStringLiteral("RO"), [](const DeclinedItem& i) { return declinedRoText(i); }, nullptr, 90),
        Column(QStringLiteral("Estimate"), [](const DeclinedItem& i) { return formatMoney(i.estimate); },
               [](const DeclinedItem& i) { return QVariant(i.estimate); }, 110, Qt::AlignRight),
        Column(QString(), [](const DeclinedItem&) { return kMarkDone; }, nullptr, 120, Qt::AlignLeft,
               [](const DeclinedItem& i, int role) -> QVariant {
                   if (role == Qt::AccessibleTextRole)
                       return kMarkDone + QLatin1Char(' ') + i.name;
                   return {};
               }),
    };
}

} // namespace

DeclinedPage::DeclinedPage(CustomerServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::declined), parent)
    , m_services(services)
{
    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("Item, customer, vehicle…"));
    addHeaderAction(m_search);
    m_refresh = new QPushButton(lineIcon(Screens::syncQueue, Theme::text), QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(m_refresh->text());
    addHeaderAction(m_refresh);

    m_model = new RowTableModel<DeclinedItem>(columns(), this);
    m_model->setIdentity([](const DeclinedItem& item) { return item.id; });
    m_model->setSearchText(declinedSearchText);

    m_table = new SortableTable;
    m_table->setAccessibleName(Screens::title(Screens::declined));
    m_table->setSourceModel(m_model);
    m_table->setSort(DeclinedColumn, Qt::DescendingOrder);
    // The item takes most of the free width, the customer and vehicle share the rest; dates,
    // numbers and the button keep theirs.
    m_table->setColumnSizing(ItemColumn, 220, 2);
    m_table->setColumnSizing(CustomerColumn, 150, 1);
    m_table->setColumnSizing(VehicleColumn, 140, 1);
    m_table->setColumnSizing(DeclinedColumn, 110, 0);
    m_table->setColumnSizing(RoColumn, 90, 0);
    m_table->setColumnSizing(EstimateColumn, 110, 0);
    m_table->setColumnSizing(MarkDoneColumn, 120, 0);
    m_table->setItemDelegateForColumn(ItemColumn, new DeclinedCellDelegate(DeclinedCellDelegate::Look::Inline, m_table));
    m_table->setItemDelegateForColumn(CustomerColumn,
                                      new DeclinedCellDelegate(DeclinedCellDelegate::Look::Stacked, m_table));
    auto* button = new DeclinedCellDelegate(DeclinedCellDelegate::Look::Button, m_table);
    button->setOnClick([this](const QModelIndex& index) { markDone(m_table->proxy()->mapToSource(index).row()); });
    m_table->setItemDelegateForColumn(MarkDoneColumn, button);

    m_empty = new EmptyState;
    m_empty->setIcon(lineIcon(Screens::declined, Theme::textDim, 48));
    m_table->setEmptyContent(m_empty);
    updateEmptyState();

    m_error = new ErrorBar;
    m_loading = new LoadingPanel;
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_table);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_error);
    layout->addWidget(m_stack, 1);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(body);
    updateBody();

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& query) {
        m_table->proxy()->setSearch(query);
        updateSubtitle();
        updateEmptyState();
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { load(); });
    connect(m_table, &SortableTable::openRequested, this, &DeclinedPage::openRow);
}

void DeclinedPage::showEvent(QShowEvent* event)
{
    PageFrame::showEvent(event);
    // Every visit reads the list afresh, also on coming back from a work order opened here.
    if (!event->spontaneous())
        load();
}

QCoro::Task<> DeclinedPage::load()
{
    // Only the newest read counts: an older answer arriving late must not replace it.
    const int serial = ++m_loadSerial;
    QPointer<DeclinedPage> self(this);
    Result<QList<DeclinedItem>> items = co_await fetchDeclined(m_services.state, m_services.api);
    if (!self || serial != m_loadSerial)
        co_return;
    if (items.ok()) {
        m_model->setRows(std::move(items).value());
        m_loaded = true;
        m_error->clear();
        updateSubtitle();
    } else {
        m_error->setError(QStringLiteral("Needs a connection: ") + items.error().message);
    }
    updateEmptyState();
    updateBody();
    emit loadFinished();
}

void DeclinedPage::openRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Enter on the button's cell, or a double click on the button, is meant for the button.
    if (m_table->currentIndex().column() == MarkDoneColumn) {
        markDone(row);
        return;
    }
    m_services.navigation.push(Route::workOrder(m_model->row(row).work_order_id));
}

void DeclinedPage::markDone(int row)
{
    if (m_dialog || row < 0 || row >= m_model->rowCount())
        return;
    m_dialog = new DeclinedDoneDialog(m_services, m_model->row(row), this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &DeclinedDoneDialog::markedDone, this, [this] { load(); });
    m_dialog->open();
}

void DeclinedPage::updateSubtitle()
{
    m_subtitle = m_loaded ? declinedSubtitle(declinedTotals(m_model->rows(), m_search->text())) : QString();
    setSubtitle(m_subtitle);
}

void DeclinedPage::updateEmptyState()
{
    // With items hidden by the search, "nothing declined" would be untrue.
    const bool searching = m_model->rowCount() > 0 && !m_search->text().trimmed().isEmpty();
    m_empty->setTitle(searching ? QStringLiteral("No matches") : QStringLiteral("Nothing declined"));
    m_empty->setMessage(searching ? QString()
                                  : QStringLiteral("Recommendations the customer turns down show up here so you "
                                                   "can follow up."));
}

void DeclinedPage::updateBody()
{
    const bool waiting = !m_loaded && m_error->error().isEmpty();
    m_stack->setCurrentWidget(waiting ? static_cast<QWidget*>(m_loading) : m_table);
}
