#include "core/navigation.h"

#include <QHash>

namespace Screens {

QString title(const QString& screen)
{
    static const QHash<QString, QString> titles = {
        {dashboard, QStringLiteral("Dashboard")},
        {workOrders, QStringLiteral("Work Orders")},
        {customers, QStringLiteral("Customers")},
        {vehicles, QStringLiteral("Vehicles")},
        {declined, QStringLiteral("Declined Work")},
        {inventory, QStringLiteral("Inventory")},
        {employees, QStringLiteral("Employees")},
        {transLibrary, QStringLiteral("Trans Library")},
        {libraries, QStringLiteral("Libraries")},
        {jobList, QStringLiteral("Job List")},
        {checklist, QStringLiteral("Inspection Checklist")},
        {reports, QStringLiteral("Reports")},
        {serverStorage, QStringLiteral("Server Storage")},
        {auditLog, QStringLiteral("Audit Log")},
        {syncQueue, QStringLiteral("Waiting to Sync")},
        {settings, QStringLiteral("Settings")},
        {shopInfo, QStringLiteral("Shop Info")},
        {timeClock, QStringLiteral("Time Clock")},
    };
    return titles.value(screen, screen);
}

} // namespace Screens

QString routeKindName(Route::Kind kind)
{
    switch (kind) {
    case Route::Kind::WorkOrder: return QStringLiteral("workOrder");
    case Route::Kind::NewWorkOrder: return QStringLiteral("newWorkOrder");
    case Route::Kind::Customer: return QStringLiteral("customer");
    case Route::Kind::Vehicle: return QStringLiteral("vehicle");
    case Route::Kind::Transmission: return QStringLiteral("transmission");
    case Route::Kind::Library: return QStringLiteral("library");
    case Route::Kind::LibraryEntry: return QStringLiteral("libraryEntry");
    }
    return {};
}

QString routeTitle(const Route& route)
{
    switch (route.kind) {
    case Route::Kind::WorkOrder: return QStringLiteral("Work Order");
    case Route::Kind::NewWorkOrder: return QStringLiteral("New Work Order");
    case Route::Kind::Customer: return QStringLiteral("Customer");
    case Route::Kind::Vehicle: return QStringLiteral("Vehicle");
    case Route::Kind::Transmission: return QStringLiteral("Transmission");
    case Route::Kind::Library: return QStringLiteral("Library");
    case Route::Kind::LibraryEntry: return QStringLiteral("Library Entry");
    }
    return {};
}

Navigation::Navigation(QObject* parent)
    : QObject(parent)
{
}

std::optional<Route> Navigation::top() const
{
    if (m_stack.isEmpty())
        return std::nullopt;
    return m_stack.last();
}

void Navigation::go(const QString& screen)
{
    set(screen, {});
}

void Navigation::push(const Route& route)
{
    auto stack = m_stack;
    stack.append(route);
    set(m_screen, stack);
}

void Navigation::back()
{
    if (m_stack.isEmpty())
        return;
    auto stack = m_stack;
    stack.removeLast();
    set(m_screen, stack);
}

void Navigation::replaceTop(const Route& route)
{
    auto stack = m_stack;
    if (stack.isEmpty())
        stack.append(route);
    else
        stack.last() = route;
    set(m_screen, stack);
}

void Navigation::reset()
{
    go(Screens::dashboard);
}

void Navigation::set(const QString& screen, QList<Route> stack)
{
    if (screen == m_screen && stack == m_stack)
        return;
    m_screen = screen;
    m_stack = std::move(stack);
    emit changed();
}
