#include "core/session.h"

#include "core/localstore.h"
#include "core/tokenvault.h"

StoredSession readSession(LocalStore& store)
{
    const QJsonObject record = store.loadRecord(
        kSessionKey, {{QStringLiteral("token"), QJsonValue()}, {QStringLiteral("user"), QJsonValue()}});
    StoredSession session;
    const QJsonValue token = record.value(QLatin1String("token"));
    if (token.isString() && !token.toString().isEmpty())
        session.protectedToken = token.toString();
    const QJsonValue user = record.value(QLatin1String("user"));
    if (user.isObject())
        session.user = SessionUser::fromJson(user);
    return session;
}

QCoro::Task<QJsonObject> sessionRecord(TokenVault& vault, QString token, SessionUser user)
{
    const auto sealed = co_await vault.protect(std::move(token));
    co_return QJsonObject{{QStringLiteral("token"), sealed ? QJsonValue(*sealed) : QJsonValue()},
                          {QStringLiteral("user"), user.toJson()}};
}
