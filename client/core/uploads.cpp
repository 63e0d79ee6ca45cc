#include "core/uploads.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "core/workerresult.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

ApiError localFailure(const QString& message)
{
    return ApiError{ApiError::Kind::BadResponse, message};
}

QCoro::Task<Result<void>> postEach(QObject* owner, StateStore* store, ApiClient* api, QString target, QStringList paths,
                                   std::function<Result<QJsonObject>(const QString&)> bodyFor,
                                   std::function<void(const QString&)> status, QString closedMessage)
{
    const QPointer<QObject> alive(owner);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        status(QStringLiteral("Uploading %1 of %2…").arg(i + 1).arg(paths.size()));
        const QString file = paths.at(i);
        // Futures and tasks are named before they are awaited: GCC destroys temporaries of an
        // awaited expression (lambdas above all) twice.
        QFuture<Result<QJsonObject>> making = QtConcurrent::run([bodyFor, file] { return bodyFor(file); });
        const std::optional<Result<QJsonObject>> made = co_await resultOf(owner, making);
        if (!made)
            co_return localFailure(closedMessage);
        if (!*made) {
            status({});
            co_return made->error();
        }
        auto sending = guardedCall(*store, api->post(target, QJsonValue(made->value())));
        const Result<QJsonValue> sent = co_await std::move(sending);
        if (!alive)
            co_return sent ? Result<void>() : Result<void>(sent.error());
        if (!sent) {
            status({});
            co_return sent.error();
        }
    }
    status({});
    co_return Result<void>();
}
