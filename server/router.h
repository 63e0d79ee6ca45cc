#pragma once

#include "database.h"
#include "reply.h"
#include "session.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>

// One request as a handler sees it.
struct Request {
    Database &db;
    QString method;
    QString path;
    QUrlQuery query;
    QJsonValue body; // the parsed JSON body; an empty object when none was sent
    QList<qint64> ids; // the numbers of the path's {id} parts, in order
    Session user;
    QString clientAddress; // the connecting peer's IP address as text

    qint64 id(int i = 0) const { return ids.value(i); }
};

using Handler = std::function<Reply(Request &)>;

// Gives a deferred route's answer; called exactly once, on the server's thread.
using Respond = std::function<void(const Reply &)>;
// Database work for a deferred handler. Each call runs work on a worker, with a copy of the request
// that holds that worker's own connection, and hands its reply to then on the server's thread.
struct Workers {
    std::function<void(Handler work, Respond then)> read;
    // In a transaction of its own, one change at a time like any other; rolled back unless it
    // succeeds. Never replayed for an Idempotency-Key.
    std::function<void(Handler work, Respond then)> change;
};
// A handler that waits on another service and answers through respond when it is done. It runs
// on the server's main thread outside any transaction, away from the worker whose connection the
// request holds: it must not use the request's db, and reads or stores through workers instead.
using DeferredHandler = std::function<void(Request &, Respond, const Workers &)>;

enum class Access { Public, SignedIn };

struct Route {
    QString method;
    QStringList segments; // "{id}" stands for a positive decimal id
    Handler handler;
    Access access = Access::SignedIn;
    DeferredHandler deferred; // set instead of handler
    // A change that writes rows of its own only (a work order's photos and files): it runs in its
    // own transaction without the process-wide change lock, so a large upload never holds up the
    // shop's saves.
    bool standalone = false;
};

// Matches a method and path to a route.
class Router {
public:
    void add(const QString &method, const QString &pattern, Handler handler, Access access = Access::SignedIn);
    void addStandalone(const QString &method, const QString &pattern, Handler handler);
    void addDeferred(const QString &method, const QString &pattern, DeferredHandler handler, Access access = Access::SignedIn);

    struct Match {
        const Route *route = nullptr;
        QList<qint64> ids;
        bool pathKnown = false; // the path exists for another method
        QStringList allowed;
    };
    Match match(const QString &method, const QString &path) const;

private:
    QList<Route> m_routes;
};
