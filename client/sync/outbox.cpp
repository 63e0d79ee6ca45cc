#include "sync/outbox.h"

#include "core/apiclient.h"
#include "core/appstate.h"
#include "core/kvstore.h"
#include "core/localstore.h"
#include "core/persistence.h"
#include "core/statestore.h"
#include "records/display.h"
#include "records/list.h"
#include "records/money.h"
#include "records/values.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/localchanges.h"
#include "sync/outboxrules.h"
#include "sync/sessionmark.h"
#include "sync/summaries.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInformation>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The update's body with "base": the same body built from the record as this PC had it before
// the change, so the server can tell this PC's changes from another PC's.
QJsonObject withBase(QJsonObject body, const std::optional<QJsonObject>& base)
{
    if (base)
        body.insert(QStringLiteral("base"), *base);
    return body;
}

template<class T>
std::optional<T> findById(const RecordList<T>& list, qint64 id)
{
    for (const T& r : list) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

template<class T>
qint64 lowestId(const RecordList<T>& list)
{
    qint64 lowest = 0;
    for (const T& r : list)
        lowest = std::min(lowest, r.id);
    return lowest;
}

} // namespace

Outbox::Outbox(StateStore& store, ApiClient& api, KeyValueStore& keyValues, CacheWriter& cache,
               DataLoader& loader, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_api(api)
    , m_keyValues(keyValues)
    , m_cache(cache)
    , m_loader(loader)
    , m_journal(keyValues)
{
    const AppState& s = m_store.state();
    m_owner = s.user ? std::optional(s.user->id) : std::nullopt;
    // The rows as the start read them; the queue in the state came from the same rows.
    StoredOutbox onDisk;
    onDisk.pending = s.pending;
    m_journal.adopt(onDisk);
    m_timer.setInterval(kSyncIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { runPass(false); });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { runPass(false); });
    connect(&m_store, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & StateField::User)
            forgetOnUserChange();
    });
    connect(&m_cache, &CacheWriter::written, this, &Outbox::forgetStoredAccepted);
}

void Outbox::forgetOnUserChange()
{
    const AppState& s = m_store.state();
    const std::optional<qint64> user = s.user ? std::optional(s.user->id) : std::nullopt;
    if (user == m_owner)
        return;
    // The rows went with the previous user's outbox (the session removes them).
    if (m_owner) {
        m_accepted.clear();
        m_journal.adopt({});
        m_retryTimer.stop();
    }
    m_owner = user;
}

void Outbox::applyAcceptedChanges()
{
    // The queue in the state is the one the start read from disk.
    const StoredOutbox stored{m_store.state().pending, loadAcceptedChanges(m_keyValues)};
    m_journal.adopt(stored);
    if (stored.accepted.isEmpty())
        return;
    AppState s = m_store.state();
    // Id replacements first: the accepted records and the waiting entries may refer to them.
    // Both are no-ops for what already carries the server's id.
    for (const AcceptedChange& a : stored.accepted) {
        if (a.serverId && a.localId < 0 && *a.serverId > 0) {
            replaceIdInState(s, a.entry.kind, a.localId, *a.serverId);
            s.pending = replaceIdInQueue(s.pending, a.entry.kind, a.localId, *a.serverId);
        }
    }
    // Accepted before the crash but maybe not in the stored cache: lay them over it in the order
    // they were sent; the waiting entries, all newer, are laid over afterwards.
    const quint64 next = m_cache.snapshotsTaken() + 1;
    for (const AcceptedChange& a : stored.accepted) {
        if (!a.entry.record.isNull() || a.entry.action == QLatin1String("delete"))
            layOver(s, a.entry);
        m_accepted.append({a, next});
    }
    m_store.update(recordsPatch(m_store.state(), s));
    storeQueue();
    m_cache.requestWrite();
}

void Outbox::forgetStoredAccepted()
{
    const quint64 stored = m_cache.snapshotsStored();
    QList<AcceptedChange> held;
    m_accepted.removeIf([&](const Accepted& a) {
        if (a.snapshot > stored)
            return false;
        held.append(a.change);
        return true;
    });
    if (!held.isEmpty())
        m_journal.forget(held);
}

// ---- saves ----

