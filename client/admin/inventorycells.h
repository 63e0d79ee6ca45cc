#pragma once

#include "core/widgets/cellstyles.h"

#include <QStyledItemDelegate>

#include <functional>

class QPainter;


// A small icon-only button painted in a table cell (the Inventory's delete, the Job List's
// menu), so that a table of thousands of rows holds no widget per row. A click on the icon
// calls back with the view's index and the cell's rectangle on the screen, and does not reach
// the table, so it neither selects nor opens the row. Its tooltip is the cell's
// Qt::ToolTipRole; what a screen reader hears is the cell's Qt::AccessibleTextRole.
class RowButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using PaintIcon = std::function<void(QPainter& painter, const QRectF& target, const QColor& colour)>;
    using Clicked = std::function<void(const QModelIndex& index, const QRect& globalCell)>;

    RowButtonDelegate(PaintIcon paintIcon, Clicked clicked, QObject* parent = nullptr);

    // Where the icon sits in a cell.
    static QRect iconRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    PaintIcon m_paintIcon;
    Clicked m_clicked;
};

// Three dots in a row, the look of a row's menu button.
void paintMenuDots(QPainter& painter, const QRectF& target, const QColor& colour);
