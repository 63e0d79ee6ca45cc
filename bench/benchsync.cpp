#include "benchclient.h"
#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include "core/kvstore.h"
#include "core/localstore.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "records/money.h"
#include "sync/dataloader.h"
#include "sync/localchanges.h"
#include "sync/outbox.h"
#include "workorders/workorderlist.h"
#include "workorders/workorderlistmodel.h"

#include <QApplication>
#include <QJsonDocument>

namespace {

// An edit as the editor saves it: the concern, a note and one line changed.
WorkOrder edited(WorkOrder order, int round)
{
    order.complaint = order.complaint.value_or(QString()) + QStringLiteral(" Rechecked (%1).").arg(round);
    order.technician_notes = QStringLiteral("Road tested, round %1.").arg(round);
    if (!order.parts_lines.isEmpty())
        order.parts_lines.first().quantity += 0.5;
    return order;
}

void settle()
{
    QCoreApplication::processEvents();
}

} // namespace

QList<OutboxEntry> queueOfflineChanges(BenchClient& client, int count)
{
    Outbox& outbox = client.outbox();
    const AppState base = client.store().state();
    int queued = 0;
    const auto room = [&](int share) { return std::min(share, count - queued); };

    for (int i = 0, n = room(count * 60 / 100); i < n; ++i, ++queued)
        outbox.saveWorkOrder(edited(base.workOrders.at(i * 7), i));
    for (int i = 0, n = room(count * 10 / 100); i < n; ++i, ++queued) {
        WorkOrder order = emptyWorkOrder();
        order.vehicle_id = base.vehicles.at(i * 31).id;
        order.employee_id = base.employees.at(20 + i).id;
        order.complaint = QStringLiteral("Noise from the front end on bumps.");
        order.parts_lines = {makePartLine(QStringLiteral("Diagnostic time"), 1, 135, QStringLiteral("labor")),
                             makePartLine(QStringLiteral("Sway bar link"), 2, 42.5)};
        outbox.saveWorkOrder(order);
    }
    for (int i = 0, n = room(count * 12 / 100); i < n; ++i, ++queued) {
        Customer customer = base.customers.at(i * 13);
        customer.phone = QStringLiteral("(512) 555-%1").arg(1000 + i);
        outbox.saveCustomer(customer);
    }
    for (int i = 0, n = room(count * 8 / 100); i < n; ++i, ++queued) {
        Vehicle vehicle = base.vehicles.at(i * 17);
        vehicle.mileage = vehicle.mileage.value_or(0) + 5000;
        outbox.saveVehicle(vehicle);
    }
    for (int i = 0, n = room(count * 5 / 100); i < n; ++i, ++queued) {
        InventoryPart part = base.inventory.at(i * 11);
        part.quantity_on_hand += 10;
        outbox.saveInventoryPart(part);
    }
    for (int i = 0; queued < count; ++i, ++queued) {
        const WorkOrder& order = base.workOrders.at(3 + i * 5);
        Payment payment;
        payment.amount = order.total;
        payment.method = QStringLiteral("card");
        payment.paid_at = QStringLiteral("2025-01-02T10:00:00.000Z");
        outbox.savePayments(order.id, {payment});
    }
    settle();
    return client.store().state().pending;
}

void runSyncSteps(BenchTable& table, const ShopData& data)
{
    table.section(QStringLiteral("3. Sync pass and saves on the UI thread (no network)"));
    const AppState base = fullState(data);

    {
        BenchClient client(base);
        int round = 0;
        table.step(QStringLiteral("Outbox::saveWorkOrder, queue (nearly) empty, no views"), base.workOrders.size(),
                   [&] { client.outbox().saveWorkOrder(edited(base.workOrders.at(1 + round * 3), round)); },
                   [&] { settle(); ++round; });
    }

    BenchClient client(base);
    const QList<OutboxEntry> queue = queueOfflineChanges(client, 200);
    require(queue.size() == 200, "200 entries queued");
    StateStore& store = client.store();

    table.step(QStringLiteral("DataLoader::reapplyPending, 200 entries"), queue.size(),
               [&] { client.loader().reapplyPending(); },
               [&] {
                   StatePatch p;
                   p.workOrders = base.workOrders;
                   p.customers = base.customers;
                   p.vehicles = base.vehicles;
                   p.inventory = base.inventory;
                   p.inspections = base.inspections;
                   p.payments = base.payments;
                   p.pending = queue;
                   store.update(p);
               });

    const QByteArray outboxText = QJsonDocument(outboxToJson(queue)).toJson(QJsonDocument::Compact);
    table.note(QStringLiteral("outbox text, 200 entries (kB)"), QString::number(outboxText.size() / 1000));
    table.step(QStringLiteral("outbox write alone: text + SQLite, 200 entries"), queue.size(), [&] {
        client.local().keyValueStore().write(kOutboxKey,
                                             QJsonDocument(outboxToJson(store.state().pending)).toJson(QJsonDocument::Compact));
    });

    // Where a save's time goes: the copy-on-write detach of the list's pointers when one record
    // changes, and freeing the old copy when the store lets go of it.
    table.step(QStringLiteral("anatomy: putRecord on the state's 40,000 orders (detach + free)"),
               base.workOrders.size(), [&] {
                   RecordList<WorkOrder> orders = store.state().workOrders;
                   putRecord(orders, base.workOrders.at(10));
               });
    table.step(QStringLiteral("anatomy: vehicle, customer, technician lookups of a save"), base.vehicles.size(), [&] {
        const WorkOrder& order = base.workOrders.at(10);
        require(vehicleById(store.state(), order.vehicle_id) && employeeById(store.state(), order.employee_id)
                    && customerById(store.state(), order.customer_id),
                "the order's records are found");
    });

    int round = 100;
    const auto saveOne = [&] { client.outbox().saveWorkOrder(edited(base.workOrders.at(2 + round * 3), round)); };
    const auto nextRound = [&] { settle(); ++round; };
    table.step(QStringLiteral("Outbox::saveWorkOrder, 200 waiting, no views"), base.workOrders.size(), saveOne, nextRound);

    // The editor covers the list while it saves, so the list only notes the change...
    WorkOrderListPage page(store, client.navigation());
    page.resize(1400, 900);
    page.show();
    page.selectTab(WorkOrderTab::All);
    while (page.model()->loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
    client.navigation().push(Route::workOrder(base.workOrders.first().id));
    table.step(QStringLiteral("saveWorkOrder, 200 waiting, list page alive under the editor"), base.workOrders.size(),
               saveOne, nextRound);
    // ...and catches up in one go when the editor closes.
    table.step(QStringLiteral("closing the editor: list catches up (rows, filter, sort, paint)"),
               base.workOrders.size(), [&] {
                   client.navigation().back();
                   settle();
               },
               [&] {
                   if (client.navigation().stack().isEmpty())
                       client.navigation().push(Route::workOrder(base.workOrders.first().id));
                   saveOne();
                   settle();
                   ++round;
               });
    table.step(QStringLiteral("saveWorkOrder, 200 waiting, list page showing (not paused)"), base.workOrders.size(),
               [&] {
                   saveOne();
                   settle();
               },
               [&] { ++round; });
}
