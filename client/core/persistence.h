#pragma once

#include <QString>

class LocalStore;
class StateStore;
struct AppState;

// Kept beside the outbox by the sync engine; they belong to the outbox's user and go with it.
// The ids of entries sent without a definite answer.
inline const QString kUnsettledKey = QStringLiteral("tvl.outbox.unsettled.v1");
// The server ids of creates answered since the last completed cache write: [[local, server, kind]].
inline const QString kIdMapKey = QStringLiteral("tvl.idmap.v1");
// Entries the server accepted that the stored cache may not hold yet.
inline const QString kAcceptedKey = QStringLiteral("tvl.outbox.accepted.v1");

// Writes the nineteen cached fields of the state to the cache record.
void saveCache(LocalStore& store, const AppState& state);
// Writes the state's outbox to the outbox record.
void saveOutbox(LocalStore& store, const AppState& state);
// Drops what the sync engine keeps beside the outbox (sign-out, another user).
void removeOutboxCompanions(LocalStore& store);
// Sets the state's server and manual site and stores both. The API client uses
// the new server from its next request; nobody is signed out.
void saveSettings(StateStore& state, LocalStore& store, const QString& server, const QString& manualSite);
