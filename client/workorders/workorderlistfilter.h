#pragma once

#include "core/outboxentry.h"
#include "workorders/workorderlistrow.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The tabs of the work order list, in their order on screen.
enum class WorkOrderTab { Open, Mine, Completed, All };

const QList<WorkOrderTab>& workOrderTabs();
// "open", "mine", "completed", "all".
QString tabValue(WorkOrderTab tab);
// "Open", "Mine", "Completed", "All".
QString tabLabel(WorkOrderTab tab);
// Technicians start on their own work orders; everyone else on the open ones.
WorkOrderTab defaultTab(const QString& role);

bool passesTab(const WorkOrderListRow& row, WorkOrderTab tab, const QSet<qint64>& myOrderIds);

// A search typed into the box, split once so that matching tens of thousands of rows on each
// keystroke costs only substring tests. Same rule as matchesSearch.
class SearchQuery
{
public:
    explicit SearchQuery(const QString& query = {});

    // No words (nothing but spaces counts too): everything matches.
    bool isEmpty() const { return m_words.isEmpty(); }
    // `lowerText` is already in lower case, as WorkOrderListRow::searchText is.
    bool matches(const QString& lowerText) const;

private:
    QStringList m_words;
};

// Positions in `rows` of the work orders that pass the tab and the search, in list order.
QList<int> filterWorkOrders(const QList<WorkOrderListRow>& rows, WorkOrderTab tab,
                            const QString& query, const QSet<qint64>& myOrderIds);

// Work orders with a change in the outbox that the server has not accepted yet.
QSet<qint64> waitingWorkOrderIds(const QList<OutboxEntry>& pending);
