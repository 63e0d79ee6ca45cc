#pragma once

#include "records/declined.h"
#include "records/recordlist.h"
#include "records/workorder.h"

#include <QList>
#include <QString>

#include <optional>

// What the Declined Work screen and its mark-done dialog work out, without widgets.

// Year, make and model, those present (a year of 0 is none), joined by spaces.
QString declinedVehicleText(const DeclinedItem& item);
// The text the search looks in: item, recommendation, customer, make and model.
QString declinedSearchText(const DeclinedItem& item);

// The items that pass the search and what they are worth.
struct DeclinedTotals {
    int count = 0;
    double estimate = 0;
};
DeclinedTotals declinedTotals(const QList<DeclinedItem>& items, const QString& query);
// "1 item · $80.00 not yet done", "3 items · …".
QString declinedSubtitle(const DeclinedTotals& totals);

// One option of the mark-done dialog's drop-down: a work order, or none.
struct DoneChoice {
    std::optional<qint64> workOrderId;
    QString label;
    bool operator==(const DoneChoice&) const = default;
};
// "Not on a work order", then the work orders of the item's vehicle in the state's order,
// leaving out the one it was declined on and those not on the server yet (a negative local
// id the server could not resolve against). An item without a vehicle has none to offer.
QList<DoneChoice> declinedDoneChoices(const RecordList<WorkOrder>& orders, const DeclinedItem& item);
// The option chosen at first: the first work order, else "Not on a work order".
int preselectedDoneChoice(const QList<DoneChoice>& choices);
