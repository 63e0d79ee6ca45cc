#pragma once

#include "database.h"
#include "fields.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonObject>

// The shop's inspection checklist (the items new inspections start from).
namespace checklist {

// In display order: sort_order, then id.
Result<QJsonArray> list(Database &db, const Session &who);
// The items changed and deleted since a cursor (see changes.h), in the same order.
Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor);
Result<QJsonObject> create(Database &db, const Session &who, Fields &body);
Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body);
Done remove(Database &db, const Session &who, qint64 id);

} // namespace checklist
