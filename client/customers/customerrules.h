#pragma once

#include "core/appstate.h"
#include "records/customer.h"

#include <QList>
#include <QString>

// What the customer list and the customer form decide, without any widget.

// The text the list's search looks in: name, phone, e-mail and address.
QString customerSearchText(const Customer& customer);
// The "Name" column sorts by last name, then first name.
QString customerNameSortKey(const Customer& customer);

// One row of the customer list.
struct CustomerRow {
    Customer customer;
    int vehicleCount = 0;

    bool operator==(const CustomerRow&) const = default;
};
// The state's customers that match the query, in the state's order.
QList<CustomerRow> customerRows(const AppState& state, const QString& query);

// The form may save once the first or the last name holds more than blanks.
bool canSaveCustomer(const Customer& customer);
// Empty (the field is optional) or a well-formed address: local part, "@", dotted host.
bool isAcceptableEmail(const QString& email);

// The customer's vehicles: those the customer owns, in the state's order.
QList<Vehicle> customerVehicles(const AppState& state, qint64 customerId);
// Work orders on one of the customer's vehicles, and those carrying the customer's own id,
// each once, in the state's order.
QList<WorkOrder> customerWorkOrders(const AppState& state, qint64 customerId);
// "3 · $1,250.00 total".
QString workOrdersSummary(const QList<WorkOrder>& orders);
