#pragma once

#include "core/statestore.h"

#include <QScrollArea>

class DashboardActionTile;
class DashboardOrderList;
class DashboardOrdersModel;
class EmptyState;
class Navigation;
class QLabel;
class QPushButton;
class StatTile;

// The `dashboard` screen, first after sign-in: a greeting, then for technicians the work
// orders assigned to them, for everyone else the shop's head counts, shortcuts and the open
// work orders. Reads the local state only; scrolls as a whole.
class DashboardPage : public QScrollArea
{
    Q_OBJECT
public:
    DashboardPage(StateStore& store, Navigation& navigation, QWidget* parent = nullptr);

    QLabel* greetingLabel() const { return m_greeting; }
    QLabel* dateLabel() const { return m_date; }
    QWidget* technicianBlock() const { return m_technicianBlock; }
    QWidget* managerBlock() const { return m_managerBlock; }
    EmptyState* assignedEmpty() const { return m_assignedEmpty; }
    DashboardOrderList* assignedList() const { return m_assignedList; }
    DashboardOrderList* openList() const { return m_openList; }
    DashboardOrdersModel* ordersModel() const { return m_orders; }
    QWidget* nothingOpen() const { return m_nothingOpen; }
    QPushButton* writeOneUpButton() const { return m_writeOneUp; }
    QList<StatTile*> statTiles() const;
    QList<DashboardActionTile*> actionTiles() const;

private:
    QWidget* buildTechnicianBlock();
    QWidget* buildManagerBlock();
    void refresh();

    StateStore& m_store;
    Navigation& m_navigation;
    DashboardOrdersModel* m_orders = nullptr;
    QLabel* m_greeting = nullptr;
    QLabel* m_date = nullptr;

    QWidget* m_technicianBlock = nullptr;
    EmptyState* m_assignedEmpty = nullptr;
    DashboardOrderList* m_assignedList = nullptr;

    QWidget* m_managerBlock = nullptr;
    StatTile* m_employeesTile = nullptr;
    StatTile* m_customersTile = nullptr;
    StatTile* m_vehiclesTile = nullptr;
    StatTile* m_ordersTile = nullptr;
    QList<DashboardActionTile*> m_actions;
    DashboardActionTile* m_reportsAction = nullptr;
    QWidget* m_nothingOpen = nullptr;
    QPushButton* m_writeOneUp = nullptr;
    DashboardOrderList* m_openList = nullptr;
};
