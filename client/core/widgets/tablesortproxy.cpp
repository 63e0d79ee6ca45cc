#include "core/widgets/tablesortproxy.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace {

// More separate runs of rows coming or going than this reach the view as one layout change:
// each insertion or removal costs the view a pass over all its rows.
constexpr int kMaxRowSignals = 16;
// More rows coming or going at once than this re-sort a column whole rather than one by one.
constexpr int kMaxSingleUpdates = 64;

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Accents go: "é" compares as "e", whatever the collator's strength does with them.
QString foldAccents(const QString& text)
{
    // Most sort texts are plain ASCII, which has no accents to fold.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text;
    QString folded = text.normalized(QString::NormalizationForm_D);
    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return folded;
}

QString sortText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

QStringList searchWords(const QString& query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return query.toLower().split(blanks, Qt::SkipEmptyParts);
}

} // namespace

TableSortProxy::TableSortProxy(QObject* parent)
    : QAbstractProxyModel(parent)
    , m_collator(QLocale(QLocale::English, QLocale::UnitedStates))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
}

TableSortProxy::~TableSortProxy() = default;

void TableSortProxy::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    for (const auto& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    QAbstractProxyModel::setSourceModel(source);
    connectSource(source);
    m_orders.clear();
    rebuildAll();
    endResetModel();
}

void TableSortProxy::connectSource(QAbstractItemModel* source)
{
    if (!source)
        return;
    using Model = QAbstractItemModel;
    auto reset = [this] { onAboutToReset(); };
    auto resetDone = [this] { onReset(); };
    m_sourceConnections = {
        connect(source, &Model::dataChanged, this, &TableSortProxy::onDataChanged),
        connect(source, &Model::headerDataChanged, this,
                [this](Qt::Orientation orientation, int first, int last) {
                    if (orientation == Qt::Horizontal)
                        emit headerDataChanged(orientation, first, last);
                }),
        connect(source, &Model::rowsAboutToBeRemoved, this, &TableSortProxy::onRowsAboutToBeRemoved),
        connect(source, &Model::rowsRemoved, this, &TableSortProxy::onRowsRemoved),
        connect(source, &Model::rowsInserted, this, &TableSortProxy::onRowsInserted),
        connect(source, &Model::rowsAboutToBeMoved, this, [this] { onLayoutAboutToBeChanged(); }),
        connect(source, &Model::rowsMoved, this, [this] { onLayoutChanged(); }),
        connect(source, &Model::layoutAboutToBeChanged, this, [this] { onLayoutAboutToBeChanged(); }),
        connect(source, &Model::layoutChanged, this, [this] { onLayoutChanged(); }),
        connect(source, &Model::modelAboutToBeReset, this, reset),
        connect(source, &Model::modelReset, this, resetDone),
        // Columns never change in these tables; when they do, everything is read again.
        connect(source, &Model::columnsAboutToBeInserted, this, reset),
        connect(source, &Model::columnsInserted, this, resetDone),
        connect(source, &Model::columnsAboutToBeRemoved, this, reset),
        connect(source, &Model::columnsRemoved, this, resetDone),
        connect(source, &Model::columnsAboutToBeMoved, this, reset),
        connect(source, &Model::columnsMoved, this, resetDone),
    };
}

int TableSortProxy::sourceRows() const
{
    return sourceModel() ? sourceModel()->rowCount() : 0;
}

// --- The proxy's own rows -------------------------------------------------------------------

QModelIndex TableSortProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TableSortProxy::parent(const QModelIndex&) const { return {}; }

QModelIndex TableSortProxy::sibling(int row, int column, const QModelIndex&) const
{
    return index(row, column);
}

int TableSortProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_proxyToSource.size());
}

int TableSortProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool TableSortProxy::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QModelIndex TableSortProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.model() != this
        || size_t(proxyIndex.row()) >= m_proxyToSource.size())
        return {};
    return sourceModel()->index(m_proxyToSource[size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex TableSortProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() || sourceIndex.parent().isValid()
        || size_t(sourceIndex.row()) >= m_sourceToProxy.size())
        return {};
    const int row = m_sourceToProxy[size_t(sourceIndex.row())];
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

QVariant TableSortProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return {};
    if (orientation == Qt::Vertical) {
        if (size_t(section) >= m_proxyToSource.size())
            return {};
        return sourceModel()->headerData(m_proxyToSource[size_t(section)], orientation, role);
    }
    QVariant value = sourceModel()->headerData(section, orientation, role);
    if (role == Qt::DisplayRole && section == m_sortColumn && section >= 0) {
        return value.toString()
            + (m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" ▲") : QStringLiteral(" ▼"));
    }
    return value;
}

// --- Sorting and searching ------------------------------------------------------------------

void TableSortProxy::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount())
        column = -1;
    m_sortColumn = column;
    m_sortOrder = order;
    if (column >= 0 && !m_orders[size_t(column)].built)
        buildOrder(column);
    showRows(visibleRows());
    if (const int columns = columnCount(); columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

void TableSortProxy::setSearch(const QString& query)
{
    m_search = query;
    QStringList words = searchWords(query);
    if (words == m_words)
        return;
    if (!words.isEmpty() && !m_textsRead) {
        const int rows = sourceRows();
        m_texts.resize(size_t(rows));
        for (int row = 0; row < rows; ++row)
            m_texts[size_t(row)] = searchTextAt(row);
        m_textsRead = true;
    }
    // Typing on: a row that missed a word misses the longer word too, so only the rows that
    // matched are looked at again.
    const bool narrowing = !m_words.isEmpty() && std::all_of(m_words.cbegin(), m_words.cend(), [&words](const QString& old) {
        return std::any_of(words.cbegin(), words.cend(), [&old](const QString& word) { return word.contains(old); });
    });
    m_words = std::move(words);
    for (size_t row = 0; row < m_matches.size(); ++row) {
        if (!narrowing || m_matches[row])
            m_matches[row] = matchesSearch(int(row));
    }
    showRows(visibleRows());
}

QString TableSortProxy::searchTextAt(int row) const
{
    const QAbstractItemModel* source = sourceModel();
    const QVariant text = source->index(row, 0).data(TableRole::SearchText);
    if (text.isValid())
        return text.toString().toLower();
    QStringList cells;
    for (int column = 0; column < source->columnCount(); ++column)
        cells << source->index(row, column).data(Qt::DisplayRole).toString();
    return cells.join(QLatin1Char(' ')).toLower();
}

bool TableSortProxy::matchesSearch(int row) const
{
    if (m_words.isEmpty())
        return true;
    const QString& text = m_texts[size_t(row)];
    for (const QString& word : m_words) {
        if (!text.contains(word))
            return false;
    }
    return true;
}

QVariant TableSortProxy::sortValueAt(int row, int column) const
{
    const QModelIndex cell = sourceModel()->index(row, column);
    QVariant value = cell.data(TableRole::SortValue);
    return value.isValid() ? value : cell.data(Qt::DisplayRole);
}

TableSortProxy::Key TableSortProxy::keyFor(ColumnOrder& order, const QVariant& value) const
{
    auto collated = [this, &order](const QString& text) {
        // One key per distinct text: columns such as status or technician repeat a few values
        // over thousands of rows, and folding plus collating is the expensive part.
        if (order.textKeys.size() > std::max(qsizetype(2) * qsizetype(order.keys.size()), qsizetype(50000)))
            order.textKeys.clear();
        auto it = order.textKeys.constFind(text);
        if (it == order.textKeys.constEnd())
            it = order.textKeys.insert(text, m_collator.sortKey(foldAccents(text)));
        return *it;
    };
    Key key;
    if (isNumber(value)) {
        key.isNumber = true;
        key.number = value.toDouble();
        if (order.texts > 0)
            key.collated = collated(sortText(value));
    } else {
        key.collated = collated(value.toString());
    }
    return key;
}

void TableSortProxy::countKey(ColumnOrder& order, const Key& key, int sign) const
{
    (key.isNumber ? order.numbers : order.texts) += sign;
}

int TableSortProxy::compareKeys(const Key& a, const Key& b) const
{
    if (a.isNumber && b.isNumber)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    if (a.collated && b.collated)
        return a.collated->compare(*b.collated);
    return a.isNumber ? -1 : (b.isNumber ? 1 : 0);
}

bool TableSortProxy::rowLess(const ColumnOrder& order, int a, int b) const
{
    const int c = compareKeys(order.keys[size_t(a)], order.keys[size_t(b)]);
    return c != 0 ? c < 0 : a < b;
}

int TableSortProxy::compareValues(const QVariant& a, const QVariant& b) const
{
    ColumnOrder scratch;
    scratch.texts = isNumber(a) && isNumber(b) ? 0 : 1;
    return compareKeys(keyFor(scratch, a), keyFor(scratch, b));
}

void TableSortProxy::buildOrder(int column)
{
    ColumnOrder& order = m_orders[size_t(column)];
    const int rows = sourceRows();
    QHash<QString, QCollatorSortKey> known = std::move(order.textKeys);
    order = ColumnOrder();
    order.textKeys = std::move(known);
    order.keys.reserve(size_t(rows));
    std::vector<QVariant> values(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        values[size_t(row)] = sortValueAt(row, column);
        if (isNumber(values[size_t(row)]))
            ++order.numbers;
        else
            ++order.texts;
    }
    for (const QVariant& value : values)
        order.keys.push_back(keyFor(order, value));
    order.sorted.resize(size_t(rows));
    std::iota(order.sorted.begin(), order.sorted.end(), 0);
    std::stable_sort(order.sorted.begin(), order.sorted.end(), [this, &order](int a, int b) {
        return compareKeys(order.keys[size_t(a)], order.keys[size_t(b)]) < 0;
    });
    order.startsRun.assign(size_t(rows), 0);
    markRuns(order, 0, size_t(rows));
    order.built = true;
}

void TableSortProxy::markRuns(ColumnOrder& order, size_t from, size_t to) const
{
    to = std::min(to, order.sorted.size());
    for (size_t i = from; i < to; ++i) {
        order.startsRun[i] = i == 0
            || compareKeys(order.keys[size_t(order.sorted[i - 1])], order.keys[size_t(order.sorted[i])]) != 0;
    }
}

std::vector<int> TableSortProxy::visibleRows() const
{
    const int rows = int(m_hidden.size());
    std::vector<int> shown;
    shown.reserve(size_t(rows));
    auto shows = [this](int row) { return !m_hidden[size_t(row)] && m_matches[size_t(row)]; };
    if (m_sortColumn < 0 || size_t(m_sortColumn) >= m_orders.size() || !m_orders[size_t(m_sortColumn)].built) {
        for (int row = 0; row < rows; ++row) {
            if (shows(row))
                shown.push_back(row);
        }
        return shown;
    }
    const ColumnOrder& order = m_orders[size_t(m_sortColumn)];
    if (m_sortOrder == Qt::AscendingOrder) {
        for (int row : order.sorted) {
            if (shows(row))
                shown.push_back(row);
        }
        return shown;
    }
    // Descending: the runs of equal values backwards, each run still in source order.
    for (qsizetype end = qsizetype(order.sorted.size()); end > 0;) {
        qsizetype start = end - 1;
        while (start > 0 && !order.startsRun[size_t(start)])
            --start;
        for (qsizetype i = start; i < end; ++i) {
            if (const int row = order.sorted[size_t(i)]; shows(row))
                shown.push_back(row);
        }
        end = start;
    }
    return shown;
}

// --- Telling the view -----------------------------------------------------------------------

void TableSortProxy::indexSourceRows()
{
    m_sourceToProxy.assign(m_hidden.size(), -1);
    for (size_t row = 0; row < m_proxyToSource.size(); ++row)
        m_sourceToProxy[size_t(m_proxyToSource[row])] = int(row);
}

void TableSortProxy::showRows(std::vector<int> next)
{
    if (next == m_proxyToSource)
        return;
    std::vector<int> place(m_sourceToProxy.size(), -1);
    for (size_t i = 0; i < next.size(); ++i)
        place[size_t(next[i])] = int(i);

    // Rows that stay must keep their order for plain insertions and removals to do.
    int runs = 0;
    int lastPlace = -1;
    for (size_t i = 0; i < m_proxyToSource.size(); ++i) {
        const int at = place[size_t(m_proxyToSource[i])];
        if (at < 0) {
            if (i == 0 || place[size_t(m_proxyToSource[i - 1])] >= 0)
                ++runs;
        } else if (at < lastPlace) {
            layoutTo(std::move(next));
            return;
        } else {
            lastPlace = at;
        }
    }
    std::vector<char> added(next.size());
    for (size_t i = 0; i < next.size(); ++i) {
        added[i] = m_sourceToProxy[size_t(next[i])] < 0;
        if (added[i] && (i == 0 || !added[i - 1]))
            ++runs;
    }
    if (runs > kMaxRowSignals) {
        layoutTo(std::move(next));
        return;
    }

    for (qsizetype last = qsizetype(m_proxyToSource.size()) - 1; last >= 0; --last) {
        if (place[size_t(m_proxyToSource[size_t(last)])] >= 0)
            continue;
        qsizetype first = last;
        while (first > 0 && place[size_t(m_proxyToSource[size_t(first - 1)])] < 0)
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_proxyToSource.erase(m_proxyToSource.begin() + first, m_proxyToSource.begin() + last + 1);
        indexSourceRows();
        endRemoveRows();
        last = first;
    }
    for (size_t first = 0; first < next.size(); ++first) {
        if (!added[first])
            continue;
        size_t last = first;
        while (last + 1 < next.size() && added[last + 1])
            ++last;
        beginInsertRows({}, int(first), int(last));
        m_proxyToSource.insert(m_proxyToSource.begin() + qsizetype(first), next.begin() + qsizetype(first),
                               next.begin() + qsizetype(last) + 1);
        indexSourceRows();
        endInsertRows();
        first = last;
    }
}

void TableSortProxy::layoutTo(std::vector<int> next)
{
    // Only rows move, come or go; the columns stay, and so do their widths in the header.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(size_t(from.size()));
    for (const QModelIndex& index : from) {
        const size_t row = size_t(index.row());
        sources.push_back(row < m_proxyToSource.size() ? m_proxyToSource[row] : -1);
    }
    m_proxyToSource = std::move(next);
    indexSourceRows();
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int source = sources[size_t(i)];
        const int row = source >= 0 ? m_sourceToProxy[size_t(source)] : -1;
        to.append(row >= 0 ? createIndex(row, from[i].column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- Following the source -------------------------------------------------------------------

void TableSortProxy::rebuildAll()
{
    const int rows = sourceRows();
    const int columns = columnCount();
    std::vector<int> built;
    for (size_t column = 0; column < m_orders.size(); ++column) {
        if (m_orders[column].built && int(column) < columns)
            built.push_back(int(column));
    }
    m_orders.clear();
    m_orders.resize(size_t(std::max(columns, 0)));
    m_hidden.assign(size_t(rows), 0);
    m_matches.assign(size_t(rows), 1);
    m_texts.clear();
    m_textsRead = false;
    if (const QAbstractItemModel* source = sourceModel()) {
        for (int row = 0; row < rows; ++row)
            m_hidden[size_t(row)] = source->index(row, 0).data(TableRole::Hidden).toBool();
        if (!m_words.isEmpty()) {
            m_texts.resize(size_t(rows));
            for (int row = 0; row < rows; ++row)
                m_texts[size_t(row)] = searchTextAt(row);
            m_textsRead = true;
            for (int row = 0; row < rows; ++row)
                m_matches[size_t(row)] = matchesSearch(row);
        }
        for (int column : built)
            buildOrder(column);
        if (m_sortColumn >= 0 && m_sortColumn < columns && !m_orders[size_t(m_sortColumn)].built)
            buildOrder(m_sortColumn);
    }
    m_sourceToProxy.assign(size_t(rows), -1);
    m_proxyToSource = visibleRows();
    indexSourceRows();
}

void TableSortProxy::onAboutToReset()
{
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void TableSortProxy::onReset()
{
    rebuildAll();
    m_resetting = false;
    endResetModel();
}

void TableSortProxy::onLayoutAboutToBeChanged()
{
    emit layoutAboutToBeChanged();
    m_layoutFrom = persistentIndexList();
    m_layoutSource.clear();
    for (const QModelIndex& index : std::as_const(m_layoutFrom))
        m_layoutSource.append(QPersistentModelIndex(mapToSource(index)));
}

void TableSortProxy::onLayoutChanged()
{
    rebuildAll();
    QModelIndexList to;
    for (qsizetype i = 0; i < m_layoutFrom.size(); ++i) {
        const QModelIndex source = m_layoutSource[i];
        to.append(mapFromSource(source));
    }
    changePersistentIndexList(m_layoutFrom, to);
    m_layoutFrom.clear();
    m_layoutSource.clear();
    emit layoutChanged();
}

void TableSortProxy::onRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    auto shift = [first, count](std::vector<int>& rows) {
        for (int& row : rows) {
            if (row >= first)
                row += count;
        }
    };
    shift(m_proxyToSource);
    m_hidden.insert(m_hidden.begin() + first, size_t(count), 0);
    m_matches.insert(m_matches.begin() + first, size_t(count), 1);
    if (m_textsRead)
        m_texts.insert(m_texts.begin() + first, size_t(count), QString());
    indexSourceRows();
    const QAbstractItemModel* source = sourceModel();
    for (int row = first; row <= last; ++row) {
        m_hidden[size_t(row)] = source->index(row, 0).data(TableRole::Hidden).toBool();
        if (m_textsRead) {
            m_texts[size_t(row)] = searchTextAt(row);
            m_matches[size_t(row)] = matchesSearch(row);
        }
    }

    for (size_t column = 0; column < m_orders.size(); ++column) {
        ColumnOrder& order = m_orders[column];
        if (!order.built)
            continue;
        shift(order.sorted);
        order.keys.insert(order.keys.begin() + first, size_t(count), Key());
        if (count > kMaxSingleUpdates) {
            buildOrder(int(column));
            continue;
        }
        for (int row = first; row <= last; ++row) {
            const QVariant value = sortValueAt(row, int(column));
            // The first text in a column of numbers: the numbers need their written form now.
            if (!isNumber(value) && order.texts == 0 && order.numbers > 0) {
                buildOrder(int(column));
                break;
            }
            const Key key = keyFor(order, value);
            order.keys[size_t(row)] = key;
            countKey(order, key, 1);
            const auto at = std::lower_bound(order.sorted.begin(), order.sorted.end(), row,
                                             [this, &order](int a, int b) { return rowLess(order, a, b); });
            const size_t place = size_t(at - order.sorted.begin());
            order.sorted.insert(at, row);
            order.startsRun.insert(order.startsRun.begin() + qsizetype(place), 0);
            markRuns(order, place, place + 2);
        }
    }
    showRows(visibleRows());
}

void TableSortProxy::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    // Out of the view while the source still holds the rows, for anyone reading them meanwhile.
    std::vector<int> next;
    next.reserve(m_proxyToSource.size());
    for (int row : m_proxyToSource) {
        if (row < first || row > last)
            next.push_back(row);
    }
    showRows(std::move(next));
}

void TableSortProxy::onRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    auto shift = [last, count](std::vector<int>& rows) {
        for (int& row : rows) {
            if (row > last)
                row -= count;
        }
    };
    for (ColumnOrder& order : m_orders) {
        if (!order.built)
            continue;
        for (int row = first; row <= last; ++row)
            countKey(order, order.keys[size_t(row)], -1);
        if (count > kMaxSingleUpdates) {
            std::vector<int> sorted;
            sorted.reserve(order.sorted.size());
            for (int row : order.sorted) {
                if (row < first || row > last)
                    sorted.push_back(row);
            }
            order.sorted = std::move(sorted);
            order.keys.erase(order.keys.begin() + first, order.keys.begin() + last + 1);
            shift(order.sorted);
            order.startsRun.assign(order.sorted.size(), 0);
            markRuns(order, 0, order.sorted.size());
            continue;
        }
        for (int row = first; row <= last; ++row) {
            const auto at = std::lower_bound(order.sorted.begin(), order.sorted.end(), row,
                                             [this, &order](int a, int b) { return rowLess(order, a, b); });
            const size_t place = size_t(at - order.sorted.begin());
            order.sorted.erase(at);
            order.startsRun.erase(order.startsRun.begin() + qsizetype(place));
            markRuns(order, place, place + 1);
        }
        order.keys.erase(order.keys.begin() + first, order.keys.begin() + last + 1);
        shift(order.sorted);
    }
    m_hidden.erase(m_hidden.begin() + first, m_hidden.begin() + last + 1);
    m_matches.erase(m_matches.begin() + first, m_matches.begin() + last + 1);
    if (m_textsRead)
        m_texts.erase(m_texts.begin() + first, m_texts.begin() + last + 1);
    shift(m_proxyToSource);
    indexSourceRows();
}

void TableSortProxy::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid())
        return;
    const int first = topLeft.row();
    const int last = std::min(bottomRight.row(), int(m_hidden.size()) - 1);
    const bool any = roles.isEmpty();
    const QAbstractItemModel* source = sourceModel();
    bool moved = false;   // the shown rows or their order may differ
    if (any || roles.contains(TableRole::Hidden)) {
        for (int row = first; row <= last; ++row) {
            const char hidden = source->index(row, 0).data(TableRole::Hidden).toBool();
            moved = moved || hidden != m_hidden[size_t(row)];
            m_hidden[size_t(row)] = hidden;
        }
    }
    if (m_textsRead && (any || roles.contains(TableRole::SearchText) || roles.contains(Qt::DisplayRole))) {
        for (int row = first; row <= last; ++row) {
            m_texts[size_t(row)] = searchTextAt(row);
            const char matches = matchesSearch(row);
            moved = moved || matches != m_matches[size_t(row)];
            m_matches[size_t(row)] = matches;
        }
    }
    if (any || roles.contains(TableRole::SortValue) || roles.contains(Qt::DisplayRole)) {
        const int lastColumn = std::min(bottomRight.column(), int(m_orders.size()) - 1);
        for (int column = std::max(topLeft.column(), 0); column <= lastColumn; ++column) {
            ColumnOrder& order = m_orders[size_t(column)];
            if (!order.built)
                continue;
            for (int row = first; row <= last; ++row) {
                const QVariant value = sortValueAt(row, column);
                const Key& old = order.keys[size_t(row)];
                // The first text in a column of numbers: the numbers need their written form now.
                const int otherTexts = order.texts - (old.isNumber ? 0 : 1);
                const int otherNumbers = order.numbers - (old.isNumber ? 1 : 0);
                if (!isNumber(value) && otherTexts == 0 && otherNumbers > 0) {
                    buildOrder(column);
                    moved = true;
                    break;
                }
                Key key = keyFor(order, value);
                if (key.isNumber == old.isNumber && compareKeys(key, old) == 0) {
                    order.keys[size_t(row)] = std::move(key);
                    continue;
                }
                // Out of its place by the old value, into the new one by the new value.
                moved = moved || column == m_sortColumn;
                auto at = std::lower_bound(order.sorted.begin(), order.sorted.end(), row,
                                           [this, &order](int a, int b) { return rowLess(order, a, b); });
                size_t place = size_t(at - order.sorted.begin());
                order.sorted.erase(at);
                order.startsRun.erase(order.startsRun.begin() + qsizetype(place));
                markRuns(order, place, place + 1);
                countKey(order, old, -1);
                countKey(order, key, 1);
                order.keys[size_t(row)] = std::move(key);
                at = std::lower_bound(order.sorted.begin(), order.sorted.end(), row,
                                      [this, &order](int a, int b) { return rowLess(order, a, b); });
                place = size_t(at - order.sorted.begin());
                order.sorted.insert(at, row);
                order.startsRun.insert(order.startsRun.begin() + qsizetype(place), 0);
                markRuns(order, place, place + 2);
            }
        }
    }
    if (moved)
        showRows(visibleRows());

    int top = -1;
    int bottom = -1;
    for (int row = first; row <= last; ++row) {
        const int shown = m_sourceToProxy[size_t(row)];
        if (shown < 0)
            continue;
        top = top < 0 ? shown : std::min(top, shown);
        bottom = std::max(bottom, shown);
    }
    if (top >= 0)
        emit dataChanged(index(top, topLeft.column()), index(bottom, bottomRight.column()), roles);
}