Customer Outbox::saveCustomer(Customer customer)
{
    const bool isNew = customer.id == 0;
    if (isNew)
        customer.id = takeTempId();
    AppState s = m_store.state();
    const std::optional<Customer> before = findById(s.customers, customer.id);
    putRecord(s.customers, customer);
    StatePatch p;
    p.customers = s.customers;
    m_store.update(p);
    enqueue(QStringLiteral("customer"), isNew ? QStringLiteral("create") : QStringLiteral("update"), customer.id,
            withBase(customerBody(customer), before ? std::optional(customerBody(*before)) : std::nullopt),
            customer.toJson(), customerSummary(customer, isNew));
    return customer;
}

Vehicle Outbox::saveVehicle(Vehicle vehicle)
{
    const bool isNew = vehicle.id == 0;
    if (isNew)
        vehicle.id = takeTempId();
    AppState s = m_store.state();
    // The form may still hold an owner's local id that the server replaced while it was open.
    vehicle.customer_id = currentId(s, vehicle.customer_id);
    if (const std::optional<Customer> owner = customerById(s, vehicle.customer_id))
        vehicle.customer_name = customerName(*owner);
    const std::optional<Vehicle> before = findById(s.vehicles, vehicle.id);
    putRecord(s.vehicles, vehicle);
    StatePatch p;
    p.vehicles = s.vehicles;
    m_store.update(p);
    enqueue(QStringLiteral("vehicle"), isNew ? QStringLiteral("create") : QStringLiteral("update"), vehicle.id,
            withBase(vehicleBody(vehicle), before ? std::optional(vehicleBody(*before)) : std::nullopt),
            vehicle.toJson(), vehicleSummary(vehicle, isNew));
    return vehicle;
}

WorkOrder Outbox::saveWorkOrder(WorkOrder order)
{
    const bool isNew = order.id == 0;
    if (isNew)
        order.id = takeTempId();
    order = recalcTotals(order);
    if (isNew)
        order.created_at = nowIso();
    AppState s = m_store.state();
    order.vehicle_id = currentId(s, order.vehicle_id);
    order.customer_id = currentId(s, order.customer_id);
    const std::optional<Vehicle> vehicle = vehicleById(s, order.vehicle_id);
    if (vehicle) {
        order.year = vehicle->year;
        order.make = vehicle->make;
        order.model = vehicle->model;
        order.vin = vehicle->vin;
        order.customer_id = vehicle->customer_id;
        if (const std::optional<Customer> owner = customerById(s, vehicle->customer_id)) {
            order.customer_name = customerName(*owner);
            order.customer_phone = owner->phone;
            order.customer_email = owner->email;
        }
    }
    const std::optional<Employee> technician = employeeById(s, order.employee_id);
    order.technician_name = technician ? std::optional(technician->name) : std::nullopt;
    const std::optional<WorkOrder> before = findById(s.workOrders, order.id);
    putRecord(s.workOrders, order);
    StatePatch p;
    p.workOrders = s.workOrders;
    if (s.user && order.employee_id == s.user->id && !s.myOrderIds.contains(order.id)) {
        s.myOrderIds.append(order.id);
        p.myOrderIds = s.myOrderIds;
    }
    const QString summary = workOrderSummary(order, isNew, vehicle ? &*vehicle : nullptr);
    m_store.update(p);
    enqueue(QStringLiteral("workOrder"), isNew ? QStringLiteral("create") : QStringLiteral("update"), order.id,
            withBase(workOrderBody(order), before ? std::optional(workOrderBody(*before)) : std::nullopt),
            order.toJson(), summary);
    return order;
}

InventoryPart Outbox::saveInventoryPart(InventoryPart part)
{
    const bool isNew = part.id == 0;
    if (isNew)
        part.id = takeTempId();
    AppState s = m_store.state();
    const std::optional<InventoryPart> before = findById(s.inventory, part.id);
    putRecord(s.inventory, part);
    StatePatch p;
    p.inventory = s.inventory;
    m_store.update(p);
    enqueue(QStringLiteral("inventory"), isNew ? QStringLiteral("create") : QStringLiteral("update"), part.id,
            withBase(inventoryBody(part), before ? std::optional(inventoryBody(*before)) : std::nullopt),
            part.toJson(), inventorySummary(part, isNew));
    return part;
}

