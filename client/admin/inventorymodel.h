#pragma once

#include "core/widgets/rowtablemodel.h"
#include "records/inventory.h"

// The Inventory table's columns, in order.
enum InventoryColumn {
    PartNumberColumn,
    DescriptionColumn,
    OnHandColumn,
    ReorderColumn,
    PriceColumn,
    UpdatedColumn,
    DeleteColumn,
};

// Every part of the state, one row each. "Running low only" hides the other rows through
// TableRole::Hidden, so ticking it changes one role of the rows instead of the rows themselves
// and the table keeps its sorting, selection and scroll position.
class InventoryModel : public RowTableModel<InventoryPart> {
public:
    explicit InventoryModel(QObject* parent = nullptr);

    void setLowOnly(bool lowOnly);
    bool lowOnly() const { return m_lowOnly; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    bool m_lowOnly = false;
};
