#include "app/screens.h"

#include "admin/auditlogpage.h"
#include "admin/checklistpage.h"
#include "admin/employeespage.h"
#include "admin/inventorypage.h"
#include "admin/joblistpage.h"
#include "admin/reportspage.h"
#include "admin/shopinfopage.h"
#include "admin/storagepage.h"
#include "core/localstore.h"
#include "core/navigation.h"
#include "core/settings/settingspage.h"
#include "core/shell/screenregistry.h"
#include "customers/customerpage.h"
#include "customers/customerspage.h"
#include "customers/declinedpage.h"
#include "customers/vehiclepage.h"
#include "customers/vehiclespage.h"
#include "libraries/entrypage.h"
#include "libraries/librariespage.h"
#include "libraries/librarypage.h"
#include "libraries/libraryservices.h"
#include "libraries/transmissionlibrarypage.h"
#include "libraries/transmissionpage.h"
#include "sync/syncqueuepage.h"
#include "timeclock/timeclockpage.h"
#include "workorders/dashboard.h"
#include "workorders/editorpage.h"
#include "workorders/pickers.h"
#include "workorders/workorderlist.h"

void registerScreens(ScreenRegistry& registry, AppServices services)
{
    registry.registerScreen(Screens::settings,
                            [services] { return new SettingsPage(services.state, services.local); });
    registry.registerScreen(Screens::syncQueue,
                            [services] { return new SyncQueuePage(services.state, services.outbox); });
    registry.registerScreen(Screens::dashboard,
                            [services] { return new DashboardPage(services.state, services.navigation); });
    registry.registerScreen(Screens::workOrders,
                            [services] { return new WorkOrderListPage(services.state, services.navigation); });
    const CustomerServices customers{services.state, services.api, services.navigation, services.outbox};
    registry.registerScreen(Screens::customers, [customers] { return new CustomersPage(customers); });
    registry.registerScreen(Screens::vehicles, [customers] { return new VehiclesPage(customers); });
    registry.registerScreen(Screens::declined, [customers] { return new DeclinedPage(customers); });
    registry.registerRoute(Route::Kind::Customer,
                           [customers](const Route& route) { return new CustomerPage(customers, route.id); });
    registry.registerRoute(Route::Kind::Vehicle,
                           [customers](const Route& route) { return new VehiclePage(customers, route.id); });
    const AdminServices admin{services.state, services.api, services.loader, &services.outbox, &services.navigation};
    registry.registerScreen(Screens::checklist, [admin] { return new ChecklistPage(admin); });
    registry.registerScreen(Screens::employees, [admin] { return new EmployeesPage(admin); });
    registry.registerScreen(Screens::shopInfo, [admin] { return new ShopInfoPage(admin); });
    registry.registerScreen(Screens::inventory, [admin] { return new InventoryPage(admin); });
    // A job's parts are picked from inventory with the editor's own picker, anchored under the
    // button that asked.
    const InventoryPick pickInventory = [state = &services.state](QWidget* anchor,
                                                                  std::function<void(const InventoryPart&)> picked) {
        auto* picker = anchor->findChild<InventoryPicker*>();
        if (!picker) {
            picker = new InventoryPicker(*state, anchor);
            QObject::connect(picker, &InventoryPicker::partPicked, anchor, picked);
        }
        picker->popUp(anchor);
    };
    registry.registerScreen(Screens::jobList, [admin, pickInventory] { return new JobListPage(admin, pickInventory); });
    registry.registerScreen(Screens::reports, [admin] { return new ReportsPage(admin); });
    registry.registerScreen(Screens::auditLog, [admin] { return new AuditLogPage(admin); });
    registry.registerScreen(Screens::serverStorage, [admin] { return new ServerStoragePage(admin); });
    const LibraryServices libraries{services.state, services.api, services.loader, &services.outbox, &services.navigation};
    registry.registerScreen(Screens::transLibrary, [libraries] { return new TransmissionLibraryPage(libraries); });
    registry.registerRoute(Route::Kind::Transmission,
                           [libraries](const Route& route) { return new TransmissionPage(libraries, route.id); });
    registry.registerScreen(Screens::libraries, [libraries] { return new LibrariesPage(libraries); });
    registry.registerRoute(Route::Kind::Library,
                           [libraries](const Route& route) { return new LibraryPage(libraries, route.id); });
    registry.registerRoute(Route::Kind::LibraryEntry, [libraries](const Route& route) {
        return new EntryPage(libraries, route.libraryId, route.entryId);
    });
    registry.registerScreen(Screens::timeClock, [services] {
        return new TimeClockPage(TimeClockServices{services.state, services.api, &services.navigation});
    });
    const EditorServices editor{services.state, services.outbox, services.navigation, &services.loader,
                                customerForms(customers), &services.api,
                                [&local = services.local] { return local.readPrintPrefs().doubleSided; }};
    registry.registerRoute(Route::Kind::WorkOrder,
                           [editor](const Route& route) { return new EditorPage(editor, route); });
    registry.registerRoute(Route::Kind::NewWorkOrder,
                           [editor](const Route& route) { return new EditorPage(editor, route); });
}
