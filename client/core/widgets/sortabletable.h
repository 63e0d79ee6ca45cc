#pragma once

#include <QHash>
#include <QTableView>

class TableSortProxy;
class RowHoverDelegate;

// A table over any flat item model, sorted through a TableSortProxy. Columns whose header
// data says TableRole::Sortable sort on a header click: ascending first, then each click
// flips the direction. Rows have one uniform height and no widgets, so tens of thousands
// of rows stay smooth. Set the model with setSourceModel(); rows in the signals are rows
// of that model.
//
// Columns size themselves: each has a minimum width and a weight. The width the minimums
// leave is shared by weight; when the minimums do not fit, every column keeps its minimum
// and the table scrolls sideways. No column is ever narrower than its header label.
// Without setColumnSizing() a column whose header gives a TableRole::Width is fixed at that
// width, and any other column has weight 1 and defaultMinimumWidth.
class SortableTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int defaultMinimumWidth = 100;

    explicit SortableTable(QWidget* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const;
    TableSortProxy* proxy() const { return m_proxy; }

    // Weight 0 fixes the column at its minimum (or at its header label when that is wider).
    void setColumnSizing(int column, int minimumWidth, int weight);
    int columnMinimumWidth(int column) const;
    int columnWeight(int column) const;

    // The sort state; column -1 keeps the source model's order.
    void setSort(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    bool isColumnSortable(int column) const;

    // Shown instead of the table (header included) while the model has no rows.
    // The table takes ownership.
    void setEmptyContent(QWidget* content);

    // Selects a row of the source model, as when the caller remembers the selected record;
    // -1 clears the selection.
    void selectSourceRow(int sourceRow);
    int selectedSourceRow() const;
    int sourceRowAt(const QPoint& viewportPos) const;
    // The row under the mouse, lit across all its cells; -1 for none.
    int hoveredSourceRow() const;

signals:
    void rowSelected(int sourceRow);
    // Double-click or Enter on a row.
    void openRequested(int sourceRow);
    // Right-click (or the menu key) on a row, which is selected first.
    void contextRequested(int sourceRow, const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    QAbstractItemDelegate* itemDelegateForIndex(const QModelIndex& index) const override;

private:
    struct ColumnSizing {
        int minimum = 0;
        int weight = 0;
    };

    void onHeaderClicked(int column);
    ColumnSizing sizingOf(int column) const;
    int labelWidth(int column) const;
    void applyColumnSizing();
    void updateEmptyContent();
    void setHoveredRow(int row);
    void hoverAt(const QPoint& viewportPos);
    void updateRow(int row);
    void roundHeaderCorners();
    int toSourceRow(const QModelIndex& proxyIndex) const;

    TableSortProxy* m_proxy = nullptr;
    QWidget* m_empty = nullptr;
    QHash<int, ColumnSizing> m_sizing;
    bool m_sizingColumns = false;
    int m_hoveredRow = -1;   // a row of the view
    bool m_painting = false;
    RowHoverDelegate* m_rowHover = nullptr;
};
