#pragma once

#include "records/inventory.h"
#include "records/job.h"
#include "records/recordlist.h"

#include <QString>
#include <QStringList>

#include <optional>

// The labor-rate entry as a number: every "$" and "," dropped, surrounding blanks ignored, an
// empty entry 0. Null when the rest is not a finite number.
std::optional<double> parseLaborRate(const QString& entry);
// "Save" beside the rate: a readable entry that differs from the current rate.
bool canSaveLaborRate(const QString& entry, double currentRate);
// What the rate field shows for a rate: two decimals, nothing for 0.
QString laborRateFieldText(double rate);

// What the search looks in: name, category, vehicles and every part's description.
QString jobSearchText(const Job& job);

// "New Job" starts from the job a server record holding only id 0 reads as.
Job newJob();
// Id 0, the name and " (copy)", fresh part keys; the rest kept.
Job duplicateJob(const Job& job);
// A part drawn on an inventory part: linked, one of it, at its price and stock, described by
// its description and part number (blank ones left out).
JobPart linkedJobPart(const InventoryPart& part);
// A part typed by hand: empty, one of it, at 0.
JobPart handTypedJobPart();

// The local order after a save: sort_order ascending, then name in locale order.
RecordList<Job> inLocalOrder(const RecordList<Job>& jobs);
// The list with the stored job in place of the one with its id (or added), in local order.
RecordList<Job> withStoredJob(const RecordList<Job>& jobs, const Job& stored);
RecordList<Job> withoutJob(const RecordList<Job>& jobs, qint64 id);

// The category drop-down's options between "None" and "New category…": the distinct
// non-empty trimmed categories of all jobs and of this one, in locale order.
QStringList jobCategoryOptions(const RecordList<Job>& jobs, const std::optional<QString>& own);

// labor_hours × rate, to the cent as jobTotal counts it.
double jobLaborAmount(const Job& job, double laborRate);
// "Parts {parts} + labor {hours} hr × {rate} = {labor}".
QString jobTotalsLine(const Job& job, double laborRate);
