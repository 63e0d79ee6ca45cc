#include "checklist.h"

#include "audit.h"
#include "records.h"
#include "rows.h"

namespace checklist {

namespace {

const QString kSelect = QStringLiteral("SELECT id, category, name, measure_label, sort_order, active FROM inspection_items ");

std::optional<QVariantList> read(Fields &body)
{
    const QString category = body.requiredText(QStringLiteral("category"), QStringLiteral("Category"), limits::kName);
    const QString name = body.requiredText(QStringLiteral("name"), QStringLiteral("Item name"), limits::kName);
    QVariantList values{category, name, body.text(QStringLiteral("measure_label"), limits::kCode), body.numberOr(QStringLiteral("sort_order"), 0),
                        body.flag(QStringLiteral("active"), true) ? 1 : 0};
    if (!body.ok())
        return std::nullopt;
    return values;
}

QJsonObject toJson(const QSqlQuery &q)
{
    QJsonObject o = jsonRow(q);
    toBool(o, {QStringLiteral("active")});
    return o;
}

std::optional<QJsonObject> fetch(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE shop_id = ? AND id = ?"), {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return toJson(*q);
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE shop_id = ? ORDER BY sort_order, id"), {who.shopId});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(toJson(*q));
    return out;
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    const auto values = read(body);
    if (!values)
        return body.fault();
    QVariantList args{who.shopId};
    args << *values;
    auto id = db.insert(QStringLiteral("INSERT INTO inspection_items (shop_id, category, name, measure_label, sort_order, active) "
                                       "VALUES (?, ?, ?, ?, ?, ?) RETURNING id"),
                        args);
    if (!id)
        return storageFault();
    auto item = fetch(db, who.shopId, *id);
    if (!item || !audit(db, who, QStringLiteral("create"), QStringLiteral("inspection_item"), *id,
                        QStringLiteral("New checklist item %1").arg(values->at(1).toString())))
        return storageFault();
    return *item;
}

Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto values = read(body);
    if (!values)
        return body.fault();
    QVariantList args = *values;
    args << who.shopId << id;
    auto q = db.run(QStringLiteral("UPDATE inspection_items SET category = ?, name = ?, measure_label = ?, sort_order = ?, active = ? "
                                   "WHERE shop_id = ? AND id = ?"),
                    args);
    if (!q)
        return storageFault();
    if (q->numRowsAffected() < 1)
        return notFound(QStringLiteral("checklist item"));
    auto item = fetch(db, who.shopId, id);
    if (!item || !audit(db, who, QStringLiteral("update"), QStringLiteral("inspection_item"), id,
                        QStringLiteral("Edited checklist item %1").arg(values->at(1).toString())))
        return storageFault();
    return *item;
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto item = fetch(db, who.shopId, id);
    if (!item)
        return notFound(QStringLiteral("checklist item"));
    if (!db.run(QStringLiteral("DELETE FROM inspection_items WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("inspection_item"), id,
                  QStringLiteral("Deleted checklist item %1").arg(item->value(QStringLiteral("name")).toString())))
        return storageFault();
    return done();
}

} // namespace checklist
