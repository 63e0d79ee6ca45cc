#pragma once

#include <QAbstractProxyModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>

#include <optional>
#include <vector>

// What a table model tells a SortableTable beyond its display texts.
namespace TableRole {
// data(): the cell's sort value, a number or a text. Without one, the display text is used.
inline constexpr int SortValue = Qt::UserRole;
// headerData(): true for a column that sorts when its header is clicked.
inline constexpr int Sortable = Qt::UserRole + 1;
// headerData(): the column's initial width in pixels, when it has one.
inline constexpr int Width = Qt::UserRole + 2;
// data() of a row's first cell: the text the search box looks in. Without one, the row's
// display texts.
inline constexpr int SearchText = Qt::UserRole + 3;
// data() of a row's first cell: true while the model wants the row left out (a tab, say). A
// model changes it with dataChanged() for this role.
inline constexpr int Hidden = Qt::UserRole + 4;
} // namespace TableRole

// Sorts and searches a flat table for a view, the way people read it: numbers by value; texts
// ignoring case and accents, digit runs by value ("RO 9" before "RO 10"). Ties keep the source
// model's order in both directions. The sorted column's header ends in " ▲" or " ▼".
//
// Built for tens of thousands of rows that change a few at a time. Each column sorted once keeps
// its order of all rows, kept up to date as rows come, change and go, so sorting by it again
// costs no comparison. Searching keeps that order too: a keystroke only scans each row's search
// text (read once and kept, in lower case) and picks the matching rows in the kept order. A few
// rows coming or going reach the view as row insertions and removals; anything larger (a
// search, a re-sort) as one layout change that keeps the selection where its row still shows.
class TableSortProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TableSortProxy(QObject* parent = nullptr);
    ~TableSortProxy() override;

    void setSourceModel(QAbstractItemModel* source) override;

    // Column -1 keeps the source model's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Shows only the rows whose search text holds every word of `query`, in any case; blanks
    // separate the words. An empty query shows every row.
    void setSearch(const QString& query);
    QString search() const { return m_search; }

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Negative, zero or positive as a sorts before, with or after b (ascending).
    int compareValues(const QVariant& a, const QVariant& b) const;

private:
    // A cell's sort value, prepared once per row rather than on every comparison.
    struct Key {
        double number = 0;
        bool isNumber = false;
        // Texts always; numbers only in a column that holds texts too, which they meet by their
        // written form.
        std::optional<QCollatorSortKey> collated;
    };
    // A column's order of all source rows, ascending, ties by source row.
    struct ColumnOrder {
        bool built = false;
        std::vector<Key> keys;         // by source row
        std::vector<int> sorted;       // source rows
        std::vector<char> startsRun;   // by place in `sorted`: its key differs from the one before
        QHash<QString, QCollatorSortKey> textKeys;   // one collation per distinct text
        int texts = 0;
        int numbers = 0;
    };

    void connectSource(QAbstractItemModel* source);
    int sourceRows() const;
    QVariant sortValueAt(int row, int column) const;
    Key keyFor(ColumnOrder& order, const QVariant& value) const;
    void countKey(ColumnOrder& order, const Key& key, int sign) const;
    int compareKeys(const Key& a, const Key& b) const;
    bool rowLess(const ColumnOrder& order, int a, int b) const;
    void buildOrder(int column);
    void markRuns(ColumnOrder& order, size_t from, size_t to) const;
    QString searchTextAt(int row) const;
    bool matchesSearch(int row) const;

    // Everything read from the source again, as after a reset.
    void rebuildAll();
    // The rows to show, in order, from the kept orders and the filters.
    std::vector<int> visibleRows() const;
    // Moves the view from the rows shown now to `next`.
    void showRows(std::vector<int> next);
    void layoutTo(std::vector<int> next);
    void indexSourceRows();

    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onLayoutAboutToBeChanged();
    void onLayoutChanged();
    void onAboutToReset();
    void onReset();

    QCollator m_collator;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_search;
    QStringList m_words;   // lower case

    std::vector<ColumnOrder> m_orders;   // by source column
    std::vector<char> m_hidden;          // by source row
    std::vector<char> m_matches;         // by source row: passes the search
    std::vector<QString> m_texts;        // by source row, lower case; read at the first search
    bool m_textsRead = false;

    std::vector<int> m_proxyToSource;
    std::vector<int> m_sourceToProxy;    // -1: not shown

    // Across a layout change of the source: the source cells of the persistent indexes.
    QModelIndexList m_layoutFrom;
    QList<QPersistentModelIndex> m_layoutSource;
    bool m_resetting = false;
    QList<QMetaObject::Connection> m_sourceConnections;
};
