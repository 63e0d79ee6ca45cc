#pragma once

#include "database.h"
#include "reply.h"
#include "session.h"

#include <QDate>
#include <QString>

// The whole shop as one ZIP archive, for an administrator to keep or to move elsewhere: a JSON
// file per kind of record, CSV sheets of customers, vehicles, work orders with their lines and
// inventory, and every stored photo, file and signature in a folder named after its record.
// Employees come without password hashes; sessions, stored idempotency answers and deletion
// tombstones stay out.
namespace shopexport {

// The records are read in one snapshot before the answer starts, so a failing database gets an
// error answer; the stored files are then read one by one while the archive is sent. 413 when
// the shop's files would not fit one archive (4 GiB).
Reply archive(Database &db, const Session &who);

// "<shop name as a slug>-export-<yyyy-mm-dd>.zip", plain ASCII.
QString fileName(const QString &shopName, qint64 shopId, const QDate &day);

} // namespace shopexport
