#pragma once

#include "core/apierror.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ApiClient;
class LocalStore;
class Navigation;
class StateStore;
class TokenVault;

// How a sign-in the server accepted ended.
enum class SignInOutcome {
    SignedIn,
    // Someone else signed in while changes waited and the user chose to keep them: the
    // previous session, its records and its waiting changes stay exactly as they were.
    KeptPrevious,
};

// The question asked before someone else's sign-in drops the changes still waiting.
QString otherPersonSignInQuestion(qsizetype waitingChanges);

// Signing in and out. Signing in again as the same person keeps the cached records and
// the waiting changes; anyone else starts from an empty copy and the Dashboard.
class Session : public QObject {
    Q_OBJECT
public:
    Session(StateStore& state, LocalStore& local, TokenVault& vault, ApiClient& api,
            Navigation& navigation, QObject* parent = nullptr);

    // The server address the next request goes to.
    QString server() const;
    // Stores a new server address; nobody is signed out.
    void saveServer(const QString& server);

    // Answers whether someone else's sign-in may drop the changes still waiting; false keeps
    // them. Asked only once the server accepted the password, before anything changes.
    using DropConsent = std::function<bool(qsizetype waitingChanges)>;

    // Without a consent, someone else's sign-in drops the waiting changes unasked.
    QCoro::Task<Result<SignInOutcome>> signIn(QString email, QString password, DropConsent mayDrop = {});
    // Drops the session, the cached records and the waiting changes. Asking first is the
    // caller's business.
    void signOut();

    // Waits for a cache write that is still under way, so a snapshot of the previous user
    // cannot land over the emptied cache. Set by whoever writes the cache in the background.
    void setCacheFlush(std::function<void()> flush) { m_flushCache = std::move(flush); }

signals:
    // A sign-in succeeded: the waiting changes should go out and the data be refreshed.
    void syncRequested();

private:
    StateStore& m_state;
    LocalStore& m_local;
    TokenVault& m_vault;
    ApiClient& m_api;
    Navigation& m_navigation;
    std::function<void()> m_flushCache;
};
