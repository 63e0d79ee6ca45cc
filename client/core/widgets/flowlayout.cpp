#include "core/widgets/flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, Qt::Alignment rowAlignment)
    : QLayout(parent)
    , m_rowAlignment(rowAlignment)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(8);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }
int FlowLayout::count() const { return int(m_items.size()); }
QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Preferred: everything on one line.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
        ++visible;
    }
    width += qMax(0, visible - 1) * spacing();
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();

    // Break the items into rows first, so that each row can be aligned as a whole.
    QList<QList<QLayoutItem*>> rows(1);
    int lineWidth = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        if (!rows.last().isEmpty() && lineWidth + gap + w > area.width()) {
            rows.append(QList<QLayoutItem*>());
            lineWidth = 0;
        }
        lineWidth += (rows.last().isEmpty() ? 0 : gap) + w;
        rows.last().append(item);
    }

    int y = area.top();
    for (const auto& row : rows) {
        if (row.isEmpty())
            continue;
        int rowWidth = 0;
        int rowHeight = 0;
        for (QLayoutItem* item : row) {
            rowWidth += item->sizeHint().width();
            rowHeight = qMax(rowHeight, item->sizeHint().height());
        }
        rowWidth += gap * int(row.size() - 1);
        int x = (m_rowAlignment & Qt::AlignRight) ? area.right() + 1 - qMin(rowWidth, area.width())
                                                  : area.left();
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - hint.height()) / 2), hint));
            x += hint.width() + gap;
        }
        y += rowHeight + gap;
    }
    const QMargins m = contentsMargins();
    return qMax(0, y - gap - area.top()) + m.top() + m.bottom();
}
