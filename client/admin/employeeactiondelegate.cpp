/*
 * Draws an action cell in two layers, the style's normal item background and then an icon button,
 * and turns a left click on that button into a callback. Painting and hit testing both use
 * buttonRect(), so the area that reacts is the one drawn. A cell whose ActionRole text is empty
 * has no button and does not react.
 */
#include "admin/employeeactiondelegate.h"

#include "admin/employeetablemodel.h"
#include "core/theme.h"
#include "core/widgets/icons.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QRect EmployeeActionDelegate::buttonRect(const QRect& cell)
{
    // QRect's centre rounds down for even sizes, and the + 1 makes up for it. In a 40 by 30 cell
    // at 0,0 the centre is 19,14, so the button starts at 7,2 and leaves 7 pixels on both sides
    // and 2 above and below.
    constexpr int side = 26;
    return QRect(cell.center().x() - side / 2 + 1, cell.center().y() - side / 2 + 1, side, side);
}

void EmployeeActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Cleared after initStyleOption(), which fills in the model's text; the style then draws only
    // the background and selection.
    opt.text.clear();
    const QWidget* view = opt.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);

    const QString icon = index.data(EmployeeTableModel::ActionRole).toString();
    if (icon.isEmpty())
        return;
    // The buttons stay quiet until their row is pointed at or chosen.
    const bool lit = opt.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    const QRect button = buttonRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (lit) {
        QPainterPath shape;
        // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp
        // and inside the button.
        shape.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->setPen(Theme::border);
        painter->drawPath(shape);
    }
    const QRectF glyph(button.center().x() - 7.5, button.center().y() - 7.5, 16, 16);
    paintLineIcon(*painter, icon, glyph, lit ? Theme::text : Theme::textDim);
    painter->restore();
}

bool EmployeeActionDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    // Acts on release, not on press. The event type is tested first, which makes the cast to
    // QMouseEvent below valid, and an unset callback is skipped because calling it would throw.
    if (m_onClick && event->type() == QEvent::MouseButtonRelease
        && !index.data(EmployeeTableModel::ActionRole).toString().isEmpty()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            m_onClick(index);
            return true;
        }
    }
    // Clicks beside the button and other events keep their usual handling.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
