#include "core/widgets/sortabletable.h"

#include "core/widgets/tablesortproxy.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <utility>

namespace {

constexpr int uniformRowHeight = 36;
// The corner radius of the table's frame in the application style sheet.
constexpr int frameRadius = 8;

// Draws a cell's text where the header draws its label: the style would add its focus
// margin to the item's padding and set every plain cell a few pixels right of its header.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const QString text = opt.text;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (text.isEmpty())
            return;

        QPalette::ColorGroup group = QPalette::Normal;
        if (!(opt.state & QStyle::State_Enabled))
            group = QPalette::Disabled;
        else if (!(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QString shown = QFontMetrics(opt.font).elidedText(text, opt.textElideMode, area.width());
        painter->drawText(area, int(opt.displayAlignment | Qt::TextSingleLine), shown);
        painter->restore();
    }
};

} // namespace

// Stands in for a cell's own delegate while the table paints, so that every cell of the
// hovered row is painted as hovered, not only the cell under the mouse.
class RowHoverDelegate : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    QAbstractItemDelegate* target = nullptr;
    int hoveredRow = -1;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        opt.state.setFlag(QStyle::State_MouseOver, index.row() == hoveredRow);
        target->paint(painter, opt, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return target->sizeHint(option, index);
    }
};

SortableTable::SortableTable(QWidget* parent)
    : QTableView(parent)
    , m_proxy(new TableSortProxy(this))
    , m_rowHover(new RowHoverDelegate(this))
{
    QTableView::setModel(m_proxy);
    setItemDelegate(new CellDelegate(this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The view's own sorting would take over header clicks with its own cycle.
    setSortingEnabled(false);

    QHeaderView* rows = verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(uniformRowHeight);
    rows->setMinimumSectionSize(uniformRowHeight);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Widths come from the columns' sizing alone, recomputed with every resize.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setTextElideMode(Qt::ElideRight);
    header->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this, &SortableTable::onHeaderClicked);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowSelected(toSourceRow(index));
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit openRequested(toSourceRow(index));
    });

    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnSizing();
        updateEmptyContent();
    });
    connect(m_proxy, &QAbstractItemModel::columnsInserted, this, &SortableTable::applyColumnSizing);
    connect(m_proxy, &QAbstractItemModel::columnsRemoved, this, &SortableTable::applyColumnSizing);
    connect(m_proxy, &QAbstractItemModel::headerDataChanged, this, &SortableTable::applyColumnSizing);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &SortableTable::updateEmptyContent);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &SortableTable::updateEmptyContent);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &SortableTable::updateEmptyContent);
}

void SortableTable::setSourceModel(QAbstractItemModel* model)
{
    m_proxy->setSourceModel(model);
    applyColumnSizing();
    updateEmptyContent();
}

QAbstractItemModel* SortableTable::sourceModel() const { return m_proxy->sourceModel(); }

void SortableTable::setColumnSizing(int column, int minimumWidth, int weight)
{
    m_sizing.insert(column, {qMax(0, minimumWidth), qMax(0, weight)});
    applyColumnSizing();
}

int SortableTable::columnMinimumWidth(int column) const
{
    return qMax(sizingOf(column).minimum, labelWidth(column));
}

int SortableTable::columnWeight(int column) const { return sizingOf(column).weight; }

SortableTable::ColumnSizing SortableTable::sizingOf(int column) const
{
    if (const auto it = m_sizing.constFind(column); it != m_sizing.constEnd())
        return *it;
    const int width = m_proxy->headerData(column, Qt::Horizontal, TableRole::Width).toInt();
    if (width > 0)
        return {width, 0};
    return {defaultMinimumWidth, 1};
}

int SortableTable::labelWidth(int column) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return 0;
    // Measured with room for the sort mark, so that sorting never moves the columns.
    QString label = source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (isColumnSortable(column))
        label += QStringLiteral(" ▲");
    const QHeaderView* header = horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = Qt::Horizontal;
    option.section = column;
    option.text = label;
    option.textAlignment = header->defaultAlignment();
    // As the header measures its sections: in bold, which a highlighted section uses.
    QFont font = header->font();
    font.setBold(true);
    option.fontMetrics = QFontMetrics(font);
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

void SortableTable::applyColumnSizing()
{
    // Setting widths can resize the viewport (a scroll bar comes or goes), which lands here.
    if (m_sizingColumns)
        return;
    m_sizingColumns = true;

    struct Column {
        int index;
        int floor;
        int weight;
    };
    QList<Column> columns;
    int floors = 0;
    int weights = 0;
    for (int column = 0; column < m_proxy->columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        const int weight = sizingOf(column).weight;
        columns.append({column, columnMinimumWidth(column), weight});
        floors += columns.last().floor;
        weights += weight;
    }

    // Left over after the minimums; with no weights at all, the last column takes it, so
    // that the rows' lines and the header run to the right edge.
    int spare = qMax(0, viewport()->width() - floors);
    int lastWeighted = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].weight > 0 || (weights == 0 && i == columns.size() - 1))
            lastWeighted = i;
    }
    const int shared = spare;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        int width = column.floor;
        if (i == lastWeighted) {
            width += spare;   // the rounding remainder too
        } else if (weights > 0 && column.weight > 0) {
            const int share = int(qint64(shared) * column.weight / weights);
            width += share;
            spare -= share;
        }
        setColumnWidth(column.index, width);
    }
    m_sizingColumns = false;
}

