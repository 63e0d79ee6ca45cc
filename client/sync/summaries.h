#pragma once

#include "records/customer.h"
#include "records/inventory.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QString>

// The one-line descriptions of outbox entries shown on the Waiting to Sync screen.

QString customerSummary(const Customer& customer, bool isNew);
QString vehicleSummary(const Vehicle& vehicle, bool isNew);
// A new order is described by its vehicle (null when the state does not have it).
QString workOrderSummary(const WorkOrder& order, bool isNew, const Vehicle* vehicle);
QString inventorySummary(const InventoryPart& part, bool isNew);
// The order is null when the state does not have it; its bare id is shown then.
QString inspectionSummary(qint64 workOrderId, const WorkOrder* order);
QString paymentsSummary(qint64 workOrderId, const WorkOrder* order);
QString deleteSummary(const QString& kind, const QString& name);
