#pragma once

#include "records/declined.h"

#include <QString>

// The texts of one line of a vehicle's declined work.

// " — " and the recommendation, or "" when there is none.
QString declinedRecommendationSuffix(const DeclinedItem& item);
// "#" and the order number, or the work order's id when it has none.
QString declinedRoText(const DeclinedItem& item);
// The declined date, " · RO " and the RO text.
QString declinedOrderText(const DeclinedItem& item);
