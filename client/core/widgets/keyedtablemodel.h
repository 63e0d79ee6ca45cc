#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <algorithm>
#include <utility>
#include <vector>

// A table model over records with ids. replaceRows() turns a new list of the records into row
// signals: rows whose record went are removed, new records inserted in their places, and rows
// whose record changed get dataChanged(); the other rows stay untouched, so a view over tens of
// thousands of rows keeps its sorting, selection and scroll position at the cost of the rows
// that changed. Only a list replaced whole (nothing kept, or either side empty) resets.
class KeyedTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // `idOf(row)` gives a record's id; `same(a, b)` whether two versions of a record look the
    // same. Records sharing an id are told apart by their order.
    template <typename Row, typename IdOf, typename Same>
    void replaceRows(QList<Row>& rows, QList<Row> next, IdOf idOf, Same same);

    // New versions of some rows, by index (the records keep their places and ids).
    template <typename Row>
    void replaceRowsAt(QList<Row>& rows, QList<std::pair<qsizetype, Row>> changed);

    // Every row's data changed under `roles` (all roles when empty); in few signals for a large
    // table.
    void rowsChanged(const std::vector<int>& rows, const QList<int>& roles = {});

private:
    using Key = std::pair<qint64, int>;   // id, how many earlier rows had it

    template <typename Row, typename IdOf>
    static std::vector<Key> keysOf(const QList<Row>& rows, IdOf idOf);
    // Puts the rows in the order `to` gives (old position to new one), keeping persistent
    // indexes on their records.
    void permute(const std::vector<int>& to);
};

template <typename Row, typename IdOf>
std::vector<KeyedTableModel::Key> KeyedTableModel::keysOf(const QList<Row>& rows, IdOf idOf)
{
    std::vector<Key> keys;
    keys.reserve(size_t(rows.size()));
    QHash<qint64, int> seen;
    for (const Row& row : rows) {
        const qint64 id = idOf(row);
        keys.emplace_back(id, seen[id]++);
    }
    return keys;
}

template <typename Row>
void KeyedTableModel::replaceRowsAt(QList<Row>& rows, QList<std::pair<qsizetype, Row>> changed)
{
    if (changed.isEmpty())
        return;
    std::vector<int> places;
    places.reserve(size_t(changed.size()));
    for (auto& [i, row] : changed) {
        rows[i] = std::move(row);
        places.push_back(int(i));
    }
    rowsChanged(places);
}

