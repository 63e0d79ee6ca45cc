#include "core/widgets/tablesortproxy.h"

#include <QLocale>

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
    // Connected before the base class connects its own handlers, so that the prepared keys
    // are gone before it re-sorts changed rows.
    if (source) {
        auto drop = [this] { dropKeys(); };
        m_sourceConnections = {
            connect(source, &QAbstractItemModel::dataChanged, this, drop),
            connect(source, &QAbstractItemModel::rowsInserted, this, drop),
            connect(source, &QAbstractItemModel::rowsRemoved, this, drop),
            connect(source, &QAbstractItemModel::rowsMoved, this, drop),
            connect(source, &QAbstractItemModel::modelReset, this, drop),
            connect(source, &QAbstractItemModel::layoutChanged, this, drop),
            connect(source, &QAbstractItemModel::columnsInserted, this, drop),
            connect(source, &QAbstractItemModel::columnsRemoved, this, drop),
        };
    }
    QSortFilterProxyModel::setSourceModel(source);
}

void TableSortProxy::sort(int column, Qt::SortOrder order)
{
    dropKeys();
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

TableSortProxy::Key TableSortProxy::makeKey(const QVariant& value) const
{
    Key key;
    if (isNumber(value))
        key.number = value.toDouble();
    key.text = foldAccents(sortText(value));
    return key;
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
    return compareKeys(makeKey(a), makeKey(b));
}

const TableSortProxy::Key& TableSortProxy::keyFor(const QModelIndex& sourceIndex) const
{
    const QAbstractItemModel* source = sourceModel();
    const int rows = source->rowCount(sourceIndex.parent());
    if (m_keysColumn != sourceIndex.column() || int(m_keys.size()) != rows) {
        m_keys.clear();
        m_keys.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex cell = source->index(row, sourceIndex.column(), sourceIndex.parent());
            QVariant value = cell.data(TableRole::SortValue);
            if (!value.isValid())
                value = cell.data(Qt::DisplayRole);
            Key key = makeKey(value);
            if (!key.number)
                key.collated = m_collator.sortKey(key.text);
            m_keys.push_back(std::move(key));
        }
        m_keysColumn = sourceIndex.column();
    }
    return m_keys[size_t(sourceIndex.row())];
}

void TableSortProxy::dropKeys()
{
    m_keys.clear();
    m_keysColumn = -1;
}

bool TableSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int order = compareKeys(keyFor(left), keyFor(right));
    if (order != 0)
        return order < 0;
    // The base class sorts the current order rather than the source's, and calls
    // lessThan(right, left) when descending; breaking ties by source row keeps the
    // source order among equal rows either way.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}
