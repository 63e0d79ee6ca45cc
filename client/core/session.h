#pragma once

#include "core/appstate.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class LocalStore;
class TokenVault;

// The stored session as read back: the token still sealed.
struct StoredSession
{
    std::optional<QString> protectedToken;
    std::optional<SessionUser> user;
};

StoredSession readSession(LocalStore& store);

// The session record to store: the token sealed by the vault, or null when the
// vault cannot seal it (the user then signs in again at the next start). The
// token's own text never goes into the record.
QCoro::Task<QJsonObject> sessionRecord(TokenVault& vault, QString token, SessionUser user);
