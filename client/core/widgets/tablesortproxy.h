#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QSortFilterProxyModel>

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
} // namespace TableRole

// Sorts rows the way people read them: numbers by value; texts ignoring case and accents,
// digit runs by value ("RO 9" before "RO 10"). Ties keep the source model's order in both
// directions. The sorted column's header ends in " ▲" or " ▼".
class TableSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TableSortProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Negative, zero or positive as a sorts before, with or after b (ascending).
    int compareValues(const QVariant& a, const QVariant& b) const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // A cell's sort value, prepared once per distinct value rather than on every comparison.
    struct Key {
        std::optional<double> number;
        QString text;   // accents folded away; only where there is no collated key
        std::optional<QCollatorSortKey> collated;
    };
    // A text's key, kept for reuse after the source changes.
    struct CachedKey {
        Key key;
        quint32 build = 0;   // the last ranks build that met the text
        int slot = 0;        // its key's place in that build
    };

    int compareKeys(const Key& a, const Key& b) const;
    // Each source row's place in the column's order, equal values sharing one; built on the
    // first comparison after a change, so a sort compares two integers per step.
    const std::vector<int>& ranksFor(int column) const;
    std::vector<int> buildRanks(int column) const;
    // Ranks go with any change of the source; text keys only with the source itself.
    void dropKeys();
    void dropTextKeys();
    void dropKeysOf(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    QCollator m_collator;
    mutable std::vector<std::vector<int>> m_ranks;   // per source column; empty: not built
    mutable QHash<QString, CachedKey> m_textKeys;   // texts of the last column ranked
    mutable int m_textKeysColumn = -1;
    mutable quint32 m_build = 0;
    QList<QMetaObject::Connection> m_sourceConnections;
};
