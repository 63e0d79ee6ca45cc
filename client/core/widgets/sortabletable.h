#pragma once

#include <QTableView>

class TableSortProxy;

// A table over any flat item model, sorted through a TableSortProxy. Columns whose header
// data says TableRole::Sortable sort on a header click: ascending first, then each click
// flips the direction. Rows have one uniform height and no widgets, so tens of thousands
// of rows stay smooth. Set the model with setSourceModel(); rows in the signals are rows
// of that model.
class SortableTable : public QTableView {
    Q_OBJECT
public:
    explicit SortableTable(QWidget* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const;
    TableSortProxy* proxy() const { return m_proxy; }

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

private:
    void onHeaderClicked(int column);
    void applyColumnWidths();
    void updateEmptyContent();
    int toSourceRow(const QModelIndex& proxyIndex) const;

    TableSortProxy* m_proxy = nullptr;
    QWidget* m_empty = nullptr;
};
