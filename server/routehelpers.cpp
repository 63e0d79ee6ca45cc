#include "routes.h"

Handler adminOnly(Handler h)
{
    return [h = std::move(h)](Request &r) {
        if (!r.user.isAdmin())
            return Reply::error(403, QStringLiteral("Only an administrator can do this."));
        return h(r);
    };
}

Handler managersOnly(Handler h)
{
    return [h = std::move(h)](Request &r) {
        if (!r.user.canManage())
            return Reply::error(403, QStringLiteral("Only an administrator or service writer can do this."));
        return h(r);
    };
}
