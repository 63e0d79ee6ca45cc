#include "records/workorder.h"

#include "records/keys.h"
#include "records/list.h"
#include "records/values.h"

namespace {

QString lineType(const QJsonValue& value)
{
    return value.toString() == QLatin1String("labor") ? QStringLiteral("labor")
                                                      : QStringLiteral("part");
}

QString orderStatus(const QJsonValue& value)
{
    const QString s = value.toString();
    if (s == QLatin1String("in_progress") || s == QLatin1String("completed"))
        return s;
    return QStringLiteral("open");
}

// The normaliser and the cache reader differ only in how lines and the recall check are read.
WorkOrder readWorkOrder(const QJsonValue& value, PartLine (*readLine)(const QJsonValue&))
{
    const QJsonObject o = value.toObject();
    WorkOrder w;
    w.id = intOf(o.value(QLatin1String("id")));
    w.order_number = str(o.value(QLatin1String("order_number")));
    w.vehicle_id = intOrNull(o.value(QLatin1String("vehicle_id")));
    w.employee_id = intOrNull(o.value(QLatin1String("employee_id")));
    w.status = orderStatus(o.value(QLatin1String("status")));
    w.complaint = str(o.value(QLatin1String("complaint")));
    w.diagnosis = str(o.value(QLatin1String("diagnosis")));
    w.repair = str(o.value(QLatin1String("repair")));
    w.labor = num(o.value(QLatin1String("labor")));
    w.parts = num(o.value(QLatin1String("parts")));
    w.total = num(o.value(QLatin1String("total")));
    w.advisor_notes = str(o.value(QLatin1String("advisor_notes")));
    w.technician_notes = str(o.value(QLatin1String("technician_notes")));
    w.created_at = str(o.value(QLatin1String("created_at")));
    w.parts_lines = normList(o.value(QLatin1String("parts_lines")), readLine);
    w.mileage = numOrNull(o.value(QLatin1String("mileage")));
    w.year = intOrNull(o.value(QLatin1String("year")));
    w.make = str(o.value(QLatin1String("make")));
    w.model = str(o.value(QLatin1String("model")));
    w.vin = str(o.value(QLatin1String("vin")));
    w.customer_id = intOrNull(o.value(QLatin1String("customer_id")));
    w.customer_name = str(o.value(QLatin1String("customer_name")));
    w.customer_phone = str(o.value(QLatin1String("customer_phone")));
    w.customer_email = str(o.value(QLatin1String("customer_email")));
    w.technician_name = str(o.value(QLatin1String("technician_name")));
    w.amount_paid = num(o.value(QLatin1String("amount_paid")));
    w.recall_check = normRecallCheck(o.value(QLatin1String("recall_check")));
    return w;
}

} // namespace

PartLine normPartLine(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    PartLine line;
    // A blank key would merge distinct lines on the server, so it counts as missing.
    line.key = blankToNull(str(o.value(QLatin1String("line_key")))).value_or(newPartKey());
    line.id = intOrNull(o.value(QLatin1String("id")));
    line.description = strOr(o.value(QLatin1String("description")));
    line.quantity = num(o.value(QLatin1String("quantity")));
    line.unit_cost = num(o.value(QLatin1String("unit_cost")));
    line.line_type = lineType(o.value(QLatin1String("line_type")));
    return line;
}

PartLine makePartLine(const QString& description, double quantity, double unitCost,
                      const QString& lineType)
{
    PartLine line;
    line.key = newPartKey();
    line.description = description;
    line.quantity = quantity;
    line.unit_cost = unitCost;
    line.line_type = lineType;
    return line;
}

QJsonObject PartLine::toJson() const
{
    return {
        {QLatin1String("key"), key},
        {QLatin1String("id"), jsonOrNull(id)},
        {QLatin1String("description"), description},
        {QLatin1String("quantity"), quantity},
        {QLatin1String("unit_cost"), unit_cost},
        {QLatin1String("line_type"), line_type},
    };
}

PartLine PartLine::fromJson(const QJsonValue& value)
{
    PartLine line = normPartLine(value);
    // The cache keeps the key as "key" (caches written before the server kept keys hold only
    // that one); it must survive a restart, since editors and the server track lines by it.
    if (const auto key = str(value.toObject().value(QLatin1String("key"))); key && !key->isEmpty())
        line.key = *key;
    return line;
}

Recall normRecall(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const auto text = [&o](const char* ours, const char* nhtsa) {
        return str(firstPresent(o, {QLatin1String(ours), QLatin1String(nhtsa)}));
    };
    Recall r;
    r.campaign = text("campaign", "NHTSACampaignNumber");
    r.component = text("component", "Component");
    r.summary = text("summary", "Summary");
    r.consequence = text("consequence", "Consequence");
    r.remedy = text("remedy", "Remedy");
    r.report_date = text("report_date", "ReportReceivedDate");
    r.park_it = truthy(firstPresent(o, {QLatin1String("park_it"), QLatin1String("parkIt")}));
    r.park_outside =
        truthy(firstPresent(o, {QLatin1String("park_outside"), QLatin1String("parkOutSide")}));
    return r;
}

QJsonObject Recall::toJson() const
{
    return {
        {QLatin1String("campaign"), jsonOrNull(campaign)},
        {QLatin1String("component"), jsonOrNull(component)},
        {QLatin1String("summary"), jsonOrNull(summary)},
        {QLatin1String("consequence"), jsonOrNull(consequence)},
        {QLatin1String("remedy"), jsonOrNull(remedy)},
        {QLatin1String("report_date"), jsonOrNull(report_date)},
        {QLatin1String("park_it"), park_it},
        {QLatin1String("park_outside"), park_outside},
    };
}

