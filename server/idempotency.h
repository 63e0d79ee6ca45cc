#pragma once

#include "database.h"
#include "reply.h"

#include <optional>

// Answers already given to a change that carried an Idempotency-Key, kept for 30 days and keyed
// by the employee rather than the token, so a retry after signing in again is still recognised.
namespace idempotency {

struct Stored {
    QString method;
    QString path;
    QString hash; // of method, path and body; empty for answers stored before it was kept
    Reply reply;
};

// nullopt: the lookup failed; an empty inner optional: no answer is stored for the key.
std::optional<std::optional<Stored>> find(Database &db, qint64 shopId, qint64 employeeId, const QString &key);
bool save(Database &db, qint64 shopId, qint64 employeeId, const QString &key, const QString &method, const QString &path,
          const QString &hash, const Reply &reply);
// Drops answers older than 30 days.
void purge(Database &db);

} // namespace idempotency
