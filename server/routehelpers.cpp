#include "routes.h"

Reply answerSaved(const Result<merge::Saved> &saved)
{
    if (!saved.ok())
        return Reply::from(saved.fault());
    if (saved->conflicts.isEmpty())
        return Reply::json(saved->record);
    QJsonArray conflicts;
    for (const merge::Conflict &c : saved->conflicts)
        conflicts.append(c.toJson());
    Reply r = Reply::error(http::Conflict, QStringLiteral("This record was changed on another PC."), QStringLiteral("conflict"),
                           QJsonObject{{QStringLiteral("conflicts"), conflicts}, {QStringLiteral("record"), saved->record}});
    r.keepsChanges = true;
    return r;
}

std::optional<QString> sinceCursor(const Request &r)
{
    if (!r.query.hasQueryItem(QStringLiteral("since")))
        return std::nullopt;
    return r.query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
}

Handler adminOnly(Handler h)
{
    return [h = std::move(h)](Request &r) {
        if (!r.user.isAdmin())
            return Reply::error(http::Forbidden, QStringLiteral("Only an administrator can do this."));
        return h(r);
    };
}

Handler managersOnly(Handler h)
{
    return [h = std::move(h)](Request &r) {
        if (!r.user.canManage())
            return Reply::error(http::Forbidden, QStringLiteral("Only an administrator or service writer can do this."));
        return h(r);
    };
}
