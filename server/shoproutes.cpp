#include "audit.h"
#include "checklist.h"
#include "jobs.h"
#include "routes.h"
#include "shop.h"

namespace {

Reply finish(const Done &d)
{
    return d.ok() ? Reply::none() : Reply::from(d.fault());
}

} // namespace

void addShopRoutes(Router &router)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), put = QStringLiteral("PUT"), del = QStringLiteral("DELETE");

    router.add(get, QStringLiteral("/shop"), [](Request &r) { return answer(shop::get(r.db, r.user)); });
    router.add(put, QStringLiteral("/shop"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(shop::update(r.db, r.user, f));
    }));
    router.add(put, QStringLiteral("/shop/terms"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(shop::setTerms(r.db, r.user, f));
    }));
    router.add(put, QStringLiteral("/shop/setup-complete"), adminOnly([](Request &r) { return finish(shop::markSetupComplete(r.db, r.user)); }));
    router.add(get, QStringLiteral("/shop/logo"), [](Request &r) {
        const auto logo = shop::logo(r.db, r.user);
        return logo.ok() ? Reply::bytes(logo->data, logo->mime) : Reply::from(logo.fault());
    });
    router.add(put, QStringLiteral("/shop/logo"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return finish(shop::setLogo(r.db, r.user, f));
    }));
    router.add(del, QStringLiteral("/shop/logo"), adminOnly([](Request &r) { return finish(shop::removeLogo(r.db, r.user)); }));

    router.add(get, QStringLiteral("/shop-settings"), [](Request &r) { return answer(shop::settings(r.db, r.user)); });
    router.add(put, QStringLiteral("/shop-settings"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(shop::updateSettings(r.db, r.user, f));
    }));

    router.add(get, QStringLiteral("/jobs"), [](Request &r) { return answer(jobs::list(r.db, r.user)); });
    router.add(post, QStringLiteral("/jobs"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(jobs::create(r.db, r.user, f), 201);
    }));
    router.add(put, QStringLiteral("/jobs/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(jobs::update(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/jobs/{id}"), adminOnly([](Request &r) { return finish(jobs::remove(r.db, r.user, r.id())); }));

    router.add(get, QStringLiteral("/inspection-items"), [](Request &r) {
        if (const auto since = sinceCursor(r))
            return answer(checklist::since(r.db, r.user, *since));
        return answer(checklist::list(r.db, r.user));
    });
    router.add(post, QStringLiteral("/inspection-items"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(checklist::create(r.db, r.user, f), 201);
    }));
    router.add(put, QStringLiteral("/inspection-items/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(checklist::update(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/inspection-items/{id}"), adminOnly([](Request &r) { return finish(checklist::remove(r.db, r.user, r.id())); }));

    router.add(get, QStringLiteral("/audit-log"), adminOnly([](Request &r) {
        int limit = 500;
        if (r.query.hasQueryItem(QStringLiteral("limit"))) {
            bool ok = false;
            limit = r.query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
            if (!ok || limit < 1)
                return Reply::error(http::BadRequest, QStringLiteral("limit must be a positive whole number."));
        }
        return answer(auditEntries(r.db, r.user, qMin(limit, 1000)));
    }));

    // The reference libraries have no stored records yet; a refresh still gets its answers.
    router.add(get, QStringLiteral("/transmissions"), [](Request &) { return Reply::json(QJsonArray()); });
    router.add(get, QStringLiteral("/libraries"), [](Request &) { return Reply::json(QJsonArray()); });
    router.add(get, QStringLiteral("/libraries/{id}/entries"), [](Request &) {
        return Reply::error(http::NotFound, QStringLiteral("That library does not exist."));
    });
}
