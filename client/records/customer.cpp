#include "records/customer.h"

#include "records/values.h"

Customer normCustomer(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Customer c;
    c.id = intOf(o.value(QLatin1String("id")));
    c.first_name = strOr(o.value(QLatin1String("first_name")));
    c.last_name = strOr(o.value(QLatin1String("last_name")));
    c.phone = str(o.value(QLatin1String("phone")));
    c.email = str(o.value(QLatin1String("email")));
    c.address = str(o.value(QLatin1String("address")));
    c.created_at = str(o.value(QLatin1String("created_at")));
    return c;
}

QJsonObject Customer::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("first_name"), first_name},
        {QLatin1String("last_name"), last_name},
        {QLatin1String("phone"), jsonOrNull(phone)},
        {QLatin1String("email"), jsonOrNull(email)},
        {QLatin1String("address"), jsonOrNull(address)},
        {QLatin1String("created_at"), jsonOrNull(created_at)},
    };
}

Customer Customer::fromJson(const QJsonValue& value)
{
    return normCustomer(value);
}

QJsonObject customerBody(const Customer& customer)
{
    return {
        {QLatin1String("first_name"), customer.first_name},
        {QLatin1String("last_name"), customer.last_name},
        {QLatin1String("phone"), jsonOrNull(blankToNull(customer.phone))},
        {QLatin1String("email"), jsonOrNull(blankToNull(customer.email))},
        {QLatin1String("address"), jsonOrNull(blankToNull(customer.address))},
    };
}
