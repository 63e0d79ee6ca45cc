#pragma once

#include "core/appstate.h"

#include <QString>

#include <optional>

// Who the state belongs to. Work started for one session (a request on the wire) never lands in
// another: a sign-out or another user's sign-in during the wait empties the state, and local ids
// start again at -1, so an answer meant for the old state would corrupt the new one.
struct SessionMark
{
    std::optional<qint64> userId;
    QString server;
    bool operator==(const SessionMark&) const = default;
};

inline SessionMark sessionOf(const AppState& state)
{
    return {state.user ? std::optional(state.user->id) : std::nullopt, state.server};
}
