#include "core/widgets/keyedtablemodel.h"

void KeyedTableModel::rowsChanged(const std::vector<int>& rows, const QList<int>& roles)
{
    const int lastColumn = columnCount() - 1;
    if (lastColumn < 0)
        return;
    for (size_t first = 0; first < rows.size(); ++first) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        emit dataChanged(index(rows[first], 0), index(rows[last], lastColumn), roles);
        first = last;
    }
}

void KeyedTableModel::permute(const std::vector<int>& to)
{
    const QModelIndexList from = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(from.size());
    for (const QModelIndex& index : from) {
        const size_t row = size_t(index.row());
        moved.append(row < to.size() ? createIndex(to[row], index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, moved);
}