void Outbox::saveInspection(qint64 workOrderId, Inspection inspection)
{
    AppState s = m_store.state();
    const std::optional<Inspection> held = s.inspections.value(workOrderId);
    // Only managers approve or decline recommendations; a technician's save keeps their choice.
    if (!canManage(s) && held) {
        for (InspectionResult& result : inspection.results) {
            result.decision = QStringLiteral("pending");
            for (const InspectionResult& before : held->results) {
                if (before.result_key == result.result_key)
                    result.decision = before.decision;
            }
        }
    }
    s.inspections.insert(workOrderId, inspection);
    StatePatch p;
    p.inspections = s.inspections;
    m_store.update(p);
    const std::optional<WorkOrder> order = workOrderById(s, workOrderId);
    // Without an inspection here, the base is an empty one: results another PC recorded stay.
    enqueue(QStringLiteral("inspection"), QStringLiteral("update"), workOrderId,
            withBase(inspectionBody(inspection), inspectionBody(held.value_or(Inspection()))), inspection.toJson(),
            inspectionSummary(workOrderId, order ? &*order : nullptr));
}

void Outbox::savePayments(qint64 workOrderId, QList<Payment> payments)
{
    AppState s = m_store.state();
    const QList<Payment> before = s.payments.value(workOrderId);
    OutboxEntry asEntry;
    asEntry.kind = QStringLiteral("payments");
    asEntry.action = QStringLiteral("update");
    asEntry.entityId = workOrderId;
    asEntry.record = toJsonArray(payments);
    layOver(s, asEntry);
    StatePatch p;
    p.payments = s.payments;
    p.workOrders = s.workOrders;
    m_store.update(p);
    const std::optional<WorkOrder> order = workOrderById(s, workOrderId);
    // The base names the payments this PC knew of: only those it dropped are removed, and a
    // payment another PC took meanwhile stays.
    enqueue(QStringLiteral("payments"), QStringLiteral("update"), workOrderId,
            withBase(paymentsBody(payments), paymentsBody(before)), toJsonArray(payments),
            paymentsSummary(workOrderId, order ? &*order : nullptr));
}

void Outbox::deleteRecord(const QString& kind, qint64 id, const QString& name)
{
    AppState s = m_store.state();
    removeLocally(s, kind, id);
    m_store.update(recordsPatch(m_store.state(), s));
    enqueue(kind, QStringLiteral("delete"), id, QJsonObject(), QJsonValue(), deleteSummary(kind, name));
}

// ---- queue ----

void Outbox::enqueue(const QString& kind, const QString& action, qint64 entityId, const QJsonObject& body,
                     const QJsonValue& record, const QString& summary)
{
    OutboxEntry entry;
    entry.kind = kind;
    entry.action = action;
    entry.entityId = entityId;
    entry.body = body;
    entry.record = record;
    entry.summary = summary;
    entry.id = newEntryId();
    entry.createdAt = nowIso();
    entry.seq = m_journal.nextSeq();

    AppState s = m_store.state();
    s.pending = foldIntoQueue(s.pending, entry);
    if (action == QLatin1String("delete") && kind == QLatin1String("workOrder")) {
        s.inspections.remove(entityId);
        s.payments.remove(entityId);
    }
    m_store.update(recordsPatch(m_store.state(), s));
    storeQueue();
    m_cache.requestWrite();
    requestSync();
}

namespace {

// The lowest local id handed out to each user on this PC: {"<user id>": -17}. Kept apart from
// the cache, which a sign-out empties, so an id is never handed out twice.
const QString kLocalIdsKey = QStringLiteral("tvl.localids.v1");

} // namespace

qint64 Outbox::takeTempId()
{
    const AppState& s = m_store.state();
    const QString user = s.user ? QString::number(s.user->id) : QString();
    // Read once per user; every id handed out is written back before it is used.
    if (!user.isEmpty() && !m_localIdsHandedOut)
        m_localIdsHandedOut =
            QJsonDocument::fromJson(m_keyValues.read(kLocalIdsKey).value_or(QByteArray())).object();
    const qint64 lowestHandedOut =
        user.isEmpty() ? 0 : std::min<qint64>(0, m_localIdsHandedOut->value(user).toInteger());
    // The counter is stored with the cache, which may lag behind the outbox after a crash: never
    // hand out an id that a waiting change or a local record still uses.
    const qint64 lowestInUse = std::min({lowestLocalIdIn(s.pending), lowestId(s.customers), lowestId(s.vehicles),
                                         lowestId(s.workOrders), lowestId(s.inventory), lowestHandedOut});
    const qint64 id = std::min(s.nextTempId, lowestInUse - 1);
    if (!user.isEmpty()) {
        m_localIdsHandedOut->insert(user, double(id));
        m_keyValues.write(kLocalIdsKey, QJsonDocument(*m_localIdsHandedOut).toJson(QJsonDocument::Compact));
    }
    StatePatch p;
    p.nextTempId = id - 1;
    m_store.update(p);
    m_cache.requestWrite();
    return id;
}

