#include "core/guardedcall.h"

#include "core/statestore.h"

void noteCallOutcome(StateStore& store, const ApiError* failure)
{
    if (!failure) {
        if (!store.state().online)
            store.update({.online = true});
        return;
    }
    if (failure->kind == ApiError::Kind::Offline)
        store.update({.online = false});
    else if (failure->kind == ApiError::Kind::Unauthorized)
        store.update({.sessionExpired = true});
}
