#pragma once

#include <QCollator>
#include <QCollatorSortKey>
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
    // A cell's sort value, prepared once per sort rather than on every comparison.
    struct Key {
        std::optional<double> number;
        QString text;   // case and accents folded away
        std::optional<QCollatorSortKey> collated;
    };

    Key makeKey(const QVariant& value) const;
    int compareKeys(const Key& a, const Key& b) const;
    const Key& keyFor(const QModelIndex& sourceIndex) const;
    void dropKeys();

    QCollator m_collator;
    mutable std::vector<Key> m_keys;
    mutable int m_keysColumn = -1;
    QList<QMetaObject::Connection> m_sourceConnections;
};
