/*
 * Edits a caller's copy of the state for outbox changes and works out what to publish from it. A
 * caller copies the store's state, runs removeLocally, layOver or replaceIdInState on the copy,
 * and can pass both to recordsPatch for the update. Nothing here writes to the store, so a change
 * shows only once the caller applies that update.
 */
#include "sync/localchanges.h"

#include "records/list.h"
#include "records/money.h"

#include <algorithm>

namespace {

template<class T>
void removeById(RecordList<T>& list, qint64 id)
{
    list.removeIf([id](const T& r) { return r.id == id; });
}

void setAmountPaid(AppState& state, qint64 workOrderId, double amount)
{
    state.workOrders.editIf([workOrderId](const WorkOrder& order) { return order.id == workOrderId; },
                            [amount](WorkOrder& order) { order.amount_paid = amount; });
}

// Asks whether the two still share storage instead of comparing records. This relies on `next`
// having started as a copy of `held`; a field rewritten with equal values counts as changed.
template<class C>
void patchIfChanged(Change<C>& field, const C& held, const C& next)
{
    if (!held.isSharedWith(next))
        field = next;
}

} // namespace

// The record fields the outbox changed in `s`, a copy of `held` (the store's state), all in one
// update. Fields the change left alone stay out of the patch, so that views of them (40,000 work
// orders behind a customer save) are not rebuilt for nothing.
StatePatch recordsPatch(const AppState& held, const AppState& s)
{
    // A field missing from this list would be changed in the copy and silently never reach the
    // store. nextTempId and lastError are not covered: the outbox sets them in the patch itself.
    StatePatch p;
    patchIfChanged(p.workOrders, held.workOrders, s.workOrders);
    patchIfChanged(p.myOrderIds, held.myOrderIds, s.myOrderIds);
    patchIfChanged(p.customers, held.customers, s.customers);
    patchIfChanged(p.vehicles, held.vehicles, s.vehicles);
    patchIfChanged(p.inventory, held.inventory, s.inventory);
    patchIfChanged(p.inspections, held.inspections, s.inspections);
    patchIfChanged(p.payments, held.payments, s.payments);
    patchIfChanged(p.pending, held.pending, s.pending);
    patchIfChanged(p.idRemaps, held.idRemaps, s.idRemaps);
    return p;
}

double sumOfPayments(const QList<Payment>& payments)
{
    return sumMoney(payments, &Payment::amount);
}

// An unknown kind changes nothing. Removing a work order leaves its inspection and payments in
// their maps; enqueue and discardEntry take those out themselves.
void removeLocally(AppState& state, const QString& kind, qint64 id)
{
    if (kind == QLatin1String("customer"))
        removeById(state.customers, id);
    else if (kind == QLatin1String("vehicle"))
        removeById(state.vehicles, id);
    else if (kind == QLatin1String("workOrder"))
        removeById(state.workOrders, id);
    else if (kind == QLatin1String("inventory"))
        removeById(state.inventory, id);
    else if (kind == QLatin1String("inspection"))
        state.inspections.remove(id);
    else if (kind == QLatin1String("payments"))
        state.payments.remove(id);
}

// The entry's record replaces the held one whole, so entries for the same record must be laid
// oldest first. Laying the same entry twice gives the same result.
void layOver(AppState& state, const OutboxEntry& entry)
{
    // Comes before any record is read, because deleteRecord queues its entries with a null record.
    if (entry.action == QLatin1String("delete")) {
        removeLocally(state, entry.kind, entry.entityId);
        return;
    }
    if (entry.kind == QLatin1String("customer")) {
        putRecord(state.customers, Customer::fromJson(entry.record));
    } else if (entry.kind == QLatin1String("vehicle")) {
        putRecord(state.vehicles, Vehicle::fromJson(entry.record));
    } else if (entry.kind == QLatin1String("workOrder")) {
        putRecord(state.workOrders, WorkOrder::fromJson(entry.record));
    } else if (entry.kind == QLatin1String("inventory")) {
        putRecord(state.inventory, InventoryPart::fromJson(entry.record));
    } else if (entry.kind == QLatin1String("inspection")) {
        // The key is the work order's id. A record that is not an object is kept as an element
        // without an inspection.
        state.inspections.insert(entry.entityId, entry.record.isObject()
                                                     ? std::optional(Inspection::fromJson(entry.record))
                                                     : std::nullopt);
    } else if (entry.kind == QLatin1String("payments")) {
        // The record is the full list, not an addition, and the order's amount_paid is worked out
        // from that same list so the two agree: payments of 50 and 25 give 75.
        const QList<Payment> payments = listFromJson<Payment>(entry.record);
        state.payments.insert(entry.entityId, payments);
        setAmountPaid(state, entry.entityId, sumOfPayments(payments));
    }
}

void replaceIdInState(AppState& state, const QString& kind, qint64 localId, qint64 serverId)
{
    // Local ids come from one counter, so one map serves every kind: an open page of a record
    // created on this PC finds it again under the server's id.
    state.idRemaps.insert(localId, serverId);
    // takeTempId hands out ids below zero, so a local id cannot match a record that already has a
    // positive server id.
    const auto idIs = [localId](const auto& record) { return record.id == localId; };
    const auto setId = [serverId](auto& record) { record.id = serverId; };
    if (kind == QLatin1String("customer")) {
        state.customers.editIf(idIs, setId);
        // References must follow the record: when customer -5 becomes 812, vehicles and work
        // orders holding -5 would otherwise point at a customer no longer in the list.
        state.vehicles.editIf([localId](const Vehicle& v) { return v.customer_id == localId; },
                              [serverId](Vehicle& v) { v.customer_id = serverId; });
        state.workOrders.editIf([localId](const WorkOrder& w) { return w.customer_id == localId; },
                                [serverId](WorkOrder& w) { w.customer_id = serverId; });
    } else if (kind == QLatin1String("vehicle")) {
        state.vehicles.editIf(idIs, setId);
        state.workOrders.editIf([localId](const WorkOrder& w) { return w.vehicle_id == localId; },
                                [serverId](WorkOrder& w) { w.vehicle_id = serverId; });
    } else if (kind == QLatin1String("workOrder")) {
        state.workOrders.editIf(idIs, setId);
        // The test is not just a shortcut: begin() on a shared list detaches it, and recordsPatch
        // would then report myOrderIds as changed.
        if (state.myOrderIds.contains(localId))
            std::replace(state.myOrderIds.begin(), state.myOrderIds.end(), localId, serverId);
        // Without the test, take() on a missing key would return an empty value and store it under
        // the server's id.
        if (state.inspections.contains(localId))
            state.inspections.insert(serverId, state.inspections.take(localId));
        if (state.payments.contains(localId))
            state.payments.insert(serverId, state.payments.take(localId));
    } else if (kind == QLatin1String("inventory")) {
        state.inventory.editIf(idIs, setId);
    }
}
