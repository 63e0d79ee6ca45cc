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
#include "records/recordlist.h"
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

// The maps of the state, named so that the field list below can carry them.
using InspectionsByOrder = QMap<qint64, std::optional<Inspection>>; // by work-order id
using PaymentsByOrder = QMap<qint64, QList<Payment>>;               // by work-order id
using EntriesByLibrary = QMap<qint64, QList<LibraryEntry>>;         // by library id
using CursorsByList = QMap<QString, QString>;                       // by list path
using IdRemaps = QMap<qint64, qint64>;                              // local id -> server id

// The one declaration of the state's fields: AppState, StatePatch, StateField, the store's update
// and the cached set are all made from these lists, so they can't fall out of step.
// X(type, name, flag name, initial value)
//
// The cached fields: kept in the local cache, reset when the user changes.
// syncCursors: where each list's last refresh left off, sent back as `since` so the server
// answers only what changed after it; none for a list means its next refresh is a full one.
#define TAVREL_CACHED_STATE_FIELDS(X) \
    X(RecordList<WorkOrder>, workOrders, WorkOrders, {}) \
    X(QList<qint64>, myOrderIds, MyOrderIds, {}) \
    X(RecordList<Customer>, customers, Customers, {}) \
    X(RecordList<Vehicle>, vehicles, Vehicles, {}) \
    X(RecordList<Employee>, employees, Employees, {}) \
    X(RecordList<InventoryPart>, inventory, Inventory, {}) \
    X(RecordList<AuditEntry>, auditLog, AuditLog, {}) \
    X(RecordList<ChecklistItem>, inspectionItems, InspectionItems, {}) \
    X(InspectionsByOrder, inspections, Inspections, {}) \
    X(PaymentsByOrder, payments, Payments, {}) \
    X(RecordList<Job>, jobs, Jobs, {}) \
    X(ShopSettings, shopSettings, ShopSettings, {}) \
    X(RecordList<Library>, libraries, Libraries, {}) \
    X(EntriesByLibrary, libraryEntries, LibraryEntries, {}) \
    X(RecordList<Transmission>, transmissions, Transmissions, {}) \
    X(Shop, shop, Shop, {}) \
    X(std::optional<QString>, shopLogo, ShopLogo, {}) /* a data address */ \
    X(std::optional<QString>, lastRefresh, LastRefresh, {}) \
    X(qint64, nextTempId, NextTempId, {-1}) \
    X(CursorsByList, syncCursors, SyncCursors, {})

// The session's fields. idRemaps holds this run's replacements only. listsLoading: the window
// is up while the stored lists are still being read, so screens say so rather than "none".
#define TAVREL_SESSION_STATE_FIELDS(X) \
    X(bool, listsLoading, ListsLoading, {false}) \
    X(QString, server, Server, {}) \
    X(QString, manualSite, ManualSite, {}) \
    X(std::optional<QString>, token, Token, {}) \
    X(std::optional<SessionUser>, user, User, {}) \
    X(bool, online, Online, {true}) \
    X(bool, syncing, Syncing, {false}) \
    X(bool, sessionExpired, SessionExpired, {false}) \
    X(std::optional<QString>, lastError, LastError, {}) \
    X(QList<OutboxEntry>, pending, Pending, {}) \
    X(IdRemaps, idRemaps, IdRemaps, {})

#define TAVREL_STATE_FIELDS(X) TAVREL_CACHED_STATE_FIELDS(X) TAVREL_SESSION_STATE_FIELDS(X)

// Everything the client knows, as one value. Changed only through StateStore,
// which replaces whole fields; lists and maps are never edited in place.
struct AppState
{
#define TAVREL_STATE_MEMBER(type, name, flag, initial) type name initial;
    TAVREL_STATE_FIELDS(TAVREL_STATE_MEMBER)
#undef TAVREL_STATE_MEMBER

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
