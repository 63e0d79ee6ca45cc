#pragma once

#include "database.h"

#include <QJsonObject>
#include <QString>

namespace storage {

// How full the volume that holds dataDir is, and how much of it the database takes:
// total_bytes, used_bytes, free_bytes (what the server may still write), percent_used, and
// database {backend, used_bytes}.
Result<QJsonObject> figures(Database &db, const QString &dataDir);

} // namespace storage
