#include "customers.h"
#include "importer.h"
#include "inventory.h"
#include "routes.h"
#include "vehicles.h"

namespace {

Reply finish(const Done &d)
{
    return d.ok() ? Reply::none() : Reply::from(d.fault());
}

} // namespace

void addRecordRoutes(Router &router)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), put = QStringLiteral("PUT"), del = QStringLiteral("DELETE");

    // Every role may add a customer or vehicle (technicians do so from a work order's "+ New");
    // only administrators and service writers edit them, and only administrators delete them.
    router.add(get, QStringLiteral("/customers"), [](Request &r) {
        if (const auto since = sinceCursor(r))
            return answer(customers::since(r.db, r.user, *since));
        return answer(customers::list(r.db, r.user));
    });
    router.add(post, QStringLiteral("/customers"), [](Request &r) {
        Fields f(r.body.toObject());
        return answer(customers::create(r.db, r.user, f), 201);
    });
    router.add(put, QStringLiteral("/customers/{id}"), managersOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answerSaved(customers::update(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/customers/{id}"), adminOnly([](Request &r) { return finish(customers::remove(r.db, r.user, r.id())); }));

    router.add(post, QStringLiteral("/import/customers"), adminOnly([](Request &r) { return answer(importer::customers(r.db, r.user, r.body.toObject())); }));

    router.add(get, QStringLiteral("/vehicles"), [](Request &r) {
        if (const auto since = sinceCursor(r))
            return answer(vehicles::since(r.db, r.user, *since));
        return answer(vehicles::list(r.db, r.user));
    });
    router.add(post, QStringLiteral("/vehicles"), [](Request &r) {
        Fields f(r.body.toObject());
        return answer(vehicles::create(r.db, r.user, f), 201);
    });
    router.add(put, QStringLiteral("/vehicles/{id}"), managersOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answerSaved(vehicles::update(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/vehicles/{id}"), adminOnly([](Request &r) { return finish(vehicles::remove(r.db, r.user, r.id())); }));

    router.add(get, QStringLiteral("/inventory"), adminOnly([](Request &r) {
        if (const auto since = sinceCursor(r))
            return answer(inventory::since(r.db, r.user, *since));
        return answer(inventory::list(r.db, r.user));
    }));
    router.add(post, QStringLiteral("/inventory"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(inventory::create(r.db, r.user, f), 201);
    }));
    router.add(put, QStringLiteral("/inventory/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answerSaved(inventory::update(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/inventory/{id}"), adminOnly([](Request &r) { return finish(inventory::remove(r.db, r.user, r.id())); }));
}
