#pragma once

#include "admin/storagerules.h"
#include "core/apierror.h"

#include <qcoro/qcorotask.h>

class ApiClient;
class StateStore;

// GET /server-storage. The figures are not kept anywhere: each visit asks afresh. Only an
// administrator of the hosting shop may ask; anyone else gets the server's refusal.
QCoro::Task<Result<StorageFigures>> fetchServerStorage(StateStore& state, ApiClient& api);
