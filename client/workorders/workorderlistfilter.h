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

// Work orders with a change in the outbox that the server has not accepted yet.
QSet<qint64> waitingWorkOrderIds(const QList<OutboxEntry>& pending);
