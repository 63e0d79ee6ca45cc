#include "sync/dataloader.h"

#include "core/apiclient.h"
#include "core/appstate.h"
#include "core/statestore.h"
#include "records/audit.h"
#include "records/customer.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/list.h"
#include "records/payment.h"
#include "records/values.h"
#include "records/vehicle.h"
#include "records/workorder.h"
#include "sync/cachewriter.h"
#include "sync/localchanges.h"
#include "sync/sessionmark.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <vector>

namespace {

QString idPath(const char* prefix, qint64 id, const char* suffix = "")
{
    return QLatin1String(prefix) + QString::number(id) + QLatin1String(suffix);
}

// The answer of a call made for a session that ended while it was on the wire.
ApiError sessionEnded()
{
    return ApiError{ApiError::Kind::Server, QStringLiteral("You were signed out before the server answered.")};
}

} // namespace

DataLoader::DataLoader(StateStore& store, ApiClient& api, CacheWriter& cache, QObject* parent)
    : QObject(parent), m_store(store), m_api(api), m_cache(cache)
{
}

void DataLoader::noteOutcome(const ApiError* error)
{
    const AppState& s = m_store.state();
    StatePatch p;
    if (!error) {
        if (!s.online)
            p.online = true;
    } else if (error->kind == ApiError::Kind::Offline) {
        p.online = false;
    } else if (error->kind == ApiError::Kind::Unauthorized) {
        p.sessionExpired = true;
    } else {
        return;
    }
    if (p.online || p.sessionExpired)
        m_store.update(p);
}

