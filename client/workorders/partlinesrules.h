#pragma once

#include "records/inventory.h"
#include "records/job.h"
#include "records/workorder.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of a work order's lines, kept apart from the widgets so they can be read and
// tested alone. Each takes the work order and gives it back changed.
//
// Labor follows the labor lines: every change to the line list moves `labor` by the change in
// the labor lines' amount, never below 0. A labor amount typed by hand therefore stays, and
// the labor lines add their amounts on top of it.

// The lines replaced, labor moved by the change in the labor lines' amount.
WorkOrder withLines(WorkOrder order, QList<PartLine> lines);

// "+ Add part": a part line with no description, quantity 1 and unit cost 0.
WorkOrder addBlankPart(WorkOrder order);
// The line with the same key replaced by `line`; no match changes nothing.
WorkOrder changeLine(WorkOrder order, const PartLine& line);
WorkOrder removeLine(WorkOrder order, const QString& key);

// A canned job at the given hourly rate: a labor line when it has hours, its described parts
// at the job's own prices, labor raised by hours x rate, and its name added to the repair text.
WorkOrder addJob(WorkOrder order, const Job& job, double laborRate);
// The repair text with the job's name as a new last line, unless a line already names it.
std::optional<QString> repairWithJob(const std::optional<QString>& repair, const QString& jobName);

// One piece of an inventory part at its current price; stock is not touched.
WorkOrder addInventoryPart(WorkOrder order, const InventoryPart& part);
// Part number and description, those not blank, joined by " — ".
QString inventoryLineDescription(const InventoryPart& part);
