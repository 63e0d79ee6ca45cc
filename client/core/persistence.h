#pragma once

#include <QString>

class LocalStore;
class StateStore;
struct AppState;

// What the older single-record outbox kept beside it; read once and turned into outbox rows.
// The ids of entries sent without a definite answer.
inline const QString kUnsettledKey = QStringLiteral("tvl.outbox.unsettled.v1");
// The server ids of creates answered since the last completed cache write: [[local, server, kind]].
inline const QString kIdMapKey = QStringLiteral("tvl.idmap.v1");
// Entries the server accepted that the stored cache may not hold yet.
inline const QString kAcceptedKey = QStringLiteral("tvl.outbox.accepted.v1");

// Replaces the stored cache with the cached fields of the state (every row; for a
// state that changed as a whole, like a sign-in as another user).
void saveCache(LocalStore& store, const AppState& state);
// Empties the stored cache (sign-out).
void removeCache(LocalStore& store);
// Replaces the stored outbox with the state's (each entry a row of its own).
void saveOutbox(LocalStore& store, const AppState& state);
// Drops every stored outbox row, accepted ones included (sign-out, another user).
void removeOutboxCompanions(LocalStore& store);
// Sets the state's server and manual site and stores both. The API client uses
// the new server from its next request; nobody is signed out.
void saveSettings(StateStore& state, LocalStore& store, const QString& server, const QString& manualSite);
