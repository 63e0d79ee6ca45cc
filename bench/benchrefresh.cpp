/*
 * Times what a refresh does to the server's text before the records reach the store. Each of the
 * four main lists is turned into compact JSON, parsed back and normalised, with parsing and
 * normalising timed as separate steps. The refresh pass over HTTP then follows as its own section.
 */
#include "benchclient.h"
#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include "core/jsontext.h"
#include "records/list.h"

#include <QJsonDocument>

namespace {

QByteArray replyText(const QJsonArray& list)
{
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

template<class T>
void parseAndNormalise(BenchTable& table, const QString& path, const QJsonArray& list,
                       T (*norm)(const QJsonValue&))
{
    const QByteArray text = replyText(list);
    table.note(QStringLiteral("%1 reply size (MB)").arg(path), QString::number(double(text.size()) / 1e6, 'f', 1));
    QJsonValue parsed;
    table.step(QStringLiteral("%1: parse reply text (ApiClient parseJson)").arg(path), list.size(),
               [&] { parsed = *parseJson(text); });
    table.step(QStringLiteral("%1: normList").arg(path), list.size(), [&] {
        // A record dropped by the normaliser would make the step look faster, so the counts must
        // match.
        const QList<T> records = normList(parsed, norm);
        require(records.size() == list.size(), "records.size() == list.size()");
    });
}

} // namespace

void runRefreshSteps(BenchTable& table, const ShopData& data)
{
    table.section(QStringLiteral("1. Refresh: the four main lists from the server's JSON"));
    parseAndNormalise(table, QStringLiteral("/work-orders"), data.workOrders, normWorkOrder);
    parseAndNormalise(table, QStringLiteral("/customers"), data.customers, normCustomer);
    parseAndNormalise(table, QStringLiteral("/vehicles"), data.vehicles, normVehicle);
    parseAndNormalise(table, QStringLiteral("/employees"), data.employees, normEmployee);
    runRefreshPassSteps(table, data);
}
