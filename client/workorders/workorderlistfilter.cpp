/*
 * Defines the tabs of the work order list: their order, names, starting choice and which rows
 * belong to each, and finds the orders with changes still in the outbox.
 */
#include "workorders/workorderlistfilter.h"

const QList<WorkOrderTab>& workOrderTabs()
{
    static const QList<WorkOrderTab> tabs = {WorkOrderTab::Open, WorkOrderTab::Mine,
                                             WorkOrderTab::Completed, WorkOrderTab::All};
    return tabs;
}

QString tabValue(WorkOrderTab tab)
{
    switch (tab) {
    case WorkOrderTab::Open: return QStringLiteral("open");
    case WorkOrderTab::Mine: return QStringLiteral("mine");
    case WorkOrderTab::Completed: return QStringLiteral("completed");
    case WorkOrderTab::All: return QStringLiteral("all");
    }
    // Reached only for a value outside the enum. The switch has no default, so compilers can warn
    // about a tab that was added but not handled.
    return {};
}

QString tabLabel(WorkOrderTab tab)
{
    switch (tab) {
    case WorkOrderTab::Open: return QStringLiteral("Open");
    case WorkOrderTab::Mine: return QStringLiteral("Mine");
    case WorkOrderTab::Completed: return QStringLiteral("Completed");
    case WorkOrderTab::All: return QStringLiteral("All");
    }
    return {};
}

WorkOrderTab defaultTab(const QString& role)
{
    return role == QLatin1String("technician") ? WorkOrderTab::Mine : WorkOrderTab::Open;
}

// Tabs may overlap: Mine looks only at the id, so a completed order of one's own passes both Mine
// and Completed. Open takes any status other than "completed".
bool passesTab(const WorkOrderListRow& row, WorkOrderTab tab, const QSet<qint64>& myOrderIds)
{
    const bool completed = row.status == QLatin1String("completed");
    switch (tab) {
    case WorkOrderTab::Open: return !completed;
    case WorkOrderTab::Mine: return myOrderIds.contains(row.id);
    case WorkOrderTab::Completed: return completed;
    case WorkOrderTab::All: return true;
    }
    return true;
}

QSet<qint64> waitingWorkOrderIds(const QList<OutboxEntry>& pending)
{
    QSet<qint64> ids;
    for (const OutboxEntry& entry : pending) {
        // The kind is checked because the id belongs to whatever the entry is about. Several
        // entries for one order count once.
        if (entry.kind == QLatin1String("workOrder"))
            ids.insert(entry.entityId);
    }
    return ids;
}
