#pragma once

#include "admin/adminservices.h"
#include "core/widgets/pageframe.h"
#include "core/widgets/rowtablemodel.h"
#include "records/audit.h"

class EmptyState;
class SearchBox;
class SortableTable;

// "Audit Log": who changed what, newest first, from the entries the last refresh brought.
// It asks the server for nothing itself; a sync pass that refreshes brings new entries, and
// without a connection it shows the cached ones.
class AuditLogPage : public PageFrame {
    Q_OBJECT
public:
    enum Column { WhenColumn, WhoColumn, ActionColumn, RecordColumn, DetailsColumn };

    explicit AuditLogPage(AdminServices services, QWidget* parent = nullptr);

    SearchBox* searchBox() const { return m_search; }
    SortableTable* table() const { return m_table; }
    EmptyState* emptyState() const { return m_empty; }
    RowTableModel<AuditEntry>* model() const { return m_model; }

private:
    void reload();
    void updateEmptyTitle();

    AdminServices m_services;
    SearchBox* m_search = nullptr;
    RowTableModel<AuditEntry>* m_model = nullptr;
    SortableTable* m_table = nullptr;
    EmptyState* m_empty = nullptr;
};
