#pragma once

#include "core/appstate.h"

#include <QFlags>
#include <QObject>

#include <concepts>
#include <optional>
#include <utility>

// One bit per AppState field, in the same order.
enum class StateField : quint32 {
    WorkOrders = 1u << 0,
    MyOrderIds = 1u << 1,
    Customers = 1u << 2,
    Vehicles = 1u << 3,
    Employees = 1u << 4,
    Inventory = 1u << 5,
    AuditLog = 1u << 6,
    InspectionItems = 1u << 7,
    Inspections = 1u << 8,
    Payments = 1u << 9,
    Jobs = 1u << 10,
    ShopSettings = 1u << 11,
    Libraries = 1u << 12,
    LibraryEntries = 1u << 13,
    Transmissions = 1u << 14,
    Shop = 1u << 15,
    ShopLogo = 1u << 16,
    LastRefresh = 1u << 17,
    NextTempId = 1u << 18,
    SyncCursors = 1u << 19,
    Server = 1u << 20,
    ManualSite = 1u << 21,
    Token = 1u << 22,
    User = 1u << 23,
    Online = 1u << 24,
    Syncing = 1u << 25,
    SessionExpired = 1u << 26,
    LastError = 1u << 27,
    Pending = 1u << 28,
    IdRemaps = 1u << 29,
};
Q_DECLARE_FLAGS(StateFields, StateField)
Q_DECLARE_OPERATORS_FOR_FLAGS(StateFields)

// The twenty fields kept in the local cache.
inline constexpr StateFields kCachedFields = StateFields::fromInt((1u << 20) - 1);

// A field of a StatePatch: either left alone (the default) or set to a value.
// Reads like std::optional, with one difference that matters for the nullable
// fields: `.token = std::nullopt` sets the token to null instead of leaving it
// alone, which is what a caller writing it means.
template<class T>
class Change
{
public:
    Change() = default;
    template<class U>
        requires std::convertible_to<U&&, T>
    Change(U&& value) : m_value(std::in_place, std::forward<U>(value)) {}

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    const T& value() const { return m_value.value(); }

private:
    std::optional<T> m_value;
};

// The fields an update replaces; the others keep their values.
// Write `store.update({.workOrders = list, .pending = entries})`, in field order.
struct StatePatch
{
    Change<QList<WorkOrder>> workOrders{};
    Change<QList<qint64>> myOrderIds{};
    Change<QList<Customer>> customers{};
    Change<QList<Vehicle>> vehicles{};
    Change<QList<Employee>> employees{};
    Change<QList<InventoryPart>> inventory{};
    Change<QList<AuditEntry>> auditLog{};
    Change<QList<ChecklistItem>> inspectionItems{};
    Change<QMap<qint64, std::optional<Inspection>>> inspections{};
    Change<QMap<qint64, QList<Payment>>> payments{};
    Change<QList<Job>> jobs{};
    Change<ShopSettings> shopSettings{};
    Change<QList<Library>> libraries{};
    Change<QMap<qint64, QList<LibraryEntry>>> libraryEntries{};
    Change<QList<Transmission>> transmissions{};
    Change<Shop> shop{};
    Change<std::optional<QString>> shopLogo{};
    Change<std::optional<QString>> lastRefresh{};
    Change<qint64> nextTempId{};
    Change<QMap<QString, QString>> syncCursors{};

    Change<QString> server{};
    Change<QString> manualSite{};
    Change<std::optional<QString>> token{};
    Change<std::optional<SessionUser>> user{};
    Change<bool> online{};
    Change<bool> syncing{};
    Change<bool> sessionExpired{};
    Change<std::optional<QString>> lastError{};
    Change<QList<OutboxEntry>> pending{};
    Change<QMap<qint64, qint64>> idRemaps{};
};

// Sets all twenty cached fields to their initial values (sign-out, another user).
StatePatch cacheResetPatch();

// Holds the one application state. Lives on the UI thread; every change goes
// through update(), which replaces whole fields and says which ones it touched.
class StateStore : public QObject
{
    Q_OBJECT
public:
    explicit StateStore(AppState initial = {}, QObject* parent = nullptr);

    const AppState& state() const { return m_state; }

    // Applied at once; `changed` is emitted for every update, even an empty one, and names the
    // fields whose value changed: a list or map that shares its data with the one held, or any
    // other value equal to the one held, is left out.
    void update(const StatePatch& patch);

signals:
    void changed(StateFields fields);

private:
    AppState m_state;
};
