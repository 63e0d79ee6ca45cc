#pragma once

#include "core/appstate.h"
#include "records/inspection.h"
#include "records/workorder.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of the inspection sheet that need no widget: grouping, adding and removing items,
// the condition toggle, what a row shows, and who may decide.

// A category heading and the positions in `results` of the results under it.
struct InspectionGroup
{
    QString category;
    QList<int> rows;
    bool operator==(const InspectionGroup&) const = default;
};

// A result's category trimmed, or "Other" when blank.
QString groupName(const InspectionResult& result);
// Groups in the order of their first result; inside a group, the order of `results`.
QList<InspectionGroup> inspectionGroups(const Inspection& inspection);

// 1 + the largest sort_order, or 1 when there is none above 0.
double nextSortOrder(const QList<InspectionResult>& results);
// A "New item" under "Other" with no checklist item, appended at the end.
Inspection withCustomItem(Inspection inspection);
Inspection withoutResult(Inspection inspection, const QString& resultKey);
// Every result and the notes go; the technician and the status stay.
Inspection cleared(Inspection inspection);
// The result with that key replaced; unchanged when no result has it.
Inspection withResult(Inspection inspection, const InspectionResult& result);

// Clicking a condition: the selected one clears it, any other sets it.
std::optional<QString> toggledCondition(const std::optional<QString>& current, const QString& clicked);
// The row's recommendation line shows for a recommended result or one with a recommendation.
bool showsRecommendation(const InspectionResult& result);
// "#RRGGBB" of a decision: approved green, declined red, pending grey.
QString decisionColor(const QString& decision);
// "Approved by Sam 3/5/2025" under a decided result; empty while pending or when nothing is known.
QString decidedLine(const InspectionResult& result);
// The checklist item's measure label, else "Measurement".
QString measurementPlaceholder(const InspectionResult& result, const QList<ChecklistItem>& items);

struct DecisionTotals
{
    double approved = 0;
    double declined = 0;
    bool operator==(const DecisionTotals&) const = default;
};
// The estimates of the recommended results, summed by decision.
DecisionTotals decisionTotals(const Inspection& inspection);
QList<InspectionResult> recommendedResults(const Inspection& inspection);

// The technician a new inspection starts with: the work order's, else the signed-in user.
std::optional<qint64> presetTechnician(const WorkOrder& order, const AppState& state);
// Approving and declining is for admins and service writers.
bool canDecide(const AppState& state);

// What an input's text stores: the text, or, for an emptied input, the stored form of "nothing"
// that `before` already had (so clearing what was never there is no change).
std::optional<QString> enteredText(const QString& text, const std::optional<QString>& before);
