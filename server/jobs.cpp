#include "jobs.h"

#include "audit.h"
#include "clock.h"
#include "records.h"
#include "rows.h"

#include <QHash>

namespace jobs {

namespace {

struct Part {
    QVariant inventoryId, description;
    double quantity = 1;
    qint64 unitCost = 0; // cents
};

struct Input {
    QString name;
    QVariant category, vehicles, notes;
    double laborHours = 0;
    double sortOrder = 0;
    QList<Part> parts;
};

std::optional<Input> read(Database &db, const Session &who, Fields &body, Fault *fault)
{
    Input in;
    in.name = body.requiredText(QStringLiteral("name"), QStringLiteral("Job name"), limits::kName).trimmed();
    in.category = body.text(QStringLiteral("category"), limits::kName);
    in.vehicles = body.text(QStringLiteral("vehicles"), limits::kLine);
    in.notes = body.text(QStringLiteral("notes"), limits::kLongText);
    in.laborHours = body.numberOr(QStringLiteral("labor_hours"), 0);
    in.sortOrder = body.numberOr(QStringLiteral("sort_order"), 0);
    for (const QJsonValue &v : body.list(QStringLiteral("parts"), limits::kJobParts)) {
        if (!v.isObject()) {
            body.fail(QStringLiteral("Each of parts must be an object."));
            break;
        }
        Fields f(v.toObject());
        Part p;
        p.inventoryId = f.integer(QStringLiteral("inventory_id"));
        p.description = f.textOr(QStringLiteral("description"), limits::kName);
        p.quantity = f.numberOr(QStringLiteral("quantity"), 1);
        p.unitCost = f.moneyOr(QStringLiteral("unit_cost"), 0);
        if (!f.ok()) {
            body.fail(QStringLiteral("A job part is not valid: %1").arg(f.fault().message));
            break;
        }
        in.parts.append(p);
    }
    if (!body.ok()) {
        *fault = body.fault();
        return std::nullopt;
    }
    for (const Part &p : in.parts) {
        if (!p.inventoryId.isValid())
            continue;
        const auto owned = belongsToShop(db, "inventory", who.shopId, p.inventoryId.toLongLong());
        if (!owned) {
            *fault = storageFault();
            return std::nullopt;
        }
        if (!*owned) {
            *fault = {http::BadRequest, QStringLiteral("A job part refers to an inventory part that does not exist.")};
            return std::nullopt;
        }
    }
    return in;
}

// A part linked to inventory shows the inventory's current description, price and stock.
Result<QJsonArray> select(Database &db, const Session &who, const QVariant &onlyId)
{
    QString where = QStringLiteral("WHERE shop_id = ?");
    QVariantList args{who.shopId};
    if (onlyId.isValid()) {
        where += QStringLiteral(" AND id = ?");
        args << onlyId;
    }
    auto q = db.run(QStringLiteral("SELECT id, name, category, vehicles, notes, labor_hours, sort_order, created_at, updated_at FROM jobs %1 "
                                   "ORDER BY sort_order, id").arg(where),
                    args);
    if (!q)
        return storageFault();
    QList<QJsonObject> jobs;
    while (q->next())
        jobs.append(jsonRow(*q));
    QString partWhere = QStringLiteral("WHERE p.shop_id = ?");
    if (onlyId.isValid())
        partWhere += QStringLiteral(" AND p.job_id = ?");
    auto p = db.run(QStringLiteral("SELECT p.job_id, p.id, p.inventory_id, p.description, p.quantity, p.unit_cost_cents, "
                                   "i.id AS i_id, i.description AS i_description, i.part_number AS i_number, i.unit_cost_cents AS i_cost, "
                                   "i.quantity_on_hand AS i_stock "
                                   "FROM job_parts p LEFT JOIN inventory i ON i.id = p.inventory_id AND i.shop_id = p.shop_id %1 "
                                   "ORDER BY p.job_id, p.position").arg(partWhere),
                    args);
    if (!p)
        return storageFault();
    QHash<qint64, QJsonArray> parts;
    while (p->next()) {
        QJsonObject part{{QStringLiteral("id"), p->value(1).toLongLong()},
                         {QStringLiteral("inventory_id"), jsonCell(p->value(2))},
                         {QStringLiteral("description"), jsonCell(p->value(3))},
                         {QStringLiteral("quantity"), p->value(4).toDouble()},
                         {QStringLiteral("unit_cost"), toDollars(p->value(5).toLongLong())},
                         {QStringLiteral("quantity_on_hand"), QJsonValue::Null}};
        if (!p->value(6).isNull()) {
            QStringList words;
            for (int col : {7, 8}) {
                const QString w = p->value(col).toString().trimmed();
                if (!w.isEmpty())
                    words << w;
            }
            part.insert(QStringLiteral("description"), words.join(QLatin1Char(' ')));
            part.insert(QStringLiteral("unit_cost"), toDollars(p->value(9).toLongLong()));
            part.insert(QStringLiteral("quantity_on_hand"), p->value(10).toDouble());
        }
        parts[p->value(0).toLongLong()].append(part);
    }
    QJsonArray out;
    for (QJsonObject &j : jobs) {
        j.insert(QStringLiteral("parts"), parts.value(j.value(QStringLiteral("id")).toInteger()));
        out.append(j);
    }
    return out;
}

std::optional<QJsonObject> fetch(Database &db, const Session &who, qint64 id)
{
    auto r = select(db, who, id);
    if (!r.ok() || r->isEmpty())
        return std::nullopt;
    return r->first().toObject();
}

bool writeParts(Database &db, const Session &who, qint64 jobId, const QList<Part> &parts)
{
    if (!db.run(QStringLiteral("DELETE FROM job_parts WHERE shop_id = ? AND job_id = ?"), {who.shopId, jobId}))
        return false;
    for (int i = 0; i < parts.size(); ++i) {
        const Part &p = parts[i];
        if (!db.run(QStringLiteral("INSERT INTO job_parts (shop_id, job_id, position, inventory_id, description, quantity, unit_cost_cents) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {who.shopId, jobId, i, p.inventoryId, p.description, p.quantity, p.unitCost}))
            return false;
    }
    return true;
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    return select(db, who, QVariant());
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    Fault fault;
    const auto in = read(db, who, body, &fault);
    if (!in)
        return fault;
    const QString now = nowIso();
    auto id = db.insert(QStringLiteral("INSERT INTO jobs (shop_id, name, category, vehicles, notes, labor_hours, sort_order, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        {who.shopId, in->name, in->category, in->vehicles, in->notes, in->laborHours, in->sortOrder, now, now});
    if (!id || !writeParts(db, who, *id, in->parts))
        return storageFault();
    auto j = fetch(db, who, *id);
    if (!j || !audit(db, who, QStringLiteral("create"), QStringLiteral("job"), *id, QStringLiteral("New job %1").arg(in->name)))
        return storageFault();
    return *j;
}

Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto exists = belongsToShop(db, "jobs", who.shopId, id);
    if (!exists)
        return storageFault();
    if (!*exists)
        return notFound(QStringLiteral("job"));
    Fault fault;
    const auto in = read(db, who, body, &fault);
    if (!in)
        return fault;
    if (!db.run(QStringLiteral("UPDATE jobs SET name = ?, category = ?, vehicles = ?, notes = ?, labor_hours = ?, sort_order = ?, updated_at = ? "
                               "WHERE shop_id = ? AND id = ?"),
                {in->name, in->category, in->vehicles, in->notes, in->laborHours, in->sortOrder, nowIso(), who.shopId, id})
        || !writeParts(db, who, id, in->parts))
        return storageFault();
    auto j = fetch(db, who, id);
    if (!j || !audit(db, who, QStringLiteral("update"), QStringLiteral("job"), id, QStringLiteral("Edited job %1").arg(in->name)))
        return storageFault();
    return *j;
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto j = fetch(db, who, id);
    if (!j)
        return notFound(QStringLiteral("job"));
    if (!db.run(QStringLiteral("DELETE FROM jobs WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("job"), id,
                  QStringLiteral("Deleted job %1").arg(j->value(QStringLiteral("name")).toString())))
        return storageFault();
    return done();
}

} // namespace jobs
