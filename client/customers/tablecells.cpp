/*
 * Draws status cells as pills and gives tables inside a scrolling page a fixed height that matches
 * their row count.
 */
#include "customers/tablecells.h"

#include "core/theme.h"
#include "core/widgets/statusbadge.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

void StatusPillDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // The row's own background (selection, hover) first, without the text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Without its text the style draws just the cell's background, so the label doesn't show
    // beneath the pill.
    background.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

    paintStatusPill(painter, option.rect.adjusted(8, 0, -4, 0), index.data(TableCells::StatusRole).toString(), option.font);
}

void fitTableHeight(QTableView* table, int maxRows)
{
    // A table without a model counts as zero rows. With 20 rows and a maxRows of 12, the height is
    // worked out for 12.
    const int rows = qMin(table->model() ? table->model()->rowCount() : 0, maxRows);
    const int header = !table->horizontalHeader()->isHidden() ? table->horizontalHeader()->sizeHint().height() : 0;
    const int body = rows * table->verticalHeader()->defaultSectionSize();
    const int scrollBar = table->horizontalScrollBar()->sizeHint().height();
    table->setFixedHeight(header + body + scrollBar + 2 * table->frameWidth());
}
