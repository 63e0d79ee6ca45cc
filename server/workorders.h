#pragma once

#include "database.h"
#include "fields.h"
#include "merge.h"
#include "reply.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonObject>

// Work orders with their part lines and the fields the server derives for them.
namespace workorders {

// The shop's work orders as a JSON array written in parts, newest first: the first orders go out
// while the rest are read, and memory holds one batch. mineOnly: only those assigned to the caller.
// With since, the changes since that cursor as an object (see changes.h), written the same way.
Result<Producer> stream(Database &db, const Session &who, bool mineOnly, const std::optional<QString> &since = std::nullopt);
Result<QJsonObject> create(Database &db, const Session &who, Fields &body);
// A technician may edit only work orders assigned to them and may not reassign them. With "base"
// or "removed_line_keys" in the body, a three-way merge (see merge.h); lines merge by line_key.
Result<merge::Saved> update(Database &db, const Session &who, qint64 id, Fields &body);
Done remove(Database &db, const Session &who, qint64 id);

// What other stores need to know of a work order before they touch what hangs on it.
struct Ref {
    qint64 id = 0;
    QString orderNumber;
    qint64 employeeId = 0; // 0 when unassigned
    bool hasVehicle = false; // false when none was chosen or the vehicle was deleted
};
// 404 when the shop has no such work order.
Result<Ref> ref(Database &db, const Session &who, qint64 id);
// Marks the work order changed, for a change to what hangs on it (payments, inspection).
bool stamp(Database &db, const Session &who, qint64 id);
// 403 unless the caller may edit the work order (technicians: only their own).
std::optional<Fault> checkEditRight(const Session &who, const Ref &order);

} // namespace workorders