Recall Recall::fromJson(const QJsonValue& value)
{
    return normRecall(value);
}

std::optional<RecallCheck> normRecallCheck(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    RecallCheck c;
    c.checked_at = str(o.value(QLatin1String("checked_at")));
    c.checked_by =
        str(firstPresent(o, {QLatin1String("checked_by_name"), QLatin1String("checked_by")}));
    c.year = intOrNull(o.value(QLatin1String("year")));
    c.make = str(o.value(QLatin1String("make")));
    c.model = str(o.value(QLatin1String("model")));
    c.model_searched = str(o.value(QLatin1String("model_searched")));
    c.vin = str(o.value(QLatin1String("vin")));
    c.recalls = normList(o.value(QLatin1String("recalls")), normRecall);
    c.count = num(o.value(QLatin1String("count")), double(c.recalls.size()));
    return c;
}

QJsonObject RecallCheck::toJson() const
{
    return {
        {QLatin1String("checked_at"), jsonOrNull(checked_at)},
        {QLatin1String("checked_by"), jsonOrNull(checked_by)},
        {QLatin1String("year"), jsonOrNull(year)},
        {QLatin1String("make"), jsonOrNull(make)},
        {QLatin1String("model"), jsonOrNull(model)},
        {QLatin1String("model_searched"), jsonOrNull(model_searched)},
        {QLatin1String("vin"), jsonOrNull(vin)},
        {QLatin1String("count"), count},
        {QLatin1String("recalls"), toJsonArray(recalls)},
    };
}

RecallCheck RecallCheck::fromJson(const QJsonValue& value)
{
    return normRecallCheck(value).value_or(RecallCheck{});
}

WorkOrder normWorkOrder(const QJsonValue& value)
{
    return readWorkOrder(value, normPartLine);
}

QJsonObject WorkOrder::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("order_number"), jsonOrNull(order_number)},
        {QLatin1String("vehicle_id"), jsonOrNull(vehicle_id)},
        {QLatin1String("employee_id"), jsonOrNull(employee_id)},
        {QLatin1String("status"), status},
        {QLatin1String("complaint"), jsonOrNull(complaint)},
        {QLatin1String("diagnosis"), jsonOrNull(diagnosis)},
        {QLatin1String("repair"), jsonOrNull(repair)},
        {QLatin1String("labor"), labor},
        {QLatin1String("parts"), parts},
        {QLatin1String("total"), total},
        {QLatin1String("advisor_notes"), jsonOrNull(advisor_notes)},
        {QLatin1String("technician_notes"), jsonOrNull(technician_notes)},
        {QLatin1String("created_at"), jsonOrNull(created_at)},
        {QLatin1String("parts_lines"), toJsonArray(parts_lines)},
        {QLatin1String("mileage"), jsonOrNull(mileage)},
        {QLatin1String("year"), jsonOrNull(year)},
        {QLatin1String("make"), jsonOrNull(make)},
        {QLatin1String("model"), jsonOrNull(model)},
        {QLatin1String("vin"), jsonOrNull(vin)},
        {QLatin1String("customer_id"), jsonOrNull(customer_id)},
        {QLatin1String("customer_name"), jsonOrNull(customer_name)},
        {QLatin1String("customer_phone"), jsonOrNull(customer_phone)},
        {QLatin1String("customer_email"), jsonOrNull(customer_email)},
        {QLatin1String("technician_name"), jsonOrNull(technician_name)},
        {QLatin1String("amount_paid"), amount_paid},
        {QLatin1String("recall_check"),
         recall_check ? QJsonValue(recall_check->toJson()) : QJsonValue(QJsonValue::Null)},
    };
}

WorkOrder WorkOrder::fromJson(const QJsonValue& value)
{
    return readWorkOrder(value, PartLine::fromJson);
}

QJsonObject workOrderBody(const WorkOrder& order)
{
    QJsonArray lines;
    for (const PartLine& line : order.parts_lines) {
        if (line.description.trimmed().isEmpty())
            continue;
        lines.append(QJsonObject{
            {QLatin1String("line_key"), line.key},
            {QLatin1String("description"), line.description},
            {QLatin1String("quantity"), line.quantity},
            {QLatin1String("unit_cost"), line.unit_cost},
            {QLatin1String("line_type"), line.line_type},
        });
    }
    return {
        {QLatin1String("vehicle_id"), jsonOrNull(order.vehicle_id)},
        {QLatin1String("employee_id"), jsonOrNull(order.employee_id)},
        {QLatin1String("status"), order.status},
        {QLatin1String("complaint"), jsonOrNull(blankToNull(order.complaint))},
        {QLatin1String("diagnosis"), jsonOrNull(blankToNull(order.diagnosis))},
        {QLatin1String("repair"), jsonOrNull(blankToNull(order.repair))},
        {QLatin1String("labor"), order.labor},
        {QLatin1String("advisor_notes"), jsonOrNull(blankToNull(order.advisor_notes))},
        {QLatin1String("technician_notes"), jsonOrNull(blankToNull(order.technician_notes))},
        {QLatin1String("mileage"), jsonOrNull(order.mileage)},
        {QLatin1String("parts_lines"), lines},
    };
}

WorkOrder emptyWorkOrder()
{
    return normWorkOrder(
        QJsonObject{{QLatin1String("id"), 0}, {QLatin1String("status"), QStringLiteral("open")}});
}
