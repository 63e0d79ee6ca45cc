#pragma once

#include "database.h"
#include "session.h"

#include <QJsonObject>
#include <QString>

// Adds customers and their vehicles from a file the client has read, all in the caller's
// transaction. Each line is {line, first_name, last_name, phone, email, address, vehicle:
// {year, make, model, vin, plate} or null}. Lines that would repeat a customer already on file
// (same phone or e-mail, compared normalised) or an earlier line are skipped, so importing the
// same file twice adds nothing the second time. Answers {added, vehicles, skipped, problems:
// [{line, code, message}]}.
namespace importer {

// At most this many lines in one call.
inline constexpr int kMaxLines = 50000;

Result<QJsonObject> customers(Database &db, const Session &who, const QJsonObject &body);

// How phones and e-mails are compared: digits only, without a leading 1 of an 11-digit number;
// e-mails trimmed and lower-cased. Empty when there is nothing to compare.
QString phoneKey(const QString &phone);
QString emailKey(const QString &email);

} // namespace importer
