#include "payments.h"

#include "audit.h"
#include "clock.h"
#include "rows.h"
#include "workorders.h"

#include <QHash>
#include <QSet>

namespace payments {

namespace {

const QStringList kMethods{QStringLiteral("cash_app"), QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("check"),
                           QStringLiteral("other")};

Result<QJsonArray> load(Database &db, const Session &who, qint64 workOrderId)
{
    auto q = db.run(QStringLiteral("SELECT id, payment_key, amount, method, reference, notes, paid_at FROM payments "
                                   "WHERE shop_id = ? AND work_order_id = ? ORDER BY position, id"),
                    {who.shopId, workOrderId});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(jsonRow(*q));
    return out;
}

struct Input {
    QString key;
    double amount = 0;
    QString method;
    QVariant reference, notes, paidAt;
};

} // namespace

Result<QJsonArray> list(Database &db, const Session &who, qint64 workOrderId)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    return load(db, who, workOrderId);
}

Result<QJsonArray> put(Database &db, const Session &who, qint64 workOrderId, Fields &body)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    if (!who.canManage())
        return Fault{403, QStringLiteral("Only an administrator or service writer can record payments.")};
    QList<Input> inputs;
    QSet<QString> keys;
    for (const QJsonValue &v : body.list(QStringLiteral("payments"))) {
        if (!v.isObject()) {
            body.fail(QStringLiteral("Each of payments must be an object."));
            break;
        }
        Fields f(v.toObject());
        Input in;
        in.key = f.requiredText(QStringLiteral("payment_key"), QStringLiteral("payment_key"));
        in.amount = f.numberOr(QStringLiteral("amount"), 0);
        in.method = f.choice(QStringLiteral("method"), kMethods, QStringLiteral("other"));
        in.reference = f.text(QStringLiteral("reference"));
        in.notes = f.text(QStringLiteral("notes"));
        in.paidAt = f.text(QStringLiteral("paid_at"));
        if (f.ok() && in.key.size() > 100)
            f.fail(QStringLiteral("payment_key is too long."));
        if (f.ok() && keys.contains(in.key))
            f.fail(QStringLiteral("Two payments share the payment_key %1.").arg(in.key));
        if (!f.ok()) {
            body.fail(QStringLiteral("A payment is not valid: %1").arg(f.fault().message));
            break;
        }
        keys.insert(in.key);
        inputs.append(in);
    }
    if (!body.ok())
        return body.fault();

    QHash<QString, qint64> stored;
    auto old = db.run(QStringLiteral("SELECT id, payment_key FROM payments WHERE shop_id = ? AND work_order_id = ?"), {who.shopId, workOrderId});
    if (!old)
        return storageFault();
    while (old->next())
        stored.insert(old->value(1).toString(), old->value(0).toLongLong());
    for (const auto &[key, id] : stored.asKeyValueRange()) {
        if (!keys.contains(key) && !db.run(QStringLiteral("DELETE FROM payments WHERE shop_id = ? AND id = ?"), {who.shopId, id}))
            return storageFault();
    }
    const QString now = nowIso();
    double sum = 0;
    for (int i = 0; i < inputs.size(); ++i) {
        const Input &in = inputs[i];
        sum += in.amount;
        const auto found = stored.constFind(in.key);
        const bool ok = found != stored.constEnd()
            ? db.run(QStringLiteral("UPDATE payments SET position = ?, amount = ?, method = ?, reference = ?, notes = ?, paid_at = ? "
                                    "WHERE shop_id = ? AND id = ?"),
                     {i, in.amount, in.method, in.reference, in.notes, in.paidAt, who.shopId, *found}).has_value()
            : db.run(QStringLiteral("INSERT INTO payments (shop_id, work_order_id, payment_key, position, amount, method, reference, notes, paid_at, "
                                    "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {who.shopId, workOrderId, in.key, i, in.amount, in.method, in.reference, in.notes, in.paidAt, now}).has_value();
        if (!ok)
            return storageFault();
    }
    if (!db.run(QStringLiteral("UPDATE work_orders SET amount_paid = ?, updated_at = ? WHERE shop_id = ? AND id = ?"), {sum, now, who.shopId, workOrderId})
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("payments"), workOrderId,
                  QStringLiteral("Payments on work order #%1").arg(order->orderNumber)))
        return storageFault();
    return load(db, who, workOrderId);
}

} // namespace payments
