#include "core/widgets/tablesortproxy.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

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

} // namespace

TableSortProxy::TableSortProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_collator(QLocale(QLocale::English, QLocale::UnitedStates))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
    setDynamicSortFilter(true);
}

void TableSortProxy::setSourceModel(QAbstractItemModel* source)
{
    for (const auto& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    dropKeys();
    dropTextKeys();
    // Connected before the base class connects its own handlers, so that the prepared keys
    // are gone before it re-sorts changed rows.
    if (source) {
        auto drop = [this] { dropKeys(); };
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::dataChanged, this, &TableSortProxy::dropKeysOf),
            connect(source, &QAbstractItemModel::rowsInserted, this, drop),
            connect(source, &QAbstractItemModel::rowsRemoved, this, drop),
            connect(source, &QAbstractItemModel::rowsMoved, this, drop),
            connect(source, &QAbstractItemModel::modelReset, this, drop),
            connect(source, &QAbstractItemModel::layoutChanged, this, drop),
            connect(source, &QAbstractItemModel::columnsInserted, this, drop),
            connect(source, &QAbstractItemModel::columnsRemoved, this, drop),
            connect(source, &QAbstractItemModel::columnsMoved, this, drop),
        };
    }
    QSortFilterProxyModel::setSourceModel(source);
}

void TableSortProxy::sort(int column, Qt::SortOrder order)
{
    // The prepared ranks stay: they only go stale when the source model changes.
    QSortFilterProxyModel::sort(column, order);
    if (const int columns = columnCount(); columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

QVariant TableSortProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    QVariant value = QSortFilterProxyModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == sortColumn()
        && section >= 0) {
        return value.toString()
            + (sortOrder() == Qt::AscendingOrder ? QStringLiteral(" ▲") : QStringLiteral(" ▼"));
    }
    return value;
}

int TableSortProxy::compareKeys(const Key& a, const Key& b) const
{
    if (a.number && b.number)
        return *a.number < *b.number ? -1 : (*b.number < *a.number ? 1 : 0);
    if (a.collated && b.collated)
        return a.collated->compare(*b.collated);
    return m_collator.compare(a.text, b.text);
}

int TableSortProxy::compareValues(const QVariant& a, const QVariant& b) const
{
    auto keyOf = [](const QVariant& value) {
        Key key;
        if (isNumber(value))
            key.number = value.toDouble();
        return key;
    };
    Key ka = keyOf(a);
    Key kb = keyOf(b);
    // Two numbers never need their written form.
    if (!ka.number || !kb.number) {
        ka.text = foldAccents(sortText(a));
        kb.text = foldAccents(sortText(b));
    }
    return compareKeys(ka, kb);
}

const std::vector<int>& TableSortProxy::ranksFor(int column) const
{
    if (size_t(column) >= m_ranks.size())
        m_ranks.resize(size_t(column) + 1);
    std::vector<int>& ranks = m_ranks[size_t(column)];
    if (ranks.empty())
        ranks = buildRanks(column);
    return ranks;
}

std::vector<int> TableSortProxy::buildRanks(int column) const
{
    const QAbstractItemModel* source = sourceModel();
    const int rows = source->rowCount();
    auto valueAt = [source, column](int row) {
        const QModelIndex cell = source->index(row, column);
        QVariant value = cell.data(TableRole::SortValue);
        return value.isValid() ? value : cell.data(Qt::DisplayRole);
    };

    // One key per distinct text: columns such as status or technician repeat a few values
    // over thousands of rows, and folding plus collating is the expensive part. The keys stay
    // for the next build of the column, as a search or refresh mostly shows the same texts;
    // an outgrown store starts afresh.
    if (m_textKeysColumn != column || m_textKeys.size() > std::max(qsizetype(3) * rows, qsizetype(50000))) {
        m_textKeys.clear();
        m_textKeysColumn = column;
    }
    if (++m_build == 0) {   // wrapped: a stale mark could pass for this build's
        for (CachedKey& cached : m_textKeys)
            cached.build = 0;
        m_build = 1;
    }
    m_textKeys.reserve(rows);
    std::vector<Key> keys;
    keys.reserve(size_t(rows));
    std::vector<int> keyOfRow(static_cast<size_t>(rows));
    bool anyNumber = false;
    bool anyText = false;
    for (int row = 0; row < rows; ++row) {
        const QVariant value = valueAt(row);
        if (isNumber(value)) {
            anyNumber = true;
            keyOfRow[size_t(row)] = int(keys.size());
            keys.push_back({value.toDouble(), {}, {}});
            continue;
        }
        anyText = true;
        const QString text = value.toString();
        CachedKey& cached = m_textKeys[text];
        if (!cached.key.collated)
            cached.key.collated = m_collator.sortKey(foldAccents(text));
        if (cached.build != m_build) {
            cached.build = m_build;
            cached.slot = int(keys.size());
            keys.push_back(cached.key);
        }
        keyOfRow[size_t(row)] = cached.slot;
    }
    // A number meets a text by its written form, so in a mixed column numbers need that too.
    if (anyNumber && anyText) {
        for (int row = 0; row < rows; ++row) {
            Key& key = keys[size_t(keyOfRow[size_t(row)])];
            if (key.number && !key.collated)
                key.collated = m_collator.sortKey(foldAccents(sortText(valueAt(row))));
        }
    }

    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    auto compare = [this, &keys, anyNumber, anyText](int a, int b) {
        const Key& ka = keys[size_t(a)];
        const Key& kb = keys[size_t(b)];
        if (!anyText)
            return *ka.number < *kb.number ? -1 : (*kb.number < *ka.number ? 1 : 0);
        if (!anyNumber)
            return ka.collated->compare(*kb.collated);
        return compareKeys(ka, kb);
    };
    std::stable_sort(order.begin(), order.end(), [&compare](int a, int b) { return compare(a, b) < 0; });
    std::vector<int> rankOfKey(keys.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++rank;
        rankOfKey[size_t(order[i])] = rank;
    }

    std::vector<int> ranks(static_cast<size_t>(rows));
    for (size_t row = 0; row < ranks.size(); ++row)
        ranks[row] = rankOfKey[size_t(keyOfRow[row])];
    return ranks;
}

void TableSortProxy::dropKeys()
{
    m_ranks.clear();
}

void TableSortProxy::dropTextKeys()
{
    m_textKeys.clear();
    m_textKeysColumn = -1;
}

void TableSortProxy::dropKeysOf(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid()) {
        dropKeys();
        return;
    }
    const size_t last = std::min(size_t(bottomRight.column()) + 1, m_ranks.size());
    for (size_t column = size_t(std::max(topLeft.column(), 0)); column < last; ++column)
        m_ranks[column].clear();
}

bool TableSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    int order = 0;
    const std::vector<int>* ranks = nullptr;
    if (left.column() == right.column() && !left.parent().isValid() && !right.parent().isValid())
        ranks = &ranksFor(left.column());
    if (ranks && size_t(left.row()) < ranks->size() && size_t(right.row()) < ranks->size()) {
        order = (*ranks)[size_t(left.row())] - (*ranks)[size_t(right.row())];
    } else {
        // Not a flat column: compare the values themselves.
        auto valueOf = [](const QModelIndex& cell) {
            QVariant value = cell.data(TableRole::SortValue);
            return value.isValid() ? value : cell.data(Qt::DisplayRole);
        };
        order = compareValues(valueOf(left), valueOf(right));
    }
    if (order != 0)
        return order < 0;
    // The base class sorts the current order rather than the source's, and calls
    // lessThan(right, left) when descending; breaking ties by source row keeps the
    // source order among equal rows either way.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}
