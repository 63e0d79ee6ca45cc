#pragma once

#include "database.h"
#include "session.h"

#include <QJsonArray>

namespace reports {

// The inspection figures of the Reports screen over the last `months` months, one row per
// technician (inspections without one under "Unassigned"), named technicians by name, then
// Unassigned. Only technicians with an inspection in the period have a row.
Result<QJsonArray> inspectionSummary(Database &db, const Session &who, int months);

} // namespace reports
