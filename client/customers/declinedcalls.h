#pragma once

#include "core/apierror.h"
#include "records/declined.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class StateStore;

// The server calls of the Declined Work screen. The list is never kept on this PC: every call
// asks the server, and its outcome counts as news about the connection and the sign-in.

// The shop's declined recommendations that are not done yet.
QCoro::Task<Result<QList<DeclinedItem>>> fetchDeclined(StateStore& state, ApiClient& api);
// Takes an item off the list, done on `workOrderId` or on no work order.
QCoro::Task<Result<void>> resolveDeclined(StateStore& state, ApiClient& api, qint64 itemId,
                                          std::optional<qint64> workOrderId);
