#include "recallchecks.h"

#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "records.h"
#include "workorders.h"

#include <QJsonDocument>

namespace recallchecks {

Result<Vehicle> vehicle(Database &db, const Session &who, qint64 workOrderId)
{
    // The live vehicle while it exists, else the copy the work order kept, as its list shows.
    auto q = db.run(QStringLiteral("SELECT CASE WHEN v.id IS NULL THEN w.year ELSE v.year END, "
                                   "CASE WHEN v.id IS NULL THEN w.make ELSE v.make END, "
                                   "CASE WHEN v.id IS NULL THEN w.model ELSE v.model END, "
                                   "CASE WHEN v.id IS NULL THEN w.vin ELSE v.vin END "
                                   "FROM work_orders w LEFT JOIN vehicles v ON v.id = w.vehicle_id AND v.shop_id = w.shop_id "
                                   "WHERE w.shop_id = ? AND w.id = ?"),
                    {who.shopId, workOrderId});
    if (!q)
        return storageFault();
    if (!q->next())
        return notFound(QStringLiteral("work order"));
    Vehicle v;
    const qint64 year = q->value(0).toLongLong();
    v.year = year > 0 && year < 10000 ? int(year) : 0;
    v.make = q->value(1).toString().simplified();
    v.model = q->value(2).toString().simplified();
    v.vin = q->value(3).toString().trimmed();
    if (v.year == 0 || v.make.isEmpty() || v.model.isEmpty())
        return Fault{http::BadRequest, QStringLiteral("Add the vehicle's year, make and model first."), QStringLiteral("vehicle_incomplete")};
    return v;
}

Result<QJsonObject> save(Database &db, const Session &who, qint64 workOrderId, const Vehicle &vehicle, const QJsonArray &recalls)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    const QJsonObject check{
        {QStringLiteral("checked_at"), nowIso()},
        {QStringLiteral("checked_by"), who.name},
        {QStringLiteral("checked_by_id"), who.employeeId},
        {QStringLiteral("year"), vehicle.year},
        {QStringLiteral("make"), vehicle.make},
        {QStringLiteral("model"), vehicle.model},
        {QStringLiteral("model_searched"), vehicle.model},
        {QStringLiteral("vin"), vehicle.vin.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(vehicle.vin)},
        {QStringLiteral("count"), recalls.size()},
        {QStringLiteral("recalls"), recalls},
    };
    const QString text = QString::fromUtf8(QJsonDocument(check).toJson(QJsonDocument::Compact));
    // A new change number, so other PCs' refresh brings the check with the work order.
    const auto seq = changes::next(db, who.shopId);
    if (!seq
        || !db.run(QStringLiteral("UPDATE work_orders SET recall_check = ?, change_seq = ? WHERE shop_id = ? AND id = ?"),
                   {text, *seq, who.shopId, workOrderId})
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("recall_check"), workOrderId,
                  QStringLiteral("Recall check on work order #%1: %2 found").arg(order->orderNumber).arg(recalls.size())))
        return storageFault();
    return check;
}

Done clear(Database &db, const Session &who, qint64 workOrderId)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    const auto stored = db.scalar(QStringLiteral("SELECT recall_check FROM work_orders WHERE shop_id = ? AND id = ?"), {who.shopId, workOrderId});
    if (!stored)
        return storageFault();
    if (stored->isNull())
        return done();
    const auto seq = changes::next(db, who.shopId);
    if (!seq
        || !db.run(QStringLiteral("UPDATE work_orders SET recall_check = NULL, change_seq = ? WHERE shop_id = ? AND id = ?"),
                   {*seq, who.shopId, workOrderId})
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("recall_check"), workOrderId,
                  QStringLiteral("Removed the recall check from work order #%1").arg(order->orderNumber)))
        return storageFault();
    return done();
}

} // namespace recallchecks
