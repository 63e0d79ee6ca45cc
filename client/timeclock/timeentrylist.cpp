/*
 * Draws time entries as two-line rows and turns clicks and keys on them into fix and delete
 * requests. The delegate paints each cell from the model's roles and reports a click on an action
 * button through onAction; the list queues that and ends in runAction(), which key presses reach
 * directly. The signals carry a row number, valid for the model's entries at that moment. The list
 * never scrolls by itself: its height follows the row count and is worked out again after each
 * model reset.
 */
#include "timeclock/timeentrylist.h"

#include "core/theme.h"
#include "core/widgets/icons.h"
#include "timeclock/timeentrymodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace {

constexpr int kHoursWidth = 84;
constexpr int kActionWidth = 34;

// Both painting and click testing use this, so the area that reacts is the one that is drawn.
// QRect::center() rounds down, hence the + 1: in a cell 34 wide starting at 0 the centre is 16,
// the button starts at 16 - 13 + 1 = 4 and 4 pixels stay free on each side.
QRect actionButtonRect(const QRect& cell)
{
    constexpr int side = 26;
    return QRect(cell.center().x() - side / 2 + 1, cell.center().y() - side / 2 + 1, side, side);
}

class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<void(const QModelIndex&)> onAction;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text emptied, the style draws just the cell's background and rule; the text is
        // painted by hand on top.
        opt.text.clear();
        const QWidget* view = opt.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);

        // Views use one painter for many cells, so the font, pen and antialiasing set here must be
        // undone.
        painter->save();
        const QRect area = option.rect.adjusted(4, 6, -4, -6);
        switch (index.column()) {
        case TimeEntryModel::EntryColumn:
            paintEntry(painter, option, index, area);
            break;
        case TimeEntryModel::HoursColumn: {
            painter->setPen(Theme::text);
            painter->setFont(option.font);
            painter->drawText(area, Qt::AlignRight | Qt::AlignVCenter, index.data().toString());
            break;
        }
        default:
            paintAction(painter, opt, index);
            break;
        }
        painter->restore();
    }

    // Runs the action when the left button is let go over the drawn button. A release elsewhere in
    // the cell, or in a cell without an icon name, goes to the base class.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (onAction && event->type() == QEvent::MouseButtonRelease
            && !index.data(TimeEntryModel::ActionRole).toString().isEmpty()) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && actionButtonRect(option.rect).contains(mouse->position().toPoint())) {
                onAction(index);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    static void paintEntry(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                           const QRect& area)
    {
        const QFontMetrics metrics(option.font);
        const int lineHeight = metrics.height();
        QRect first(area.left(), area.top(), area.width(), lineHeight);
        int x = first.left();
        // Draws one piece of the first line and moves x to its end, so the calls must come in
        // reading order. A piece that is too long is cut with an ellipsis, and pieces that find no
        // room left are skipped.
        auto draw = [&](const QString& text, const QFont& font, const QColor& colour) {
            if (text.isEmpty() || x >= first.right())
                return;
            const QFontMetrics fm(font);
            const QString shown = fm.elidedText(text, Qt::ElideRight, first.right() - x);
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(QRect(x, first.top(), first.right() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              shown);
            x += fm.horizontalAdvance(shown);
        };
        QFont bold = option.font;
        bold.setBold(true);
        QFont semiBold = option.font;
        semiBold.setWeight(QFont::DemiBold);

        if (const QString name = index.data(TimeEntryModel::NameRole).toString(); !name.isEmpty()) {
            draw(name, bold, Theme::text);
            draw(QStringLiteral(" · "), option.font, Theme::text);
        }
        const QString when = index.data().toString();
        // The end of the text is cut off by length, 12 characters, and drawn again in green. The
        // model's text for an open entry therefore has to end in exactly these words; a change of
        // wording must be made in both places.
        if (index.data(TimeEntryModel::OpenRole).toBool()) {
            const QString end = QStringLiteral("on the clock");
            draw(when.left(when.size() - end.size()), option.font, Theme::text);
            draw(end, semiBold, Theme::green);
        } else {
            draw(when, option.font, Theme::text);
        }

        const QString detail = index.data(TimeEntryModel::DetailRole).toString();
        if (!detail.isEmpty()) {
            const QFont small = Theme::scaledFont(option.font, 0.88);
            const QFontMetrics fm(small);
            painter->setFont(small);
            painter->setPen(Theme::textDim);
            // QRect::bottom() is the last row inside the rectangle, so + 3 leaves a gap of 2
            // pixels between the lines.
            const QRect second(area.left(), first.bottom() + 3, area.width(), fm.height());
            painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(detail, Qt::ElideRight, area.width()));
        }
    }

    static void paintAction(QPainter* painter, const QStyleOptionViewItem& opt, const QModelIndex& index)
    {
        const QString icon = index.data(TimeEntryModel::ActionRole).toString();
        if (icon.isEmpty())
            return;
        // Keyboard focus lights the button as hovering does, which shows the user which action
        // Enter or Space would run.
        const bool lit = opt.state & (QStyle::State_MouseOver | QStyle::State_Selected | QStyle::State_HasFocus);
        const QRect button = actionButtonRect(opt.rect);
        painter->setRenderHint(QPainter::Antialiasing);
        if (lit) {
            QPainterPath shape;
            // The half-pixel inset puts the one-pixel outline on pixel centres, where antialiasing
            // keeps it sharp.
            shape.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            painter->setPen(Theme::border);
            painter->drawPath(shape);
        }
        const QRectF glyph(button.center().x() - 7.5, button.center().y() - 7.5, 16, 16);
        paintLineIcon(*painter, icon, glyph, lit ? Theme::text : Theme::textDim);
    }
};

} // namespace

