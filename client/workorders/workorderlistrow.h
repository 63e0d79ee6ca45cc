#pragma once

#include "records/customer.h"
#include "records/recordlist.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct AppState;
struct Customer;
struct Vehicle;

// What the lists of work orders show of one work order, worked out once per change of the
// records rather than for every paint or every keystroke in the search box.
struct WorkOrderListRow
{
    qint64 id = 0;
    std::optional<QString> order_number{};
    std::optional<QString> created_at{};
    qint64 createdKey = 0; // created_at for sorting: see timeSortKey
    QString number{};   // "#1042", or "Pending" before the server has accepted it
    QString vehicle{};  // the vehicle's title, else the order's own year, make and model
    QString customer{};
    QString complaint{};
    QString technician{};
    double total = 0;
    QString status{};
    std::optional<QString> vin{};

    // Number, vehicle, customer, VIN, concern and technician, joined by spaces, lower case. Made
    // when asked (the search reads it once and keeps its own copy), not kept for every row.
    QString searchText() const;

    bool operator==(const WorkOrderListRow&) const = default;
};

// Vehicles and customers by id (the first record with an id wins), so that building the rows
// of tens of thousands of work orders stays linear.
class RecordLookup
{
public:
    explicit RecordLookup(const AppState& state);
    RecordLookup(const RecordList<Vehicle>& vehicles, const RecordList<Customer>& customers);

    const Vehicle* vehicle(std::optional<qint64> id) const;
    const Customer* customer(qint64 id) const;

    // What the rows show of a work order's vehicle and customer. A vehicle's title and a
    // customer's name are made once and shared by the rows of all their work orders.
    QString vehicleTitle(const WorkOrder& order, const Vehicle* vehicle) const;
    QString customerName(const WorkOrder& order, const Vehicle* vehicle) const;

private:
    QHash<qint64, const Vehicle*> m_vehicles;
    QHash<qint64, const Customer*> m_customers;
    mutable QHash<const Vehicle*, QString> m_titles;
    mutable QHash<const Customer*, QString> m_names;
};

// The lookup points into the state: use the row before the state changes again.
WorkOrderListRow workOrderListRow(const WorkOrder& order, const RecordLookup& lookup);
// The records a list of rows was made from: rows[i] shows workOrders[i].
struct WorkOrderListSources
{
    RecordList<WorkOrder> workOrders;
    RecordList<Vehicle> vehicles;
    RecordList<Customer> customers;
};

// One row per work order, in the order of the state's list. The records are immutable, so the
// second form runs on any thread.
QList<WorkOrderListRow> workOrderListRows(const AppState& state);
QList<WorkOrderListRow> workOrderListRows(const WorkOrderListSources& sources);

// When the state's work orders are `before.workOrders` (the same elements) with some taken out of
// one place or some put in at one place, and the vehicles and customers are the lists the rows
// were made with: where, how many rows go, and the rows that come. A new work order on top of
// 40,000 then costs one row. None for any other change.
struct ListRowsSplice
{
    qsizetype at = 0;
    qsizetype removed = 0;
    QList<WorkOrderListRow> inserted;
};
std::optional<ListRowsSplice> splicedListRows(const AppState& state, const WorkOrderListSources& before);

// Milliseconds since 1970 of an ISO 8601 time, for sorting by time without collating texts;
// the smallest value for none or an unreadable one, so those sort as the oldest.
qint64 timeSortKey(const std::optional<QString>& iso);
// The same as workOrderListRows(state), reusing the rows made from `before` for work orders
// whose record, vehicle and customer are unchanged, so that a save among tens of thousands of
// work orders builds one row.
QList<WorkOrderListRow> workOrderListRows(const AppState& state, const WorkOrderListSources& before,
                                          const QList<WorkOrderListRow>& rows);
// When the state's work orders have the ids of `before.workOrders` in the same order (a save or a
// refresh that changed records but added, removed or moved none): the rows that differ from
// `rows`, by index, so that a list of 40,000 rows changes in place. None when the order differs.
std::optional<QList<std::pair<qsizetype, WorkOrderListRow>>>
changedListRows(const AppState& state, const WorkOrderListSources& before, const QList<WorkOrderListRow>& rows);
