/*
 * Binds the HTTP paths for the shop, its settings, jobs, checklist items and audit log to the
 * functions that do the work. A handler typically wraps the request's body in Fields, calls one
 * function with the database and the user, and turns the result into a reply with answer() or,
 * where there is nothing to return, finish(). Every route here that changes something goes through
 * adminOnly, as do the export and the audit log. Deleting the shop is the exception in form: it
 * runs in two steps on different workers.
 */
#include "audit.h"
#include "checklist.h"
#include "jobs.h"
#include "routes.h"
#include "shop.h"
#include "shopdeletion.h"
#include "shopexport.h"

#include <QtDebug>

#include <memory>

namespace {

// For calls that yield success or a fault but no value: success becomes a reply without a body.
Reply finish(const Done &d)
{
    return d.ok() ? Reply::none() : Reply::from(d.fault());
}

} // namespace

void addShopRoutes(Router &router)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), put = QStringLiteral("PUT"), del = QStringLiteral("DELETE");

    // Not wrapped in adminOnly, like the other plain reads below, so the role is not checked at
    // this level.
    router.add(get, QStringLiteral("/shop"), [](Request &r) { return answer(shop::get(r.db, r.user)); });
    router.add(put, QStringLiteral("/shop"), adminOnly([](Request &r) {
        // toObject() gives an empty object for a body of any other type, so the called function
        // then sees every field as missing.
        Fields f(r.body.toObject());
        return answer(shop::update(r.db, r.user, f));
    }));
    // The password is checked on a worker of its own first: the hash check is slow, and the
    // deletion then holds up every shop's changes only for its deletes. Run as a deferred
    // change, it keeps no Idempotency-Key answer, which would name the shop it has just deleted.
    router.addDeferred(del, QStringLiteral("/shop"), [](Request &req, Respond respond, const Workers &workers) {
        // Carries the hash from the first step to the second. It is shared because both steps run
        // after this handler has returned, and it stays empty until the password is confirmed.
        auto confirmed = std::make_shared<QString>();
        // Its own audit log goes with the shop: the server's log keeps the trace.
        Respond logged = [respond, shopId = req.user.shopId, employeeId = req.user.employeeId](const Reply &reply) {
            // Only a deletion that went through is logged; a failed one is still passed on to the
            // client below.
            if (reply.isSuccess())
                qInfo().noquote() << QStringLiteral("Shop %1 deleted by its administrator %2").arg(shopId).arg(employeeId);
            respond(reply);
        };
        // First step, which only reads. The role, the body and the password are all checked here,
        // so a refused request never reaches the worker for changes.
        workers.read(adminOnly([confirmed](Request &r) {
                         if (!r.body.isObject())
                             return Reply::error(http::BadRequest, QStringLiteral("The request body must be a JSON object."));
                         Fields f(r.body.toObject());
                         const QString password = f.textOr(QStringLiteral("password"), limits::kPassword);
                         if (!f.ok())
                             return Reply::from(f.fault());
                         // Answered before confirm() so that an empty field does not cost a slow
                         // hash check.
                         if (password.isEmpty())
                             return Reply::error(http::BadRequest, QStringLiteral("Enter your password to delete the shop account."));
                         const auto hash = shopdeletion::confirm(r.db, r.user, password);
                         if (!hash.ok())
                             return Reply::from(hash.fault());
                         *confirmed = *hash;
                         // Serves only as a signal that the second step may start; the client does
                         // not get this reply.
                         return Reply::none();
                     }),
                     [confirmed, respond, logged, workers](const Reply &checked) {
                         // A refusal by adminOnly arrives here too. Each path responds once: this
                         // one directly, the other through logged after the deletion.
                         if (!checked.isSuccess()) {
                             respond(checked);
                             return;
                         }
                         // Needs no adminOnly of its own, since it is reached only when the first
                         // step has passed. The ids for the log were copied earlier, so they do
                         // not depend on rows that are gone by then.
                         workers.change([confirmed](Request &r) { return finish(shopdeletion::remove(r.db, r.user, *confirmed)); }, logged);
                     });
    });
    // The reply is streamed, so files are still being read from the database after this handler
    // returns.
    router.add(get, QStringLiteral("/shop/export"), adminOnly([](Request &r) { return shopexport::archive(r.db, r.user); }));
    router.add(put, QStringLiteral("/shop/terms"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(shop::setTerms(r.db, r.user, f));
    }));
    router.add(put, QStringLiteral("/shop/setup-complete"), adminOnly([](Request &r) { return finish(shop::markSetupComplete(r.db, r.user)); }));
    router.add(get, QStringLiteral("/shop/logo"), [](Request &r) {
        const auto logo = shop::logo(r.db, r.user);
        // Sends the image itself under its stored type, not JSON; only a fault takes the usual
        // error form.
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
        // 201 because a record was created; updates keep answer()'s default status.
        return answer(jobs::create(r.db, r.user, f), 201);
    }));
    router.add(put, QStringLiteral("/jobs/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(jobs::update(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/jobs/{id}"), adminOnly([](Request &r) { return finish(jobs::remove(r.db, r.user, r.id())); }));

    router.add(get, QStringLiteral("/inspection-items"), [](Request &r) {
        // With a cursor the client gets what since() reports from that point; without one it gets
        // the list.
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

    // At most 500 entries, the most the client keeps; a larger limit gets those 500, not a refusal.
    router.add(get, QStringLiteral("/audit-log"), adminOnly([](Request &r) {
        constexpr qint64 kMostEntries = 500;
        qint64 limit = kMostEntries;
        if (r.query.hasQueryItem(QStringLiteral("limit"))) {
            bool ok = false;
            // "abc", "1.5", an empty value and a number too large for 64 bits all leave ok false;
            // 0 and -3 parse but fall to the second test.
            limit = r.query.queryItemValue(QStringLiteral("limit")).toLongLong(&ok);
            if (!ok || limit < 1)
                return Reply::error(http::BadRequest, QStringLiteral("limit must be a positive whole number."));
        }
        // The cap is applied before the cast to int: 5000000000 becomes 500 first, whereas casting
        // it directly would not keep its value.
        return answer(auditEntries(r.db, r.user, int(qMin(limit, kMostEntries))));
    }));

    // These add their own routes to the same router, so a caller of addShopRoutes gets them as
    // well.
    addTransmissionRoutes(router);
    addLibraryRoutes(router);
}
