#pragma once

#include "database.h"
#include "fields.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

// Shops' employees, their sign-in and their sessions.
namespace accounts {

extern const QStringList kRoles;

struct NewAdmin {
    QString firstName;
    QString lastName;
    QString email;
    QString password;
};

// A new shop with its first administrator; runs inside the caller's transaction.
Result<qint64> createShop(Database &db, const QString &shopName, const NewAdmin &admin, bool demo = false);
// A new employee from trusted input (the demo); runs inside the caller's transaction.
Result<qint64> addEmployee(Database &db, qint64 shopId, const QString &first, const QString &last,
                           const QString &email, const QString &role, const QString &password);

// {token, user: {id, name, role}}, or 400/401/429. Failures are counted per client address and
// per e-mail; a 429 carries the seconds to wait.
Result<QJsonObject> login(Database &db, const QString &email, const QString &password, const QString &clientAddress);
// Readies the unknown-e-mail path (its stand-in hash), so the first such sign-in is not slower.
void prepareLogin();
// The session of a bearer token; 401 when it is unknown, expired or its employee is gone.
Result<Session> sessionFor(Database &db, const QString &token);

Result<QJsonArray> list(Database &db, const Session &who);
// The list's changes since a cursor (see changes.h).
Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor);
Result<QJsonObject> create(Database &db, const Session &who, Fields &body);
Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body);
Done remove(Database &db, const Session &who, qint64 id);
Done resetPassword(Database &db, const Session &who, qint64 id, Fields &body);

// The name of an active or former employee of the shop; null when there is none.
QVariant employeeName(Database &db, qint64 shopId, const QVariant &employeeId);
// Whether the id names a current employee of the shop.
bool isEmployee(Database &db, qint64 shopId, qint64 employeeId);

} // namespace accounts
