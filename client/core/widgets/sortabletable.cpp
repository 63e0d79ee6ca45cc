#include "core/widgets/sortabletable.h"

#include "core/widgets/tablesortproxy.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace {
constexpr int uniformRowHeight = 36;
}

SortableTable::SortableTable(QWidget* parent)
    : QTableView(parent)
    , m_proxy(new TableSortProxy(this))
{
    QTableView::setModel(m_proxy);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setMouseTracking(true);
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
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultSectionSize(140);
    header->setTextElideMode(Qt::ElideRight);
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
        applyColumnWidths();
        updateEmptyContent();
    });
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &SortableTable::updateEmptyContent);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &SortableTable::updateEmptyContent);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &SortableTable::updateEmptyContent);
}

void SortableTable::setSourceModel(QAbstractItemModel* model)
{
    m_proxy->setSourceModel(model);
    applyColumnWidths();
    updateEmptyContent();
}

QAbstractItemModel* SortableTable::sourceModel() const { return m_proxy->sourceModel(); }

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

void SortableTable::applyColumnWidths()
{
    for (int column = 0; column < m_proxy->columnCount(); ++column) {
        const int width = m_proxy->headerData(column, Qt::Horizontal, TableRole::Width).toInt();
        if (width > 0)
            setColumnWidth(column, width);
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
    QTableView::resizeEvent(event);
    if (m_empty)
        m_empty->setGeometry(rect());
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
