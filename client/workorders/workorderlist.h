#pragma once

#include "core/widgets/pageframe.h"
#include "workorders/workorderlistfilter.h"

class EmptyState;
class Navigation;
class QPushButton;
class QTabBar;
class SearchBox;
class SortableTable;
class StateStore;
class WorkOrderListModel;

// The `workOrders` screen: every work order held on this PC, by tab and search, newest first.
// Works on the local state only. Tab, search and sort start from their defaults each time
// the screen is shown afresh, including after a work order opened from it is closed.
class WorkOrderListPage : public PageFrame
{
    Q_OBJECT
public:
    WorkOrderListPage(StateStore& store, Navigation& navigation, QWidget* parent = nullptr);

    WorkOrderListModel* model() const { return m_model; }
    SortableTable* table() const { return m_table; }
    QTabBar* tabBar() const { return m_tabs; }
    SearchBox* searchBox() const { return m_search; }
    QPushButton* newButton() const { return m_new; }
    EmptyState* emptyState() const { return m_empty; }

    void selectTab(WorkOrderTab tab);

private:
    void resetToDefaults();
    void restoreSelection();
    void updateEmptyState();
    void updateRoleActions();
    void openRow(int row);

    StateStore& m_store;
    Navigation& m_navigation;
    WorkOrderListModel* m_model = nullptr;
    SortableTable* m_table = nullptr;
    QTabBar* m_tabs = nullptr;
    SearchBox* m_search = nullptr;
    QPushButton* m_new = nullptr;
    EmptyState* m_empty = nullptr;
    bool m_covered = false; // a detail page is open above the screen
    qint64 m_selectedId = 0; // kept across a reset of the model
};
