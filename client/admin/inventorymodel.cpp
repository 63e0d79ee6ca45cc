/*
 * Describes the parts table as a list of columns, each with functions that read one part, and
 * passes that list to the base model. data() works out TableRole::Hidden on request from m_lowOnly
 * and isLowStock(), and leaves the other roles to the base. The filter therefore keeps no second
 * list of rows, but setLowOnly() has to announce the change so that views ask again.
 */
#include "admin/inventorymodel.h"

#include "admin/inventorycells.h"
#include "admin/inventoryrules.h"
#include "core/theme.h"
#include "records/format.h"

#include <vector>

namespace {

// Marks a low part by colour, by weight and in the spoken text, so the warning does not rest on
// red alone. A part that is not low gets an empty QVariant for each role.
QVariant onHandLook(const InventoryPart& part, int role)
{
    if (!isLowStock(part))
        return {};
    switch (role) {
    case Qt::ForegroundRole:
        return Theme::red;
    case Qt::FontRole:
        return TableCells::bold(role);
    case Qt::AccessibleTextRole:
        return formatNumber(part.quantity_on_hand) + QStringLiteral(", running low");
    default:
        return {};
    }
}

// The order must match InventoryColumn, because the page sorts and sizes columns by that enum. "On
// hand" and "Price" also hand over the bare number: as text, "10" would come before "9".
QList<TableColumn<InventoryPart>> columns()
{
    using Column = TableColumn<InventoryPart>;
    return {
        Column(QStringLiteral("Part #"), [](const InventoryPart& p) { return p.part_number.value_or(QString()); },
               [](const InventoryPart& p) { return QVariant(p.part_number.value_or(QString())); }, 140, Qt::AlignLeft,
               [](const InventoryPart&, int role) { return TableCells::monospace(role); }),
        Column(QStringLiteral("Description"), [](const InventoryPart& p) { return p.description; },
               [](const InventoryPart& p) { return QVariant(p.description); }, 280),
        Column(QStringLiteral("On hand"), [](const InventoryPart& p) { return formatNumber(p.quantity_on_hand); },
               [](const InventoryPart& p) { return QVariant(p.quantity_on_hand); }, 90, Qt::AlignRight, onHandLook),
        Column(QStringLiteral("Reorder at"), [](const InventoryPart& p) { return formatNumber(p.reorder_threshold); },
               nullptr, 100, Qt::AlignRight),
        Column(QStringLiteral("Price"), [](const InventoryPart& p) { return formatMoney(p.unit_cost); },
               [](const InventoryPart& p) { return QVariant(p.unit_cost); }, 110, Qt::AlignRight),
        Column(QStringLiteral("Updated"), [](const InventoryPart& p) { return formatDate(p.updated_at); },
               [](const InventoryPart& p) { return QVariant(p.updated_at.value_or(QString())); }, 120),
        Column(QString(), [](const InventoryPart&) { return QString(); }, nullptr, 48, Qt::AlignCenter,
               [](const InventoryPart& p, int role) -> QVariant {
                   if (role == Qt::ToolTipRole)
                       return QStringLiteral("Delete");
                   // The description tells a listener which row the button belongs to.
                   if (role == Qt::AccessibleTextRole)
                       return QStringLiteral("Delete ") + p.description;
                   return {};
               }),
    };
}

} // namespace

InventoryModel::InventoryModel(QObject* parent)
    : RowTableModel<InventoryPart>(columns(), parent)
{
    setIdentity([](const InventoryPart& part) { return part.id; });
    setSearchText(inventorySearchText);
}

void InventoryModel::setLowOnly(bool lowOnly)
{
    if (lowOnly == m_lowOnly)
        return;
    m_lowOnly = lowOnly;
    // Only the parts not running low change, and only in that role.
    std::vector<int> changed;
    // A low part is shown in both modes, so its role never changes: of 5 parts with 2 low, 3 rows
    // are reported.
    for (int row = 0; row < rowCount(); ++row) {
        // The loop variable hides the method row(), hence this->.
        if (!isLowStock(this->row(row)))
            changed.push_back(row);
    }
    rowsChanged(changed, {TableRole::Hidden});
}

QVariant InventoryModel::data(const QModelIndex& index, int role) const
{
    if (role == TableRole::Hidden) {
        // Checked before row() is called with the index's row number.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return m_lowOnly && !isLowStock(row(index.row()));
    }
    return RowTableModel<InventoryPart>::data(index, role);
}
