#pragma once

#include "admin/reportfigures.h"
#include "core/widgets/rowtablemodel.h"
#include "records/reports.h"

class QObject;
class SortableTable;

// The Reports screen's lists as table models, in the order they are given (no column sorts).
RowTableModel<RevenueGroup>* topCustomersModel(QObject* parent);
RowTableModel<RevenueGroup>* techniciansModel(QObject* parent);
RowTableModel<TechnicianStats>* inspectionsModel(QObject* parent);
RowTableModel<FollowUp>* followUpsModel(QObject* parent);

// Column headings of the inspection table, in order.
enum InspectionColumn { TechnicianColumn, DoneColumn, RedColumn, YellowColumn, RecommendedColumn, ApprovedColumn,
                        DeclinedColumn, ApprovalColumn, InspectionColumnCount };

// Sizes the table to show its rows, at most maxRows of them before it scrolls.
void fitRows(SortableTable* table, int maxRows);
