#include "timeclock/payratemodel.h"

#include "timeclock/timerules.h"

PayRateModel::PayRateModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void PayRateModel::setRates(QList<PayRate> rates)
{
    beginResetModel();
    m_rates = std::move(rates);
    m_edits.clear();
    endResetModel();
    emit editsChanged();
}

int PayRateModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rates.size());
}

int PayRateModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PayRateModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PayRate& rate = m_rates.at(index.row());
    if (index.column() == NameColumn) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return rate.name;
        return {};
    }
    const QString text = m_edits.contains(rate.employee_id)
                             ? m_edits.value(rate.employee_id)
                             : (rate.hourly_rate ? plainNumber(*rate.hourly_rate) : QString());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text;
    case Qt::AccessibleTextRole:
        return QStringLiteral("Hourly rate for %1: %2").arg(rate.name, text.isEmpty() ? QStringLiteral("none") : QStringLiteral("$") + text);
    default:
        return {};
    }
}

bool PayRateModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != RateColumn)
        return false;
    const qint64 id = m_rates.at(index.row()).employee_id;
    const QString kept = decimalInput(value.toString());
    if (m_edits.contains(id) && m_edits.value(id) == kept)
        return true;
    m_edits.insert(id, kept);
    emit dataChanged(index, index);
    emit editsChanged();
    return true;
}

Qt::ItemFlags PayRateModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == RateColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}
