#include "checklist.h"

#include "audit.h"
#include "changes.h"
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

Result<QJsonArray> rows(Database &db, const Session &who, std::optional<qint64> after)
{
    QVariantList args{who.shopId};
    QString where = QStringLiteral("WHERE shop_id = ? ");
    if (after) {
        where += QStringLiteral("AND change_seq > ? ");
        args << *after;
    }
    auto q = db.run(kSelect + where + QStringLiteral("ORDER BY sort_order, id"), args);
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(toJson(*q));
    return out;
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    return rows(db, who, std::nullopt);
}

Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor)
{
    return changes::since(db, who, cursor, changes::kChecklistItem, [&](std::optional<qint64> after) { return rows(db, who, after); });
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    const auto values = read(body);
    if (!values)
        return body.fault();
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    QVariantList args{who.shopId};
    args << *values << *seq;
    auto id = db.insert(QStringLiteral("INSERT INTO inspection_items (shop_id, category, name, measure_label, sort_order, active, change_seq) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id"),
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
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    QVariantList args = *values;
    args << *seq << who.shopId << id;
    auto q = db.run(QStringLiteral("UPDATE inspection_items SET category = ?, name = ?, measure_label = ?, sort_order = ?, active = ?, "
                                   "change_seq = ? WHERE shop_id = ? AND id = ?"),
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
    // Inspections keep their own copy of each item (item_id is a plain number), so none changes.
    const auto seq = changes::next(db, who.shopId);
    if (!seq || !db.run(QStringLiteral("DELETE FROM inspection_items WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !changes::tombstone(db, who.shopId, changes::kChecklistItem, id, *seq)
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("inspection_item"), id,
                  QStringLiteral("Deleted checklist item %1").arg(item->value(QStringLiteral("name")).toString())))
        return storageFault();
    return done();
}

} // namespace checklist
