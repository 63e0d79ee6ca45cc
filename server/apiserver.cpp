#include "apiserver.h"

#include "accounts.h"
#include "idempotency.h"
#include "jsonbody.h"
#include "routes.h"

#include "workerpool.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <memory>

struct ApiServer::Outcome {
    Reply reply;
    QByteArray allow = {}; // for 405
    std::function<void(Respond)> later = {}; // set when the route answers later
    qint64 employeeId = 0;                   // the signed-in employee, for the log; 0 for none
};

namespace {

bool isChange(const QString &method)
{
    return method == QLatin1String("POST") || method == QLatin1String("PUT") || method == QLatin1String("DELETE");
}

HttpHead headFor(const Reply &reply, const QByteArray &allow)
{
    HttpHead head;
    head.status = reply.status;
    // Answers carry tokens and shop records: no cache keeps them, and no browser guesses a
    // type other than the one given.
    head.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    head.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    if (!allow.isEmpty())
        head.headers.append(qMakePair(QByteArray("Allow"), QByteArray(allow)));
    head.headers.append(reply.headers);
    if (!reply.contentType.isEmpty())
        head.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(reply.contentType)));
    return head;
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

// Keeps the shop's other changes out until this transaction ends, in every server process on
// the database: the in-process lock only orders this process's own. PostgreSQL's advisory lock
// keyed by the shop id (one 64-bit key; the schema's lock uses the two-key space) is taken before
// anything is read, so a merge reads what the change before it committed, an Idempotency-Key is
// looked up after its first request has stored its answer, and the shop's row locks are always
// taken in one order. SQLite's BEGIN IMMEDIATE already holds the whole file.
bool holdShop(Database &db, qint64 shopId)
{
    if (db.dialect() != Dialect::Postgres)
        return true;
    return db.run(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS BIGINT))"), {shopId}).has_value();
}

Fault databaseUnavailable()
{
    return Fault{http::Unavailable, QStringLiteral("The server's database is not answering right now. Try again shortly."),
                 QString(), 2};
}

} // namespace

ApiServer::ApiServer(Database &db, WorkerPool &pool, const QString &dataDir, QObject *parent)
    : QObject(parent), m_db(db), m_pool(pool)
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
    addAttachmentRoutes(m_router);
    addShopRoutes(m_router);
    addVinRoutes(m_router, m_vinDecoder);
    addRecallRoutes(m_router, m_recalls);
    addTimeClockRoutes(m_router);
    addReportRoutes(m_router, dataDir);

    auto purge = [this] {
        std::lock_guard lock(m_changes);
        if (m_db.ready())
            idempotency::purge(m_db);
    };
    purge();
    m_purge.setInterval(60 * 60 * 1000);
    connect(&m_purge, &QTimer::timeout, this, purge);
    m_purge.start();
}

void ApiServer::handle(HttpRequest &&request, std::shared_ptr<HttpExchange> exchange)
{
    // The one public change is the sign-in, which hashes a password: the pool gives such work
    // only some of its threads.
    const bool heavy = request.method == "POST" && request.target.startsWith("/employees/login");
    m_pool.post([this, request = std::move(request), exchange = std::move(exchange)](Database *db) { run(db, request, exchange); },
                heavy);
}

void ApiServer::run(Database *db, const HttpRequest &request, const std::shared_ptr<HttpExchange> &exchange)
{
    QElapsedTimer clock;
    clock.start();
    const QString method = QString::fromLatin1(request.method);
    const QUrl url(QString::fromUtf8(request.target));
    const QString path = url.path();
    Outcome out = db && db->ready() ? dispatch(*db, request, method, url) : Outcome{Reply::from(databaseUnavailable())};
    // A lost connection is opened again and the request run once more: a change that failed
    // rolled back, so nothing of it was committed. Each worker finds its own connection lost.
    if (db && !out.later && !out.reply.isSuccess() && db->trouble() == Database::Trouble::Unreachable && db->ready())
        out = dispatch(*db, request, method, url);
    // The database, not the request, is the trouble: the client tries again later.
    if (db && !out.later && out.reply.status == http::ServerError && db->trouble() != Database::Trouble::None)
        out.reply = Reply::from(databaseUnavailable());

    if (out.later) {
        // Waits on another service: that runs on this object's thread, and the worker goes on
        // with other requests meanwhile.
        QMetaObject::invokeMethod(this, [exchange, later = std::move(out.later), method, path, clock, client = request.peer,
                                         employee = out.employeeId] {
            later([exchange, method, path, clock, client, employee](const Reply &reply) {
                exchange->send(headFor(reply, {}), reply.body);
                logRequest(client, employee, method, path, reply.status, clock);
            });
        }, Qt::QueuedConnection);
        return;
    }
    if (out.reply.stream) {
        // The list starts at once; a client that has gone stops the work.
        bool whole = exchange->open(headFor(out.reply, out.allow));
        if (whole)
            whole = out.reply.stream([&exchange](const QByteArray &piece) { return exchange->write(piece); });
        if (whole)
            exchange->finish();
        else
            exchange->abort();
        logRequest(request.peer, out.employeeId, method, path, whole ? out.reply.status : 0, clock);
        return;
    }
    exchange->send(headFor(out.reply, out.allow), out.reply.body);
    logRequest(request.peer, out.employeeId, method, path, out.reply.status, clock);
}

