#pragma once

#include "records/job.h"
#include "records/workorder.h"

#include <QList>
#include <QtGlobal>

#include <functional>
#include <initializer_list>
#include <limits>

// Money rules of work orders and jobs. Amounts stay dollars in the records, but every sum is
// added in whole cents, as the server adds them, so totals match it to the cent and
// 0.1 + 0.2 is 0.3. Only display rounds beyond that.

// Dollars to whole cents, half a cent away from zero. A value a hair off a half cent, as
// decimal fractions come out in binary (1.005 is stored as 1.00499...), counts as the half.
qint64 toCents(double dollars);
// Whole cents back to dollars: the double nearest to the decimal amount.
double fromCents(qint64 cents);

// a + b, held at the ends of the range instead of wrapping: the server's JSON may hold any
// amount, and a total must not turn negative because two of them were absurdly large.
inline qint64 addCents(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return sum;
}

// The exact sum of amounts in dollars, each taken to the cent first.
double sumMoney(std::initializer_list<double> amounts);
// The same over a list of records, with the dollar amount of each, e.g.
// sumMoney(payments, &Payment::amount).
template<class Range, class Amount = std::identity>
double sumMoney(const Range& items, Amount amount = {})
{
    qint64 cents = 0;
    for (const auto& item : items)
        cents = addCents(cents, toCents(std::invoke(amount, item)));
    return fromCents(cents);
}

// quantity x unit_cost, rounded to the cent. The unit cost counts in whole cents, as the
// server keeps it.
double lineTotal(const PartLine& line);
// Part lines only, and only those with a description: lines without one are never sent,
// so counting them would make Parts, Total and the balance disagree with the server.
double partsSubtotal(const WorkOrder& order);
// Every labor line, described or not.
double laborLinesTotal(const QList<PartLine>& lines);
// parts = partsSubtotal, total = labor + parts.
WorkOrder recalcTotals(WorkOrder order);
double jobPartsTotal(const Job& job);
// Parts plus labor_hours x laborRate (rounded to the cent like a line).
double jobTotal(const Job& job, double laborRate);
// labor + partsSubtotal - paid, never below 0.
double balanceDue(const WorkOrder& order, double paid);
// The same with the order's amount_paid.
double balanceDue(const WorkOrder& order);
