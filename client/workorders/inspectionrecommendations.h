#pragma once

#include "records/inspection.h"

#include <QAbstractTableModel>
#include <QList>

// The "Recommendations" table of the inspection sheet: the recommended results in their order,
// each with its condition dot, name and recommended work, estimate and decision.
class InspectionRecommendationsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Item, Estimate, Decision, ColumnCount };

    explicit InspectionRecommendationsModel(QObject* parent = nullptr);

    // Resets only when what is shown changed.
    void setInspection(const Inspection& inspection);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<InspectionResult> m_rows;
};
