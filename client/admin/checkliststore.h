#pragma once

#include "admin/adminservices.h"
#include "core/apierror.h"
#include "records/checklist.h"

#include <qcoro/qcorotask.h>

// The checklist's server calls. Each stored answer goes into the state's inspectionItems
// through the loader (which also writes the cache); a failure leaves the state as it was.

// PUT for an item the server knows (id above 0), else POST; the item as the server stored it.
QCoro::Task<Result<ChecklistItem>> storeChecklistItem(AdminServices services, ChecklistItem item);

// Moves an item one place up (-1) or down (+1) within its category: two stores, one after the
// other; the first failure stops it and keeps what was stored so far. Without a neighbour that
// way it does nothing.
QCoro::Task<Result<void>> moveChecklistItem(AdminServices services, qint64 id, int direction);
