#include "workorders/workorderlistfilter.h"

#include <QRegularExpression>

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

SearchQuery::SearchQuery(const QString& query)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    m_words = query.toLower().split(whitespace, Qt::SkipEmptyParts);
}

bool SearchQuery::matches(const QString& lowerText) const
{
    for (const QString& word : m_words) {
        if (!lowerText.contains(word))
            return false;
    }
    return true;
}

QList<int> filterWorkOrders(const QList<WorkOrderListRow>& rows, WorkOrderTab tab,
                            const QString& query, const QSet<qint64>& myOrderIds)
{
    const SearchQuery search(query);
    QList<int> kept;
    for (int i = 0; i < rows.size(); ++i) {
        const WorkOrderListRow& row = rows.at(i);
        if (passesTab(row, tab, myOrderIds) && search.matches(row.searchText))
            kept.append(i);
    }
    return kept;
}

QSet<qint64> waitingWorkOrderIds(const QList<OutboxEntry>& pending)
{
    QSet<qint64> ids;
    for (const OutboxEntry& entry : pending) {
        if (entry.kind == QLatin1String("workOrder"))
            ids.insert(entry.entityId);
    }
    return ids;
}