TimeEntryList::TimeEntryList(TimeEntryModel* model, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
{
    // Must come before the header set-up below, since resize modes can be set just for columns
    // that exist.
    setModel(model);
    auto* delegate = new EntryDelegate(this);
    delegate->onAction = [this](const QModelIndex& index) {
        // After the click is over: the dialog it opens runs its own event loop.
        const QPersistentModelIndex target(index);
        // The entries may be replaced before the queued call runs. A model reset makes the
        // persistent index invalid and the click is then dropped, rather than acting on whichever
        // entry took that row. With the list as context, the call is also dropped if the list is
        // destroyed first.
        QMetaObject::invokeMethod(this, [this, target] {
            if (target.isValid())
                runAction(target);
        }, Qt::QueuedConnection);
    };
    setItemDelegate(delegate);
    setObjectName(QStringLiteral("timeEntryList"));
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    // The section around it is the frame; the app's item rule separates the rows.
    setStyleSheet(QStringLiteral("#timeEntryList { border: none; background: transparent; }"));
    // Cells still become current without being selected, and keyPressEvent() works from the
    // current cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    // Clicks still reach the delegate's editorEvent() with the edit triggers off.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight());
    // The minimum applies to fixed columns too, and a style's default could be wider than an
    // action cell.
    horizontalHeader()->setMinimumSectionSize(kActionWidth);
    horizontalHeader()->setSectionResizeMode(TimeEntryModel::EntryColumn, QHeaderView::Stretch);
    for (int column = TimeEntryModel::HoursColumn; column < model->columnCount(); ++column) {
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        horizontalHeader()->resizeSection(column, column == TimeEntryModel::HoursColumn ? kHoursWidth : kActionWidth);
    }
    // A fixed vertical policy holds the list to the height of sizeHint(), so the layout has to be
    // told when a reset changes the row count.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

// Room for two lines plus padding. With a line height of 16 a row is 2 * 16 + 18 = 50; paint()
// takes 6 off at the top and bottom, leaving 38 for the first line, the gap and the smaller second
// line. sizeHint() relies on the rows having this same height.
int TimeEntryList::rowHeight() const
{
    const QFontMetrics metrics(font());
    return metrics.height() * 2 + 18;
}

QSize TimeEntryList::sizeHint() const
{
    return {QTableView::sizeHint().width(), rowHeight() * m_model->rowCount() + 2 * frameWidth()};
}

// As high as sizeHint(), because rows squeezed out of view could not be reached without scroll
// bars. The width may shrink to 200, with texts cut short.
QSize TimeEntryList::minimumSizeHint() const
{
    return {200, sizeHint().height()};
}

void TimeEntryList::runAction(const QModelIndex& index)
{
    if (index.column() == TimeEntryModel::FixColumn)
        emit fixRequested(index.row());
    else if (index.column() == TimeEntryModel::DeleteColumn)
        emit deleteRequested(index.row());
}

void TimeEntryList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // A model without actions has 2 columns, one with them 4, so this is 4 > 3 or 2 > 3. Without
    // actions, F2 and Delete must not ask for changes the list does not offer.
    const bool actions = m_model->columnCount() > TimeEntryModel::DeleteColumn;
    if (current.isValid() && actions) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // On the entry or hours cell these keys have no action and go on to the base class.
            if (current.column() >= TimeEntryModel::FixColumn) {
                runAction(current);
                return;
            }
            break;
        case Qt::Key_F2:
            emit fixRequested(current.row());
            return;
        case Qt::Key_Delete:
            emit deleteRequested(current.row());
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}
