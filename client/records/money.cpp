#include "records/money.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isLabor(const PartLine& line)
{
    return line.line_type == QLatin1String("labor");
}

// Half away from zero, with a value within a few units of the last place of a half taken as
// the half: scaling or multiplying a decimal in binary lands just beside it.
qint64 roundHalfAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Far beyond any amount, but converting it would be undefined.
    constexpr double limit = 9.0e18;
    if (std::abs(value) >= limit)
        return value < 0 ? -qint64(limit) : qint64(limit);
    const double below = std::floor(value);
    const double tolerance = 8 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::abs(value));
    if (std::abs(value - below - 0.5) <= tolerance)
        return qint64(value < 0 ? below : below + 1);
    return qint64(std::llround(value));
}

qint64 lineCents(double quantity, double unitCost)
{
    return roundHalfAway(quantity * double(toCents(unitCost)));
}

qint64 lineCents(const PartLine& line)
{
    return lineCents(line.quantity, line.unit_cost);
}

qint64 partsCents(const WorkOrder& order)
{
    qint64 sum = 0;
    for (const PartLine& line : order.parts_lines) {
        if (!isLabor(line) && !line.description.trimmed().isEmpty())
            sum = addCents(sum, lineCents(line));
    }
    return sum;
}

qint64 jobPartsCents(const Job& job)
{
    qint64 sum = 0;
    for (const JobPart& part : job.parts)
        sum = addCents(sum, lineCents(part.quantity, part.unit_cost));
    return sum;
}

} // namespace

qint64 toCents(double dollars)
{
    return roundHalfAway(dollars * 100);
}

double fromCents(qint64 cents)
{
    // One correctly rounded division: 30 cents gives exactly the double 0.3 does.
    return double(cents) / 100;
}

double sumMoney(std::initializer_list<double> amounts)
{
    return sumMoney<std::initializer_list<double>>(amounts);
}

double lineTotal(const PartLine& line)
{
    return fromCents(lineCents(line));
}

double partsSubtotal(const WorkOrder& order)
{
    return fromCents(partsCents(order));
}

double laborLinesTotal(const QList<PartLine>& lines)
{
    qint64 sum = 0;
    for (const PartLine& line : lines) {
        if (isLabor(line))
            sum = addCents(sum, lineCents(line));
    }
    return fromCents(sum);
}

WorkOrder recalcTotals(WorkOrder order)
{
    const qint64 parts = partsCents(order);
    order.parts = fromCents(parts);
    order.total = fromCents(addCents(toCents(order.labor), parts));
    return order;
}

double jobPartsTotal(const Job& job)
{
    return fromCents(jobPartsCents(job));
}

double jobTotal(const Job& job, double laborRate)
{
    return fromCents(addCents(jobPartsCents(job), lineCents(job.labor_hours, laborRate)));
}

double balanceDue(const WorkOrder& order, double paid)
{
    // toCents stays within +/- 9e18, so its negation fits.
    return fromCents(std::max<qint64>(0, addCents(addCents(toCents(order.labor), partsCents(order)), -toCents(paid))));
}

double balanceDue(const WorkOrder& order)
{
    return balanceDue(order, order.amount_paid);
}
