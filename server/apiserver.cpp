#include "apiserver.h"

#include "accounts.h"
#include "idempotency.h"
#include "routes.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>

#include <cstdio>
#include <memory>

struct ApiServer::Outcome {
    Reply reply;
    QByteArray allow; // for 405
    std::function<void(Respond)> later = {}; // set when the route answers later
};

namespace {

QString methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

QByteArray header(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

bool isChange(const QString &method)
{
    return method == QLatin1String("POST") || method == QLatin1String("PUT") || method == QLatin1String("DELETE");
}

void send(QHttpServerResponder &responder, const Reply &reply, const QByteArray &allow)
{
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    if (!allow.isEmpty())
        responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Allow", allow}}, status);
    else if (reply.contentType.isEmpty())
        responder.write(status);
    else
        responder.write(reply.body, {{"Content-Type", reply.contentType}}, status);
}

// Method, path and outcome only: never the query, headers or body.
void logRequest(const QString &method, const QString &path, int status, const QElapsedTimer &clock)
{
    std::fprintf(stderr, "%s %s %d %lld ms\n", qPrintable(method), qPrintable(path), status, static_cast<long long>(clock.elapsed()));
    std::fflush(stderr);
}

} // namespace

ApiServer::ApiServer(Database &db, QObject *parent) : QAbstractHttpServer(parent), m_db(db)
{
    m_router.add(QStringLiteral("GET"), QStringLiteral("/health"), [](Request &) {
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }, Access::Public);
    addAccountRoutes(m_router);
    addRecordRoutes(m_router);
    addWorkOrderRoutes(m_router);
    addShopRoutes(m_router);
    addVinRoutes(m_router, m_vinDecoder);

    idempotency::purge(m_db);
    m_purge.setInterval(60 * 60 * 1000);
    connect(&m_purge, &QTimer::timeout, this, [this] { idempotency::purge(m_db); });
    m_purge.start();
}

bool ApiServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QElapsedTimer clock;
    clock.start();
    const QString method = methodName(request.method());
    const QString path = request.url().path();
    Outcome out = dispatch(request, method, path);

    QHttpServerResponder responder = makeResponder(request, socket);
    if (out.later) {
        // The server goes on with other requests meanwhile. The client may hang up before the
        // answer is ready; its socket is then gone or closed and the answer is dropped.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> peer(socket);
        out.later([held, peer, method, path, clock](const Reply &reply) {
            if (peer && peer->state() == QAbstractSocket::ConnectedState)
                send(*held, reply, {});
            logRequest(method, path, reply.status, clock);
        });
        return true;
    }
    send(responder, out.reply, out.allow);
    logRequest(method, path, out.reply.status, clock);
    return true;
}

void ApiServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QJsonDocument(QJsonObject{{QStringLiteral("error"), QStringLiteral("Not found.")}}),
                                         QHttpServerResponder::StatusCode::NotFound);
}

ApiServer::Outcome ApiServer::dispatch(const QHttpServerRequest &request, const QString &method, const QString &path)
{
    const QByteArray raw = request.body();
    if (raw.size() > kMaxBody)
        return {Reply::error(413, QStringLiteral("The request is too large (at most 32 MB).")), {}};

    const Router::Match match = m_router.match(method, path);
    if (!match.route) {
        if (match.pathKnown)
            return {Reply::error(405, QStringLiteral("This method is not allowed here.")), match.allowed.join(QStringLiteral(", ")).toLatin1()};
        return {Reply::error(404, QStringLiteral("Not found.")), {}};
    }
    const Route &route = *match.route;

    Request req{m_db, method, path, QUrlQuery(request.url()), QJsonObject(), match.ids, Session()};
    if (route.access == Access::SignedIn) {
        const QByteArray auth = header(request, "Authorization");
        const QByteArray prefix = "Bearer ";
        if (!auth.startsWith(prefix))
            return {Reply::error(401, QStringLiteral("Please sign in.")), {}};
        const auto session = accounts::sessionFor(m_db, QString::fromLatin1(auth.mid(prefix.size()).trimmed()));
        if (!session.ok())
            return {Reply::from(session.fault()), {}};
        req.user = *session;
    }

    if (!raw.trimmed().isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
        if (error.error != QJsonParseError::NoError)
            return {Reply::error(400, QStringLiteral("The request body is not valid JSON.")), {}};
        req.body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    if ((method == QLatin1String("POST") || method == QLatin1String("PUT")) && !req.body.isObject())
        return {Reply::error(400, QStringLiteral("The request body must be a JSON object.")), {}};

    if (route.deferred)
        return {Reply(), {}, [handler = route.deferred, req](Respond respond) mutable { handler(req, std::move(respond)); }};
    if (!isChange(method))
        return {route.handler(req), {}};
    if (route.access == Access::Public) // sign-in: its failed attempts must stay recorded
        return {route.handler(req), {}};

    const QString key = QString::fromUtf8(header(request, "Idempotency-Key")).trimmed();
    if (key.size() > 200)
        return {Reply::error(400, QStringLiteral("The Idempotency-Key is too long.")), {}};
    return {runChange(req, route, key), {}};
}

Reply ApiServer::runChange(Request &req, const Route &route, const QString &key)
{
    if (!key.isEmpty()) {
        const auto stored = idempotency::find(m_db, req.user.shopId, req.user.employeeId, key);
        if (!stored)
            return Reply::from(storageFault());
        if (*stored) {
            const idempotency::Stored &s = **stored;
            if (s.method != req.method || s.path != req.path)
                return Reply::error(422, QStringLiteral("This Idempotency-Key was already used for another request."));
            return s.reply;
        }
    }
    Transaction tx(m_db);
    if (!tx.isOpen())
        return Reply::from(storageFault());
    Reply reply = route.handler(req);
    if (!reply.isSuccess())
        return reply; // the transaction rolls back: nothing half-written remains
    if (!key.isEmpty() && !idempotency::save(m_db, req.user.shopId, req.user.employeeId, key, req.method, req.path, reply))
        return Reply::from(storageFault());
    if (!tx.commit())
        return Reply::from(storageFault());
    return reply;
}
