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

const merge::List kList{QStringLiteral("payments"), QStringLiteral("payment_key"), QStringLiteral("removed_payment_keys"),
                        {{QStringLiteral("amount"), merge::Kind::Money, 0},
                         {QStringLiteral("method"), merge::Kind::Text, QStringLiteral("other"), kMethods},
                         {QStringLiteral("reference"), merge::Kind::Text},
                         {QStringLiteral("notes"), merge::Kind::Text},
                         {QStringLiteral("paid_at"), merge::Kind::Text}}};

Result<QJsonArray> load(Database &db, const Session &who, qint64 workOrderId)
{
    auto q = db.run(QStringLiteral("SELECT id, payment_key, amount_cents AS amount, method, reference, notes, paid_at FROM payments "
                                   "WHERE shop_id = ? AND work_order_id = ? ORDER BY position, id"),
                    {who.shopId, workOrderId});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next()) {
        QJsonObject o = jsonRow(*q);
        centsToDollars(o, {QStringLiteral("amount")});
        out.append(o);
    }
    return out;
}

struct Input {
    QString key;
    qint64 amount = 0; // cents
    QString method;
    QVariant reference, notes, paidAt;
};

std::optional<QList<Input>> read(Fields &body)
{
    QList<Input> inputs;
    QSet<QString> keys;
    for (const QJsonValue &v : body.list(QStringLiteral("payments"), limits::kPayments)) {
        if (!v.isObject()) {
            body.fail(QStringLiteral("Each of payments must be an object."));
            break;
        }
        Fields f(v.toObject());
        Input in;
        in.key = f.requiredText(QStringLiteral("payment_key"), QStringLiteral("payment_key"), limits::kCode);
        in.amount = f.moneyOr(QStringLiteral("amount"), 0);
        if (f.ok() && in.amount < 0)
            f.fail(QStringLiteral("amount must not be negative."));
        in.method = f.choice(QStringLiteral("method"), kMethods, QStringLiteral("other"));
        in.reference = f.text(QStringLiteral("reference"), limits::kCode);
        in.notes = f.text(QStringLiteral("notes"), limits::kLongText);
        in.paidAt = f.text(QStringLiteral("paid_at"), limits::kCode);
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
        return std::nullopt;
    return inputs;
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who, qint64 workOrderId)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    return load(db, who, workOrderId);
}

Result<merge::Saved> put(Database &db, const Session &who, qint64 workOrderId, Fields &body)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    if (!who.canManage())
        return Fault{http::Forbidden, QStringLiteral("Only an administrator or service writer can record payments.")};
    auto inputs = read(body);
    if (!inputs)
        return body.fault();
    const auto ask = merge::ask(body.object(), &kList);
    if (!ask.ok())
        return ask.fault();
    QList<merge::Conflict> conflicts;
    if (ask->merges()) {
        const auto current = load(db, who, workOrderId);
        if (!current.ok())
            return current.fault();
        Fields merged(merge::record({}, &kList, body.object(), *ask, QJsonObject{{kList.name, *current}}, &conflicts));
        inputs = read(merged);
        if (!inputs)
            return merged.fault();
    }
    QSet<QString> keys;
    for (const Input &in : std::as_const(*inputs))
        keys.insert(in.key);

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
    for (int i = 0; i < inputs->size(); ++i) {
        const Input &in = inputs->at(i);
        const auto found = stored.constFind(in.key);
        const bool ok = found != stored.constEnd()
            ? db.run(QStringLiteral("UPDATE payments SET position = ?, amount_cents = ?, method = ?, reference = ?, notes = ?, paid_at = ? "
                                    "WHERE shop_id = ? AND id = ?"),
                     {i, in.amount, in.method, in.reference, in.notes, in.paidAt, who.shopId, *found}).has_value()
            : db.run(QStringLiteral("INSERT INTO payments (shop_id, work_order_id, payment_key, position, amount_cents, method, reference, notes, "
                                    "paid_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {who.shopId, workOrderId, in.key, i, in.amount, in.method, in.reference, in.notes, in.paidAt, now}).has_value();
        if (!ok)
            return storageFault();
    }
    // Summed from what is stored, which after a merge includes payments recorded on other PCs.
    if (!db.run(QStringLiteral("UPDATE work_orders SET amount_paid_cents = COALESCE((SELECT SUM(amount_cents) FROM payments "
                               "WHERE shop_id = ? AND work_order_id = ?), 0), updated_at = ? WHERE shop_id = ? AND id = ?"),
                {who.shopId, workOrderId, now, who.shopId, workOrderId})
        || !workorders::stamp(db, who, workOrderId)
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("payments"), workOrderId,
                  QStringLiteral("Payments on work order #%1").arg(order->orderNumber)))
        return storageFault();
    const auto after = load(db, who, workOrderId);
    if (!after.ok())
        return after.fault();
    return merge::Saved{*after, conflicts};
}

} // namespace payments
