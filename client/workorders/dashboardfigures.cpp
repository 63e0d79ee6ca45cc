#include "workorders/dashboardfigures.h"

#include "core/appstate.h"

#include <QLocale>
#include <QSet>

QString firstName(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.left(trimmed.indexOf(QLatin1Char(' ')));
}

QString longUsDate(const QDate& date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dddd, MMMM d, yyyy"));
}

DashboardFigures dashboardFigures(const AppState& state, const QDate& today)
{
    DashboardFigures figures;
    figures.greeting = QStringLiteral("Welcome back, ") + firstName(state.user ? state.user->name : QString());
    figures.dateLine = longUsDate(today);
    const QString role = currentRole(state);
    figures.technician = role == QLatin1String("technician");
    figures.admin = role == QLatin1String("admin");
    figures.employees = int(state.employees.size());
    figures.customers = int(state.customers.size());
    figures.vehicles = int(state.vehicles.size());

    const RecordLookup lookup(state);
    if (figures.technician) {
        const QSet<qint64> mine(state.myOrderIds.begin(), state.myOrderIds.end());
        for (const WorkOrder& order : state.workOrders) {
            if (mine.contains(order.id))
                figures.orders.append(workOrderListRow(order, lookup));
        }
    }
    for (const WorkOrder& order : state.workOrders) {
        if (order.status == QLatin1String("completed"))
            continue;
        ++figures.openOrders;
        if (!figures.technician && figures.orders.size() < DashboardFigures::kOpenListLimit)
            figures.orders.append(workOrderListRow(order, lookup));
    }
    return figures;
}
