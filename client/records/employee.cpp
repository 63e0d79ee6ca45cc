#include "records/employee.h"

#include "records/values.h"

Employee normEmployee(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Employee e;
    e.id = intOf(o.value(QLatin1String("id")));
    e.name = strOr(o.value(QLatin1String("name")));
    e.email = str(o.value(QLatin1String("email")));
    e.role = str(o.value(QLatin1String("role")));
    e.created_at = str(o.value(QLatin1String("created_at")));
    return e;
}

QJsonObject Employee::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("name"), name},
        {QLatin1String("email"), jsonOrNull(email)},
        {QLatin1String("role"), jsonOrNull(role)},
        {QLatin1String("created_at"), jsonOrNull(created_at)},
    };
}

Employee Employee::fromJson(const QJsonValue& value)
{
    return normEmployee(value);
}
