#include "customers/declinedcalls.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "records/list.h"

#include <QJsonObject>

QCoro::Task<Result<QList<DeclinedItem>>> fetchDeclined(StateStore& state, ApiClient& api)
{
    const Result<QJsonValue> answer = co_await guardedCall(state, api.get(QStringLiteral("/inspections/declined")));
    if (!answer.ok())
        co_return answer.error();
    co_return normList(answer.value(), normDeclinedItem);
}

QCoro::Task<Result<void>> resolveDeclined(StateStore& state, ApiClient& api, qint64 itemId,
                                          std::optional<qint64> workOrderId)
{
    const QJsonObject body{{QStringLiteral("work_order_id"), workOrderId ? QJsonValue(*workOrderId) : QJsonValue()}};
    const Result<QJsonValue> answer = co_await guardedCall(
        state, api.post(QStringLiteral("/inspections/results/%1/resolve").arg(itemId), body));
    if (!answer.ok())
        co_return answer.error();
    co_return Result<void>();
}
