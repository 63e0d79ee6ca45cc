#include "customers.h"

#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "records.h"
#include "rows.h"

namespace customers {

namespace {

const QString kSelect = QStringLiteral("SELECT id, first_name, last_name, phone, email, address, created_at, updated_at FROM customers ");

const merge::Shape kShape{{QStringLiteral("first_name"), merge::Kind::Text}, {QStringLiteral("last_name"), merge::Kind::Text},
                          {QStringLiteral("phone"), merge::Kind::Text}, {QStringLiteral("email"), merge::Kind::Text},
                          {QStringLiteral("address"), merge::Kind::Text}};

struct Input {
    QString first, last;
    QVariant phone, email, address;
};

std::optional<Input> read(Fields &body)
{
    Input in;
    in.first = body.textOr(QStringLiteral("first_name"), limits::kName);
    in.last = body.textOr(QStringLiteral("last_name"), limits::kName);
    in.phone = body.text(QStringLiteral("phone"), limits::kPhone);
    in.email = body.text(QStringLiteral("email"), limits::kEmail);
    in.address = body.text(QStringLiteral("address"), limits::kLine);
    if (!body.ok())
        return std::nullopt;
    return in;
}

std::optional<QJsonObject> fetch(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE shop_id = ? AND id = ?"), {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return jsonRow(*q);
}

// Vehicles show their owner's name and work orders the name, phone and e-mail, composed when
// listed: those that show a changed or deleted customer are listed again as changed.
bool stampShownIn(Database &db, qint64 shopId, qint64 seq, qint64 id, bool vehiclesToo)
{
    if (vehiclesToo && !changes::stamp(db, "vehicles", shopId, seq, QStringLiteral("customer_id = ?"), {id}))
        return false;
    return changes::stamp(db, "work_orders", shopId, seq,
                          QStringLiteral("customer_id = ? OR vehicle_id IN (SELECT id FROM vehicles WHERE shop_id = ? AND customer_id = ?)"),
                          {id, shopId, id});
}

bool sameAs(const QJsonObject &a, const QJsonObject &b, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        if (a.value(QLatin1String(k)) != b.value(QLatin1String(k)))
            return false;
    }
    return true;
}

Result<QJsonArray> rows(Database &db, const Session &who, std::optional<qint64> after)
{
    return changes::rows(db, who.shopId, after, kSelect, QString(), QString(), jsonRow);
}

QString nameOf(const QJsonObject &c)
{
    return customerDisplayName(c.value(QStringLiteral("first_name")).toString(), c.value(QStringLiteral("last_name")).toString(),
                               c.value(QStringLiteral("id")).toInteger());
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    return rows(db, who, std::nullopt);
}

Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor)
{
    return changes::since(db, who, cursor, changes::kCustomer, [&](std::optional<qint64> after) { return rows(db, who, after); });
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    const auto in = read(body);
    if (!in)
        return body.fault();
    const QString now = nowIso();
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    auto id = db.insert(QStringLiteral("INSERT INTO customers (shop_id, first_name, last_name, phone, email, address, created_at, updated_at, change_seq) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        {who.shopId, in->first, in->last, in->phone, in->email, in->address, now, now, *seq});
    if (!id)
        return storageFault();
    auto c = fetch(db, who.shopId, *id);
    if (!c || !audit(db, who, QStringLiteral("create"), QStringLiteral("customer"), *id, QStringLiteral("New customer %1").arg(nameOf(*c))))
        return storageFault();
    return *c;
}

Result<merge::Saved> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    auto in = read(body);
    if (!in)
        return body.fault();
    QList<merge::Conflict> conflicts;
    const auto merged = merge::over(kShape, nullptr, body.object(), [&] { return fetch(db, who.shopId, id); },
                                    notFound(QStringLiteral("customer")), &conflicts);
    if (!merged.ok())
        return merged.fault();
    if (*merged) {
        Fields mergedFields(**merged);
        in = read(mergedFields);
        if (!in)
            return mergedFields.fault();
    }
    const auto before = fetch(db, who.shopId, id);
    if (!before)
        return notFound(QStringLiteral("customer"));
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    auto q = db.run(QStringLiteral("UPDATE customers SET first_name = ?, last_name = ?, phone = ?, email = ?, address = ?, updated_at = ?, "
                                   "change_seq = ? WHERE shop_id = ? AND id = ?"),
                    {in->first, in->last, in->phone, in->email, in->address, nowIso(), *seq, who.shopId, id});
    if (!q)
        return storageFault();
    if (q->numRowsAffected() < 1)
        return notFound(QStringLiteral("customer"));
    auto c = fetch(db, who.shopId, id);
    if (!c)
        return storageFault();
    const bool sameName = sameAs(*before, *c, {"first_name", "last_name"});
    if (!(sameName && sameAs(*before, *c, {"phone", "email"})) && !stampShownIn(db, who.shopId, *seq, id, !sameName))
        return storageFault();
    if (!audit(db, who, QStringLiteral("update"), QStringLiteral("customer"), id, QStringLiteral("Edited customer %1").arg(nameOf(*c))))
        return storageFault();
    return merge::Saved{*c, conflicts};
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto c = fetch(db, who.shopId, id);
    if (!c)
        return notFound(QStringLiteral("customer"));
    // Stamped before the delete, while the vehicles still name their owner.
    const auto seq = changes::next(db, who.shopId);
    if (!seq || !stampShownIn(db, who.shopId, *seq, id, true))
        return storageFault();
    if (!db.run(QStringLiteral("DELETE FROM customers WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !changes::tombstone(db, who.shopId, changes::kCustomer, id, *seq)
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("customer"), id, QStringLiteral("Deleted customer %1").arg(nameOf(*c))))
        return storageFault();
    return done();
}

} // namespace customers
