#pragma once

#include "records/job.h"
#include "records/workorder.h"

#include <QList>

// Money rules of work orders and jobs. Nothing is rounded here; only display rounds.

double lineTotal(const PartLine& line);
// Part lines only, and only those with a description: lines without one are never sent,
// so counting them would make Parts, Total and the balance disagree with the server.
double partsSubtotal(const WorkOrder& order);
// Every labor line, described or not.
double laborLinesTotal(const QList<PartLine>& lines);
// parts = partsSubtotal, total = labor + parts.
WorkOrder recalcTotals(WorkOrder order);
double jobPartsTotal(const Job& job);
double jobTotal(const Job& job, double laborRate);
// labor + partsSubtotal - paid, never below 0.
double balanceDue(const WorkOrder& order, double paid);
// The same with the order's amount_paid.
double balanceDue(const WorkOrder& order);
