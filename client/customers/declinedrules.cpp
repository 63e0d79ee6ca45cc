#include "customers/declinedrules.h"

#include "records/display.h"
#include "records/format.h"

#include <QStringList>

QString declinedVehicleText(const DeclinedItem& item)
{
    QStringList parts;
    if (item.year && *item.year != 0)
        parts << QString::number(*item.year);
    for (const auto& text : {item.make, item.model}) {
        if (text && !text->trimmed().isEmpty())
            parts << *text;
    }
    return parts.join(QLatin1Char(' '));
}

QString declinedSearchText(const DeclinedItem& item)
{
    return QStringList{item.name, item.recommendation.value_or(QString()), item.customer_name.value_or(QString()),
                       item.make.value_or(QString()), item.model.value_or(QString())}
        .join(QLatin1Char(' '));
}

DeclinedTotals declinedTotals(const QList<DeclinedItem>& items, const QString& query)
{
    DeclinedTotals totals;
    const bool all = query.trimmed().isEmpty();
    for (const DeclinedItem& item : items) {
        if (!all && !matchesSearch(declinedSearchText(item), query))
            continue;
        ++totals.count;
        totals.estimate += item.estimate;
    }
    return totals;
}

QString declinedSubtitle(const DeclinedTotals& totals)
{
    return QString::number(totals.count) + (totals.count == 1 ? QStringLiteral(" item · ") : QStringLiteral(" items · "))
        + formatMoney(totals.estimate) + QStringLiteral(" not yet done");
}

QList<DoneChoice> declinedDoneChoices(const RecordList<WorkOrder>& orders, const DeclinedItem& item)
{
    QList<DoneChoice> choices{{std::nullopt, QStringLiteral("Not on a work order")}};
    if (!item.vehicle_id)
        return choices;
    for (const WorkOrder& order : orders) {
        if (order.vehicle_id != item.vehicle_id || order.id == item.work_order_id || order.id <= 0)
            continue;
        choices.append({order.id, displayNumber(order) + QStringLiteral(" · ") + formatDate(order.created_at)});
    }
    return choices;
}

int preselectedDoneChoice(const QList<DoneChoice>& choices)
{
    return choices.size() > 1 ? 1 : 0;
}
