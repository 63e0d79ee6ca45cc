#include "customers/declinedtext.h"

#include "records/format.h"

QString declinedRecommendationSuffix(const DeclinedItem& item)
{
    if (!item.recommendation || item.recommendation->trimmed().isEmpty())
        return QString();
    return QStringLiteral(" — ") + *item.recommendation;
}

QString declinedOrderText(const DeclinedItem& item)
{
    const bool numbered = item.order_number && !item.order_number->isEmpty();
    return formatDate(item.decided_at) + QStringLiteral(" · RO #")
        + (numbered ? *item.order_number : QString::number(item.work_order_id));
}
