#pragma once

#include "admin/adminservices.h"
#include "admin/shopinforules.h"
#include "core/apierror.h"

#include <qcoro/qcorotask.h>

// The setup guide's own server call; the shop's are the loader's, the labor rate the Job
// List's (jobstore.h).

// POST /employees with the names and e-mail trimmed. The state's employee list catches up
// with the next refresh.
QCoro::Task<Result<void>> addEmployee(AdminServices services, NewEmployee employee);
