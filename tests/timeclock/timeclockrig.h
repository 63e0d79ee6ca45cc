/*
 * Scenarios here run without a real server: the view's calls go through ApiClient to StubServer,
 * whose handler hands them to FakeClock::answer, and the reply travels back over the event loop. A
 * test steers the outcome by setting FakeClock's fields or its overrides, then checks the widgets
 * or reads the recorded requests back through sent(). The rig has to listen before it stores the
 * stub's address, because ApiClient takes its endpoint from the store.
 */
#pragma once
// The time-clock screens' dependencies without a window: one state signed in as `role`, the API
// client pointed at a stub server, and a fake punch clock behind that stub that keeps the
// user's open entry the way the server does, so a scenario reads as punch, load, look.

#include "core/apiclient.h"
#include "core/statestore.h"
#include "sync/stubserver.h"
#include "timeclock/timeclockservices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

// The punch clock as the server keeps it, for one user; `overrides` answers chosen requests
// first (a refusal, a hang).
struct FakeClock {
    // Empty means off the clock, which GET /timeclock/me reports as a null "open".
    std::optional<QJsonObject> open;
    // Punching does not add to these totals; a test sets them to choose what the card shows.
    double today = 3.25;
    double week = 21.5;
    double threshold = 40;
    QJsonArray entries;
    qint64 nextId = 100;
    std::function<std::optional<StubReply>(const StubRequest&)> overrides;

    // An array is written as it is; other values go through toObject(), so a null would be sent as
    // {}.
    static StubReply reply(const QJsonValue& value, int status = 200)
    {
        const QByteArray body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                                : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        return StubReply{status, body};
    }
    static StubReply refusal(int status, const QString& message)
    {
        return reply(QJsonObject{{"error", message}}, status);
    }

    // The times agree with the fixed hours: 45 minutes ago is 0.75 h. A non-null work order gets
    // number "1042" whatever its id, so tests store their work order under that number.
    QJsonObject openEntry(const QJsonValue& workOrderId)
    {
        QJsonObject entry{{"id", nextId++},
                          {"employee_id", 1},
                          {"employee_name", "Ada Admin"},
                          {"clock_in", QDateTime::currentDateTimeUtc().addSecs(-45 * 60).toString(Qt::ISODate)},
                          {"clock_out", QJsonValue()},
                          {"hours", 0.75},
                          {"work_order_id", workOrderId},
                          {"work_order_number", workOrderId.isNull() ? QJsonValue() : QJsonValue("1042")},
                          {"source", "clock"}};
        return entry;
    }

    StubReply answer(const StubRequest& request)
    {
        // An empty function is skipped, and nullopt from a set one falls through to the built-in
        // answers below.
        if (overrides) {
            if (const std::optional<StubReply> chosen = overrides(request))
                return *chosen;
        }
        const QByteArray line = request.method + ' ' + request.path;
        if (line == "GET /timeclock/me")
            return reply(QJsonObject{{"open", open ? QJsonValue(*open) : QJsonValue()},
                                     {"today_hours", today},
                                     {"week_hours", week},
                                     {"overtime_after_hours", threshold}});
        if (line == "GET /timeclock/entries")
            return reply(entries);
        const QJsonValue workOrder = request.json().toObject().value("work_order_id");
        if (line == "POST /timeclock/in") {
            open = openEntry(workOrder);
            return reply(QJsonObject{{"ok", true}});
        }
        // The running entry is replaced without being added to entries, so in, switch, switch, out
        // leaves one row in the list.
        if (line == "POST /timeclock/switch") {
            open = openEntry(workOrder);
            return reply(QJsonObject{{"ok", true}});
        }
        if (line == "POST /timeclock/out") {
            // Clocking out with nothing open still answers ok and adds no row.
            if (open) {
                QJsonObject closed = *open;
                closed.insert("clock_out", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
                entries.prepend(closed);
            }
            open.reset();
            return reply(QJsonObject{{"ok", true}});
        }
        return refusal(404, QStringLiteral("Not found"));
    }
};

struct TimeClockRig {
    explicit TimeClockRig(const QString& role = QStringLiteral("admin"))
    {
        stub.handler = [this](const StubRequest& request) { return clock.answer(request); };
        const bool listening = stub.listen();
        Q_ASSERT(listening);
        api = std::make_unique<ApiClient>([this] { return ApiEndpoint{store.state().server, store.state().token}; },
                                          &network);
        api->setTimeout(5000);
        StatePatch p;
        p.server = stub.address();
        p.token = std::optional<QString>(QStringLiteral("test-token"));
        p.user = std::optional(SessionUser{1, QStringLiteral("Ada Admin"), role});
        store.update(p);
    }
    // Calls still out, such as a hanging one, end here while the store and network they use are
    // alive.
    ~TimeClockRig() { api->abortAll(); }

    TimeClockServices services() { return {store, *api}; }
    // The requests of one kind ("POST /timeclock/in"), in order.
    QList<StubRequest> sent(const QByteArray& line) const
    {
        // The query is not part of the match. Callers take value(0), which yields an empty request
        // if nothing was sent, so a check fails instead of crashing.
        QList<StubRequest> out;
        for (const StubRequest& r : stub.requests) {
            if (r.method + ' ' + r.path == line)
                out << r;
        }
        return out;
    }

    // Members go in reverse order, so api is destroyed before the network and store it refers to.
    StubServer stub;
    FakeClock clock;
    StateStore store;
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> api;
};
