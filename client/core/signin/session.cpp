#include "core/signin/session.h"

#include "core/apiclient.h"
#include "core/localstore.h"
#include "core/navigation.h"
#include "core/persistence.h"
#include "core/session.h"
#include "core/statestore.h"
#include "core/tokenvault.h"

#include <QPointer>

Session::Session(StateStore& state, LocalStore& local, TokenVault& vault, ApiClient& api,
                 Navigation& navigation, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_local(local)
    , m_vault(vault)
    , m_api(api)
    , m_navigation(navigation)
{
}

QString otherPersonSignInQuestion(qsizetype waitingChanges)
{
    return QStringLiteral("%1 change(s) haven't synced yet and will be lost if you sign in as someone else. "
                          "Sign in anyway?")
        .arg(waitingChanges);
}

QString Session::server() const
{
    return m_state.state().server;
}

void Session::saveServer(const QString& server)
{
    saveSettings(m_state, m_local, server, m_state.state().manualSite);
}

QCoro::Task<Result<SignInOutcome>> Session::signIn(QString email, QString password, DropConsent mayDrop)
{
    QPointer<Session> self(this);
    const Result<QJsonValue> answer = co_await m_api.login(std::move(email), std::move(password));
    if (!self)
        co_return ApiError{ApiError::Kind::Server, QStringLiteral("Signing in was interrupted.")};
    if (!answer.ok())
        co_return answer.error();

    const QJsonObject body = answer.value().toObject();
    const QJsonValue tokenValue = body.value(QLatin1String("token"));
    if (!tokenValue.isString() || tokenValue.toString().isEmpty() || !body.value(QLatin1String("user")).isObject())
        co_return ApiError{ApiError::Kind::BadResponse,
                           QStringLiteral("The server's answer to the sign-in could not be read.")};
    const QString token = tokenValue.toString();
    const SessionUser user = SessionUser::fromJson(body.value(QLatin1String("user")));

    const auto isSamePerson = [&] {
        const auto& before = m_state.state().user;
        return before && before->id == user.id;
    };
    if (mayDrop && !isSamePerson() && !m_state.state().pending.isEmpty()) {
        // Nothing has changed yet, so declining leaves the previous session whole. The new
        // token is simply not kept.
        if (!mayDrop(m_state.state().pending.size()))
            co_return SignInOutcome::KeptPrevious;
        if (!self)
            co_return ApiError{ApiError::Kind::Server, QStringLiteral("Signing in was interrupted.")};
    }
    // Read after the question: the state may have moved on while it was open.
    const bool samePerson = isSamePerson();

    StatePatch patch = samePerson ? StatePatch{} : cacheResetPatch();
    patch.token = token;
    patch.user = user;
    patch.sessionExpired = false;
    patch.lastError = std::optional<QString>();
    if (!samePerson) {
        patch.pending = QList<OutboxEntry>();
        // Before the state changes, so the new user's window opens on the Dashboard.
        m_navigation.reset();
    }
    m_state.update(patch);

    if (!samePerson) {
        // The previous session leaves the disk together with its records, before the wait for
        // the new token to be sealed: a crash in that wait must not start the previous user
        // again over the new user's empty outbox (or the new user over the previous records).
        m_local.removeRecord(kSessionKey);
        if (m_flushCache)
            m_flushCache();
        saveCache(m_local, m_state.state());
        saveOutbox(m_local, m_state.state());
        removeOutboxCompanions(m_local);
    }

    const QJsonObject record = co_await sessionRecord(m_vault, token, user);
    if (!self)
        co_return SignInOutcome::SignedIn;
    // Signed out (or in as someone else) while the token was being sealed: that is the
    // session to keep.
    const AppState& now = m_state.state();
    if (now.token == token && now.user == user)
        m_local.saveRecord(kSessionKey, record);

    emit syncRequested();
    co_return SignInOutcome::SignedIn;
}

void Session::signOut()
{
    StatePatch patch = cacheResetPatch();
    patch.token = std::optional<QString>();
    patch.user = std::optional<SessionUser>();
    patch.pending = QList<OutboxEntry>();
    patch.sessionExpired = false;
    patch.lastError = std::optional<QString>();
    m_state.update(patch);

    if (m_flushCache)
        m_flushCache();
    m_local.removeRecord(kSessionKey);
    removeCache(m_local);
    m_local.removeRecord(kOutboxKey);
    removeOutboxCompanions(m_local);
    m_navigation.reset();
}
