#pragma once

#include "database.h"
#include "fields.h"
#include "merge.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonObject>

namespace inventory {

Result<QJsonArray> list(Database &db, const Session &who);
// The list's changes since a cursor (see changes.h).
Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor);
Result<QJsonObject> create(Database &db, const Session &who, Fields &body);
// With "base" in the body, a three-way merge (see merge.h).
Result<merge::Saved> update(Database &db, const Session &who, qint64 id, Fields &body);
Done remove(Database &db, const Session &who, qint64 id);

} // namespace inventory
