#include "customers/tablecells.h"

#include "core/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace TableCells {

QVariant bold(int role)
{
    if (role != Qt::FontRole)
        return {};
    QFont font;
    font.setBold(true);
    return font;
}

QVariant monospace(int role)
{
    if (role != Qt::FontRole)
        return {};
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

QVariant dimmed(int role)
{
    if (role != Qt::ForegroundRole)
        return {};
    return Theme::textDim;
}

} // namespace TableCells

void StatusPillDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // The row's own background (selection, hover) first, without the text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

    const QString label = index.data(Qt::DisplayRole).toString();
    const QColor colour = Theme::statusColour(index.data(TableCells::StatusRole).toString());
    QFont font = Theme::scaledFont(option.font, 0.85);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(label) + 18, metrics.height() + 4);
    QRect pill(option.rect.left() + 8, option.rect.center().y() - size.height() / 2, size.width(), size.height());
    pill = pill.intersected(option.rect.adjusted(0, 0, -4, 0));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Theme::withAlpha(colour, 0.33), 1));
    painter->setBrush(Theme::withAlpha(colour, 0.13));
    const qreal radius = size.height() / 2.0;
    painter->drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->setPen(colour);
    painter->setFont(font);
    painter->drawText(pill, Qt::AlignCenter, label);
    painter->restore();
}

void fitTableHeight(QTableView* table, int maxRows)
{
    const int rows = qMin(table->model() ? table->model()->rowCount() : 0, maxRows);
    const int header = !table->horizontalHeader()->isHidden() ? table->horizontalHeader()->sizeHint().height() : 0;
    const int body = rows * table->verticalHeader()->defaultSectionSize();
    const int scrollBar = table->horizontalScrollBar()->sizeHint().height();
    table->setFixedHeight(header + body + scrollBar + 2 * table->frameWidth());
}
