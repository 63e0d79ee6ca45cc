#pragma once

#include "core/apierror.h"
#include "core/statestore.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <type_traits>

// Keeps the state's flags in step with what one server call met: a success
// marks the server reachable, no answer marks it unreachable, a rejected token
// marks the session expired. Failures that are not server errors (an unreadable
// answer) touch no flag. `failure` is null for a success.
void noteCallOutcome(StateStore& store, const ApiError* failure);

// Runs a server call, notes its outcome and passes the result on unchanged.
template<class T>
QCoro::Task<Result<T>> guardedCall(StateStore& store, QCoro::Task<Result<T>> call)
{
    QPointer<StateStore> guard(&store);
    Result<T> result = co_await std::move(call);
    if (guard)
        noteCallOutcome(*guard, result.ok() ? nullptr : &result.error());
    co_return result;
}

// The same for a function that makes one or more calls and returns a task:
// `guardedCall(store, [api, id] { return api->get(...); })`. The function is
// kept alive until its task ends, so its captures stay valid.
template<class F>
    requires std::invocable<F&>
std::invoke_result_t<F&> guardedCall(StateStore& store, F call)
{
    QPointer<StateStore> guard(&store);
    auto result = co_await call();
    if (guard)
        noteCallOutcome(*guard, result.ok() ? nullptr : &result.error());
    co_return result;
}
