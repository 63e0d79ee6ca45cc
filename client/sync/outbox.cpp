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

template<class C>
void patchIfChanged(Change<C>& field, const C& held, const C& next)
{
    if (!held.isSharedWith(next))
        field = next;
}

// The record fields the outbox changed in `s`, a copy of `held` (the store's state), all in one
// update. Fields the change left alone stay out of the patch, so that views of them (40,000 work
// orders behind a customer save) are not rebuilt for nothing.
StatePatch recordsPatch(const AppState& held, const AppState& s)
{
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

template<class T>
qint64 lowestId(const QList<T>& list)
{
    qint64 lowest = 0;
    for (const T& r : list)
        lowest = std::min(lowest, r.id);
    return lowest;
}

// Whether the answer proves the server did not apply the request. A 2xx answer (even one we
// could not use) or none at all may mean it did.
bool refusedOutright(const ApiError& error)
{
    if (error.kind == ApiError::Kind::Unauthorized)
        return true;
    return error.kind == ApiError::Kind::Server && error.status >= 300;
}

} // namespace

Outbox::Outbox(StateStore& store, ApiClient& api, KeyValueStore& keyValues, CacheWriter& cache,
               DataLoader& loader, QObject* parent)
    : QObject(parent), m_store(store), m_api(api), m_keyValues(keyValues), m_cache(cache), m_loader(loader)
{
    const QJsonArray stored = QJsonDocument::fromJson(m_keyValues.read(kUnsettledKey).value_or(QByteArray())).array();
    for (const QJsonValue& id : stored)
        m_unsettled.insert(id.toString());
    const AppState& s = m_store.state();
    m_owner = s.user ? std::optional(s.user->id) : std::nullopt;
    m_timer.setInterval(kSyncIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { syncNow(); });
    connect(&m_store, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & StateField::User)
            forgetOnUserChange();
    });
    connect(&m_cache, &CacheWriter::written, this, &Outbox::forgetStoredReplacements);
}

void Outbox::forgetOnUserChange()
{
    const AppState& s = m_store.state();
    const std::optional<qint64> user = s.user ? std::optional(s.user->id) : std::nullopt;
    if (user == m_owner)
        return;
    // The stored lists went with the previous user's outbox (the session removes them). A user
    // appearing where there was none finds them already empty, or adopts what the start read.
    if (m_owner) {
        m_unsettled.clear();
        m_idReplacements.clear();
        m_accepted.clear();
    }
    m_owner = user;
}

void Outbox::applyStoredIdReplacements()
{
    const QJsonArray stored = QJsonDocument::fromJson(m_keyValues.read(kIdMapKey).value_or(QByteArray())).array();
    const QList<OutboxEntry> accepted =
        outboxFromJson(QJsonDocument::fromJson(m_keyValues.read(kAcceptedKey).value_or(QByteArray())).array());
    if (stored.isEmpty() && accepted.isEmpty())
        return;
    AppState s = m_store.state();
    for (const QJsonValue& element : stored) {
        const QJsonArray item = element.toArray();
        IdReplacement r{item.at(2).toString(), item.at(0).toInteger(), item.at(1).toInteger()};
        if (r.localId >= 0 || r.serverId <= 0 || r.kind.isEmpty())
            continue;
        // Both are no-ops for what already carries the server's id.
        replaceIdInState(s, r.kind, r.localId, r.serverId);
        s.pending = replaceIdInQueue(s.pending, r.kind, r.localId, r.serverId);
        m_idReplacements.append(r);
    }
    // Accepted before the crash but maybe not in the stored cache: lay them over it in the order
    // they were sent; the waiting entries, all newer, are laid over afterwards.
    for (const OutboxEntry& entry : accepted) {
        layOver(s, entry);
        m_accepted.append({entry, 0});
    }
    m_store.update(recordsPatch(m_store.state(), s));
    const quint64 next = m_cache.snapshotsTaken() + 1;
    for (IdReplacement& r : m_idReplacements)
        r.snapshot = next;
    for (AcceptedEntry& a : m_accepted)
        a.snapshot = next;
    saveIdReplacements();
    saveAcceptedEntries();
    saveOutbox();
    m_cache.requestWrite();
}

