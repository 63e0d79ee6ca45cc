#include "core/appstate.h"

#include "records/values.h"

#include <algorithm>

QJsonObject SessionUser::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("role"), role}};
}

SessionUser SessionUser::fromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return {intOf(o.value(QLatin1String("id"))), strOr(o.value(QLatin1String("name"))),
            strOr(o.value(QLatin1String("role")))};
}

QJsonObject ShopSettings::toJson() const
{
    return {{QStringLiteral("labor_rate"), labor_rate}};
}

ShopSettings ShopSettings::fromJson(const QJsonValue& value)
{
    return {num(value.toObject().value(QLatin1String("labor_rate")))};
}

QString currentRole(const AppState& state)
{
    if (!state.user || state.user->role.isEmpty())
        return QStringLiteral("technician");
    return state.user->role;
}

bool isAdmin(const AppState& state)
{
    return currentRole(state) == QLatin1String("admin");
}

bool canManage(const AppState& state)
{
    const QString role = currentRole(state);
    return role == QLatin1String("admin") || role == QLatin1String("service_writer");
}

namespace {

template<class T>
std::optional<T> firstWithId(const RecordList<T>& records, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const T& record) { return record.id == *id; });
    return it == records.end() ? std::nullopt : std::optional<T>(*it);
}

} // namespace

std::optional<Customer> customerById(const AppState& state, std::optional<qint64> id)
{
    return firstWithId(state.customers, id);
}

std::optional<Vehicle> vehicleById(const AppState& state, std::optional<qint64> id)
{
    return firstWithId(state.vehicles, id);
}

std::optional<Employee> employeeById(const AppState& state, std::optional<qint64> id)
{
    return firstWithId(state.employees, id);
}

std::optional<WorkOrder> workOrderById(const AppState& state, std::optional<qint64> id)
{
    return firstWithId(state.workOrders, id);
}

std::optional<qint64> currentId(const AppState& state, std::optional<qint64> id)
{
    if (id && *id < 0) {
        if (const auto remapped = state.idRemaps.constFind(*id); remapped != state.idRemaps.cend())
            return remapped.value();
    }
    return id;
}
