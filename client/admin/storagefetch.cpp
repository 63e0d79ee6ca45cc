#include "admin/storagefetch.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"

QCoro::Task<Result<StorageFigures>> fetchServerStorage(StateStore& state, ApiClient& api)
{
    const Result<QJsonValue> answer = co_await guardedCall(state, api.get(QStringLiteral("/server-storage")));
    if (!answer.ok())
        co_return answer.error();
    // Anything but an object would read as an empty disk.
    if (!answer.value().isObject())
        co_return ApiError{.kind = ApiError::Kind::BadResponse,
                           .message = QStringLiteral("The server sent an answer this app can't read.")};
    co_return normStorage(answer.value());
}
