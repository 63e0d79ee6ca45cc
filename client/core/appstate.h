#pragma once

#include "core/outboxentry.h"
#include "records/audit.h"
#include "records/checklist.h"
#include "records/customer.h"
#include "records/employee.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/job.h"
#include "records/library.h"
#include "records/payment.h"
#include "records/shop.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct SessionUser
{
    qint64 id = 0; // the employee id on the server
    QString name{};
    QString role{}; // "admin", "service_writer" or "technician"

    QJsonObject toJson() const;
    static SessionUser fromJson(const QJsonValue& value);
    bool operator==(const SessionUser&) const = default;
};

struct ShopSettings
{
    double labor_rate = 0; // dollars per hour

    QJsonObject toJson() const;
    static ShopSettings fromJson(const QJsonValue& value);
    bool operator==(const ShopSettings&) const = default;
};

// Everything the client knows, as one value. Changed only through StateStore,
// which replaces whole fields; lists and maps are never edited in place.
struct AppState
{
    // The cached fields: kept in the local cache, reset when the user changes.
    QList<WorkOrder> workOrders;
    QList<qint64> myOrderIds;
    QList<Customer> customers;
    QList<Vehicle> vehicles;
    QList<Employee> employees;
    QList<InventoryPart> inventory;
    QList<AuditEntry> auditLog;
    QList<ChecklistItem> inspectionItems;
    QMap<qint64, std::optional<Inspection>> inspections; // by work-order id
    QMap<qint64, QList<Payment>> payments;               // by work-order id
    QList<Job> jobs;
    ShopSettings shopSettings;
    QList<Library> libraries;
    QMap<qint64, QList<LibraryEntry>> libraryEntries; // by library id
    QList<Transmission> transmissions;
    Shop shop;
    std::optional<QString> shopLogo; // a data address
    std::optional<QString> lastRefresh;
    qint64 nextTempId = -1;
    // Where each list's last refresh left off (by list path), sent back as `since` so the server
    // answers only what changed after it. None for a list means its next refresh is a full one.
    QMap<QString, QString> syncCursors;

    QString server;
    QString manualSite;
    std::optional<QString> token;
    std::optional<SessionUser> user;
    bool online = true;
    bool syncing = false;
    bool sessionExpired = false;
    std::optional<QString> lastError;
    QList<OutboxEntry> pending;
    QMap<qint64, qint64> idRemaps; // local id -> server id, this run only

    bool operator==(const AppState&) const = default;
};

// The role of the signed-in user; "technician" without a user or role.
QString currentRole(const AppState& state);
bool isAdmin(const AppState& state);
bool canManage(const AppState& state);

// The first record with that id; nothing for a null id or no match.
std::optional<Customer> customerById(const AppState& state, std::optional<qint64> id);
std::optional<Vehicle> vehicleById(const AppState& state, std::optional<qint64> id);
std::optional<Employee> employeeById(const AppState& state, std::optional<qint64> id);
std::optional<WorkOrder> workOrderById(const AppState& state, std::optional<qint64> id);

// The id a record goes by now: the server's id for a local id whose create was accepted in this
// run (idRemaps), else the id itself.
std::optional<qint64> currentId(const AppState& state, std::optional<qint64> id);
