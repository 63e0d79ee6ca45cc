#include "workorders/workorderlistrow.h"

#include "core/appstate.h"
#include "records/display.h"

RecordLookup::RecordLookup(const AppState& state)
{
    m_vehicles.reserve(state.vehicles.size());
    for (const Vehicle& vehicle : state.vehicles) {
        if (!m_vehicles.contains(vehicle.id))
            m_vehicles.insert(vehicle.id, &vehicle);
    }
    m_customers.reserve(state.customers.size());
    for (const Customer& customer : state.customers) {
        if (!m_customers.contains(customer.id))
            m_customers.insert(customer.id, &customer);
    }
}

const Vehicle* RecordLookup::vehicle(std::optional<qint64> id) const
{
    return id ? m_vehicles.value(*id, nullptr) : nullptr;
}

const Customer* RecordLookup::customer(qint64 id) const
{
    return m_customers.value(id, nullptr);
}

WorkOrderListRow workOrderListRow(const WorkOrder& order, const RecordLookup& lookup)
{
    const Vehicle* vehicle = lookup.vehicle(order.vehicle_id);
    WorkOrderListRow row;
    row.id = order.id;
    row.order_number = order.order_number;
    row.created_at = order.created_at;
    row.number = displayNumber(order);
    row.vehicle = orderVehicleTitle(order, vehicle);
    row.customer = orderCustomerName(order, vehicle, [&lookup](qint64 id) { return lookup.customer(id); });
    row.complaint = order.complaint.value_or(QString());
    row.technician = order.technician_name.value_or(QString());
    row.total = order.total;
    row.status = order.status;
    row.searchText = QStringList{row.number, row.vehicle, row.customer, order.vin.value_or(QString()),
                                 row.complaint, row.technician}
                         .join(QLatin1Char(' '))
                         .toLower();
    return row;
}

QList<WorkOrderListRow> workOrderListRows(const AppState& state)
{
    const RecordLookup lookup(state);
    QList<WorkOrderListRow> rows;
    rows.reserve(state.workOrders.size());
    for (const WorkOrder& order : state.workOrders)
        rows.append(workOrderListRow(order, lookup));
    return rows;
}
