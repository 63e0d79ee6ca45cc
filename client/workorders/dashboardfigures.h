#pragma once

#include "workorders/workorderlistrow.h"

#include <QDate>
#include <QList>
#include <QString>

struct AppState;

// Everything the Dashboard shows, worked out from the local state alone.
struct DashboardFigures
{
    static constexpr int kOpenListLimit = 8;

    QString greeting;  // "Welcome back, " and the first name
    QString dateLine;  // "Wednesday, December 16, 2026"
    bool technician = false; // assigned work orders only: no tiles, no shortcuts
    bool admin = false;      // adds the "Employees" tile and the "Reports" shortcut
    int employees = 0;
    int customers = 0;
    int vehicles = 0;
    int openOrders = 0;
    // A technician's assigned work orders (any status), else the first open ones; in the
    // order of the state's work-order list.
    QList<WorkOrderListRow> orders;
};

// The name up to its first space.
QString firstName(const QString& name);
// The long US form, whatever the machine's language.
QString longUsDate(const QDate& date);
DashboardFigures dashboardFigures(const AppState& state, const QDate& today);
