/*
 * Builds the six-column work-order table that the customer and vehicle pages fill through
 * setRows(). columns() says how an OrderRow becomes cell text, a sort value and styling, and the
 * constructor joins that list to the model, the status pill and the starting sort. Column order
 * matters beyond the looks: the constructor addresses Date as index 1 and Status as the last
 * column. A request to open a row leaves as workOrderOpened with the order's id.
 */
#include "customers/ordertable.h"

#include "customers/tablecells.h"
#include "records/display.h"
#include "records/format.h"
#include "records/labels.h"

namespace {

QList<TableColumn<OrderRow>> columns(OrderHistoryTable::Third third)
{
    using Column = TableColumn<OrderRow>;
    QList<Column> list;
    list.append(Column(QStringLiteral("RO #"), [](const OrderRow& r) { return displayNumber(r.order); },
                       nullptr, 100, Qt::AlignLeft, [](const OrderRow&, int role) { return TableCells::bold(role); }));
    // The raw created_at is handed over beside the formatted text, so that sorting doesn't depend
    // on how formatDate writes a date. An order without a date gives an empty string.
    list.append(Column(QStringLiteral("Date"), [](const OrderRow& r) { return formatDate(r.order.created_at); },
                       [](const OrderRow& r) { return QVariant(r.order.created_at.value_or(QString())); }, 120));
    // Either branch adds exactly one column, so the columns after it keep their positions.
    if (third == OrderHistoryTable::Third::Vehicle)
        list.append(Column(QStringLiteral("Vehicle"), [](const OrderRow& r) { return r.vehicle; }, nullptr, 200));
    else
        list.append(Column(QStringLiteral("Mileage"), [](const OrderRow& r) { return formatNumber(r.order.mileage); },
                           nullptr, 100, Qt::AlignRight));
    list.append(Column(QStringLiteral("Concern"), [](const OrderRow& r) { return r.order.complaint.value_or(QString()); },
                       nullptr, 260, Qt::AlignLeft, [](const OrderRow&, int role) { return TableCells::dimmed(role); }));
    list.append(Column(QStringLiteral("Total"), [](const OrderRow& r) { return formatMoney(r.order.total); },
                       nullptr, 110, Qt::AlignRight));
    // The cell text is the label, while the raw status goes out under StatusRole, where
    // StatusPillDelegate::paint reads it.
    list.append(Column(QStringLiteral("Status"), [](const OrderRow& r) { return statusLabel(r.order.status); },
                       nullptr, 120, Qt::AlignLeft, [](const OrderRow& r, int role) {
                           return role == TableCells::StatusRole ? QVariant(r.order.status) : QVariant();
                       }));
    return list;
}

} // namespace

OrderHistoryTable::OrderHistoryTable(Third third, QWidget* parent)
    : SortableTable(parent)
    , m_model(new RowTableModel<OrderRow>(columns(third), this))
{
    setAccessibleName(QStringLiteral("Work orders"));
    m_model->setIdentity([](const OrderRow& row) { return row.order.id; });
    setSourceModel(m_model);
    setItemDelegateForColumn(m_model->columnCount() - 1, new StatusPillDelegate(this));
    setSort(1, Qt::DescendingOrder);
    // The row is used as an index into m_model, and one outside the current rows is ignored.
    connect(this, &SortableTable::openRequested, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            emit workOrderOpened(m_model->row(row).order.id);
    });
}

void OrderHistoryTable::setRows(QList<OrderRow> rows)
{
    // The rows go in first, because fitTableHeight() counts them in the model.
    m_model->setRows(std::move(rows));
    fitTableHeight(this);
}
