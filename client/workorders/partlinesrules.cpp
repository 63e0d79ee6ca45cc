#include "workorders/partlinesrules.h"

#include "records/money.h"

#include <algorithm>

WorkOrder withLines(WorkOrder order, QList<PartLine> lines)
{
    const double change = laborLinesTotal(lines) - laborLinesTotal(order.parts_lines);
    if (change != 0)
        order.labor = std::max(0.0, order.labor + change);
    order.parts_lines = std::move(lines);
    return order;
}

WorkOrder addBlankPart(WorkOrder order)
{
    QList<PartLine> lines = order.parts_lines;
    lines.append(makePartLine(QString(), 1, 0));
    return withLines(std::move(order), std::move(lines));
}

WorkOrder changeLine(WorkOrder order, const PartLine& line)
{
    QList<PartLine> lines = order.parts_lines;
    for (PartLine& existing : lines) {
        if (existing.key == line.key) {
            existing = line;
            return withLines(std::move(order), std::move(lines));
        }
    }
    return order;
}

WorkOrder removeLine(WorkOrder order, const QString& key)
{
    QList<PartLine> lines = order.parts_lines;
    lines.removeIf([&key](const PartLine& line) { return line.key == key; });
    return withLines(std::move(order), std::move(lines));
}

std::optional<QString> repairWithJob(const std::optional<QString>& repair, const QString& jobName)
{
    const QString old = repair.value_or(QString());
    const QStringList lines = old.split(u'\n');
    const QString wanted = jobName.trimmed();
    for (const QString& line : lines) {
        if (line.trimmed() == wanted)
            return repair;
    }
    const QString trimmed = old.trimmed();
    return trimmed.isEmpty() ? jobName : trimmed + u'\n' + jobName;
}

WorkOrder addJob(WorkOrder order, const Job& job, double laborRate)
{
    // Appended directly rather than through withLines: the job raises labor by exactly its
    // hours at the rate, with no floor, and the labor line carries the same amount.
    if (job.labor_hours > 0)
        order.parts_lines.append(makePartLine(QStringLiteral("Labor — ") + job.name, job.labor_hours, laborRate,
                                              QStringLiteral("labor")));
    for (const JobPart& part : job.parts) {
        if (!part.description.trimmed().isEmpty())
            order.parts_lines.append(makePartLine(part.description, part.quantity, part.unit_cost));
    }
    order.labor += job.labor_hours * laborRate;
    order.repair = repairWithJob(order.repair, job.name);
    return order;
}

QString inventoryLineDescription(const InventoryPart& part)
{
    QStringList pieces;
    if (part.part_number && !part.part_number->trimmed().isEmpty())
        pieces << *part.part_number;
    if (!part.description.trimmed().isEmpty())
        pieces << part.description;
    return pieces.join(QStringLiteral(" — "));
}

WorkOrder addInventoryPart(WorkOrder order, const InventoryPart& part)
{
    QList<PartLine> lines = order.parts_lines;
    lines.append(makePartLine(inventoryLineDescription(part), 1, part.unit_cost));
    return withLines(std::move(order), std::move(lines));
}
