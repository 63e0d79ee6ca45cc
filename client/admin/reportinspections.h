#pragma once

#include "core/apierror.h"
#include "records/reports.h"

#include <QList>

#include <qcoro/qcorotask.h>

class ApiClient;

// GET /inspections/summary?months={months}: one row per technician, in the server's order.
// Sent directly, not through guardedCall: a failure here only affects the inspection panel.
QCoro::Task<Result<QList<TechnicianStats>>> fetchInspectionSummary(ApiClient& api, int months);
