/*
 * Asks the server for the inspection summary over a number of months and turns each row of the
 * answer into a TechnicianStats.
 */
#include "admin/reportinspections.h"

#include "core/apiclient.h"

#include <QJsonArray>

QCoro::Task<Result<QList<TechnicianStats>>> fetchInspectionSummary(ApiClient& api, int months)
{
    const Result<QJsonValue> answer = co_await api.get(QStringLiteral("/inspections/summary?months=%1").arg(months));
    if (!answer.ok())
        co_return answer.error();
    // An empty array passes and gives an empty list, so "no technicians" stays apart from a
    // failure.
    if (!answer.value().isArray())
        co_return ApiError{.kind = ApiError::Kind::BadResponse,
                           .message = QStringLiteral("The server sent an answer this app can't read.")};
    QList<TechnicianStats> rows;
    for (const QJsonValue& row : answer.value().toArray())
        rows.append(normTechnicianStats(row));
    co_return rows;
}
