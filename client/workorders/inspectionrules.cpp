/*
 * Computes what the inspection sheet shows and what an edit turns an inspection into, without
 * touching widgets or keeping state between calls. The functions that change an inspection take it
 * by value, alter that copy and return it, so an edit takes effect only when the caller stores the
 * result. Single results are found by result_key and grouped by trimmed category, while the
 * positions in a group point into the same results list they were computed from.
 */
#include "workorders/inspectionrules.h"

#include "records/format.h"
#include "records/keys.h"
#include "records/labels.h"

#include <algorithm>

QString groupName(const InspectionResult& result)
{
    const QString category = result.category.value_or(QString()).trimmed();
    return category.isEmpty() ? QStringLiteral("Other") : category;
}

QList<InspectionGroup> inspectionGroups(const Inspection& inspection)
{
    QList<InspectionGroup> groups;
    for (int i = 0; i < inspection.results.size(); ++i) {
        const QString name = groupName(inspection.results.at(i));
        // The linear search keeps groups in first-seen order, and equal names join even when
        // apart: Brakes, Tires, Brakes gives Brakes {0, 2} and Tires {1}.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&name](const InspectionGroup& g) { return g.category == name; });
        if (group == groups.end()) {
            groups.append({name, {}});
            // Appending can move the list's storage, so the iterator is taken again before it is
            // used.
            group = groups.end() - 1;
        }
        group->rows.append(i);
    }
    return groups;
}

double nextSortOrder(const QList<InspectionResult>& results)
{
    // Starting at 0 means negative orders have no effect; orders 1 and 2.5 give 3.5.
    double largest = 0;
    for (const InspectionResult& r : results)
        largest = std::max(largest, r.sort_order);
    return largest + 1;
}

Inspection withCustomItem(Inspection inspection)
{
    InspectionResult item;
    item.result_key = newKey();
    item.category = QStringLiteral("Other");
    item.name = QStringLiteral("New item");
    item.sort_order = nextSortOrder(inspection.results);
    inspection.results.append(item);
    return inspection;
}

Inspection withoutResult(Inspection inspection, const QString& resultKey)
{
    // Removes every result with the key; an unknown key leaves the inspection as it was.
    inspection.results.removeIf([&resultKey](const InspectionResult& r) { return r.result_key == resultKey; });
    return inspection;
}

Inspection cleared(Inspection inspection)
{
    inspection.results.clear();
    inspection.notes = std::nullopt;
    return inspection;
}

Inspection withResult(Inspection inspection, const InspectionResult& result)
{
    for (InspectionResult& r : inspection.results) {
        if (r.result_key == result.result_key) {
            // The replacement takes the old one's position, so the order of results does not
            // change.
            r = result;
            break;
        }
    }
    return inspection;
}

std::optional<QString> toggledCondition(const std::optional<QString>& current, const QString& clicked)
{
    // An unset condition never equals a QString, so the first click on an unrated result sets it.
    if (current == clicked)
        return std::nullopt;
    return clicked;
}

bool showsRecommendation(const InspectionResult& result)
{
    return needsAttention(result) || (result.recommendation && !result.recommendation->isEmpty());
}

QString decisionColor(const QString& decision)
{
    if (decision == QLatin1String("approved"))
        return QStringLiteral("#2E7D4F");
    if (decision == QLatin1String("declined"))
        return QStringLiteral("#B03A36");
    return QStringLiteral("#5b6270");
}

QString decidedLine(const InspectionResult& result)
{
    // A name or a time alone is enough for a line; a missing name is shown as a dash.
    if (result.decision == QLatin1String("pending") || (!result.decided_by_name && !result.decided_at))
        return {};
    QString line = decisionLabel(result.decision) + QStringLiteral(" by ")
        + result.decided_by_name.value_or(QStringLiteral("—"));
    const QString date = formatDate(result.decided_at);
    if (!date.isEmpty())
        line += u' ' + date;
    return line;
}

QString measurementPlaceholder(const InspectionResult& result, const QList<ChecklistItem>& items)
{
    if (result.item_id) {
        for (const ChecklistItem& item : items) {
            // Blankness is tested on the trimmed label, but the label is returned untrimmed.
            if (item.id == *result.item_id && item.measure_label && !item.measure_label->trimmed().isEmpty())
                return *item.measure_label;
        }
    }
    return QStringLiteral("Measurement");
}

DecisionTotals decisionTotals(const Inspection& inspection)
{
    DecisionTotals totals;
    for (const InspectionResult& r : inspection.results) {
        // A decision left on a result that no longer needs attention is not counted, which keeps
        // the sums in line with recommendedResults().
        if (!needsAttention(r))
            continue;
        if (r.decision == QLatin1String("approved"))
            totals.approved += r.estimate;
        else if (r.decision == QLatin1String("declined"))
            totals.declined += r.estimate;
    }
    return totals;
}

QList<InspectionResult> recommendedResults(const Inspection& inspection)
{
    QList<InspectionResult> out;
    std::copy_if(inspection.results.begin(), inspection.results.end(), std::back_inserter(out), needsAttention);
    return out;
}

std::optional<qint64> presetTechnician(const WorkOrder& order, const AppState& state)
{
    if (order.employee_id)
        return order.employee_id;
    if (state.user)
        return state.user->id;
    return std::nullopt;
}

bool canDecide(const AppState& state) { return canManage(state); }

std::optional<QString> enteredText(const QString& text, const std::optional<QString>& before)
{
    if (!text.isEmpty())
        return text;
    // With the field emptied, a before of "" stays "", while "worn" or unset becomes unset.
    return before && before->isEmpty() ? before : std::nullopt;
}
