#pragma once

#include "admin/adminservices.h"
#include "core/apierror.h"
#include "records/job.h"

#include <qcoro/qcorotask.h>

// The Job List's server calls. Each is direct (never queued); a success goes into the state
// through the loader's setters (which also write the cache), a failure leaves the state as it
// was.

// PUT for a job the server knows (id above 0), else POST; the job as the server stored it,
// put into the list in its local order.
QCoro::Task<Result<Job>> storeJob(AdminServices services, Job job);
// DELETE; the job leaves the list.
QCoro::Task<Result<void>> removeJob(AdminServices services, qint64 id);
// PUT /shop-settings; the answer's rate becomes the state's.
QCoro::Task<Result<void>> storeLaborRate(AdminServices services, double rate);