QCoro::Task<bool> DataLoader::refresh()
{
    const SessionMark session = sessionOf(m_store.state());
    const QString role = currentRole(m_store.state());

    auto workOrdersCall = m_api.get(QStringLiteral("/work-orders"));
    auto customersCall = m_api.get(QStringLiteral("/customers"));
    auto vehiclesCall = m_api.get(QStringLiteral("/vehicles"));
    auto employeesCall = m_api.get(QStringLiteral("/employees"));
    const Result<QJsonValue> workOrdersAnswer = co_await workOrdersCall;
    const Result<QJsonValue> customersAnswer = co_await customersCall;
    const Result<QJsonValue> vehiclesAnswer = co_await vehiclesCall;
    const Result<QJsonValue> employeesAnswer = co_await employeesCall;

    for (const Result<QJsonValue>* answer : {&workOrdersAnswer, &customersAnswer, &vehiclesAnswer, &employeesAnswer}) {
        if (answer->ok())
            continue;
        const ApiError& error = answer->error();
        StatePatch p;
        if (error.kind == ApiError::Kind::Offline)
            p.online = false;
        else if (error.kind == ApiError::Kind::Unauthorized)
            p.sessionExpired = true;
        else
            p.lastError = std::optional(error.message);
        m_store.update(p);
        co_return false;
    }
    if (sessionOf(m_store.state()) != session)
        co_return false;

    StatePatch fetched;
    fetched.workOrders = normList(workOrdersAnswer.value(), normWorkOrder);
    fetched.customers = normList(customersAnswer.value(), normCustomer);
    fetched.vehicles = normList(vehiclesAnswer.value(), normVehicle);
    fetched.employees = normList(employeesAnswer.value(), normEmployee);

    QList<qint64> mine;
    for (const WorkOrder& order : *fetched.workOrders) {
        if (session.userId && order.employee_id == *session.userId)
            mine.append(order.id);
    }
    if (role == QLatin1String("technician")) {
        const Result<QJsonValue> answer = co_await m_api.get(QStringLiteral("/work-orders/mine"));
        if (answer.ok()) {
            mine.clear();
            for (const QJsonValue& element : answer.value().toArray())
                mine.append(intOf(element.toObject().value(QStringLiteral("id"))));
        }
    }
    fetched.myOrderIds = mine;

    if (role == QLatin1String("admin")) {
        if (const auto answer = co_await m_api.get(QStringLiteral("/inventory")); answer.ok())
            fetched.inventory = normList(answer.value(), normInventory);
        if (const auto answer = co_await m_api.get(QStringLiteral("/audit-log?limit=500")); answer.ok())
            fetched.auditLog = normList(answer.value(), normAudit);
    }
    if (const auto answer = co_await m_api.get(QStringLiteral("/transmissions")); answer.ok())
        fetched.transmissions = normList(answer.value(), normTransmission);
    if (const auto answer = co_await m_api.get(QStringLiteral("/inspection-items")); answer.ok())
        fetched.inspectionItems = normList(answer.value(), normChecklistItem);
    if (const auto answer = co_await m_api.get(QStringLiteral("/jobs")); answer.ok())
        fetched.jobs = normList(answer.value(), normJob);
    if (const auto answer = co_await m_api.get(QStringLiteral("/shop-settings")); answer.ok())
        fetched.shopSettings = ShopSettings{num(answer.value().toObject().value(QStringLiteral("labor_rate")))};
    if (const auto answer = co_await m_api.get(QStringLiteral("/libraries")); answer.ok()) {
        const QList<Library> libraries = normList(answer.value(), normLibrary);
        std::vector<QCoro::Task<Result<QJsonValue>>> calls;
        for (const Library& library : libraries)
            calls.push_back(m_api.get(idPath("/libraries/", library.id, "/entries")));
        QList<Result<QJsonValue>> answers;
        for (auto& call : calls)
            answers.append(co_await call);
        const auto held = m_store.state().libraryEntries;
        QMap<qint64, QList<LibraryEntry>> entries;
        for (qsizetype i = 0; i < libraries.size(); ++i) {
            const qint64 id = libraries[i].id;
            entries.insert(id, answers[i].ok() ? normList(answers[i].value(), normLibraryEntry) : held.value(id));
        }
        fetched.libraries = libraries;
        fetched.libraryEntries = entries;
    }

    if (sessionOf(m_store.state()) != session)
        co_return false;
    fetched.lastRefresh = std::optional(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    fetched.lastError = std::optional<QString>();
    fetched.online = true;
    m_store.update(fetched);
    reapplyPending();
    co_await loadShop();
    m_cache.requestWrite();
    co_return true;
}

void DataLoader::reapplyPending()
{
    AppState s = m_store.state();
    if (s.pending.isEmpty())
        return;
    for (const OutboxEntry& entry : s.pending) {
        layOver(s, entry);
        // A refresh takes "my work orders" from the server, which does not know a waiting one.
        if (entry.kind == QLatin1String("workOrder") && entry.action != QLatin1String("delete") && s.user) {
            const WorkOrder order = WorkOrder::fromJson(entry.record);
            if (order.employee_id == s.user->id && !s.myOrderIds.contains(order.id))
                s.myOrderIds.append(order.id);
        }
    }
    // One update for the whole queue: the result is the same as entry by entry, with one redraw.
    StatePatch p;
    p.workOrders = s.workOrders;
    p.myOrderIds = s.myOrderIds;
    p.customers = s.customers;
    p.vehicles = s.vehicles;
    p.inventory = s.inventory;
    p.inspections = s.inspections;
    p.payments = s.payments;
    m_store.update(p);
}

QCoro::Task<> DataLoader::loadShop()
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.get(QStringLiteral("/shop"));
    if (!answer.ok() || sessionOf(m_store.state()) != session)
        co_return;
    const Shop shop = normShop(answer.value());
    std::optional<QString> logo;
    if (shop.has_logo) {
        const AppState& s = m_store.state();
        if (s.shop.has_logo && s.shopLogo) {
            logo = s.shopLogo;
        } else {
            const Result<BytesResponse> image = co_await m_api.bytes(QStringLiteral("/shop/logo"));
            if (sessionOf(m_store.state()) != session)
                co_return;
            logo = image.ok() ? std::optional(toDataAddress(image.value().data, image.value().contentType))
                              : m_store.state().shopLogo;
        }
    }
    StatePatch p;
    p.shop = shop;
    p.shopLogo = logo;
    m_store.update(p);
    m_cache.requestWrite();
}

