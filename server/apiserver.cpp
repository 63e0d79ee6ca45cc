#include "apiserver.h"

#include "accounts.h"
#include "idempotency.h"
#include "jsonbody.h"
#include "routes.h"

#include <QCryptographicHash>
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
    QString client = {};                     // for the log
    qint64 employeeId = 0;                   // the signed-in employee, for the log; 0 for none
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
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    // Answers carry tokens and shop records: no cache keeps them, and no browser guesses a
    // type other than the one given.
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    if (!allow.isEmpty())
        responder.writeHeader("Allow", allow);
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    if (!reply.contentType.isEmpty()) {
        responder.writeHeader("Content-Type", reply.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    }
    responder.writeBody(reply.body);
}

// What an Idempotency-Key stands for: this exact request, so that the key reused for another
// body is refused rather than answered with the first request's outcome.
QString requestHash(const QString &method, const QString &path, const QByteArray &body)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(method.toUtf8());
    h.addData(QByteArrayView("\n"));
    h.addData(path.toUtf8());
    h.addData(QByteArrayView("\n"));
    h.addData(body);
    return QString::fromLatin1(h.result().toHex());
}

// Who, what and the outcome only: never the query, headers, token or body.
void logRequest(const QString &client, qint64 employeeId, const QString &method, const QString &path, int status,
                const QElapsedTimer &clock)
{
    const QByteArray who = employeeId > 0 ? QByteArray::number(employeeId) : QByteArray("-");
    std::fprintf(stderr, "%s %s %s %s %d %lld ms\n", qPrintable(client), who.constData(), qPrintable(method), qPrintable(path),
                 status, static_cast<long long>(clock.elapsed()));
    std::fflush(stderr);
}

Fault databaseUnavailable()
{
    return Fault{http::Unavailable, QStringLiteral("The server's database is not answering right now. Try again shortly."),
                 QString(), 2};
}

} // namespace

ApiServer::ApiServer(Database &db, QObject *parent) : QAbstractHttpServer(parent), m_db(db)
{
    // Healthy means the database answers too: a load balancer must not send work here while
    // it does not.
    m_router.add(QStringLiteral("GET"), QStringLiteral("/health"), [](Request &r) {
        if (!r.db.healthy())
            return Reply::from(databaseUnavailable());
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
    m_requestEmployee = 0;
    Outcome out = m_db.ready() ? dispatch(request, method, path) : Outcome{Reply::from(databaseUnavailable()), {}};
    // A lost connection is opened again and the request run once more: a change that failed
    // rolled back, so nothing of it was committed.
    if (!out.later && out.reply.status == http::ServerError && m_db.trouble() == Database::Trouble::Unreachable
        && m_db.ready())
        out = dispatch(request, method, path);
    // The database, not the request, is the trouble: the client tries again later.
    if (!out.later && out.reply.status == http::ServerError && m_db.trouble() != Database::Trouble::None)
        out.reply = Reply::from(databaseUnavailable());
    out.client = request.remoteAddress().toString();
    out.employeeId = m_requestEmployee;

    QHttpServerResponder responder = makeResponder(request, socket);
    if (out.later) {
        // The server goes on with other requests meanwhile. The client may hang up before the
        // answer is ready; its socket is then gone or closed and the answer is dropped.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> peer(socket);
        out.later([held, peer, method, path, clock, client = out.client, employee = out.employeeId](const Reply &reply) {
            if (peer && peer->state() == QAbstractSocket::ConnectedState)
                send(*held, reply, {});
            logRequest(client, employee, method, path, reply.status, clock);
        });
        return true;
    }
    send(responder, out.reply, out.allow);
    logRequest(out.client, out.employeeId, method, path, out.reply.status, clock);
    return true;
}

void ApiServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, Reply::error(http::NotFound, QStringLiteral("Not found.")), {});
}

