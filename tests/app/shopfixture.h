#pragma once
// A small shop for the window tests: two customers (one still waiting to sync), three
// vehicles, two work orders with lines (100 assigned to the technician, employee 5),
// employees, jobs and inventory.

#include "fakecredentialstore.h"
#include "httpstub.h"

#include "app/app.h"
#include "core/navigation.h"
#include "core/outboxentry.h"
#include "core/statestore.h"
#include "records/keys.h"

#include <QTemporaryDir>

namespace shopfixture {

inline Customer customer(qint64 id, const QString& first, const QString& last)
{
    Customer c;
    c.id = id;
    c.first_name = first;
    c.last_name = last;
    c.phone = QStringLiteral("555-01%1").arg(id);
    c.email = QStringLiteral("%1@mail.test").arg(first.toLower());
    c.address = QStringLiteral("%1 Elm Street").arg(id);
    return c;
}

inline Vehicle vehicle(qint64 id, qint64 owner, const QString& make, const QString& model)
{
    Vehicle v;
    v.id = id;
    v.customer_id = owner;
    v.year = 2019;
    v.make = make;
    v.model = model;
    v.vin = QStringLiteral("1FTFW1ET5DFC1%1").arg(id, 4, 10, QLatin1Char('0'));
    v.plate = QStringLiteral("ABC-%1").arg(id);
    v.mileage = 84210;
    return v;
}

inline WorkOrder workOrder(qint64 id, qint64 vehicleId, qint64 customerId, std::optional<qint64> technician,
                    const QString& status)
{
    WorkOrder w = emptyWorkOrder();
    w.id = id;
    w.order_number = QString::number(id + 900);
    w.vehicle_id = vehicleId;
    w.customer_id = customerId;
    w.employee_id = technician;
    w.status = status;
    w.complaint = QStringLiteral("Slips in third gear");
    w.created_at = QStringLiteral("2025-03-05T15:07:00Z");
    w.parts_lines = {makePartLine(QStringLiteral("Clutch pack"), 1, 180),
                     makePartLine(QStringLiteral("Rebuild"), 3.5, 120, QStringLiteral("labor"))};
    w.parts = 180;
    w.labor = 420;
    w.total = 600;
    return w;
}

inline Employee employee(qint64 id, const QString& name, const QString& role)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.email = QStringLiteral("%1@shop.test").arg(id);
    e.role = role;
    return e;
}

inline Job job(qint64 id, const QString& name, const QString& category)
{
    Job j;
    j.id = id;
    j.name = name;
    j.category = category;
    j.labor_hours = 2;
    j.parts = {JobPart{.description = QStringLiteral("Filter"), .quantity = 1, .unit_cost = 25}};
    return j;
}

inline InventoryPart part(qint64 id, const QString& description, double onHand)
{
    InventoryPart p;
    p.id = id;
    p.part_number = QStringLiteral("P-%1").arg(id);
    p.description = description;
    p.quantity_on_hand = onHand;
    p.reorder_threshold = 2;
    p.unit_cost = 40;
    return p;
}

// A small shop: two customers (one still waiting to sync), three vehicles, two work orders
// with lines (100 assigned to the technician, employee 5), employees, jobs and inventory.
inline StatePatch shopRecords()
{
    StatePatch p;
    p.customers = QList<Customer>{customer(1, "Ann", "Baker"), customer(2, "Carl", "Diaz"),
                                  customer(-1, "Nia", "Local")};
    p.vehicles = QList<Vehicle>{vehicle(10, 1, "Ford", "F-150"), vehicle(11, 1, "Honda", "Civic"),
                                vehicle(12, 2, "Toyota", "Camry")};
    p.workOrders = QList<WorkOrder>{workOrder(100, 10, 1, 5, QStringLiteral("in_progress")),
                                    workOrder(101, 12, 2, std::nullopt, QStringLiteral("open"))};
    p.employees = QList<Employee>{employee(1, "Ada Admin", "admin"), employee(5, "Tom Tech", "technician"),
                                  employee(6, "Sam Writer", "service_writer")};
    p.jobs = QList<Job>{job(1, "Transmission service", "Maintenance"), job(2, "Clutch replacement", "Repair")};
    p.inventory = QList<InventoryPart>{part(1, "ATF fluid, 1 qt", 12), part(2, "Clutch pack", 1)};
    p.shopSettings = ShopSettings{.labor_rate = 120};
    OutboxEntry waiting;
    waiting.kind = QStringLiteral("customer");
    waiting.action = QStringLiteral("create");
    waiting.entityId = -1;
    waiting.record = customer(-1, "Nia", "Local").toJson();
    waiting.summary = QStringLiteral("New customer Nia Local");
    waiting.id = newEntryId();
    waiting.createdAt = QStringLiteral("2025-03-05T15:10:00Z");
    p.pending = QList<OutboxEntry>{waiting};
    return p;
}


// Every top-level screen, in the sidebar's order; a role's sidebar shows some of them.
inline QStringList allScreens()
{
    return {Screens::dashboard, Screens::workOrders,    Screens::customers,    Screens::vehicles, Screens::declined,
            Screens::inventory, Screens::employees,     Screens::timeClock,    Screens::transLibrary,
            Screens::libraries, Screens::jobList,       Screens::checklist,    Screens::reports,
            Screens::serverStorage, Screens::auditLog,  Screens::shopInfo,     Screens::syncQueue, Screens::settings};
}

// The whole app over a stub server that takes every call and never answers, so the first sync
// pass waits for it and leaves the records as they are.
struct AppOnStub
{
    AppOnStub()
        : app({.dataFolder = dir.path(),
               .credentials = std::make_unique<FakeCredentialStore>(std::make_shared<FakeCredentials>())})
    {
        stub.setReply({.silent = true});
        QCoro::waitFor(app.start());
        app.state()->update({.server = stub.address()});
    }

    // Signed in as `role` over the small shop; a technician is given work order 100.
    void signIn(qint64 userId, const QString& role)
    {
        Shop shop;
        shop.id = 1;
        shop.name = QStringLiteral("Main Street Transmission");
        StateStore& state = *app.state();
        state.update({.shop = shop, .token = QStringLiteral("tok"), .user = SessionUser{userId, QStringLiteral("Pat Doe"), role}});
        StatePatch records = shopRecords();
        records.myOrderIds = role == QLatin1String("technician") ? QList<qint64>{100} : QList<qint64>{};
        state.update(records);
    }

    HttpStub stub;
    QTemporaryDir dir;
    App app;
};

} // namespace shopfixture
