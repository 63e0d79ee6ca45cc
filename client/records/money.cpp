#include "records/money.h"

#include <algorithm>

namespace {

bool isLabor(const PartLine& line)
{
    return line.line_type == QLatin1String("labor");
}

} // namespace

double lineTotal(const PartLine& line)
{
    return line.quantity * line.unit_cost;
}

double partsSubtotal(const WorkOrder& order)
{
    double sum = 0;
    for (const PartLine& line : order.parts_lines) {
        if (!isLabor(line) && !line.description.trimmed().isEmpty())
            sum += lineTotal(line);
    }
    return sum;
}

double laborLinesTotal(const QList<PartLine>& lines)
{
    double sum = 0;
    for (const PartLine& line : lines) {
        if (isLabor(line))
            sum += lineTotal(line);
    }
    return sum;
}

WorkOrder recalcTotals(WorkOrder order)
{
    order.parts = partsSubtotal(order);
    order.total = order.labor + order.parts;
    return order;
}

double jobPartsTotal(const Job& job)
{
    double sum = 0;
    for (const JobPart& part : job.parts)
        sum += part.quantity * part.unit_cost;
    return sum;
}

double jobTotal(const Job& job, double laborRate)
{
    return jobPartsTotal(job) + job.labor_hours * laborRate;
}

double balanceDue(const WorkOrder& order, double paid)
{
    return std::max(0.0, order.labor + partsSubtotal(order) - paid);
}

double balanceDue(const WorkOrder& order)
{
    return balanceDue(order, order.amount_paid);
}