bool Outbox::hasPending(const QString& kind, qint64 id) const
{
    return hasEntryFor(m_store.state().pending, kind, id);
}

void Outbox::storeQueue(const QList<AcceptedChange>& accepted)
{
    // The store waits out another writer's lock itself; a failure here is the disk's.
    if (!m_journal.store(m_store.state().pending, accepted)) {
        qWarning("The outbox could not be written to %s", qPrintable(m_keyValues.filePath()));
        StatePatch p;
        p.lastError = std::optional(QStringLiteral("Changes couldn't be stored on this PC. Check the disk."));
        m_store.update(p);
    }
}

void Outbox::setEntry(const QString& entryId, const std::function<void(OutboxEntry&)>& change)
{
    QList<OutboxEntry> pending = m_store.state().pending;
    bool found = false;
    for (OutboxEntry& e : pending) {
        if (e.id == entryId) {
            change(e);
            found = true;
        }
    }
    if (!found)
        return;
    StatePatch p;
    p.pending = pending;
    m_store.update(p);
    storeQueue();
}

void Outbox::setInFlight(const QString& entryId)
{
    if (m_inFlight == entryId)
        return;
    m_inFlight = entryId;
    Q_EMIT inFlightChanged();
}

void Outbox::discardEntry(OutboxEntry entry)
{
    AppState s = m_store.state();
    s.pending.removeIf([&](const OutboxEntry& e) { return e.id == entry.id; });
    if (entry.action == QLatin1String("create")) {
        removeLocally(s, entry.kind, entry.entityId);
        // The record never reaches the server: its later changes would only be refused, and at
        // the next start they would bring it back.
        s.pending.removeIf([&](const OutboxEntry& e) { return e.kind == entry.kind && e.entityId == entry.entityId; });
        if (entry.kind == QLatin1String("workOrder")) {
            s.inspections.remove(entry.entityId);
            s.payments.remove(entry.entityId);
            s.pending.removeIf([&](const OutboxEntry& e) {
                return e.entityId == entry.entityId
                    && (e.kind == QLatin1String("inspection") || e.kind == QLatin1String("payments"));
            });
        }
    }
    StatePatch p = recordsPatch(m_store.state(), s);
    p.lastError = std::optional<QString>();
    m_store.update(p);
    // The change stays laid over the record until the server's copy replaces it, and a refresh
    // that brings only what changed on the server would never bring that record.
    if (entry.action != QLatin1String("create"))
        m_loader.dropCursors();
    storeQueue();
    m_cache.requestWrite();
    describeParked();
    requestSync();
}

void Outbox::retryAll()
{
    QList<OutboxEntry> pending = m_store.state().pending;
    for (OutboxEntry& e : pending) {
        e.lastError.reset();
        e.nextTryMs = 0;
        if (e.state == OutboxEntry::State::Parked) {
            e.state = OutboxEntry::State::Waiting;
            e.failures = 0;
        }
        // An entry in conflict would only hear the same answer again: it waits for a choice.
        if (e.state == OutboxEntry::State::Conflict)
            e.lastError = e.conflict.value(QStringLiteral("error")).toString();
    }
    StatePatch p;
    p.pending = pending;
    p.lastError = std::optional<QString>();
    m_store.update(p);
    storeQueue();
    describeParked();
    QMetaObject::invokeMethod(this, [this] { runPass(true); }, Qt::QueuedConnection);
}

void Outbox::keepMine(OutboxEntry entry)
{
    setEntry(entry.id, [](OutboxEntry& e) {
        if (e.state != OutboxEntry::State::Conflict)
            return;
        // A new request: a new key, or the server would replay its conflict answer.
        e.id = newEntryId();
        e.body.insert(QStringLiteral("resolve"), QStringLiteral("mine"));
        e.state = OutboxEntry::State::Waiting;
        e.conflict = QJsonObject();
        e.lastError.reset();
        e.failures = 0;
        e.nextTryMs = 0;
    });
    describeParked();
    requestSync();
}

void Outbox::keepTheirs(OutboxEntry entry)
{
    const auto held = std::find_if(m_store.state().pending.cbegin(), m_store.state().pending.cend(),
                                   [&](const OutboxEntry& e) { return e.id == entry.id; });
    if (held == m_store.state().pending.cend() || held->state != OutboxEntry::State::Conflict)
        return;
    // The server kept their values and took the rest of this change already; the next refresh
    // brings the record as the server has it.
    discardEntry(*held);
}
