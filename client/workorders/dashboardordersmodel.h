#pragma once

#include "workorders/workorderlistrow.h"

#include <QAbstractListModel>
#include <QList>

// The Dashboard's work orders, one row each, as DashboardFigures lists them.
class DashboardOrdersModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NumberRole,
        VehicleRole,
        CustomerRole,
        ComplaintRole,
        StatusRole,
    };

    explicit DashboardOrdersModel(QObject* parent = nullptr);

    // Replaces the rows only when they differ, so a refresh that changes nothing shown
    // keeps the keyboard focus where it was.
    void setRows(const QList<WorkOrderListRow>& rows);
    const QList<WorkOrderListRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<WorkOrderListRow> m_rows;
};
