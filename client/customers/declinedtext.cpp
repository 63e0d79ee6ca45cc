#include "customers/declinedtext.h"

#include "records/format.h"

QString declinedRecommendationSuffix(const DeclinedItem& item)
{
    if (!item.recommendation || item.recommendation->trimmed().isEmpty())
        return QString();
    return QStringLiteral(" — ") + *item.recommendation;
}

QString declinedRoText(const DeclinedItem& item)
{
    const bool numbered = item.order_number && !item.order_number->isEmpty();
    return QLatin1Char('#') + (numbered ? *item.order_number : QString::number(item.work_order_id));
}

QString declinedOrderText(const DeclinedItem& item)
{
    return formatDate(item.decided_at) + QStringLiteral(" · RO ") + declinedRoText(item);
}
