#include "declined.h"

#include "audit.h"
#include "clock.h"
#include "records.h"
#include "rows.h"

namespace declined {

namespace {

// Vehicle and customer fields are read live while the vehicle and owner exist, and otherwise
// from the copy the work order keeps, as the work-order list does.
const QString kSelect = QStringLiteral(
    "SELECT r.id, r.name, r.category, r.condition, r.recommendation, r.estimate_cents AS estimate, r.decided_at, "
    "w.id AS work_order_id, w.order_number, w.created_at AS work_order_date, w.vehicle_id, "
    "CASE WHEN v.id IS NULL THEN w.year ELSE v.year END AS year, "
    "CASE WHEN v.id IS NULL THEN w.make ELSE v.make END AS make, "
    "CASE WHEN v.id IS NULL THEN w.model ELSE v.model END AS model, "
    "CASE WHEN v.id IS NULL THEN w.customer_id ELSE v.customer_id END AS customer_id, "
    "c.id AS c_id, c.first_name AS c_first, c.last_name AS c_last, c.phone AS c_phone, "
    "w.customer_name AS s_name, w.customer_phone AS s_phone "
    "FROM inspection_results r "
    "JOIN inspections i ON i.id = r.inspection_id "
    "JOIN work_orders w ON w.id = i.work_order_id "
    "LEFT JOIN vehicles v ON v.id = w.vehicle_id "
    "LEFT JOIN customers c ON c.id = (CASE WHEN v.id IS NULL THEN w.customer_id ELSE v.customer_id END) AND c.shop_id = w.shop_id "
    "WHERE r.shop_id = ? AND w.shop_id = ? AND r.decision = 'declined' "
    "AND r.resolved_at IS NULL AND r.resolved_work_order_id IS NULL ");

QJsonObject toJson(const QSqlQuery &q)
{
    QJsonObject o = jsonRow(q);
    if (!q.value(QStringLiteral("c_id")).isNull()) {
        o.insert(QStringLiteral("customer_name"),
                 customerDisplayName(q.value(QStringLiteral("c_first")), q.value(QStringLiteral("c_last")), q.value(QStringLiteral("c_id"))));
        o.insert(QStringLiteral("customer_phone"), o.value(QStringLiteral("c_phone")));
    } else {
        o.insert(QStringLiteral("customer_name"), o.value(QStringLiteral("s_name")));
        o.insert(QStringLiteral("customer_phone"), o.value(QStringLiteral("s_phone")));
    }
    for (const char *k : {"c_id", "c_first", "c_last", "c_phone", "s_name", "s_phone"})
        o.remove(QLatin1String(k));
    centsToDollars(o, {QStringLiteral("estimate")});
    return o;
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who, const QVariant &vehicleId)
{
    QString sql = kSelect;
    QVariantList args{who.shopId, who.shopId};
    if (vehicleId.isValid()) {
        sql += QStringLiteral("AND w.vehicle_id = ? ");
        args << vehicleId;
    }
    auto q = db.run(sql + QStringLiteral("ORDER BY r.decided_at DESC, r.id DESC"), args);
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(toJson(*q));
    return out;
}

Done resolve(Database &db, const Session &who, qint64 resultId, Fields &body)
{
    const QVariant workOrderId = body.integer(QStringLiteral("work_order_id"));
    if (!body.ok())
        return body.fault();
    auto found = db.run(QStringLiteral("SELECT name, decision FROM inspection_results WHERE shop_id = ? AND id = ?"), {who.shopId, resultId});
    if (!found)
        return storageFault();
    if (!found->next())
        return notFound(QStringLiteral("inspection result"));
    const QString name = found->value(0).toString();
    if (found->value(1).toString() != QLatin1String("declined"))
        return Fault{http::Conflict, QStringLiteral("“%1” is no longer a declined recommendation.").arg(name)};

    QString orderNumber;
    if (workOrderId.isValid()) {
        auto number = db.scalar(QStringLiteral("SELECT order_number FROM work_orders WHERE shop_id = ? AND id = ?"), {who.shopId, workOrderId});
        if (!number)
            return storageFault();
        if (!number->isValid())
            return Fault{http::BadRequest, QStringLiteral("That work order does not exist.")};
        orderNumber = number->toString();
    }
    if (!db.run(QStringLiteral("UPDATE inspection_results SET resolved_work_order_id = ?, resolved_at = ? WHERE shop_id = ? AND id = ?"),
                {orNull(workOrderId), nowIso(), who.shopId, resultId}))
        return storageFault();
    const QString summary = orderNumber.isEmpty() ? QStringLiteral("Declined work “%1” marked done").arg(name)
                                                  : QStringLiteral("Declined work “%1” marked done on work order #%2").arg(name, orderNumber);
    if (!audit(db, who, QStringLiteral("resolve"), QStringLiteral("inspection_result"), resultId, summary))
        return storageFault();
    return done();
}

} // namespace declined
