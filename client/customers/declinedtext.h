#pragma once

#include "records/declined.h"

#include <QString>

// The texts of one line of a vehicle's declined work.

// " — " and the recommendation, or "" when there is none.
QString declinedRecommendationSuffix(const DeclinedItem& item);
// The declined date, " · RO #" and the order number (the work order's id when it has none).
QString declinedOrderText(const DeclinedItem& item);
