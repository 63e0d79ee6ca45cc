#pragma once

#include "records/customer.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QString>

#include <functional>

// First and last name, else "Customer #id"; none gives "".
QString customerName(const Customer* customer);
QString customerName(const Customer& customer);
// Year, make and model, those present, else "Vehicle #id"; none gives "".
QString vehicleTitle(const Vehicle* vehicle);
QString vehicleTitle(const Vehicle& vehicle);
// "#" and the order number, else "Pending" for a local id, else "#" and the id.
QString displayNumber(const WorkOrder& order);
// The title of the order's vehicle when the caller found it, else of the order's own copy.
QString orderVehicleTitle(const WorkOrder& order, const Vehicle* vehicleOrNull);
// The customer of the order's vehicle (when found), else of the order's customer_id,
// looked up through customerById (which returns null when it has none); else the order's
// customer_name, else "".
QString orderCustomerName(const WorkOrder& order, const Vehicle* vehicleOrNull,
                          const std::function<const Customer*(qint64)>& customerById);