ApiServer::Outcome ApiServer::dispatch(const QHttpServerRequest &request, const QString &method, const QString &path)
{
    const QByteArray raw = request.body();
    if (raw.size() > kMaxBody)
        return {Reply::error(http::TooLarge, QStringLiteral("The request is too large (at most 32 MB).")), {}};

    const Router::Match match = m_router.match(method, path);
    if (!match.route) {
        if (match.pathKnown)
            return {Reply::error(http::MethodNotAllowed, QStringLiteral("This method is not allowed here.")), match.allowed.join(QStringLiteral(", ")).toLatin1()};
        return {Reply::error(http::NotFound, QStringLiteral("Not found.")), {}};
    }
    const Route &route = *match.route;

    Request req{m_db, method, path, QUrlQuery(request.url()), QJsonObject(), match.ids, Session(), request.remoteAddress().toString()};
    if (route.access == Access::SignedIn) {
        const QByteArray auth = header(request, "Authorization");
        const QByteArray prefix = "Bearer ";
        // The scheme's name is case-insensitive.
        if (auth.size() <= prefix.size() || qstrnicmp(auth.constData(), prefix.constData(), prefix.size()) != 0)
            return {Reply::error(http::Unauthorized, QStringLiteral("Please sign in.")), {}};
        const auto session = accounts::sessionFor(m_db, QString::fromLatin1(auth.mid(prefix.size()).trimmed()));
        if (!session.ok())
            return {Reply::from(session.fault()), {}};
        req.user = *session;
        m_requestEmployee = session->employeeId;
    }

    if ((method == QLatin1String("POST") || method == QLatin1String("PUT")) && !jsonbody::isJson(header(request, "Content-Type")))
        return {Reply::error(http::UnsupportedMediaType, QStringLiteral("The request body must be sent as application/json.")), {}};
    Fault bad;
    const std::optional<QJsonValue> body = jsonbody::parse(raw, &bad);
    if (!body)
        return {Reply::from(bad), {}};
    req.body = *body;
    if ((method == QLatin1String("POST") || method == QLatin1String("PUT")) && !req.body.isObject())
        return {Reply::error(http::BadRequest, QStringLiteral("The request body must be a JSON object.")), {}};

    if (route.deferred)
        return {Reply(), {}, [handler = route.deferred, req](Respond respond) mutable { handler(req, std::move(respond)); }};
    if (!isChange(method))
        return {route.handler(req), {}};
    if (route.access == Access::Public) // sign-in: its failed attempts must stay recorded
        return {route.handler(req), {}};

    const QString key = QString::fromUtf8(header(request, "Idempotency-Key")).trimmed();
    if (key.size() > 200)
        return {Reply::error(http::BadRequest, QStringLiteral("The Idempotency-Key is too long.")), {}};
    return {runChange(req, route, key, key.isEmpty() ? QString() : requestHash(method, path, raw)), {}};
}

Reply ApiServer::runChange(Request &req, const Route &route, const QString &key, const QString &hash)
{
    if (!key.isEmpty()) {
        const auto stored = idempotency::find(m_db, req.user.shopId, req.user.employeeId, key);
        if (!stored)
            return Reply::from(storageFault());
        if (*stored) {
            const idempotency::Stored &s = **stored;
            // Answers stored before the request's hash was kept are matched by method and path alone.
            if (s.method != req.method || s.path != req.path || (!s.hash.isEmpty() && s.hash != hash))
                return Reply::error(http::Unprocessable, QStringLiteral("This Idempotency-Key was already used for another request."),
                                    QStringLiteral("idempotency_mismatch"));
            return s.reply;
        }
    }
    Transaction tx(m_db);
    if (!tx.isOpen())
        return Reply::from(storageFault());
    Reply reply = route.handler(req);
    // A refusal rolls back: nothing half-written remains. A merge conflict is the exception: the
    // changes that did not conflict stand, and a resend of the key must see the same answer.
    if (!reply.isSuccess() && !reply.keepsChanges)
        return reply;
    if (!key.isEmpty() && !idempotency::save(m_db, req.user.shopId, req.user.employeeId, key, req.method, req.path, hash, reply))
        return Reply::from(storageFault());
    if (!tx.commit())
        return Reply::from(storageFault());
    return reply;
}