ApiServer::Outcome ApiServer::dispatch(Database &db, const HttpRequest &request, const QString &method, const QUrl &url)
{
    const QString path = url.path();
    const QByteArray &raw = request.body;
    const Router::Match match = m_router.match(method, path);
    if (!match.route) {
        if (match.pathKnown)
            return {Reply::error(http::MethodNotAllowed, QStringLiteral("This method is not allowed here.")), match.allowed.join(QStringLiteral(", ")).toLatin1()};
        return {Reply::error(http::NotFound, QStringLiteral("Not found."))};
    }
    const Route &route = *match.route;

    Request req{db, method, path, QUrlQuery(url), QJsonObject(), match.ids, Session(), request.peer};
    qint64 employee = 0;
    if (route.access == Access::SignedIn) {
        const QByteArray auth = request.header("Authorization");
        const QByteArray prefix = "Bearer ";
        // The scheme's name is case-insensitive.
        if (auth.size() <= prefix.size() || qstrnicmp(auth.constData(), prefix.constData(), prefix.size()) != 0)
            return {Reply::error(http::Unauthorized, QStringLiteral("Please sign in."))};
        const auto session = accounts::sessionFor(db, QString::fromLatin1(auth.mid(prefix.size()).trimmed()));
        if (!session.ok())
            return {Reply::from(session.fault())};
        req.user = *session;
        employee = session->employeeId;
    }
    auto done = [employee](Reply reply) { return Outcome{std::move(reply), {}, {}, employee}; };

    if ((method == QLatin1String("POST") || method == QLatin1String("PUT")) && !jsonbody::isJson(request.header("Content-Type")))
        return done(Reply::error(http::UnsupportedMediaType, QStringLiteral("The request body must be sent as application/json.")));
    Fault bad;
    const std::optional<QJsonValue> body = jsonbody::parse(raw, &bad);
    if (!body)
        return done(Reply::from(bad));
    req.body = *body;
    if ((method == QLatin1String("POST") || method == QLatin1String("PUT")) && !req.body.isObject())
        return done(Reply::error(http::BadRequest, QStringLiteral("The request body must be a JSON object.")));

    if (route.deferred) {
        const Workers workers{[this, req](Handler work, Respond then) { onWorker(req, std::move(work), false, std::move(then)); },
                              [this, req](Handler work, Respond then) { onWorker(req, std::move(work), true, std::move(then)); }};
        return {Reply(), {}, [handler = route.deferred, req, workers](Respond respond) mutable { handler(req, std::move(respond), workers); },
                employee};
    }
    if (!isChange(method))
        return done(route.handler(req));
    if (route.access == Access::Public) // sign-in: its failed attempts must stay recorded
        return done(route.handler(req));

    const QString key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
    if (key.size() > 200)
        return done(Reply::error(http::BadRequest, QStringLiteral("The Idempotency-Key is too long.")));
    const QString hash = key.isEmpty() ? QString() : requestHash(method, path, raw);
    // Two requests under one key must not both run: only a change without a key goes unlocked.
    if (route.standalone && key.isEmpty())
        return done(runChange(req, route.handler, key, hash, false));
    std::lock_guard lock(m_changes);
    return done(runChange(req, route.handler, key, hash, true));
}

Reply ApiServer::runChange(Request &req, const Handler &handler, const QString &key, const QString &hash, bool wholeShop)
{
    Transaction tx(req.db);
    if (!tx.isOpen() || (wholeShop && !holdShop(req.db, req.user.shopId)))
        return Reply::from(storageFault());
    if (!key.isEmpty()) {
        const auto stored = idempotency::find(req.db, req.user.shopId, req.user.employeeId, key);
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
    Reply reply = handler(req);
    // A refusal rolls back: nothing half-written remains. A merge conflict is the exception: the
    // changes that did not conflict stand, and a resend of the key must see the same answer.
    if (!reply.isSuccess() && !reply.keepsChanges)
        return reply;
    if (!key.isEmpty() && !idempotency::save(req.db, req.user.shopId, req.user.employeeId, key, req.method, req.path, hash, reply))
        return Reply::from(storageFault());
    if (!tx.commit())
        return Reply::from(storageFault());
    return reply;
}

void ApiServer::onWorker(const Request &req, Handler work, bool change, Respond then)
{
    m_pool.post([this, req, work = std::move(work), change, then = std::move(then)](Database *db) {
        Reply reply = Reply::from(databaseUnavailable());
        if (db && db->ready()) {
            Request here{*db, req.method, req.path, req.query, req.body, req.ids, req.user, req.clientAddress};
            if (change) {
                std::lock_guard lock(m_changes);
                reply = runChange(here, work, QString(), QString(), true);
            } else {
                reply = work(here);
            }
            if (reply.status == http::ServerError && db->trouble() != Database::Trouble::None)
                reply = Reply::from(databaseUnavailable());
        }
        QMetaObject::invokeMethod(this, [then, reply] { then(reply); }, Qt::QueuedConnection);
    });
}
