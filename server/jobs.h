#pragma once

#include "database.h"
#include "fields.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonObject>

// The shop's catalogue of canned jobs with their parts.
namespace jobs {

Result<QJsonArray> list(Database &db, const Session &who);
Result<QJsonObject> create(Database &db, const Session &who, Fields &body);
Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body);
Done remove(Database &db, const Session &who, qint64 id);

} // namespace jobs
