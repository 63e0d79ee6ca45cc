#pragma once

#include "database.h"
#include "fields.h"
#include "merge.h"
#include "session.h"

#include <QJsonObject>
#include <QJsonValue>

// A work order's multi-point inspection, saved whole; results keep their identity by result_key.
namespace inspections {

// The inspection object, or null when the work order has none.
Result<QJsonValue> get(Database &db, const Session &who, qint64 workOrderId);
// Replaces the inspection. Technicians may fill it in on their own work orders but their
// decisions are ignored: the stored decision of each result stays. With "base" or
// "removed_result_keys" in the body, a three-way merge (see merge.h); results merge by result_key.
Result<merge::Saved> put(Database &db, const Session &who, qint64 workOrderId, Fields &body);

} // namespace inspections
