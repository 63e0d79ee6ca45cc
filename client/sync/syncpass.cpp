// The sync pass of the outbox: which entry goes next, sending it, and what each answer leaves.

#include "sync/outbox.h"

#include "core/apiclient.h"
#include "core/appstate.h"
#include "core/statestore.h"
#include "records/values.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/localchanges.h"
#include "sync/outboxrules.h"
#include "sync/sessionmark.h"

#include <QDateTime>
#include <QNetworkInformation>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Whether the server may have applied a request that failed this way. A refusal with a status
// of its own (other than a gateway's 502-504) proves it did not: our server rolls back every
// refused change. No answer, a cut connection or a time limit proves nothing.
bool mayHaveArrived(const ApiError& error)
{
    if (error.neverSent)
        return false;
    if (error.kind == ApiError::Kind::Unauthorized)
        return false;
    if (error.kind == ApiError::Kind::Offline)
        return error.status == 0 || error.status == 502 || error.status == 504;
    return error.status < 300;
}

const OutboxEntry* findEntry(const QList<OutboxEntry>& pending, const QString& id)
{
    const auto it = std::find_if(pending.cbegin(), pending.cend(), [&](const OutboxEntry& e) { return e.id == id; });
    return it == pending.cend() ? nullptr : &*it;
}

} // namespace

void Outbox::requestSync()
{
    if (m_syncRequested)
        return;
    m_syncRequested = true;
    QMetaObject::invokeMethod(this, [this] {
        m_syncRequested = false;
        runPass(false);
    }, Qt::QueuedConnection);
}

QCoro::Task<> Outbox::syncNow()
{
    return runPass(true);
}

QCoro::Task<> Outbox::reloadEverything()
{
    m_loader.dropCursors();
    return runPass(true);
}

QCoro::Task<> Outbox::runPass(bool force)
{
    {
        const AppState& s = m_store.state();
        if (!s.user || !s.token || s.sessionExpired)
            co_return;
        if (s.syncing) {
            // A save during the refresh would otherwise wait for the timer.
            m_passAgain = true;
            m_passAgainForced = m_passAgainForced || force;
            co_return;
        }
    }
    const SessionMark session = sessionOf(m_store.state());
    StatePatch start;
    start.syncing = true;
    m_store.update(start);

    // The loader's refresh ends (answering nothing) when the client shuts down meanwhile; this
    // outbox may be gone by then too.
    const QPointer<Outbox> self(this);
    const ReplayEnd end = co_await replay(force);
    if (!self)
        co_return;
    if (end == ReplayEnd::Drained && sessionOf(m_store.state()) == session) {
        co_await m_loader.refresh();
        if (!self)
            co_return;
        // A refresh clears the problem line; parked changes still have one.
        if (sessionOf(m_store.state()) == session)
            describeParked();
    }

    StatePatch finish;
    finish.syncing = false;
    m_store.update(finish);
    scheduleRetry();
    // Someone else signed in while this pass ran; their first pass was dropped while it did.
    if (sessionOf(m_store.state()) != session) {
        requestSync();
    } else if (m_passAgain) {
        const bool forced = m_passAgainForced;
        m_passAgain = false;
        m_passAgainForced = false;
        QMetaObject::invokeMethod(this, [this, forced] { runPass(forced); }, Qt::QueuedConnection);
    }
    Q_EMIT passFinished();
}

QCoro::Task<Outbox::ReplayEnd> Outbox::replay(bool force)
{
    const SessionMark session = sessionOf(m_store.state());
    // "Sync now" sends an entry that waits out a failure once; if it fails again it waits on.
    QString forcedOnce;
    for (;;) {
        const AppState& s = m_store.state();
        if (sessionOf(s) != session || !s.token || s.sessionExpired)
            co_return ReplayEnd::Stopped;
        const qsizetype next = nextSendable(s.pending);
        if (next < 0)
            co_return ReplayEnd::Drained;
        const OutboxEntry entry = s.pending[next];
        if (entry.nextTryMs > nowMs() && !(force && forcedOnce.isEmpty()))
            co_return ReplayEnd::Stopped; // order is kept: nothing behind it goes first
        if (entry.nextTryMs > 0)
            forcedOnce = entry.id;

        // On disk before the request leaves: after a crash it is resent under the same key.
        if (entry.state != OutboxEntry::State::Sending)
            setEntry(entry.id, [](OutboxEntry& e) { e.state = OutboxEntry::State::Sending; });
        setInFlight(entry.id);
        const Result<std::optional<qint64>> sent = co_await sendEntry(entry);
        setInFlight(QString());
        // Signed out, or in as someone else: the queue is not this entry's any more.
        if (sessionOf(m_store.state()) != session)
            co_return ReplayEnd::Stopped;

        if (sent.ok()) {
            accept(entry, sent.value());
            continue;
        }
        if (settleFailure(entry, sent.error()))
            co_return ReplayEnd::Stopped;
    }
}

void Outbox::accept(const OutboxEntry& sent, std::optional<qint64> serverId)
{
    AppState after = m_store.state();
    // Discarded meanwhile: nothing refers to its local id any more, and the same number may
    // name another record by now.
    const OutboxEntry* held = findEntry(after.pending, sent.id);
    if (!held)
        return;
    if (serverId && sent.action == QLatin1String("create")) {
        replaceIdInState(after, sent.kind, sent.entityId, *serverId);
        after.pending = replaceIdInQueue(after.pending, sent.kind, sent.entityId, *serverId);
    }
    AcceptedChange change{*findEntry(after.pending, sent.id), serverId, sent.entityId};
    change.entry.state = OutboxEntry::State::Waiting;
    // The change stays on disk, marked accepted, until a cache write holds it.
    m_accepted.append({change, m_cache.snapshotsTaken() + 1});
    after.pending.removeIf([&](const OutboxEntry& e) { return e.id == sent.id; });
    StatePatch p = recordsPatch(m_store.state(), after);
    if (!after.online)
        p.online = true;
    m_store.update(p);
    storeQueue({change});
    m_cache.requestWrite();
}

