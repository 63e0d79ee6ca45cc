#include "libraries/transmissionspecmodel.h"

#include "records/values.h"

TransmissionSpecModel::TransmissionSpecModel(SpecSection section, QObject* parent)
    : QAbstractTableModel(parent)
    , m_section(std::move(section))
{
    for (qsizetype i = 0; i < m_section.columns.size(); ++i) {
        if (m_section.columns.at(i).field == QLatin1String("image_url"))
            m_linkColumn = int(i);
    }
}

void TransmissionSpecModel::setRows(QList<QJsonObject> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TransmissionSpecModel::setDeletable(bool deletable)
{
    if (deletable == m_deletable)
        return;
    beginResetModel();
    m_deletable = deletable;
    endResetModel();
}

int TransmissionSpecModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TransmissionSpecModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_section.columns.size()) + (m_deletable ? 1 : 0);
}

QVariant TransmissionSpecModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QJsonObject& row = m_rows.at(index.row());
    if (role == RowIdRole)
        return intOf(row.value(QStringLiteral("id")));
    if (index.column() == deleteColumn()) {
        switch (role) {
        case Qt::ToolTipRole:
            return QStringLiteral("Delete");
        case Qt::AccessibleTextRole:
            return QStringLiteral("Delete row %1").arg(index.row() + 1);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return {};
        }
    }
    const QString field = m_section.columns.at(index.column()).field;
    const QString text = specCellText(row.value(field));
    const bool isLink = index.column() == m_linkColumn && !text.isEmpty();
    switch (role) {
    case Qt::DisplayRole:
        return isLink ? QStringLiteral("Open") : text;
    case Qt::AccessibleTextRole:
        return isLink ? QStringLiteral("Open ") + text : text;
    case Qt::ToolTipRole:
        return isLink ? QVariant(text) : QVariant();
    case LinkRole:
        return isLink ? QVariant(text) : QVariant();
    case Qt::TextAlignmentRole:
        return int((isNumericSpecField(field) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    default:
        return {};
    }
}

QVariant TransmissionSpecModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (section == deleteColumn())
        return role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Delete")) : QVariant();
    const SpecColumn& column = m_section.columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.label;
    case Qt::TextAlignmentRole:
        return int((isNumericSpecField(column.field) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}
