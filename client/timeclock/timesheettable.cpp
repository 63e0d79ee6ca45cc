/*
 * Shows the timesheet at its full height and reports which row was clicked or activated by key.
 * The delegate asks the model's two custom roles what to add to a cell: a suffix after the name of
 * someone on the clock, and a rule above the total. The height follows the row count, so a model
 * reset makes the layout ask for the size again.
 */
#include "timeclock/timesheettable.h"

#include "core/theme.h"
#include "timeclock/timesheetmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

const QString kOnTheClock = QStringLiteral(" · on the clock");

// Adds the small green "on the clock" after a name and the heavier rule above the total row.
class SheetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool onTheClock = index.data(TimesheetModel::OnTheClockRole).toBool();
        if (!onTheClock) {
            QStyledItemDelegate::paint(painter, option, index);
        } else {
            // Works on a copy, since `option` is const; initStyleOption() fills in the text and
            // font from the model.
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            const QString name = opt.text;
            const QFont small = Theme::scaledFont(opt.font, 0.88);
            const int suffixWidth = QFontMetrics(small).horizontalAdvance(kOnTheClock);
            // Shortens only the name, so the suffix stays whole. In a 200 pixel cell with an 80
            // pixel suffix, 104 pixels are left for the name.
            opt.text = QFontMetrics(opt.font).elidedText(name, Qt::ElideRight, opt.rect.width() - 16 - suffixWidth);
            const QWidget* view = opt.widget;
            // Draws through the style directly because the base paint() would load the text from
            // the index again and undo the shortening.
            view->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
            painter->save();
            painter->setFont(small);
            painter->setPen(Theme::green);
            const int nameWidth = QFontMetrics(opt.font).horizontalAdvance(opt.text);
            // The suffix begins where the drawn name ends, so 12 has to agree with the left
            // padding the style gives the text.
            painter->drawText(QRect(opt.rect.left() + 12 + nameWidth, opt.rect.top(), suffixWidth, opt.rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, kOnTheClock);
            painter->restore();
        }
        if (index.data(TimesheetModel::TotalRowRole).toBool()) {
            painter->save();
            painter->setPen(QPen(Theme::textDim, 2));
            // Each cell draws its own piece, and together they form one line. The shift of 1 keeps
            // the 2 pixel pen inside the cell.
            painter->drawLine(option.rect.topLeft() + QPoint(0, 1), option.rect.topRight() + QPoint(0, 1));
            painter->restore();
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Uses the same 0.88 scale as paint(); if they differ, the reserved width no longer fits
        // the drawn suffix.
        if (index.data(TimesheetModel::OnTheClockRole).toBool())
            size.rwidth() += QFontMetrics(Theme::scaledFont(option.font, 0.88)).horizontalAdvance(kOnTheClock);
        return size + QSize(24, 0);
    }
};

} // namespace

TimesheetTable::TimesheetTable(TimesheetModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("timesheetTable"));
    setAccessibleName(QStringLiteral("Timesheet"));
    setModel(model);
    setItemDelegate(new SheetDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    // No vertical bar is needed because sizeHint() covers every row and the vertical size policy
    // is fixed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::PointingHandCursor);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 16);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(false);
    // Must follow both setModel(), as column 0 has to exist, and the call for all columns, which
    // would overwrite this mode.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setMinimumSectionSize(90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { emit rowClicked(index.row()); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QSize TimesheetTable::sizeHint() const
{
    // Valid because row heights are fixed. With a font height of 20 a row takes 36 pixels, so
    // three employees plus the total need 144. The horizontal bar's height is reserved even while
    // hidden, so it doesn't cover the last row when it appears.
    const int rows = m_model->rowCount() * verticalHeader()->defaultSectionSize();
    return {QTableView::sizeHint().width(),
            horizontalHeader()->sizeHint().height() + rows + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth()};
}

QSize TimesheetTable::minimumSizeHint() const
{
    // The width may shrink, as the columns can scroll sideways, but the height may not, since rows
    // can't.
    return {200, sizeHint().height()};
}

void TimesheetTable::keyPressEvent(QKeyEvent* event)
{
    // Gives the keyboard the same signal as a click. Other keys, or these without a current cell,
    // go to the base class, which handles moving between cells.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        emit rowClicked(currentIndex().row());
        return;
    }
    QTableView::keyPressEvent(event);
}