template <typename Row, typename IdOf, typename Same>
void KeyedTableModel::replaceRows(QList<Row>& rows, QList<Row> next, IdOf idOf, Same same)
{
    if (rows.isEmpty() || next.isEmpty()) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
        return;
    }
    // Usually the same records in the same places, a few of them changed.
    bool aligned = rows.size() == next.size();
    for (qsizetype i = 0; aligned && i < rows.size(); ++i)
        aligned = idOf(rows.at(i)) == idOf(next.at(i));
    if (aligned) {
        std::vector<int> changed;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!same(rows.at(i), next.at(i)))
                changed.push_back(int(i));
        }
        rows = std::move(next);
        rowsChanged(changed);
        return;
    }

    // Records added or removed at the front or the back leave the others aligned: only the
    // middle needs looking up.
    qsizetype head = 0;
    while (head < rows.size() && head < next.size() && idOf(rows.at(head)) == idOf(next.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < rows.size() - head && tail < next.size() - head
           && idOf(rows.at(rows.size() - 1 - tail)) == idOf(next.at(next.size() - 1 - tail)))
        ++tail;
    if (head + tail == rows.size() || head + tail == next.size()) {
        std::vector<int> changed;
        auto compare = [&](qsizetype oldRow, qsizetype newRow) {
            if (!same(rows.at(oldRow), next.at(newRow)))
                changed.push_back(int(newRow));
        };
        for (qsizetype i = 0; i < head; ++i)
            compare(i, i);
        for (qsizetype i = 0; i < tail; ++i)
            compare(rows.size() - 1 - i, next.size() - 1 - i);
        if (head + tail < rows.size()) {
            beginRemoveRows({}, int(head), int(rows.size() - tail - 1));
            rows.remove(head, rows.size() - tail - head);
            endRemoveRows();
        } else if (head + tail < next.size()) {
            beginInsertRows({}, int(head), int(next.size() - tail - 1));
            for (qsizetype i = head; i < next.size() - tail; ++i)
                rows.insert(i, next.at(i));
            endInsertRows();
        }
        std::sort(changed.begin(), changed.end());
        rows = std::move(next);
        rowsChanged(changed);
        return;
    }

    const std::vector<Key> oldKeys = keysOf(rows, idOf);
    const std::vector<Key> newKeys = keysOf(next, idOf);
    QHash<Key, int> oldPlace;
    oldPlace.reserve(qsizetype(oldKeys.size()));
    for (size_t i = 0; i < oldKeys.size(); ++i)
        oldPlace.insert(oldKeys[i], int(i));
    std::vector<int> from(newKeys.size(), -1);   // each new row's old position
    std::vector<char> stays(oldKeys.size(), 0);
    bool anyStays = false;
    for (size_t i = 0; i < newKeys.size(); ++i) {
        if (const auto it = oldPlace.constFind(newKeys[i]); it != oldPlace.constEnd()) {
            from[i] = *it;
            stays[size_t(*it)] = 1;
            anyStays = true;
        }
    }
    if (!anyStays) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
        return;
    }

    // Gone records, the last run first so that the earlier positions hold.
    for (qsizetype last = rows.size() - 1; last >= 0; --last) {
        if (stays[size_t(last)])
            continue;
        qsizetype first = last;
        while (first > 0 && !stays[size_t(first - 1)])
            --first;
        beginRemoveRows({}, int(first), int(last));
        rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }

    bool ordered = true;
    int lastFrom = -1;
    for (int old : from) {
        if (old < 0)
            continue;
        ordered = ordered && old > lastFrom;
        lastFrom = old;
    }
    if (ordered) {
        // New records in their places, front to back.
        for (size_t first = 0; first < from.size(); ++first) {
            if (from[first] >= 0)
                continue;
            size_t last = first;
            while (last + 1 < from.size() && from[last + 1] < 0)
                ++last;
            beginInsertRows({}, int(first), int(last));
            for (size_t i = first; i <= last; ++i)
                rows.insert(qsizetype(i), next.at(qsizetype(i)));
            endInsertRows();
            first = last;
        }
    } else {
        // The kept records changed their order: new ones go to the end, then all move at once.
        std::vector<int> to;   // current position to new position
        to.reserve(from.size());
        std::vector<int> newPlaceOfOld(oldKeys.size(), -1);
        for (size_t i = 0; i < from.size(); ++i) {
            if (from[i] >= 0)
                newPlaceOfOld[size_t(from[i])] = int(i);
        }
        for (size_t old = 0; old < oldKeys.size(); ++old) {
            if (stays[old])
                to.push_back(newPlaceOfOld[old]);
        }
        QList<int> added;
        for (size_t i = 0; i < from.size(); ++i) {
            if (from[i] < 0)
                added.append(int(i));
        }
        if (!added.isEmpty()) {
            const int first = int(rows.size());
            beginInsertRows({}, first, first + int(added.size()) - 1);
            for (int i : std::as_const(added)) {
                rows.append(next.at(i));
                to.push_back(i);
            }
            endInsertRows();
        }
        std::vector<int> changed;
        for (size_t current = 0; current < to.size(); ++current) {
            const qsizetype place = to[current];
            if (from[size_t(place)] >= 0 && !same(rows.at(qsizetype(current)), next.at(place)))
                changed.push_back(int(place));
        }
        std::sort(changed.begin(), changed.end());
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        permute(to);
        rows = std::move(next);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        rowsChanged(changed);
        return;
    }

    std::vector<int> changed;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (from[size_t(i)] >= 0 && !same(rows.at(i), next.at(i)))
            changed.push_back(int(i));
    }
    rows = std::move(next);
    rowsChanged(changed);
}
