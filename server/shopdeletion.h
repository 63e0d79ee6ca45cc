#pragma once

#include "database.h"
#include "session.h"

#include <QString>

// Deleting a whole shop account: every record of the shop and the shop itself, with every session
// of its employees, in one transaction. The confirmation (the administrator's own password) is
// checked apart from the deletion, so the costly hash check never runs while changes are held up.
namespace shopdeletion {

// The server operator's own shop, which is never deleted.
inline constexpr qint64 kOperatorShop = 1;

// Checks the signed-in employee's password: 403 for an employee who is not an administrator, for
// the operator's shop and for a wrong password. Gives the stored hash it was checked against, for
// remove() to confirm that it still stands.
Result<QString> confirm(Database &db, const Session &who, const QString &password);
// Deletes the shop, inside the caller's transaction; 403 when the employee's password hash is no
// longer the one confirm() gave (changed meanwhile), or the shop may not be deleted.
Done remove(Database &db, const Session &who, const QString &confirmedHash);

} // namespace shopdeletion