void Outbox::forgetStoredReplacements()
{
    const quint64 stored = m_cache.snapshotsStored();
    const qsizetype before = m_idReplacements.size();
    m_idReplacements.removeIf([stored](const IdReplacement& r) { return r.snapshot <= stored; });
    if (m_idReplacements.size() != before)
        saveIdReplacements();
    const qsizetype acceptedBefore = m_accepted.size();
    m_accepted.removeIf([stored](const AcceptedEntry& a) { return a.snapshot <= stored; });
    if (m_accepted.size() != acceptedBefore)
        saveAcceptedEntries();
}

// ---- saves ----

Customer Outbox::saveCustomer(Customer customer)
{
    const bool isNew = customer.id == 0;
    if (isNew)
        customer.id = takeTempId();
    AppState s = m_store.state();
    putRecord(s.customers, customer);
    StatePatch p;
    p.customers = s.customers;
    m_store.update(p);
    enqueue(QStringLiteral("customer"), isNew ? QStringLiteral("create") : QStringLiteral("update"), customer.id,
            customerBody(customer), customer.toJson(), customerSummary(customer, isNew));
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
    putRecord(s.vehicles, vehicle);
    StatePatch p;
    p.vehicles = s.vehicles;
    m_store.update(p);
    enqueue(QStringLiteral("vehicle"), isNew ? QStringLiteral("create") : QStringLiteral("update"), vehicle.id,
            vehicleBody(vehicle), vehicle.toJson(), vehicleSummary(vehicle, isNew));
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
            workOrderBody(order), order.toJson(), summary);
    return order;
}

InventoryPart Outbox::saveInventoryPart(InventoryPart part)
{
    const bool isNew = part.id == 0;
    if (isNew)
        part.id = takeTempId();
    AppState s = m_store.state();
    putRecord(s.inventory, part);
    StatePatch p;
    p.inventory = s.inventory;
    m_store.update(p);
    enqueue(QStringLiteral("inventory"), isNew ? QStringLiteral("create") : QStringLiteral("update"), part.id,
            inventoryBody(part), part.toJson(), inventorySummary(part, isNew));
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
    enqueue(QStringLiteral("inspection"), QStringLiteral("update"), workOrderId, inspectionBody(inspection),
            inspection.toJson(), inspectionSummary(workOrderId, order ? &*order : nullptr));
}

void Outbox::savePayments(qint64 workOrderId, QList<Payment> payments)
{
    AppState s = m_store.state();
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
    enqueue(QStringLiteral("payments"), QStringLiteral("update"), workOrderId, paymentsBody(payments),
            toJsonArray(payments), paymentsSummary(workOrderId, order ? &*order : nullptr));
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

    AppState s = m_store.state();
    s.pending = foldIntoQueue(s.pending, entry, m_unsettled);
    if (action == QLatin1String("delete") && kind == QLatin1String("workOrder")) {
        s.inspections.remove(entityId);
        s.payments.remove(entityId);
    }
    m_store.update(recordsPatch(m_store.state(), s));
    saveOutbox();
    m_cache.requestWrite();
    requestSync();
}

