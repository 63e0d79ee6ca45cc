#include "benchclient.h"

#include "core/apiclient.h"
#include "core/credentialstore.h"
#include "core/localstore.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/tokenvault.h"
#include "records/list.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/outbox.h"

#include <QJsonObject>

namespace {

// The bench never signs in, so the vault never asks for its key.
class NoCredentials : public CredentialStore
{
public:
    QCoro::Task<ReadResult> read(QString) override { co_return ReadResult{ReadResult::Status::NotFound, {}}; }
    QCoro::Task<bool> write(QString, QByteArray) override { co_return false; }
};

} // namespace

AppState fullState(const ShopData& data)
{
    AppState s;
    s.workOrders = normList(data.workOrders, normWorkOrder);
    s.customers = normList(data.customers, normCustomer);
    s.vehicles = normList(data.vehicles, normVehicle);
    s.employees = normList(data.employees, normEmployee);
    s.inventory = normList(data.inventory, normInventory);
    s.jobs = normList(data.jobs, normJob);
    s.auditLog = normList(data.auditLog, normAudit);
    s.inspectionItems = normList(data.inspectionItems, normChecklistItem);
    for (const QJsonValue& entry : data.payments) {
        const QJsonObject o = entry.toObject();
        s.payments.insert(o["work_order_id"].toInteger(), normList(o["payments"], normPayment));
    }
    for (const QJsonValue& entry : data.inspections) {
        const QJsonObject o = entry.toObject();
        s.inspections.insert(o["work_order_id"].toInteger(), normInspection(o["inspection"]));
    }
    s.shopSettings.labor_rate = 135;
    s.lastRefresh = QStringLiteral("2025-01-01T08:00:00.000Z");
    s.server = QStringLiteral("https://shop.example");
    s.user = SessionUser{1, s.employees.first().name, QStringLiteral("admin")};
    for (const WorkOrder& order : s.workOrders) {
        if (order.employee_id == s.user->id)
            s.myOrderIds.append(order.id);
    }
    return s;
}

BenchClient::BenchClient(AppState initial, const QString& folder)
    : m_local(std::make_unique<LocalStore>(folder.isEmpty() ? m_folder.path() : folder))
    , m_vault(std::make_unique<TokenVault>(std::make_unique<NoCredentials>()))
    , m_store(std::make_unique<StateStore>(std::move(initial)))
{
    m_api = std::make_unique<ApiClient>(
        [store = m_store.get()] { return ApiEndpoint{store->state().server, store->state().token}; }, &m_network);
    m_cache = std::make_unique<CacheWriter>(*m_store, m_local->keyValueStore());
    m_loader = std::make_unique<DataLoader>(*m_store, *m_api, *m_cache);
    m_outbox = std::make_unique<Outbox>(*m_store, *m_api, m_local->keyValueStore(), *m_cache, *m_loader);
    m_navigation = std::make_unique<Navigation>();
}

BenchClient::~BenchClient()
{
    // The cache writer flushes on destruction and needs the store and the state.
    m_outbox.reset();
    m_loader.reset();
    m_cache.reset();
}
