#pragma once

#include "database.h"
#include "session.h"

#include <QJsonArray>

// Records one change in the shop's audit log, inside the change's own transaction.
bool audit(Database &db, const Session &who, const QString &action, const QString &entityType,
           const QVariant &entityId, const QString &summary);

// The shop's newest entries first, at most limit of them.
Result<QJsonArray> auditEntries(Database &db, const Session &who, int limit);
