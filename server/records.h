#pragma once

#include "database.h"

#include <QJsonObject>

// Helpers shared by the record stores.

// Whether a row of the table with this id belongs to the shop (table names are ours, never input).
std::optional<bool> belongsToShop(Database &db, const char *table, qint64 shopId, qint64 id);

// A 404 refusal for a missing record of the given kind ("customer", "work order").
Fault notFound(const QString &kind);

// customerName as the client composes it: "First Last", or "Customer #id" when both are blank.
QString customerDisplayName(const QVariant &first, const QVariant &last, const QVariant &id);
