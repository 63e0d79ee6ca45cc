/*
 * Maps the addresses of the transmission library to the functions in namespace transmissions.
 * Handlers that create or edit wrap the request's JSON object in Fields, and each one that changes
 * data sits behind adminOnly. After the fixed routes, a loop adds read, add and delete routes for
 * each spec section, so a new entry in specSections() gets its addresses without a change here.
 */
#include "routes.h"
#include "transmissions.h"

namespace {

// A removal has no record to send back, so success becomes Reply::none() instead of going through
// answer().
Reply finish(const Done &d)
{
    return d.ok() ? Reply::none() : Reply::from(d.fault());
}

} // namespace

// Every employee reads the transmission library; only administrators change it.
void addTransmissionRoutes(Router &router)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), put = QStringLiteral("PUT"), del = QStringLiteral("DELETE");

    router.add(get, QStringLiteral("/transmissions"), [](Request &r) {
        // With a cursor the client gets what changed since then; without one, the full list.
        if (const auto since = sinceCursor(r))
            return answer(transmissions::since(r.db, r.user, *since));
        return answer(transmissions::list(r.db, r.user));
    });
    router.add(post, QStringLiteral("/transmissions"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(transmissions::create(r.db, r.user, f), http::Created);
    }));
    router.add(put, QStringLiteral("/transmissions/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(transmissions::update(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/transmissions/{id}"), adminOnly([](Request &r) { return finish(transmissions::remove(r.db, r.user, r.id())); }));

    // One address per section: a section that does not exist is a path that does not exist.
    for (const transmissions::SpecSection &s : transmissions::specSections()) {
        const QString path = QLatin1String(s.path);
        // Capturing s by reference works because specSections() returns a static list that
        // outlives the handlers.
        router.add(get, QStringLiteral("/transmissions/{id}/") + path, [&s](Request &r) { return answer(transmissions::rows(r.db, r.user, r.id(), s)); });
        router.add(post, QStringLiteral("/transmissions/{id}/") + path, adminOnly([&s](Request &r) {
            Fields f(r.body.toObject());
            return answer(transmissions::addRow(r.db, r.user, r.id(), s, f), http::Created);
        }));
        // The row's address names its section, not its transmission.
        router.add(del, QStringLiteral("/transmissions/") + path + QStringLiteral("/{id}"),
                   adminOnly([&s](Request &r) { return finish(transmissions::removeRow(r.db, r.user, s, r.id())); }));
    }
}
