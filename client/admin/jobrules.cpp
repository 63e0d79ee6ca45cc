/*
 * Holds the rules of the job list that need no window: reading and writing the rate entry, making
 * new jobs and parts, ordering and changing the list, and splitting a total into parts and labor.
 * The functions take what they need as arguments and return new values, leaving their inputs as
 * they were. withStoredJob() sorts its result through inLocalOrder(), while withoutJob() keeps the
 * order it finds.
 */
#include "admin/jobrules.h"

#include "records/format.h"
#include "records/keys.h"
#include "records/money.h"
#include "records/values.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <numeric>

std::optional<double> parseLaborRate(const QString& entry)
{
    QString rest = entry;
    // The signs go before the trim, so the blank in "$ 95" ends up in front and is trimmed too.
    // "$1,250.50" reads as 1250.5.
    rest.remove(QLatin1Char('$'));
    rest.remove(QLatin1Char(','));
    rest = rest.trimmed();
    if (rest.isEmpty())
        return 0.0;
    return parseNumberText(rest);
}

bool canSaveLaborRate(const QString& entry, double currentRate)
{
    const std::optional<double> rate = parseLaborRate(entry);
    return rate && *rate != currentRate;
}

QString laborRateFieldText(double rate)
{
    // Blank stands for 0 both ways: parseLaborRate() reads it back as 0, so an untouched field at
    // rate 0 gives nothing to save.
    return rate == 0 ? QString() : QString::number(rate, 'f', 2);
}

QString jobSearchText(const Job& job)
{
    QStringList texts{job.name, job.category.value_or(QString()), job.vehicles.value_or(QString())};
    for (const JobPart& part : job.parts)
        texts << part.description;
    return texts.join(QLatin1Char(' '));
}

Job newJob()
{
    return normJob(QJsonObject{{QStringLiteral("id"), 0}});
}

Job duplicateJob(const Job& job)
{
    Job copy = job;
    copy.id = 0;
    copy.name = job.name + QStringLiteral(" (copy)");
    for (JobPart& part : copy.parts)
        part.key = newPartKey();
    return copy;
}

JobPart linkedJobPart(const InventoryPart& part)
{
    QStringList words;
    if (!part.description.trimmed().isEmpty())
        words << part.description;
    if (const auto number = blankToNull(part.part_number))
        words << *number;
    JobPart linked;
    linked.key = newPartKey();
    linked.inventory_id = part.id;
    linked.description = words.join(QLatin1Char(' '));
    linked.quantity = 1;
    linked.unit_cost = part.unit_cost;
    linked.quantity_on_hand = part.quantity_on_hand;
    return linked;
}

JobPart handTypedJobPart()
{
    JobPart part;
    part.key = newPartKey();
    part.quantity = 1;
    part.unit_cost = 0;
    return part;
}

RecordList<Job> inLocalOrder(const RecordList<Job>& jobs)
{
    // Sorts positions rather than jobs, so the entries can be handed over with shared(). Brakes
    // (sort_order 2), Tires (1) and Oil change (1) come out as positions 2, 1, 0; full ties keep
    // their order.
    QList<qsizetype> order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&jobs](qsizetype a, qsizetype b) {
        const Job& x = jobs.at(a);
        const Job& y = jobs.at(b);
        if (x.sort_order != y.sort_order)
            return x.sort_order < y.sort_order;
        return QString::localeAwareCompare(x.name, y.name) < 0;
    });
    RecordList<Job> sorted;
    sorted.reserve(jobs.size());
    for (qsizetype i : order)
        sorted.append(jobs.shared(i));
    return sorted;
}

RecordList<Job> withStoredJob(const RecordList<Job>& jobs, const Job& stored)
{
    RecordList<Job> next = jobs;
    qsizetype at = -1;
    for (qsizetype i = 0; i < next.size() && at < 0; ++i) {
        if (next.at(i).id == stored.id)
            at = i;
    }
    if (at >= 0)
        next.replace(at, stored);
    else
        next.append(stored);
    // Sorted again because the stored job may have a new name or sort_order.
    return inLocalOrder(next);
}

RecordList<Job> withoutJob(const RecordList<Job>& jobs, qint64 id)
{
    RecordList<Job> next = jobs;
    next.removeIf([id](const Job& job) { return job.id == id; });
    return next;
}

QStringList jobCategoryOptions(const RecordList<Job>& jobs, const std::optional<QString>& own)
{
    QSet<QString> seen;
    QStringList options;
    // Trimmed before the comparison, so "Brakes " and "Brakes" give one option, while "brakes"
    // stays a second one.
    auto add = [&](const std::optional<QString>& category) {
        const QString trimmed = category.value_or(QString()).trimmed();
        if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            options << trimmed;
        }
    };
    for (const Job& job : jobs)
        add(job.category);
    add(own);
    std::sort(options.begin(), options.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return options;
}

double jobLaborAmount(const Job& job, double laborRate)
{
    // Taken as the difference in whole cents, so parts and labor add up to the total; rounding
    // hours × rate by itself could miss by a cent. Total 105.50 less parts 10.00 is 10550 − 1000
    // cents, or 95.50.
    return fromCents(toCents(jobTotal(job, laborRate)) - toCents(jobPartsTotal(job)));
}

QString jobTotalsLine(const Job& job, double laborRate)
{
    return QStringLiteral("Parts %1 + labor %2 hr × %3 = %4")
        .arg(formatMoney(jobPartsTotal(job)), formatNumber(job.labor_hours), formatMoney(laborRate),
             formatMoney(jobLaborAmount(job, laborRate)));
}
