#pragma once

#include "core/widgets/rowtablemodel.h"
#include "core/widgets/sortabletable.h"
#include "records/workorder.h"

// A work order as the customer and vehicle pages list it, with the vehicle title the customer
// page shows (unused on the vehicle page).
struct OrderRow {
    WorkOrder order;
    QString vehicle;

    bool operator==(const OrderRow&) const = default;
};

// The work orders of one customer or one vehicle: "RO #", "Date", the vehicle or the mileage,
// "Concern", "Total", "Status"; newest first and only "Date" sortable. Opening a row asks for
// that work order.
class OrderHistoryTable : public SortableTable {
    Q_OBJECT
public:
    enum class Third { Vehicle, Mileage };

    explicit OrderHistoryTable(Third third, QWidget* parent = nullptr);

    void setRows(QList<OrderRow> rows);
    RowTableModel<OrderRow>* model() const { return m_model; }

signals:
    void workOrderOpened(qint64 id);

private:
    RowTableModel<OrderRow>* m_model = nullptr;
};
