#include "workorders/workorderlistdelegate.h"

#include "core/theme.h"
#include "core/widgets/icons.h"
#include "records/labels.h"
#include "workorders/workorderlistmodel.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kPadding = 8;
constexpr int kMarkGap = 6;
constexpr int kMarkSize = 14;

} // namespace

void paintStatusPill(QPainter* painter, const QRect& cell, const QString& status, const QFont& font)
{
    QFont pillFont = font;
    pillFont.setPixelSize(11);
    pillFont.setWeight(QFont::DemiBold);
    const QString label = statusLabel(status);
    const QFontMetrics metrics(pillFont);
    const int height = metrics.height() + 4;
    const QRectF pill(cell.left(), cell.center().y() - height / 2.0,
                      metrics.horizontalAdvance(label) + 18, height);
    const QColor colour = Theme::statusColour(status);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Theme::withAlpha(colour, 0.33), 1));
    painter->setBrush(Theme::withAlpha(colour, 0.13));
    painter->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), height / 2.0, height / 2.0);
    painter->setFont(pillFont);
    painter->setPen(colour);
    painter->drawText(pill, Qt::AlignCenter, label);
    painter->restore();
}

WorkOrderListDelegate::WorkOrderListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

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
        area.setWidth(qMin(cell.width(), kConcernMaxWidth));
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(text, Qt::ElideRight, area.width()));
        painter->restore();
        return;
    }

    const bool waiting = index.data(WorkOrderListModel::WaitingRole).toBool();
    const int markRoom = waiting ? kMarkGap + kMarkSize : 0;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, qMax(0, cell.width() - markRoom));
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (waiting) {
        const int x = cell.left() + metrics.horizontalAdvance(shown) + kMarkGap;
        const QRect mark(x, cell.center().y() - kMarkSize / 2, kMarkSize, kMarkSize);
        paintLineIcon(*painter, QStringLiteral("cloudOff"), mark, Theme::yellow);
    }
    painter->restore();
}
