/*
 * Draws the number, concern and status cells by hand and leaves other columns to the base class.
 * For its own cells paint() first has the style draw an empty item, which keeps selection and
 * hover looking like the neighbouring cells, and then puts text, mark or pill on top.
 */
#include "workorders/workorderlistdelegate.h"

#include "core/theme.h"
#include "core/widgets/icons.h"
#include "core/widgets/statusbadge.h"
#include "records/labels.h"
#include "workorders/workorderlistmodel.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kPadding = 8;
constexpr int kMarkGap = 6;
constexpr int kMarkSize = 14;

} // namespace

WorkOrderListDelegate::WorkOrderListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// Changes the caller's option: initStyleOption() fills in the font from the model, among others,
// and paint() relies on that afterwards. The text is cleared so that the style does not draw it
// beneath ours.
void WorkOrderListDelegate::paintBackground(QPainter* painter, QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    initStyleOption(&option, index);
    option.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
}

void WorkOrderListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const int column = index.column();
    if (column != WorkOrderListModel::Number && column != WorkOrderListModel::Status
        && column != WorkOrderListModel::Concern) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    QStyleOptionViewItem opt = option;
    paintBackground(painter, opt, index);
    const QRect cell = option.rect.adjusted(kPadding, 0, -kPadding, 0);

    if (column == WorkOrderListModel::Status) {
        paintStatusPill(painter, cell, index.data(WorkOrderListModel::StatusRole).toString(), opt.font);
        return;
    }

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(column == WorkOrderListModel::Concern ? Theme::textDim : Theme::text);
    const QFontMetrics metrics(opt.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (column == WorkOrderListModel::Concern) {
        QRect area = cell;
        // The text is cut at the column's width or at the limit, whichever is smaller.
        area.setWidth(qMin(cell.width(), kConcernMaxWidth));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(text, Qt::ElideRight, area.width()));
        painter->restore();
        return;
    }

    const bool waiting = index.data(WorkOrderListModel::WaitingRole).toBool();
    // The text gives up room only when there is a mark. In a column 100 wide the padding leaves
    // 84, and the mark takes 6 + 14 = 20, so the number is cut at 64.
    const int markRoom = waiting ? kMarkGap + kMarkSize : 0;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, qMax(0, cell.width() - markRoom));
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (waiting) {
        // Measured from the text as shown, so the mark sits right behind a cut number as well as a
        // short one.
        const int x = cell.left() + metrics.horizontalAdvance(shown) + kMarkGap;
        const QRect mark(x, cell.center().y() - kMarkSize / 2, kMarkSize, kMarkSize);
        paintLineIcon(*painter, QStringLiteral("cloudOff"), mark, Theme::yellow);
    }
    painter->restore();
}
