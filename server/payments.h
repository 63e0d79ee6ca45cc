#pragma once

#include "database.h"
#include "fields.h"
#include "merge.h"
#include "session.h"

#include <QJsonArray>

// A work order's payment list, saved whole; payments keep their identity by payment_key.
namespace payments {

Result<QJsonArray> list(Database &db, const Session &who, qint64 workOrderId);
// Replaces the list, or with "base" or "removed_payment_keys" merges it by payment_key (see
// merge.h), and sets the work order's amount_paid. Administrators and service writers only.
Result<merge::Saved> put(Database &db, const Session &who, qint64 workOrderId, Fields &body);

} // namespace payments
