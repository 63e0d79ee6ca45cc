#pragma once

#include "core/appstate.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

class LocalStore;
class StateStore;
class TokenVault;

// The state the client starts with, from the stored records: the session and
// settings always; the cache and outbox only when the session holds a user. A
// token that cannot be unprotected counts as absent (the client starts signed
// out). `online` is the platform's connectivity flag.
QCoro::Task<AppState> loadInitialState(LocalStore& store, TokenVault& vault, bool online);

// Starts background sync whenever a complete session (user and token) appears
// for a user other than the one it last started for. Call check() once when the
// window's content is first shown; later changes are followed on their own.
class SyncStarter : public QObject
{
    Q_OBJECT
public:
    explicit SyncStarter(StateStore& store, QObject* parent = nullptr);

    void check();

signals:
    void startSync();

private:
    StateStore& m_store;
    std::optional<qint64> m_startedFor;
};
