#pragma once

#include "records/inventory.h"
#include "records/job.h"
#include "records/recordlist.h"

#include <QList>
#include <QString>

// What the job and inventory pickers list for a search text.

struct JobGroup
{
    QString category; // trimmed; "Other" when blank
    QList<Job> jobs;  // in the order of the job list
};

// The jobs whose name, category, vehicles, notes or part descriptions match, grouped by
// category, groups in locale order.
QList<JobGroup> jobPickerGroups(const RecordList<Job>& jobs, const QString& query);
// The parts whose description or part number match, by description in locale order.
QList<InventoryPart> inventoryPickerMatches(const RecordList<InventoryPart>& parts, const QString& query);
