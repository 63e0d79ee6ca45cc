#pragma once

#include "database.h"
#include "fields.h"
#include "session.h"

#include <QJsonArray>

// Recommendations the customer declined during an inspection and that have not been done since:
// sales the shop can still follow up.
namespace declined {

// Newest decision first, each with its work order, vehicle and customer; only one vehicle's
// when vehicleId is valid.
Result<QJsonArray> list(Database &db, const Session &who, const QVariant &vehicleId);

// Takes a declined recommendation off the list, noting the work order it was done on (the
// body's work_order_id, or null for none).
Done resolve(Database &db, const Session &who, qint64 resultId, Fields &body);

} // namespace declined