QCoro::Task<> DataLoader::loadWorkOrderDetails(qint64 workOrderId)
{
    if (workOrderId <= 0 || m_store.state().sessionExpired)
        co_return;
    const SessionMark session = sessionOf(m_store.state());
    const auto waiting = [this, workOrderId](const char* kind) {
        for (const OutboxEntry& e : m_store.state().pending) {
            if (e.kind == QLatin1String(kind) && e.entityId == workOrderId)
                return true;
        }
        return false;
    };
    const auto gone = [this, workOrderId] { return !workOrderById(m_store.state(), workOrderId); };
    const auto failed = [this](const ApiError& error) {
        if (error.kind == ApiError::Kind::Offline || error.kind == ApiError::Kind::Unauthorized)
            noteOutcome(&error);
    };
    // What the state held for the work order when a request went out. An answer is older than a
    // change made while it was on the wire (a save already sent, or a refresh), so it only lands
    // where nothing changed meanwhile.
    using HeldInspection = std::optional<std::optional<Inspection>>;
    using HeldPayments = std::optional<QList<Payment>>;
    const auto heldInspection = [this, workOrderId]() -> HeldInspection {
        const auto& map = m_store.state().inspections;
        return map.contains(workOrderId) ? HeldInspection(map.value(workOrderId)) : std::nullopt;
    };
    const auto heldPayments = [this, workOrderId]() -> HeldPayments {
        const auto& map = m_store.state().payments;
        return map.contains(workOrderId) ? HeldPayments(map.value(workOrderId)) : std::nullopt;
    };

    if (!waiting("inspection")) {
        const HeldInspection before = heldInspection();
        const Result<QJsonValue> answer = co_await m_api.get(idPath("/work-orders/", workOrderId, "/inspection"));
        if (sessionOf(m_store.state()) != session)
            co_return;
        if (!answer.ok()) {
            failed(answer.error());
            co_return;
        }
        // Saved meanwhile: the waiting change is newer than this answer.
        if (!waiting("inspection") && !gone() && heldInspection() == before) {
            auto inspections = m_store.state().inspections;
            inspections.insert(workOrderId, normInspection(answer.value()));
            StatePatch p;
            p.inspections = inspections;
            m_store.update(p);
        }
    }
    if (!waiting("payments")) {
        const HeldPayments before = heldPayments();
        const Result<QJsonValue> answer = co_await m_api.get(idPath("/work-orders/", workOrderId, "/payments"));
        if (sessionOf(m_store.state()) != session)
            co_return;
        if (!answer.ok()) {
            failed(answer.error());
            co_return;
        }
        if (!waiting("payments") && !gone() && heldPayments() == before) {
            AppState s = m_store.state();
            OutboxEntry asEntry;
            asEntry.kind = QStringLiteral("payments");
            asEntry.action = QStringLiteral("update");
            asEntry.entityId = workOrderId;
            asEntry.record = toJsonArray(normList(answer.value(), normPayment));
            layOver(s, asEntry);
            StatePatch p;
            p.payments = s.payments;
            p.workOrders = s.workOrders;
            m_store.update(p);
        }
    }
    m_cache.requestWrite();
}