qint64 Outbox::takeTempId()
{
    const AppState& s = m_store.state();
    // The counter is stored with the cache, which may lag behind the outbox after a crash: never
    // hand out an id that a waiting change or a local record still uses.
    const qint64 lowestInUse = std::min({lowestLocalIdIn(s.pending), lowestId(s.customers), lowestId(s.vehicles),
                                         lowestId(s.workOrders), lowestId(s.inventory)});
    const qint64 id = std::min(s.nextTempId, lowestInUse - 1);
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

void Outbox::saveOutbox()
{
    const QByteArray text = QJsonDocument(outboxToJson(m_store.state().pending)).toJson(QJsonDocument::Compact);
    // The store waits out another writer's lock itself; a failure here is the disk's.
    if (!m_keyValues.write(kOutboxKey, text)) {
        qWarning("The outbox could not be written to %s", qPrintable(m_keyValues.filePath()));
        StatePatch p;
        p.lastError = std::optional(QStringLiteral("Changes couldn't be stored on this PC. Check the disk."));
        m_store.update(p);
    }
}

void Outbox::saveIdReplacements()
{
    if (m_idReplacements.isEmpty()) {
        m_keyValues.remove(kIdMapKey);
        return;
    }
    QJsonArray list;
    for (const IdReplacement& r : std::as_const(m_idReplacements))
        list.append(QJsonArray{double(r.localId), double(r.serverId), r.kind});
    m_keyValues.write(kIdMapKey, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

void Outbox::saveAcceptedEntries()
{
    if (m_accepted.isEmpty()) {
        m_keyValues.remove(kAcceptedKey);
        return;
    }
    QList<OutboxEntry> entries;
    for (const AcceptedEntry& a : std::as_const(m_accepted))
        entries.append(a.entry);
    m_keyValues.write(kAcceptedKey, QJsonDocument(outboxToJson(entries)).toJson(QJsonDocument::Compact));
}

void Outbox::setInFlight(const QString& entryId)
{
    if (m_inFlight == entryId)
        return;
    m_inFlight = entryId;
    Q_EMIT inFlightChanged();
}

void Outbox::setUnsettled(const QString& entryId, bool unsettled)
{
    if (unsettled == m_unsettled.contains(entryId))
        return;
    if (unsettled)
        m_unsettled.insert(entryId);
    else
        m_unsettled.remove(entryId);
    QSet<QString> waiting;
    for (const OutboxEntry& e : m_store.state().pending)
        waiting.insert(e.id);
    QJsonArray array;
    for (const QString& id : std::as_const(m_unsettled)) {
        if (waiting.contains(id))
            array.append(id);
    }
    m_keyValues.write(kUnsettledKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// ---- sync ----

void Outbox::requestSync()
{
    if (m_syncRequested)
        return;
    m_syncRequested = true;
    QMetaObject::invokeMethod(this, [this] {
        m_syncRequested = false;
        syncNow();
    }, Qt::QueuedConnection);
}

QCoro::Task<> Outbox::syncNow()
{
    {
        const AppState& s = m_store.state();
        if (!s.user || !s.token || s.sessionExpired || s.syncing)
            co_return;
    }
    const SessionMark session = sessionOf(m_store.state());
    StatePatch start;
    start.syncing = true;
    m_store.update(start);

    const bool drained = co_await replay();
    if (drained)
        co_await m_loader.refresh();

    StatePatch end;
    end.syncing = false;
    m_store.update(end);
    // Someone else signed in while this pass ran; their first pass was dropped while it did.
    if (sessionOf(m_store.state()) != session)
        requestSync();
    Q_EMIT passFinished();
}

QCoro::Task<bool> Outbox::replay()
{
    const SessionMark session = sessionOf(m_store.state());
    for (;;) {
        const AppState& s = m_store.state();
        if (sessionOf(s) != session || !s.token)
            co_return false;
        if (s.pending.isEmpty())
            co_return true;
        const OutboxEntry entry = s.pending.first();

        setUnsettled(entry.id, true);
        setInFlight(entry.id);
        const Result<void> sent = co_await sendEntry(entry);
        setInFlight(QString());
        // Signed out, or in as someone else: the queue and the stored lists are not this
        // entry's any more.
        if (sessionOf(m_store.state()) != session)
            co_return false;

        if (sent.ok()) {
            AppState after = m_store.state();
            // Kept on disk until a cache write holds it; written before the queue loses it.
            for (const OutboxEntry& e : std::as_const(after.pending)) {
                if (e.id == entry.id)
                    m_accepted.append({e, m_cache.snapshotsTaken() + 1});
            }
            saveAcceptedEntries();
            m_cache.requestWrite();
            after.pending.removeIf([&](const OutboxEntry& e) { return e.id == entry.id; });
            StatePatch p;
            p.pending = after.pending;
            if (!after.online)
                p.online = true;
            m_store.update(p);
            saveOutbox();
            setUnsettled(entry.id, false);
            continue;
        }

        const ApiError error = sent.error();
        if (refusedOutright(error) || error.neverSent)
            setUnsettled(entry.id, false);
        StatePatch p;
        if (error.kind == ApiError::Kind::Offline) {
            p.online = false;
        } else if (error.kind == ApiError::Kind::Unauthorized) {
            p.sessionExpired = true;
        } else {
            QList<OutboxEntry> pending = m_store.state().pending;
            for (OutboxEntry& e : pending) {
                if (e.id == entry.id)
                    e.lastError = error.message;
            }
            p.pending = pending;
            p.lastError = entry.summary + QStringLiteral(" couldn't be saved: ") + error.message;
        }
        m_store.update(p);
        if (p.pending)
            saveOutbox();
        co_return false;
    }
}

QCoro::Task<Result<void>> Outbox::sendEntry(OutboxEntry entry)
{
    const RequestHeaders key{{QByteArrayLiteral("Idempotency-Key"), entry.id.toUtf8()}};
    if (entry.action == QLatin1String("create")) {
        const SessionMark session = sessionOf(m_store.state());
        const Result<QJsonValue> answer =
            co_await m_api.json(QByteArrayLiteral("POST"), collectionPath(entry.kind), QJsonValue(entry.body), true, key);
        if (!answer.ok())
            co_return answer.error();
        const double id = num(answer.value().toObject().value(QStringLiteral("id")),
                              std::numeric_limits<double>::quiet_NaN());
        if (!std::isfinite(id))
            co_return ApiError{ApiError::Kind::Server, QStringLiteral("The server did not return an id."), 200};
        // The local id belongs to this session's queue only: after a sign-out (or a discard
        // meanwhile) the same number may name another record.
        const AppState& now = m_store.state();
        const bool stillQueued = std::any_of(now.pending.cbegin(), now.pending.cend(),
                                             [&](const OutboxEntry& e) { return e.id == entry.id; });
        if (sessionOf(now) == session && stillQueued)
            replaceLocalId(entry.kind, entry.entityId, toInteger(id));
        co_return Result<void>();
    }
    if (entry.action == QLatin1String("update")) {
        const Result<QJsonValue> answer = co_await m_api.json(QByteArrayLiteral("PUT"), itemPath(entry.kind, entry.entityId),
                                                              QJsonValue(entry.body), true, key);
        if (!answer.ok())
            co_return answer.error();
        co_return Result<void>();
    }
    const Result<QJsonValue> answer =
        co_await m_api.json(QByteArrayLiteral("DELETE"), itemPath(entry.kind, entry.entityId), std::nullopt, true, key);
    if (!answer.ok() && answer.error().status != 404)
        co_return answer.error();
    co_return Result<void>();
}

void Outbox::replaceLocalId(const QString& kind, qint64 localId, qint64 serverId)
{
    AppState s = m_store.state();
    replaceIdInState(s, kind, localId, serverId);
    s.pending = replaceIdInQueue(s.pending, kind, localId, serverId);
    m_store.update(recordsPatch(m_store.state(), s));
    // Every snapshot taken from now on holds the replacement.
    m_idReplacements.append({kind, localId, serverId, m_cache.snapshotsTaken() + 1});
    // The list first: the queue on disk may carry the server's id only once the store also
    // says which local id the stored cache still has in its place.
    saveIdReplacements();
    saveOutbox();
    m_cache.requestWrite();
}

void Outbox::discardEntry(const OutboxEntry& entry)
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
    saveOutbox();
    m_cache.requestWrite();
    requestSync();
}

void Outbox::retryAll()
{
    QList<OutboxEntry> pending = m_store.state().pending;
    for (OutboxEntry& e : pending)
        e.lastError.reset();
    StatePatch p;
    p.pending = pending;
    p.lastError = std::optional<QString>();
    m_store.update(p);
    saveOutbox();
    requestSync();
}

void Outbox::startBackgroundSync()
{
    if (!m_networkHooked) {
        m_networkHooked = true;
        if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
            connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability reachability) {
                        StatePatch p;
                        if (reachability == QNetworkInformation::Reachability::Disconnected) {
                            p.online = false;
                            m_store.update(p);
                            return;
                        }
                        if (reachability == QNetworkInformation::Reachability::Online) {
                            p.online = true;
                            m_store.update(p);
                            syncNow();
                        }
                    });
        }
    }
    m_timer.stop();
    m_timer.start();
    syncNow();
}