void SortableTable::setSort(int column, Qt::SortOrder order) { m_proxy->sort(column, order); }
int SortableTable::sortColumn() const { return m_proxy->sortColumn(); }
Qt::SortOrder SortableTable::sortOrder() const { return m_proxy->sortOrder(); }

bool SortableTable::isColumnSortable(int column) const
{
    return column >= 0 && m_proxy->headerData(column, Qt::Horizontal, TableRole::Sortable).toBool();
}

void SortableTable::onHeaderClicked(int column)
{
    if (!isColumnSortable(column))
        return;
    if (column == sortColumn()) {
        setSort(column, sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    } else {
        setSort(column, Qt::AscendingOrder);
    }
}

void SortableTable::setEmptyContent(QWidget* content)
{
    delete m_empty;
    m_empty = content;
    if (m_empty) {
        m_empty->setParent(this);
        m_empty->setGeometry(rect());
    }
    updateEmptyContent();
}

void SortableTable::updateEmptyContent()
{
    const bool showEmpty = m_empty && m_proxy->rowCount() == 0;
    horizontalHeader()->setVisible(!showEmpty);
    if (m_empty) {
        m_empty->setVisible(showEmpty);
        if (showEmpty)
            m_empty->raise();
    }
}

void SortableTable::resizeEvent(QResizeEvent* event)
{
    // Comes for the viewport's resizes as well, as when a scroll bar appears.
    QTableView::resizeEvent(event);
    if (m_empty)
        m_empty->setGeometry(rect());
    applyColumnSizing();
}

bool SortableTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        roundHeaderCorners();
    return QTableView::eventFilter(watched, event);
}

void SortableTable::roundHeaderCorners()
{
    // The header is square and would paint over the frame's rounded top corners; cut the
    // corners that touch the frame so its border shows whole.
    QHeaderView* header = horizontalHeader();
    const int radius = frameRadius - frameWidth();
    if (radius <= 0) {
        header->clearMask();
        return;
    }
    const QRect frame = contentsRect();
    const QRect geometry = header->geometry();
    QRegion shape(header->rect());
    auto cut = [&shape, radius](const QRect& square, const QRect& circle) {
        shape -= QRegion(square) - QRegion(circle, QRegion::Ellipse);
    };
    if (geometry.left() <= frame.left())
        cut(QRect(0, 0, radius, radius), QRect(0, 0, 2 * radius, 2 * radius));
    if (geometry.right() >= frame.right()) {
        const int right = header->width();
        cut(QRect(right - radius, 0, radius, radius), QRect(right - 2 * radius, 0, 2 * radius, 2 * radius));
    }
    header->setMask(shape);
}

void SortableTable::paintEvent(QPaintEvent* event)
{
    m_painting = true;
    QTableView::paintEvent(event);
    m_painting = false;
}

QAbstractItemDelegate* SortableTable::itemDelegateForIndex(const QModelIndex& index) const
{
    QAbstractItemDelegate* delegate = QTableView::itemDelegateForIndex(index);
    if (!m_painting || !delegate)
        return delegate;
    m_rowHover->target = delegate;
    m_rowHover->hoveredRow = m_hoveredRow;
    return m_rowHover;
}

bool SortableTable::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hoverAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::MouseMove:
        hoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHoveredRow(-1);
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

void SortableTable::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Another row has come under a mouse that did not move.
    if (dy != 0 && viewport()->underMouse())
        hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
}

void SortableTable::hoverAt(const QPoint& viewportPos)
{
    setHoveredRow(viewport()->rect().contains(viewportPos) ? rowAt(viewportPos.y()) : -1);
}

void SortableTable::setHoveredRow(int row)
{
    if (row == m_hoveredRow)
        return;
    const int previous = std::exchange(m_hoveredRow, row);
    updateRow(previous);
    updateRow(row);
}

void SortableTable::updateRow(int row)
{
    if (row < 0 || row >= m_proxy->rowCount())
        return;
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

int SortableTable::hoveredSourceRow() const
{
    if (m_hoveredRow < 0 || m_hoveredRow >= m_proxy->rowCount())
        return -1;
    return toSourceRow(m_proxy->index(m_hoveredRow, 0));
}

int SortableTable::toSourceRow(const QModelIndex& proxyIndex) const
{
    return m_proxy->mapToSource(proxyIndex).row();
}
void SortableTable::selectSourceRow(int sourceRow)
{
    QAbstractItemModel* source = sourceModel();
    if (!source || sourceRow < 0 || sourceRow >= source->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_proxy->mapFromSource(source->index(sourceRow, 0));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

int SortableTable::selectedSourceRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : toSourceRow(rows.first());
}

int SortableTable::sourceRowAt(const QPoint& viewportPos) const
{
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? toSourceRow(index) : -1;
}

void SortableTable::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit openRequested(toSourceRow(currentIndex()));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SortableTable::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex index;
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
    } else {
        index = currentIndex();
        if (index.isValid())
            globalPos = viewport()->mapToGlobal(visualRect(index).center());
    }
    if (!index.isValid()) {
        event->ignore();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    event->accept();
    emit contextRequested(toSourceRow(index), globalPos);
}
