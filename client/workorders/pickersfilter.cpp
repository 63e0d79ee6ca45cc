#include "workorders/pickersfilter.h"

#include "records/format.h"

#include <QCollator>
#include <QStringList>

#include <algorithm>

namespace {

QString searchText(const Job& job)
{
    QStringList pieces{job.name, job.category.value_or(QString()), job.vehicles.value_or(QString()),
                       job.notes.value_or(QString())};
    for (const JobPart& part : job.parts)
        pieces << part.description;
    return pieces.join(u' ');
}

} // namespace

QList<JobGroup> jobPickerGroups(const RecordList<Job>& jobs, const QString& query)
{
    QList<JobGroup> groups;
    for (const Job& job : jobs) {
        if (!matchesSearch(searchText(job), query))
            continue;
        QString category = job.category.value_or(QString()).trimmed();
        if (category.isEmpty())
            category = QStringLiteral("Other");
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&category](const JobGroup& g) { return g.category == category; });
        if (group == groups.end())
            groups.append({category, {job}});
        else
            group->jobs.append(job);
    }
    QCollator collator;
    std::stable_sort(groups.begin(), groups.end(), [&collator](const JobGroup& a, const JobGroup& b) {
        return collator.compare(a.category, b.category) < 0;
    });
    return groups;
}

QList<InventoryPart> inventoryPickerMatches(const RecordList<InventoryPart>& parts, const QString& query)
{
    QList<InventoryPart> matches;
    for (const InventoryPart& part : parts) {
        if (matchesSearch(part.description + u' ' + part.part_number.value_or(QString()), query))
            matches.append(part);
    }
    QCollator collator;
    std::stable_sort(matches.begin(), matches.end(), [&collator](const InventoryPart& a, const InventoryPart& b) {
        return collator.compare(a.description, b.description) < 0;
    });
    return matches;
}
