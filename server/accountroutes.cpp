/*
 * Registers the sign-in and employee endpoints on the router. Each handler unpacks the request,
 * hands the work to the accounts functions and turns their result or fault into a reply. Signing
 * in is the one public route, and every route that changes an employee is wrapped in adminOnly.
 * One dummy password verification runs at registration, ahead of the first sign-in.
 */
#include "accounts.h"
#include "routes.h"

void addAccountRoutes(Router &router)
{
    accounts::prepareLogin();
    router.add(QStringLiteral("POST"), QStringLiteral("/employees/login"), [](Request &r) {
        Fields f(r.body.toObject());
        // Read with room to spare: an address too long to be anyone's is only a wrong one.
        const QString email = f.textOr(QStringLiteral("email"), limits::kLongText);
        const QString password = f.textOr(QStringLiteral("password"), limits::kLongText);
        if (!f.ok())
            return Reply::from(f.fault());
        // Same status, text and code as a wrong password gets from accounts::login, so the reply
        // does not set this case apart.
        if (email.trimmed().size() > limits::kEmail)
            return Reply::from(Fault{http::Unauthorized, QStringLiteral("Wrong email or password."), QStringLiteral("bad_credentials")});
        return answer(accounts::login(r.db, email, password, r.clientAddress));
    }, Access::Public);

    router.add(QStringLiteral("GET"), QStringLiteral("/employees"), [](Request &r) {
        // With a cursor the reply is the object from accounts::since, without one the plain array
        // of current employees.
        if (const auto since = sinceCursor(r))
            return answer(accounts::since(r.db, r.user, *since));
        return answer(accounts::list(r.db, r.user));
    });
    router.add(QStringLiteral("POST"), QStringLiteral("/employees"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(accounts::create(r.db, r.user, f), 201);
    }));
    router.add(QStringLiteral("PUT"), QStringLiteral("/employees/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(accounts::update(r.db, r.user, r.id(), f));
    }));
    router.add(QStringLiteral("DELETE"), QStringLiteral("/employees/{id}"), adminOnly([](Request &r) {
        const Done d = accounts::remove(r.db, r.user, r.id());
        return d.ok() ? Reply::none() : Reply::from(d.fault());
    }));
    router.add(QStringLiteral("POST"), QStringLiteral("/employees/{id}/reset-password"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        const Done d = accounts::resetPassword(r.db, r.user, r.id(), f);
        return d.ok() ? Reply::none() : Reply::from(d.fault());
    }));
}
