#include "workorders/dashboardordersmodel.h"

#include "records/labels.h"

#include <QStringList>

DashboardOrdersModel::DashboardOrdersModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void DashboardOrdersModel::setRows(const QList<WorkOrderListRow>& rows)
{
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int DashboardOrdersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DashboardOrdersModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorkOrderListRow& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        QStringList parts{row.number, row.vehicle};
        for (const QString& text : {row.customer, row.complaint}) {
            if (!text.isEmpty())
                parts.append(text);
        }
        parts.append(statusLabel(row.status));
        return parts.join(QStringLiteral(", "));
    }
    case Qt::ToolTipRole: return row.complaint.isEmpty() ? QVariant() : QVariant(row.complaint);
    case IdRole: return row.id;
    case NumberRole: return row.number;
    case VehicleRole: return row.vehicle;
    case CustomerRole: return row.customer;
    case ComplaintRole: return row.complaint;
    case StatusRole: return row.status;
    default: return {};
    }
}
