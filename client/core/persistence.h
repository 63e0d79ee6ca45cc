#pragma once

#include <QString>

class LocalStore;
class StateStore;
struct AppState;

// Writes the nineteen cached fields of the state to the cache record.
void saveCache(LocalStore& store, const AppState& state);
// Writes the state's outbox to the outbox record.
void saveOutbox(LocalStore& store, const AppState& state);
// Sets the state's server and manual site and stores both. The API client uses
// the new server from its next request; nobody is signed out.
void saveSettings(StateStore& state, LocalStore& store, const QString& server, const QString& manualSite);
