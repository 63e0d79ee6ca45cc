#include "customers.h"

#include "audit.h"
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

QString nameOf(const QJsonObject &c)
{
    return customerDisplayName(c.value(QStringLiteral("first_name")).toString(), c.value(QStringLiteral("last_name")).toString(),
                               c.value(QStringLiteral("id")).toInteger());
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE shop_id = ? ORDER BY id"), {who.shopId});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(jsonRow(*q));
    return out;
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    const auto in = read(body);
    if (!in)
        return body.fault();
    const QString now = nowIso();
    auto id = db.insert(QStringLiteral("INSERT INTO customers (shop_id, first_name, last_name, phone, email, address, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        {who.shopId, in->first, in->last, in->phone, in->email, in->address, now, now});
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
    auto q = db.run(QStringLiteral("UPDATE customers SET first_name = ?, last_name = ?, phone = ?, email = ?, address = ?, updated_at = ? "
                                   "WHERE shop_id = ? AND id = ?"),
                    {in->first, in->last, in->phone, in->email, in->address, nowIso(), who.shopId, id});
    if (!q)
        return storageFault();
    if (q->numRowsAffected() < 1)
        return notFound(QStringLiteral("customer"));
    auto c = fetch(db, who.shopId, id);
    if (!c || !audit(db, who, QStringLiteral("update"), QStringLiteral("customer"), id, QStringLiteral("Edited customer %1").arg(nameOf(*c))))
        return storageFault();
    return merge::Saved{*c, conflicts};
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto c = fetch(db, who.shopId, id);
    if (!c)
        return notFound(QStringLiteral("customer"));
    if (!db.run(QStringLiteral("DELETE FROM customers WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("customer"), id, QStringLiteral("Deleted customer %1").arg(nameOf(*c))))
        return storageFault();
    return done();
}

} // namespace customers
