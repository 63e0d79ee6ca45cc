#pragma once

#include "core/widgets/cellstyles.h"

#include <QStyledItemDelegate>
#include <QVariant>

// Cell looks shared by the tables of the customer and vehicle pages, for TableColumn::extra.
namespace TableCells {
// The data role under which a status column gives the raw work-order status.
inline constexpr int StatusRole = Qt::UserRole + 32;
} // namespace TableCells

class QTableView;

// Sizes a table that sits inside a scrolling page to its rows (up to maxRows, then it scrolls
// by itself), so the page does not end in an empty box or a squeezed list.
void fitTableHeight(QTableView* table, int maxRows = 12);

// Paints a status column's cells as the StatusBadge pill.
class StatusPillDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
