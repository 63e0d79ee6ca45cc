#include "libraries/transmissionstore.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "core/statestore.h"
#include "libraries/transmissionrules.h"
#include "sync/dataloader.h"

#include <QJsonArray>
#include <QPointer>

#include <vector>

namespace {

QString transmissionPath(qint64 id)
{
    return QStringLiteral("/transmissions/%1").arg(id);
}

Result<void> done(const Result<QJsonValue>& answer)
{
    if (!answer.ok())
        return answer.error();
    return {};
}

QList<QJsonObject> rowsOf(const QJsonValue& answer)
{
    QList<QJsonObject> rows;
    const QJsonArray array = answer.toArray();
    rows.reserve(array.size());
    for (const QJsonValue& row : array) {
        if (row.isObject())
            rows.append(row.toObject());
    }
    return rows;
}

} // namespace

QCoro::Task<Result<Transmission>> saveTransmission(LibraryServices services, Transmission transmission)
{
    QPointer<DataLoader> loader(&services.loader);
    QPointer<StateStore> state(&services.state);
    const QJsonObject body = transmissionBody(transmission);
    QCoro::Task<Result<QJsonValue>> call = transmission.id == 0
                                               ? services.api.post(QStringLiteral("/transmissions"), body)
                                               : services.api.put(transmissionPath(transmission.id), body);
    const Result<QJsonValue> answer = co_await guardedCall(services.state, std::move(call));
    if (!answer.ok())
        co_return answer.error();
    Transmission stored = normTransmission(answer.value());
    // Read after the wait: a refresh may have replaced the list meanwhile.
    if (loader && state)
        loader->setTransmissions(withTransmission(state->state().transmissions, stored));
    co_return stored;
}

QCoro::Task<Result<void>> deleteTransmission(LibraryServices services, qint64 id)
{
    QPointer<DataLoader> loader(&services.loader);
    QPointer<StateStore> state(&services.state);
    const Result<QJsonValue> answer = co_await guardedCall(services.state, services.api.del(transmissionPath(id)));
    if (!answer.ok())
        co_return answer.error();
    if (loader && state)
        loader->setTransmissions(withoutTransmission(state->state().transmissions, id));
    co_return Result<void>();
}

QCoro::Task<Result<SpecTables>> fetchSpecTables(LibraryServices services, qint64 transmissionId)
{
    // Every request is on the wire before the first answer is awaited.
    std::vector<QCoro::Task<Result<QJsonValue>>> calls;
    for (const SpecSection& section : specSections())
        calls.push_back(services.api.get(transmissionPath(transmissionId) + QLatin1Char('/') + section.path));
    SpecTables tables;
    std::optional<ApiError> failure;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Result<QJsonValue> answer = co_await calls[i];
        if (!answer.ok()) {
            if (!failure)
                failure = answer.error();
            continue;
        }
        tables.insert(specSections().at(qsizetype(i)).key, rowsOf(answer.value()));
    }
    if (failure)
        co_return *failure;
    co_return tables;
}

QCoro::Task<Result<void>> addSpecRow(LibraryServices services, qint64 transmissionId, QString path, QJsonObject row)
{
    co_return done(co_await guardedCall(
        services.state, services.api.post(transmissionPath(transmissionId) + QLatin1Char('/') + path, row)));
}

QCoro::Task<Result<void>> deleteSpecRow(LibraryServices services, QString path, qint64 rowId)
{
    co_return done(co_await guardedCall(services.state,
                                        services.api.del(QStringLiteral("/transmissions/%1/%2").arg(path).arg(rowId))));
}
