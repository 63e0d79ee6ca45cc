#include "reports.h"
#include "routes.h"
#include "storage.h"

void addReportRoutes(Router &router, const QString &dataDir)
{
    const QString get = QStringLiteral("GET");

    // Reports are the administrator's screen.
    router.add(get, QStringLiteral("/inspections/summary"), adminOnly([](Request &r) {
        // Exactly the periods the screen offers; anything else is a mistake worth telling.
        static const QStringList periods{QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("12")};
        const QString months = r.query.queryItemValue(QStringLiteral("months"));
        if (!periods.contains(months))
            return Reply::error(http::BadRequest, QStringLiteral("months must be 3, 6 or 12."));
        return answer(reports::inspectionSummary(r.db, r.user, months.toInt()));
    }));

    // The disk is the whole server's, not one shop's: only the administrator of the first shop,
    // the one that runs the server, sees it.
    router.add(get, QStringLiteral("/server-storage"), [dataDir](Request &r) {
        if (!r.user.isAdmin() || r.user.shopId != 1)
            return Reply::error(http::Forbidden, QStringLiteral("Only the server's own administrator can see its storage."));
        return answer(storage::figures(r.db, dataDir));
    });
}
