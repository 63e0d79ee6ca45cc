#include "core/statestore.h"

namespace {

// Whether a new value is the one already held. Lists and maps compare by their shared data, in
// constant time: a patch that passes a field on unchanged (built from a copy of the state)
// shares it, and comparing tens of thousands of records element by element would cost what
// the check is meant to save. A list rebuilt with equal content counts as changed.
template<class T>
bool sameValue(const QList<T>& held, const QList<T>& next)
{
    return held.isSharedWith(next);
}

template<class K, class V>
bool sameValue(const QMap<K, V>& held, const QMap<K, V>& next)
{
    return held.isSharedWith(next);
}

template<class T>
bool sameValue(const T& held, const T& next)
{
    return held == next;
}

template<class T>
void apply(const Change<T>& change, T& field, StateField name, StateFields& touched)
{
    if (!change.has_value() || sameValue(field, *change))
        return;
    field = *change;
    touched |= name;
}

} // namespace

StatePatch cacheResetPatch()
{
    const AppState initial;
    return {
        .workOrders = initial.workOrders,
        .myOrderIds = initial.myOrderIds,
        .customers = initial.customers,
        .vehicles = initial.vehicles,
        .employees = initial.employees,
        .inventory = initial.inventory,
        .auditLog = initial.auditLog,
        .inspectionItems = initial.inspectionItems,
        .inspections = initial.inspections,
        .payments = initial.payments,
        .jobs = initial.jobs,
        .shopSettings = initial.shopSettings,
        .libraries = initial.libraries,
        .libraryEntries = initial.libraryEntries,
        .transmissions = initial.transmissions,
        .shop = initial.shop,
        .shopLogo = initial.shopLogo,
        .lastRefresh = initial.lastRefresh,
        .nextTempId = initial.nextTempId,
        .syncCursors = initial.syncCursors,
        // Replacements name local ids of the session that made them; another session's ids
        // must not be followed to them.
        .idRemaps = initial.idRemaps,
    };
}

StateStore::StateStore(AppState initial, QObject* parent)
    : QObject(parent)
    , m_state(std::move(initial))
{
}

void StateStore::update(const StatePatch& p)
{
    StateFields touched;
    AppState& s = m_state;
    apply(p.workOrders, s.workOrders, StateField::WorkOrders, touched);
    apply(p.myOrderIds, s.myOrderIds, StateField::MyOrderIds, touched);
    apply(p.customers, s.customers, StateField::Customers, touched);
    apply(p.vehicles, s.vehicles, StateField::Vehicles, touched);
    apply(p.employees, s.employees, StateField::Employees, touched);
    apply(p.inventory, s.inventory, StateField::Inventory, touched);
    apply(p.auditLog, s.auditLog, StateField::AuditLog, touched);
    apply(p.inspectionItems, s.inspectionItems, StateField::InspectionItems, touched);
    apply(p.inspections, s.inspections, StateField::Inspections, touched);
    apply(p.payments, s.payments, StateField::Payments, touched);
    apply(p.jobs, s.jobs, StateField::Jobs, touched);
    apply(p.shopSettings, s.shopSettings, StateField::ShopSettings, touched);
    apply(p.libraries, s.libraries, StateField::Libraries, touched);
    apply(p.libraryEntries, s.libraryEntries, StateField::LibraryEntries, touched);
    apply(p.transmissions, s.transmissions, StateField::Transmissions, touched);
    apply(p.shop, s.shop, StateField::Shop, touched);
    apply(p.shopLogo, s.shopLogo, StateField::ShopLogo, touched);
    apply(p.lastRefresh, s.lastRefresh, StateField::LastRefresh, touched);
    apply(p.nextTempId, s.nextTempId, StateField::NextTempId, touched);
    apply(p.syncCursors, s.syncCursors, StateField::SyncCursors, touched);
    apply(p.server, s.server, StateField::Server, touched);
    apply(p.manualSite, s.manualSite, StateField::ManualSite, touched);
    apply(p.token, s.token, StateField::Token, touched);
    apply(p.user, s.user, StateField::User, touched);
    apply(p.online, s.online, StateField::Online, touched);
    apply(p.syncing, s.syncing, StateField::Syncing, touched);
    apply(p.sessionExpired, s.sessionExpired, StateField::SessionExpired, touched);
    apply(p.lastError, s.lastError, StateField::LastError, touched);
    apply(p.pending, s.pending, StateField::Pending, touched);
    apply(p.idRemaps, s.idRemaps, StateField::IdRemaps, touched);
    emit changed(touched);
}
