#include "workorders/editordraft.h"

#include "records/display.h"
#include "sync/dataloader.h"
#include "sync/localchanges.h"
#include "sync/outbox.h"

#include <qcoro/qcorotask.h>

namespace {

// What a change in these fields can alter on the page.
constexpr StateFields kShownFields = StateField::WorkOrders | StateField::MyOrderIds | StateField::Customers
                                     | StateField::Vehicles | StateField::Employees | StateField::Inspections
                                     | StateField::Payments | StateField::User | StateField::Pending
                                     | StateField::IdRemaps | StateField::Inventory | StateField::Shop
                                     | StateField::ShopLogo;

} // namespace

EditorDraft::EditorDraft(StateStore& store, Outbox& outbox, DataLoader* loader, const Route& route, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_outbox(outbox)
    , m_loader(loader)
{
    const AppState& s = m_store.state();
    if (route.kind == Route::Kind::WorkOrder) {
        // A work order deleted meanwhile opens as the form of a new one.
        const std::optional<WorkOrder> found = workOrderById(s, route.id);
        m_order = found ? withOwner(*found) : emptyWorkOrder();
    } else {
        m_order = emptyWorkOrder();
        m_order.vehicle_id = route.vehicleId;
        if (const std::optional<Vehicle> v = vehicleById(s, route.vehicleId)) {
            m_order.customer_id = v->customer_id;
            m_order.mileage = v->mileage;
        }
        if (s.user && currentRole(s) == QLatin1String("technician"))
            m_order.employee_id = s.user->id;
    }
    m_savedOrder = m_order;
    if (!isNew()) {
        m_inspection = m_savedInspection = s.inspections.value(m_order.id);
        m_payments = m_savedPayments = s.payments.value(m_order.id);
    }
    connect(&m_store, &StateStore::changed, this, &EditorDraft::follow);
    loadDetails();
}

bool EditorDraft::isDirty() const
{
    return m_order != m_savedOrder || m_inspection != m_savedInspection || m_payments != m_savedPayments;
}

bool EditorDraft::waitingToSync() const
{
    if (isNew())
        return false;
    for (const OutboxEntry& entry : m_store.state().pending) {
        if (entry.entityId == m_order.id
            && (entry.kind == QLatin1String("workOrder") || entry.kind == QLatin1String("inspection")
                || entry.kind == QLatin1String("payments")))
            return true;
    }
    return false;
}

EditorRights EditorDraft::rights() const { return editorRights(m_store.state(), m_order.id); }

std::optional<Vehicle> EditorDraft::vehicle() const { return vehicleById(m_store.state(), m_order.vehicle_id); }

std::optional<Customer> EditorDraft::customer() const
{
    if (m_order.customer_id)
        return customerById(m_store.state(), m_order.customer_id);
    const std::optional<Vehicle> v = vehicle();
    return v ? customerById(m_store.state(), v->customer_id) : std::nullopt;
}

double EditorDraft::paid() const { return sumOfPayments(m_payments); }

void EditorDraft::setOrder(const WorkOrder& order)
{
    if (order == m_order)
        return;
    m_order = order;
    emit changed();
}

void EditorDraft::takeRecallCheck(const std::optional<RecallCheck>& check)
{
    if (m_order.recall_check == check && m_savedOrder.recall_check == check)
        return;
    m_order.recall_check = check;
    m_savedOrder.recall_check = check;
    emit changed();
}

void EditorDraft::setInspection(const std::optional<Inspection>& inspection)
{
    if (inspection == m_inspection)
        return;
    m_inspection = inspection;
    emit changed();
}

void EditorDraft::setPayments(const QList<Payment>& payments)
{
    if (payments == m_payments)
        return;
    m_payments = payments;
    emit changed();
}

void EditorDraft::chooseCustomer(std::optional<qint64> customerId)
{
    WorkOrder next = m_order;
    next.customer_id = customerId;
    const std::optional<Vehicle> current = vehicle();
    const bool vehicleFits = customerId && current && current->customer_id == customerId;
    if (!vehicleFits) {
        next.vehicle_id = std::nullopt;
        if (customerId) {
            for (const Vehicle& v : m_store.state().vehicles) {
                if (v.customer_id == customerId) {
                    next.vehicle_id = v.id;
                    break;
                }
            }
        }
    }
    setOrder(next);
}

void EditorDraft::chooseVehicle(std::optional<qint64> vehicleId)
{
    WorkOrder next = m_order;
    next.vehicle_id = vehicleId;
    if (const std::optional<Vehicle> v = vehicleById(m_store.state(), vehicleId)) {
        if (v->customer_id)
            next.customer_id = v->customer_id;
        if (isNew() && !next.mileage)
            next.mileage = v->mileage;
    }
    setOrder(next);
}

void EditorDraft::takeNewCustomer(const Customer& customer)
{
    WorkOrder next = m_order;
    next.customer_id = customer.id;
    next.vehicle_id = std::nullopt;
    setOrder(next);
}

void EditorDraft::takeNewVehicle(const Vehicle& vehicle)
{
    WorkOrder next = m_order;
    next.vehicle_id = vehicle.id;
    next.customer_id = vehicle.customer_id;
    if (!next.mileage)
        next.mileage = vehicle.mileage;
    setOrder(next);
}

EditorDraft::SaveOutcome EditorDraft::save()
{
    if (!m_order.vehicle_id)
        return {QStringLiteral("Pick a vehicle before saving."), false, m_order.id};

    const AppState& s = m_store.state();
    WorkOrder order = m_order;
    // The server's id arrived while this page held edits: they go to the server's record. A
    // local id that is simply gone (the work order was discarded) would be refused forever as
    // an update, so the edits become a new work order instead.
    if (order.id < 0 && !workOrderById(s, order.id)) {
        const auto remapped = s.idRemaps.constFind(order.id);
        order.id = remapped != s.idRemaps.constEnd() && workOrderById(s, *remapped) ? *remapped : 0;
    }
    const bool created = order.id == 0;
    const bool orderChanged = created || order != m_savedOrder;

    // The outbox changes the state while we save; what it changes is taken in at the end.
    disconnect(&m_store, &StateStore::changed, this, &EditorDraft::follow);
    if (orderChanged) {
        m_order = m_savedOrder = withOwner(m_outbox.saveWorkOrder(order));
    }
    const qint64 id = m_order.id;
    if (m_inspection && m_inspection != m_savedInspection) {
        m_outbox.saveInspection(id, *m_inspection);
        m_inspection = m_savedInspection = m_store.state().inspections.value(id);
    }
    if (m_payments != m_savedPayments) {
        m_outbox.savePayments(id, m_payments);
        m_savedPayments = m_payments;
    }
    connect(&m_store, &StateStore::changed, this, &EditorDraft::follow);

    // amount_paid and the other fields the outbox derived.
    followOrder();
    followDetails();
    loadDetails();
    emit changed();
    return {QString(), created, id};
}

void EditorDraft::deleteOrder()
{
    if (isNew())
        return;
    m_outbox.deleteRecord(QStringLiteral("workOrder"), m_order.id, displayNumber(m_order));
}

void EditorDraft::follow(StateFields fields)
{
    const bool referencesMoved = (fields & StateField::IdRemaps) && followReferences();
    if (fields & (StateField::WorkOrders | StateField::IdRemaps))
        followOrder();
    if (fields & (StateField::Inspections | StateField::Payments | StateField::WorkOrders | StateField::IdRemaps))
        followDetails();
    if (referencesMoved || (fields & kShownFields))
        emit changed();
}

// A customer or vehicle made with "+ New" may reach the server while this page is open: both
// copies move to the server's id, so the choice stays shown and is not counted as an edit.
bool EditorDraft::followReferences()
{
    const AppState& s = m_store.state();
    const auto moved = [&s](std::optional<qint64>& id) {
        const std::optional<qint64> now = currentId(s, id);
        if (now == id)
            return false;
        id = now;
        return true;
    };
    bool any = false;
    for (WorkOrder* order : {&m_order, &m_savedOrder}) {
        any |= moved(order->customer_id);
        any |= moved(order->vehicle_id);
    }
    return any;
}

void EditorDraft::followOrder()
{
    if (isNew() || m_order != m_savedOrder)
        return;
    const AppState& s = m_store.state();
    std::optional<WorkOrder> found = workOrderById(s, m_order.id);
    if (!found) {
        const auto remapped = s.idRemaps.constFind(m_order.id);
        if (remapped != s.idRemaps.constEnd())
            found = workOrderById(s, *remapped);
    }
    if (!found)
        return;
    const WorkOrder next = withOwner(*found);
    if (next == m_order)
        return;
    const bool idChanged = next.id != m_order.id;
    m_order = m_savedOrder = next;
    if (idChanged)
        loadDetails();
}

void EditorDraft::followDetails()
{
    if (isNew())
        return;
    const AppState& s = m_store.state();
    if (m_inspection == m_savedInspection)
        m_inspection = m_savedInspection = s.inspections.value(m_order.id);
    if (m_payments == m_savedPayments)
        m_payments = m_savedPayments = s.payments.value(m_order.id);
}

void EditorDraft::loadDetails()
{
    const qint64 id = m_order.id;
    if (!m_loader || id <= 0 || id == m_loadedId)
        return;
    m_loadedId = id;
    // Failures are not shown here: the page goes on with the local copies.
    QCoro::connect(m_loader->loadWorkOrderDetails(id), this, [] {});
}

WorkOrder EditorDraft::withOwner(WorkOrder order) const
{
    if (!order.customer_id) {
        if (const std::optional<Vehicle> v = vehicleById(m_store.state(), order.vehicle_id))
            order.customer_id = v->customer_id;
    }
    return order;
}
