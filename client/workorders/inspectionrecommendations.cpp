/*
 * Presents the recommended results of one inspection as a read-only table. setInspection is the
 * way in: it derives the rows, compares them with those held and tells the views as little as it
 * can. data then answers each role from the held copy, so the views never touch the inspection
 * itself.
 */
#include "workorders/inspectionrecommendations.h"

#include "records/format.h"
#include "records/labels.h"
#include "workorders/inspectionrow.h"
#include "workorders/inspectionrules.h"

#include <QColor>
#include <QIcon>

namespace {

// "Brake pads" with the work "Replace" reads "Brake pads — Replace"; work made of blanks only
// leaves the bare name.
QString itemText(const InspectionResult& r)
{
    const QString work = r.recommendation.value_or(QString()).trimmed();
    return work.isEmpty() ? r.name : r.name + QStringLiteral(" — ") + work;
}

} // namespace

InspectionRecommendationsModel::InspectionRecommendationsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void InspectionRecommendationsModel::setInspection(const Inspection& inspection)
{
    QList<InspectionResult> rows = recommendedResults(inspection);
    if (rows == m_rows)
        return;
    // The rows cannot be empty here, as two empty lists are equal and returned above, so both
    // corner indexes are valid. With 3 rows the signal covers (0, 0) to (2, 2).
    if (rows.size() == m_rows.size()) {
        // Typing in one row changes one row: no reset, no flicker.
        m_rows = std::move(rows);
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int InspectionRecommendationsModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children below its cells, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InspectionRecommendationsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InspectionRecommendationsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const InspectionResult& r = m_rows.at(index.row());
    switch (index.column()) {
    case Item:
        if (role == Qt::DisplayRole)
            return itemText(r);
        if (role == Qt::DecorationRole && r.condition)
            return conditionDot(*r.condition);
        // The dot shows the condition by colour alone, so the spoken text puts it into words.
        if (role == Qt::AccessibleTextRole)
            return r.condition ? conditionLabel(*r.condition) + QStringLiteral(": ") + itemText(r) : itemText(r);
        break;
    case Estimate:
        // An estimate of 0 means none was given and leaves the cell blank.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return r.estimate != 0 ? formatMoney(r.estimate) : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Decision:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return decisionLabel(r.decision);
        if (role == Qt::ForegroundRole)
            return QColor(decisionColor(r.decision));
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

QVariant InspectionRecommendationsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers get no text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Item:
        return QStringLiteral("Item");
    case Estimate:
        return QStringLiteral("Estimate");
    case Decision:
        return QStringLiteral("Decision");
    default:
        return {};
    }
}
