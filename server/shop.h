#pragma once

#include "database.h"
#include "fields.h"
#include "session.h"

#include <QByteArray>
#include <QJsonObject>

// The signed-in user's shop: details, terms, logo, setup state and settings.
namespace shop {

Result<QJsonObject> get(Database &db, const Session &who);
Result<QJsonObject> update(Database &db, const Session &who, Fields &body);
Result<QJsonObject> setTerms(Database &db, const Session &who, Fields &body);
Done markSetupComplete(Database &db, const Session &who);

struct Logo {
    QByteArray data;
    QByteArray mime;
};
// 404 when the shop has no logo.
Result<Logo> logo(Database &db, const Session &who);
Done setLogo(Database &db, const Session &who, Fields &body);
Done removeLogo(Database &db, const Session &who);

Result<QJsonObject> settings(Database &db, const Session &who);
Result<QJsonObject> updateSettings(Database &db, const Session &who, Fields &body);

} // namespace shop
