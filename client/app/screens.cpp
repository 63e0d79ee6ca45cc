#include "app/screens.h"

#include "core/navigation.h"
#include "core/settings/settingspage.h"
#include "core/shell/screenregistry.h"
#include "customers/customerpage.h"
#include "customers/customerspage.h"
#include "customers/vehiclepage.h"
#include "customers/vehiclespage.h"
#include "sync/syncqueuepage.h"

void registerScreens(ScreenRegistry& registry, AppServices services)
{
    registry.registerScreen(Screens::settings,
                            [services] { return new SettingsPage(services.state, services.local); });
    registry.registerScreen(Screens::syncQueue,
                            [services] { return new SyncQueuePage(services.state, services.outbox); });
    const CustomerServices customers{services.state, services.api, services.navigation, services.outbox};
    registry.registerScreen(Screens::customers, [customers] { return new CustomersPage(customers); });
    registry.registerScreen(Screens::vehicles, [customers] { return new VehiclesPage(customers); });
    registry.registerRoute(Route::Kind::Customer,
                           [customers](const Route& route) { return new CustomerPage(customers, route.id); });
    registry.registerRoute(Route::Kind::Vehicle,
                           [customers](const Route& route) { return new VehiclePage(customers, route.id); });
}
