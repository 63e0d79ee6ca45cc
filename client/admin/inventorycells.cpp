/*
 * Draws an icon button inside a table cell and reports clicks on it, without a widget per row.
 * Painting and hit testing both use iconRect(), so the clickable square is the one the icon is
 * drawn in. The icon itself comes from a function given to the delegate; paintMenuDots() draws one
 * such shape, three dots in a row.
 */
#include "admin/inventorycells.h"

#include "core/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

RowButtonDelegate::RowButtonDelegate(PaintIcon paintIcon, Clicked clicked, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_paintIcon(std::move(paintIcon))
    , m_clicked(std::move(clicked))
{
}

QRect RowButtonDelegate::iconRect(const QRect& cell)
{
    constexpr int side = 24;
    // QRect::center() rounds down for even sizes, hence the + 1. A cell 36 wide starting at 0 has
    // its centre at 17, so the square starts at 17 - 12 + 1 = 6 and leaves 6 on each side.
    return QRect(cell.center().x() - side / 2 + 1, cell.center().y() - side / 2 + 1, side, side);
}

void RowButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The style still draws the cell's background and selection, but no text under the icon.
    background.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

    // The icon brightens with its row, as the row's other texts stand out under the mouse.
    const bool rowHovered = option.state & QStyle::State_MouseOver;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Four pixels off each side of the 24 pixel square leave 16 for the icon.
    m_paintIcon(*painter, QRectF(iconRect(option.rect)).adjusted(4, 4, -4, -4), rowHovered ? Theme::text : Theme::textDim);
    painter->restore();
}

bool RowButtonDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons and clicks beside the icon go on to the base class and act on the row as
        // usual.
        if (mouse->button() == Qt::LeftButton && iconRect(option.rect).contains(mouse->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonRelease && m_clicked) {
                const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
                // The cell's rectangle is in viewport coordinates. Mapping it from the view itself
                // would be off by the headers and the frame.
                const QWidget* surface = view ? view->viewport() : option.widget;
                const QRect global = surface ? QRect(surface->mapToGlobal(option.rect.topLeft()), option.rect.size())
                                             : option.rect;
                m_clicked(index, global);
            }
            // Swallowed whole, so the press neither selects nor opens the row.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void paintMenuDots(QPainter& painter, const QRectF& target, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A target 16 wide gives a radius of 1.6 + 0.6 = 2.2 and dots 16 / 3.2 = 5 apart, so they
    // don't touch.
    const qreal r = target.width() / 10.0 + 0.6;
    const QPointF centre = target.center();
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(QPointF(centre.x() + i * target.width() / 3.2, centre.y()), r, r);
    painter.restore();
}
