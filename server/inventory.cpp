#include "inventory.h"

#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "records.h"
#include "rows.h"

namespace inventory {

namespace {

const QString kSelect = QStringLiteral("SELECT id, part_number, description, quantity_on_hand, reorder_threshold, unit_cost_cents AS unit_cost, "
                                       "created_at, updated_at FROM inventory ");

QJsonObject toJson(const QSqlQuery &q)
{
    QJsonObject o = jsonRow(q);
    centsToDollars(o, {QStringLiteral("unit_cost")});
    return o;
}

const merge::Shape kShape{{QStringLiteral("part_number"), merge::Kind::Text},
                          {QStringLiteral("description"), merge::Kind::Text},
                          {QStringLiteral("quantity_on_hand"), merge::Kind::Number, 0},
                          {QStringLiteral("reorder_threshold"), merge::Kind::Number},
                          {QStringLiteral("unit_cost"), merge::Kind::Money, 0}};

std::optional<QVariantList> read(Fields &body)
{
    QVariantList values{body.text(QStringLiteral("part_number"), limits::kCode), body.textOr(QStringLiteral("description"), limits::kName),
                        body.numberOr(QStringLiteral("quantity_on_hand"), 0), body.number(QStringLiteral("reorder_threshold")),
                        body.moneyOr(QStringLiteral("unit_cost"), 0)};
    if (!body.ok())
        return std::nullopt;
    return values;
}

std::optional<QJsonObject> fetch(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE shop_id = ? AND id = ?"), {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return toJson(*q);
}

QString label(const QJsonObject &p)
{
    return p.value(QStringLiteral("description")).toString();
}

Result<QJsonArray> rows(Database &db, const Session &who, std::optional<qint64> after)
{
    return changes::rows(db, who.shopId, after, kSelect, QString(), QString(), toJson);
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    return rows(db, who, std::nullopt);
}

Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor)
{
    return changes::since(db, who, cursor, changes::kInventory, [&](std::optional<qint64> after) { return rows(db, who, after); });
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    const auto values = read(body);
    if (!values)
        return body.fault();
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    const QString now = nowIso();
    QVariantList args{who.shopId};
    args << *values << now << now << *seq;
    auto id = db.insert(QStringLiteral("INSERT INTO inventory (shop_id, part_number, description, quantity_on_hand, reorder_threshold, unit_cost_cents, "
                                       "created_at, updated_at, change_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        args);
    if (!id)
        return storageFault();
    auto p = fetch(db, who.shopId, *id);
    if (!p || !audit(db, who, QStringLiteral("create"), QStringLiteral("inventory"), *id, QStringLiteral("New part %1").arg(label(*p))))
        return storageFault();
    return *p;
}

Result<merge::Saved> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    auto values = read(body);
    if (!values)
        return body.fault();
    QList<merge::Conflict> conflicts;
    const auto merged = merge::over(kShape, nullptr, body.object(), [&] { return fetch(db, who.shopId, id); },
                                    notFound(QStringLiteral("part")), &conflicts);
    if (!merged.ok())
        return merged.fault();
    if (*merged) {
        Fields mergedFields(**merged);
        values = read(mergedFields);
        if (!values)
            return mergedFields.fault();
    }
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    QVariantList args = *values;
    args << nowIso() << *seq << who.shopId << id;
    auto q = db.run(QStringLiteral("UPDATE inventory SET part_number = ?, description = ?, quantity_on_hand = ?, reorder_threshold = ?, "
                                   "unit_cost_cents = ?, updated_at = ?, change_seq = ? WHERE shop_id = ? AND id = ?"),
                    args);
    if (!q)
        return storageFault();
    if (q->numRowsAffected() < 1)
        return notFound(QStringLiteral("part"));
    auto p = fetch(db, who.shopId, id);
    if (!p || !audit(db, who, QStringLiteral("update"), QStringLiteral("inventory"), id, QStringLiteral("Edited part %1").arg(label(*p))))
        return storageFault();
    return merge::Saved{*p, conflicts};
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto p = fetch(db, who.shopId, id);
    if (!p)
        return notFound(QStringLiteral("part"));
    const auto seq = changes::next(db, who.shopId);
    if (!seq || !db.run(QStringLiteral("DELETE FROM inventory WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !changes::tombstone(db, who.shopId, changes::kInventory, id, *seq)
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("inventory"), id, QStringLiteral("Deleted part %1").arg(label(*p))))
        return storageFault();
    return done();
}

} // namespace inventory
