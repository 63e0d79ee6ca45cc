#include "records/declined.h"

#include "records/values.h"

DeclinedItem normDeclinedItem(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    DeclinedItem d;
    d.id = intOf(o.value(QLatin1String("id")));
    d.name = strOr(o.value(QLatin1String("name")));
    d.category = str(o.value(QLatin1String("category")));
    d.condition = str(o.value(QLatin1String("condition")));
    d.recommendation = str(o.value(QLatin1String("recommendation")));
    d.estimate = num(o.value(QLatin1String("estimate")));
    d.decided_at = str(o.value(QLatin1String("decided_at")));
    d.work_order_id = intOf(o.value(QLatin1String("work_order_id")));
    d.order_number = str(o.value(QLatin1String("order_number")));
    d.work_order_date = str(o.value(QLatin1String("work_order_date")));
    d.vehicle_id = intOrNull(o.value(QLatin1String("vehicle_id")));
    d.year = intOrNull(o.value(QLatin1String("year")));
    d.make = str(o.value(QLatin1String("make")));
    d.model = str(o.value(QLatin1String("model")));
    d.customer_id = intOrNull(o.value(QLatin1String("customer_id")));
    d.customer_name = str(o.value(QLatin1String("customer_name")));
    d.customer_phone = str(o.value(QLatin1String("customer_phone")));
    return d;
}

QJsonObject DeclinedItem::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("name"), name},
        {QLatin1String("category"), jsonOrNull(category)},
        {QLatin1String("condition"), jsonOrNull(condition)},
        {QLatin1String("recommendation"), jsonOrNull(recommendation)},
        {QLatin1String("estimate"), estimate},
        {QLatin1String("decided_at"), jsonOrNull(decided_at)},
        {QLatin1String("work_order_id"), work_order_id},
        {QLatin1String("order_number"), jsonOrNull(order_number)},
        {QLatin1String("work_order_date"), jsonOrNull(work_order_date)},
        {QLatin1String("vehicle_id"), jsonOrNull(vehicle_id)},
        {QLatin1String("year"), jsonOrNull(year)},
        {QLatin1String("make"), jsonOrNull(make)},
        {QLatin1String("model"), jsonOrNull(model)},
        {QLatin1String("customer_id"), jsonOrNull(customer_id)},
        {QLatin1String("customer_name"), jsonOrNull(customer_name)},
        {QLatin1String("customer_phone"), jsonOrNull(customer_phone)},
    };
}

DeclinedItem DeclinedItem::fromJson(const QJsonValue& value)
{
    return normDeclinedItem(value);
}
