#include "workorders/pickersmodel.h"

#include "records/format.h"
#include "records/money.h"

#include <QStringList>

Qt::ItemFlags PickerModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Captions are never selected or picked, but stay enabled so a screen reader reads them
    // as headings rather than as dimmed entries.
    if (!index.data(ResultRole).isValid())
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---- jobs ----

void JobPickerModel::setGroups(const QList<JobGroup>& groups, double laborRate)
{
    beginResetModel();
    m_rows.clear();
    m_jobs.clear();
    m_rate = laborRate;
    for (const JobGroup& group : groups) {
        m_rows.append({group.category, -1});
        for (const Job& job : group.jobs) {
            m_rows.append({QString(), int(m_jobs.size())});
            m_jobs.append(job);
        }
    }
    endResetModel();
}

int JobPickerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant JobPickerModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    if (row.job < 0) {
        switch (role) {
        case Qt::DisplayRole:
            return row.caption.toUpper();
        case Qt::AccessibleTextRole:
            return row.caption;
        case Qt::AccessibleDescriptionRole:
            return QStringLiteral("group");
        case CaptionRole:
            return true;
        default:
            return {};
        }
    }

    const Job& job = m_jobs.at(row.job);
    switch (role) {
    case Qt::DisplayRole:
        return job.name;
    case DetailRole:
        return job.vehicles.value_or(QString()).trimmed();
    case FigureRole:
        return formatNumber(job.labor_hours, 2) + QStringLiteral(" hr");
    case PriceRole:
        return formatMoney(jobTotal(job, m_rate));
    case ResultRole:
        return row.job;
    case CaptionRole:
    case DetailMonoRole:
    case FigureAlertRole:
        return false;
    case Qt::AccessibleTextRole: {
        QStringList pieces{job.name};
        const QString vehicles = job.vehicles.value_or(QString()).trimmed();
        if (!vehicles.isEmpty())
            pieces << vehicles;
        pieces << formatNumber(job.labor_hours, 2) + QStringLiteral(" hr") << formatMoney(jobTotal(job, m_rate));
        return pieces.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

// ---- inventory ----

void InventoryPickerModel::setParts(const QList<InventoryPart>& parts)
{
    beginResetModel();
    m_parts = parts;
    endResetModel();
}

int InventoryPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_parts.size());
}

QVariant InventoryPickerModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const InventoryPart& part = m_parts.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return part.description;
    case DetailRole:
        return part.part_number.value_or(QString()).trimmed();
    case DetailMonoRole:
        return true;
    case FigureRole:
        return formatNumber(part.quantity_on_hand, 2) + QStringLiteral(" on hand");
    case FigureAlertRole:
        return isLowStock(part);
    case PriceRole:
        return formatMoney(part.unit_cost);
    case ResultRole:
        return index.row();
    case CaptionRole:
        return false;
    case Qt::AccessibleTextRole: {
        QStringList pieces{part.description};
        const QString number = part.part_number.value_or(QString()).trimmed();
        if (!number.isEmpty())
            pieces << number;
        pieces << formatNumber(part.quantity_on_hand, 2) + QStringLiteral(" on hand");
        // The red figure says it to the eye; the read-out says it in words.
        if (isLowStock(part))
            pieces << QStringLiteral("low on stock");
        pieces << formatMoney(part.unit_cost);
        return pieces.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}