QCoro::Task<Result<void>> DataLoader::saveShopInfo(Shop shop)
{
    QJsonObject body{{QStringLiteral("name"), shop.name},
                     {QStringLiteral("address"), jsonOrNull(shop.address)},
                     {QStringLiteral("city_state_zip"), jsonOrNull(shop.city_state_zip)},
                     {QStringLiteral("phone"), jsonOrNull(shop.phone)},
                     {QStringLiteral("email"), jsonOrNull(shop.email)},
                     {QStringLiteral("website"), jsonOrNull(shop.website)},
                     {QStringLiteral("tagline"), jsonOrNull(shop.tagline)}};
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.put(QStringLiteral("/shop"), body);
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    Shop saved = normShop(answer.value());
    saved.terms = m_store.state().shop.terms; // the answer's terms are not this screen's business
    StatePatch p;
    p.shop = saved;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::markSetupComplete()
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.put(QStringLiteral("/shop/setup-complete"), QJsonObject());
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    Shop shop = m_store.state().shop;
    shop.setup_completed = true;
    StatePatch p;
    p.shop = shop;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::saveShopTerms(QList<ShopTerm> terms)
{
    terms.removeIf([](const ShopTerm& t) { return t.heading.trimmed().isEmpty() && t.body.trimmed().isEmpty(); });
    QJsonArray list;
    for (const ShopTerm& t : terms)
        list.append(QJsonObject{{QStringLiteral("heading"), t.heading}, {QStringLiteral("body"), t.body}});
    const QJsonObject body{{QStringLiteral("terms"), list}};
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.put(QStringLiteral("/shop/terms"), body);
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    Shop shop = m_store.state().shop;
    shop.terms = terms;
    StatePatch p;
    p.shop = shop;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::setShopLogo(std::optional<QByteArray> png)
{
    const SessionMark session = sessionOf(m_store.state());
    Result<QJsonValue> answer = QJsonValue();
    if (png) {
        const QJsonObject body{{QStringLiteral("data"), toBase64(*png)}, {QStringLiteral("mime"), QStringLiteral("image/png")}};
        answer = co_await m_api.put(QStringLiteral("/shop/logo"), body);
    } else {
        answer = co_await m_api.del(QStringLiteral("/shop/logo"));
    }
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    guarded(answer);
    if (!answer.ok())
        co_return answer.error();
    Shop shop = m_store.state().shop;
    shop.has_logo = png.has_value();
    StatePatch p;
    p.shop = shop;
    p.shopLogo = png ? std::optional(toDataAddress(*png, QStringLiteral("image/png"))) : std::nullopt;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::deleteShopAccount(QString password)
{
    const QJsonObject body{{QStringLiteral("password"), password}};
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.json(QByteArrayLiteral("DELETE"), QStringLiteral("/shop"), body);
    // The sign-out that follows a deletion is for the session that asked, not for whoever
    // signed in meanwhile.
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    Q_EMIT shopAccountDeleted();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::runRecallCheck(qint64 workOrderId)
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer =
        co_await m_api.post(idPath("/work-orders/", workOrderId, "/recall-check"), QJsonObject());
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    QList<WorkOrder> orders = m_store.state().workOrders;
    for (WorkOrder& order : orders) {
        if (order.id == workOrderId)
            order.recall_check = normRecallCheck(answer.value());
    }
    StatePatch p;
    p.workOrders = orders;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<Result<void>> DataLoader::clearRecallCheck(qint64 workOrderId)
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> answer = co_await m_api.del(idPath("/work-orders/", workOrderId, "/recall-check"));
    if (sessionOf(m_store.state()) != session)
        co_return sessionEnded();
    if (!guarded(answer).ok())
        co_return answer.error();
    QList<WorkOrder> orders = m_store.state().workOrders;
    for (WorkOrder& order : orders) {
        if (order.id == workOrderId)
            order.recall_check.reset();
    }
    StatePatch p;
    p.workOrders = orders;
    m_store.update(p);
    m_cache.requestWrite();
    co_return Result<void>();
}

QCoro::Task<> DataLoader::reloadJobsAndRate()
{
    const SessionMark session = sessionOf(m_store.state());
    const Result<QJsonValue> jobs = co_await m_api.get(QStringLiteral("/jobs"));
    if (!jobs.ok() || sessionOf(m_store.state()) != session)
        co_return;
    const Result<QJsonValue> settings = co_await m_api.get(QStringLiteral("/shop-settings"));
    if (!settings.ok() || sessionOf(m_store.state()) != session)
        co_return;
    StatePatch p;
    p.jobs = normList(jobs.value(), normJob);
    p.shopSettings = ShopSettings{num(settings.value().toObject().value(QStringLiteral("labor_rate")))};
    m_store.update(p);
    m_cache.requestWrite();
}

void DataLoader::updateCached(const StatePatch& patch)
{
    m_store.update(patch);
    m_cache.requestWrite();
}

void DataLoader::setJobs(QList<Job> jobs)
{
    updateCached({.jobs = std::move(jobs)});
}

void DataLoader::setShopSettings(ShopSettings settings)
{
    updateCached({.shopSettings = settings});
}

void DataLoader::setInspectionItems(QList<ChecklistItem> items)
{
    updateCached({.inspectionItems = std::move(items)});
}

void DataLoader::setLibraries(QList<Library> libraries)
{
    updateCached({.libraries = std::move(libraries)});
}

void DataLoader::setLibraryEntries(qint64 libraryId, QList<LibraryEntry> entries)
{
    auto all = m_store.state().libraryEntries;
    all.insert(libraryId, std::move(entries));
    updateCached({.libraryEntries = std::move(all)});
}

void DataLoader::setTransmissions(QList<Transmission> transmissions)
{
    updateCached({.transmissions = std::move(transmissions)});
}

void DataLoader::setEmployees(QList<Employee> employees)
{
    updateCached({.employees = std::move(employees)});
}
