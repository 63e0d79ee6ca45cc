/*
 * Saves and deletes jobs and stores the labor rate on the server, then mirrors a successful answer
 * into the app's state. Each coroutine waits on guardedCall, hands its error straight back on
 * failure, and touches the state only through the loader's setters afterwards. The two job
 * functions build the new list from the state as it stands after the wait, not from a copy taken
 * before it.
 */
#include "admin/jobstore.h"

#include "admin/jobrules.h"
#include "core/apiclient.h"
#include "core/appstate.h"
#include "core/guardedcall.h"
#include "core/statestore.h"
#include "records/values.h"
#include "sync/dataloader.h"

#include <QJsonObject>
#include <QPointer>

namespace {

ApiError unreadable()
{
    return ApiError{.kind = ApiError::Kind::BadResponse,
                    .message = QStringLiteral("The server sent an answer this app can't read.")};
}

} // namespace

QCoro::Task<Result<Job>> storeJob(AdminServices services, Job job)
{
    // QPointer turns null when its object is destroyed, so a store or loader that goes away during
    // the wait is skipped below instead of being used.
    QPointer<StateStore> state(&services.state);
    QPointer<DataLoader> loader(&services.loader);
    const QJsonObject body = jobBody(job);
    Result<QJsonValue> answer;
    // Job 12 goes to PUT /jobs/12; a job with id 0 goes to POST /jobs.
    if (job.id > 0)
        answer = co_await guardedCall(services.state, services.api.put(QStringLiteral("/jobs/%1").arg(job.id), body));
    else
        answer = co_await guardedCall(services.state, services.api.post(QStringLiteral("/jobs"), body));
    if (!answer.ok())
        co_return answer.error();
    // Anything but an object would be stored as a nameless job with id 0.
    if (!answer.value().isObject())
        co_return unreadable();
    const Job stored = normJob(answer.value());
    // Read again: the list may have changed while the call was out.
    if (state && loader)
        loader->setJobs(withStoredJob(state->state().jobs, stored));
    // Returned even when the state or loader is gone, since the server has already stored the job.
    co_return stored;
}

QCoro::Task<Result<void>> removeJob(AdminServices services, qint64 id)
{
    QPointer<StateStore> state(&services.state);
    QPointer<DataLoader> loader(&services.loader);
    const Result<QJsonValue> answer =
        co_await guardedCall(services.state, services.api.del(QStringLiteral("/jobs/%1").arg(id)));
    if (!answer.ok())
        co_return answer.error();
    // The answer's body isn't read here: success alone takes the job out of the list.
    if (state && loader)
        loader->setJobs(withoutJob(state->state().jobs, id));
    co_return Result<void>();
}

QCoro::Task<Result<void>> storeLaborRate(AdminServices services, double rate)
{
    QPointer<DataLoader> loader(&services.loader);
    // Built before the wait: GCC can't keep an initializer list alive across a co_await.
    QJsonObject body;
    body.insert(QStringLiteral("labor_rate"), rate);
    const Result<QJsonValue> answer =
        co_await guardedCall(services.state, services.api.put(QStringLiteral("/shop-settings"), body));
    if (!answer.ok())
        co_return answer.error();
    if (!answer.value().isObject())
        co_return unreadable();
    ShopSettings settings;
    // The rate is taken from the answer, not from the argument, so the state shows what the server
    // kept.
    settings.labor_rate = num(answer.value().toObject().value(QStringLiteral("labor_rate")));
    if (loader)
        loader->setShopSettings(settings);
    co_return Result<void>();
}