void Outbox::replaceLocalId(const QString& kind, qint64 localId, qint64 serverId)
{
    AppState s = m_store.state();
    replaceIdInState(s, kind, localId, serverId);
    s.pending = replaceIdInQueue(s.pending, kind, localId, serverId);
    m_store.update(recordsPatch(m_store.state(), s));
    storeQueue();
    m_cache.requestWrite();
}

bool Outbox::settleFailure(const OutboxEntry& entry, const ApiError& error)
{
    // Once a request may have been applied, every resend goes under the same key and body.
    const bool maybeApplied = entry.state == OutboxEntry::State::Sending || mayHaveArrived(error);
    const OutboxEntry::State unsent = maybeApplied ? OutboxEntry::State::Sending : OutboxEntry::State::Waiting;
    if (error.kind == ApiError::Kind::Unauthorized) {
        setEntry(entry.id, [unsent](OutboxEntry& e) { e.state = unsent; });
        StatePatch p;
        p.sessionExpired = true;
        m_store.update(p);
        return true;
    }
    if (error.isTransient()) {
        setEntry(entry.id, [&](OutboxEntry& e) {
            e.state = unsent;
            e.failures += 1;
            e.nextTryMs = nowMs() + retryDelayMs(e.failures, error.retryAfterSeconds);
            // No connection says nothing about the change itself.
            if (error.kind != ApiError::Kind::Offline)
                e.lastError = error.message;
        });
        StatePatch p;
        if (error.kind == ApiError::Kind::Offline)
            p.online = false;
        else
            p.lastError = entry.summary + QStringLiteral(" couldn't be saved: ") + error.message;
        m_store.update(p);
        return true;
    }
    setEntry(entry.id, [&](OutboxEntry& e) {
        e.state = error.isConflict() ? OutboxEntry::State::Conflict : OutboxEntry::State::Parked;
        e.conflict = error.isConflict() ? error.details : QJsonObject();
        e.lastError = error.message;
        e.failures = 0;
        e.nextTryMs = 0;
    });
    StatePatch p;
    p.lastError = entry.summary + QStringLiteral(" couldn't be saved: ") + error.message;
    m_store.update(p);
    return false;
}

void Outbox::describeParked()
{
    const AppState& s = m_store.state();
    for (const OutboxEntry& e : s.pending) {
        if (e.isParked() && e.lastError) {
            const QString line = e.summary + QStringLiteral(" couldn't be saved: ") + *e.lastError;
            if (s.lastError != line) {
                StatePatch p;
                p.lastError = std::optional(line);
                m_store.update(p);
            }
            return;
        }
    }
}

void Outbox::scheduleRetry()
{
    const AppState& s = m_store.state();
    const qsizetype next = nextSendable(s.pending);
    if (next < 0 || s.pending[next].nextTryMs <= 0) {
        m_retryTimer.stop();
        return;
    }
    const qint64 wait = std::max<qint64>(0, s.pending[next].nextTryMs - nowMs());
    m_retryTimer.start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}

QCoro::Task<Result<std::optional<qint64>>> Outbox::sendEntry(OutboxEntry entry)
{
    const RequestHeaders key{{QByteArrayLiteral("Idempotency-Key"), entry.id.toUtf8()}};
    if (entry.action == QLatin1String("create")) {
        const Result<QJsonValue> answer =
            co_await m_api.json(QByteArrayLiteral("POST"), collectionPath(entry.kind), QJsonValue(entry.body), true, key);
        if (!answer.ok())
            co_return answer.error();
        const double id = num(answer.value().toObject().value(QStringLiteral("id")),
                              std::numeric_limits<double>::quiet_NaN());
        if (!std::isfinite(id))
            co_return ApiError{ApiError::Kind::Server, QStringLiteral("The server did not return an id."), 200};
        co_return std::optional<qint64>(toInteger(id));
    }
    if (entry.action == QLatin1String("update")) {
        const Result<QJsonValue> answer = co_await m_api.json(QByteArrayLiteral("PUT"), itemPath(entry.kind, entry.entityId),
                                                              QJsonValue(entry.body), true, key);
        if (!answer.ok())
            co_return answer.error();
        co_return std::optional<qint64>();
    }
    const Result<QJsonValue> answer =
        co_await m_api.json(QByteArrayLiteral("DELETE"), itemPath(entry.kind, entry.entityId), std::nullopt, true, key);
    if (!answer.ok() && answer.error().status != 404)
        co_return answer.error();
    co_return std::optional<qint64>();
}

void Outbox::startBackgroundSync()
{
    if (!m_networkHooked) {
        m_networkHooked = true;
        if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
            connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability reachability) {
                        StatePatch p;
                        if (reachability == QNetworkInformation::Reachability::Disconnected) {
                            p.online = false;
                            m_store.update(p);
                            return;
                        }
                        if (reachability == QNetworkInformation::Reachability::Online) {
                            p.online = true;
                            m_store.update(p);
                            // The failures were the network's; try at once.
                            runPass(true);
                        }
                    });
        }
    }
    m_timer.stop();
    m_timer.start();
    runPass(false);
}
