#include "inspections.h"

#include "audit.h"
#include "clock.h"
#include "rows.h"
#include "workorders.h"

#include <QHash>
#include <QSet>

namespace inspections {

namespace {

const QStringList kStatuses{QStringLiteral("in_progress"), QStringLiteral("completed")};
const QStringList kConditions{QStringLiteral("green"), QStringLiteral("yellow"), QStringLiteral("red"), QStringLiteral("na")};
const QStringList kDecisions{QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("declined")};

const merge::Shape kShape{{QStringLiteral("technician_id"), merge::Kind::Whole},
                          {QStringLiteral("status"), merge::Kind::Text, QStringLiteral("in_progress"), kStatuses},
                          {QStringLiteral("notes"), merge::Kind::Text}};

const merge::List kResults{QStringLiteral("results"), QStringLiteral("result_key"), QStringLiteral("removed_result_keys"),
                           {{QStringLiteral("item_id"), merge::Kind::Whole},
                            {QStringLiteral("category"), merge::Kind::Text},
                            {QStringLiteral("name"), merge::Kind::Text},
                            {QStringLiteral("condition"), merge::Kind::Text},
                            {QStringLiteral("measurement"), merge::Kind::Text},
                            {QStringLiteral("notes"), merge::Kind::Text},
                            {QStringLiteral("recommendation"), merge::Kind::Text},
                            {QStringLiteral("estimate"), merge::Kind::Money, 0},
                            {QStringLiteral("decision"), merge::Kind::Text, QStringLiteral("pending"), kDecisions},
                            {QStringLiteral("sort_order"), merge::Kind::Number, 0}}};

Result<QJsonValue> load(Database &db, const Session &who, qint64 workOrderId)
{
    auto q = db.run(QStringLiteral("SELECT i.id, i.work_order_id, i.technician_id, i.status, i.notes, i.started_at, i.completed_at, "
                                   "i.created_at, i.updated_at, e.first_name AS e_first, e.last_name AS e_last "
                                   "FROM inspections i LEFT JOIN employees e ON e.id = i.technician_id "
                                   "WHERE i.shop_id = ? AND i.work_order_id = ?"),
                    {who.shopId, workOrderId});
    if (!q)
        return storageFault();
    if (!q->next())
        return QJsonValue(QJsonValue::Null);
    QJsonObject o = jsonRow(*q);
    o.remove(QStringLiteral("e_first"));
    o.remove(QStringLiteral("e_last"));
    o.insert(QStringLiteral("technician_name"), q->value(QStringLiteral("e_first")).isNull()
                                                    ? QJsonValue(QJsonValue::Null)
                                                    : QJsonValue(fullName(q->value(QStringLiteral("e_first")), q->value(QStringLiteral("e_last")))));
    auto r = db.run(QStringLiteral("SELECT id, result_key, item_id, category, name, condition, measurement, notes, recommendation, estimate_cents AS estimate, "
                                   "decision, decided_by_name, decided_at, resolved_work_order_id, sort_order "
                                   "FROM inspection_results WHERE shop_id = ? AND inspection_id = ? ORDER BY sort_order, id"),
                    {who.shopId, o.value(QStringLiteral("id")).toInteger()});
    if (!r)
        return storageFault();
    QJsonArray results;
    while (r->next()) {
        QJsonObject result = jsonRow(*r);
        centsToDollars(result, {QStringLiteral("estimate")});
        results.append(result);
    }
    o.insert(QStringLiteral("results"), results);
    return QJsonValue(o);
}

struct ResultInput {
    QString key;
    QVariant itemId, category, name, condition, measurement, notes, recommendation;
    qint64 estimate = 0; // cents
    double sortOrder = 0;
    QString decision;
};

struct Stored {
    qint64 id = 0;
    QString decision;
    bool fromChecklist = false; // has an item_id

    bool pending() const { return decision == QLatin1String("pending"); }
    // Technicians may take off only the custom results that nobody has decided on yet; the
    // checklist's items and decided recommendations stay even when their list leaves them out.
    bool removableBy(const Session &who) const { return who.canManage() || (!fromChecklist && pending()); }
};

struct Sheet {
    QVariant technicianId;
    QString status;
    QVariant notes;
    QList<ResultInput> results;
};

Result<Sheet> read(Database &db, const Session &who, Fields &body)
{
    Sheet sheet;
    sheet.technicianId = body.integer(QStringLiteral("technician_id"));
    sheet.status = body.choice(QStringLiteral("status"), kStatuses, QStringLiteral("in_progress"));
    sheet.notes = body.text(QStringLiteral("notes"), limits::kLongText);
    QSet<QString> keys;
    for (const QJsonValue &v : body.list(QStringLiteral("results"), limits::kInspectionResults)) {
        if (!v.isObject()) {
            body.fail(QStringLiteral("Each of results must be an object."));
            break;
        }
        Fields f(v.toObject());
        ResultInput in;
        in.key = f.requiredText(QStringLiteral("result_key"), QStringLiteral("result_key"), limits::kCode);
        in.itemId = f.integer(QStringLiteral("item_id"));
        in.category = f.text(QStringLiteral("category"), limits::kName);
        in.name = f.textOr(QStringLiteral("name"), limits::kName);
        const QVariant condition = f.text(QStringLiteral("condition"), limits::kCode);
        if (condition.isValid() && !kConditions.contains(condition.toString()))
            f.fail(QStringLiteral("condition must be one of: %1.").arg(kConditions.join(QStringLiteral(", "))));
        in.condition = condition;
        in.measurement = f.text(QStringLiteral("measurement"), limits::kCode);
        in.notes = f.text(QStringLiteral("notes"), limits::kLongText);
        in.recommendation = f.text(QStringLiteral("recommendation"), limits::kLongText);
        in.estimate = f.moneyOr(QStringLiteral("estimate"), 0);
        in.decision = f.choice(QStringLiteral("decision"), kDecisions, QStringLiteral("pending"));
        in.sortOrder = f.numberOr(QStringLiteral("sort_order"), 0);
        if (f.ok() && keys.contains(in.key))
            f.fail(QStringLiteral("Two results share the result_key %1.").arg(in.key));
        if (!f.ok()) {
            body.fail(QStringLiteral("An inspection result is not valid: %1").arg(f.fault().message));
            break;
        }
        keys.insert(in.key);
        sheet.results.append(in);
    }
    if (!body.ok())
        return body.fault();
    if (sheet.technicianId.isValid()) {
        auto known = db.scalar(QStringLiteral("SELECT COUNT(*) FROM employees WHERE shop_id = ? AND id = ?"), {who.shopId, sheet.technicianId});
        if (!known)
            return storageFault();
        if (known->toLongLong() == 0)
            return Fault{http::BadRequest, QStringLiteral("That technician does not exist.")};
    }
    return sheet;
}

} // namespace

Result<QJsonValue> get(Database &db, const Session &who, qint64 workOrderId)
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
    if (auto refused = workorders::checkEditRight(who, *order))
        return *refused;

    auto sheet = read(db, who, body);
    if (!sheet.ok())
        return sheet.fault();
    const auto ask = merge::ask(body.object(), &kResults);
    if (!ask.ok())
        return ask.fault();
    QList<merge::Conflict> conflicts;
    if (ask->merges()) {
        const auto current = load(db, who, workOrderId);
        if (!current.ok())
            return current.fault();
        const QJsonObject stored = current->isObject() ? current->toObject() : QJsonObject{{kResults.name, QJsonArray()}};
        Fields merged(merge::record(kShape, &kResults, body.object(), *ask, stored, &conflicts));
        sheet = read(db, who, merged);
        if (!sheet.ok())
            return sheet.fault();
    }
    const QVariant technicianId = sheet->technicianId;
    const QString status = sheet->status;
    const QVariant notes = sheet->notes;
    const QList<ResultInput> &results = sheet->results;
    QSet<QString> keys;
    for (const ResultInput &in : results)
        keys.insert(in.key);

    const QString now = nowIso();
    auto existing = db.run(QStringLiteral("SELECT id, status, started_at, completed_at FROM inspections WHERE shop_id = ? AND work_order_id = ?"),
                           {who.shopId, workOrderId});
    if (!existing)
        return storageFault();
    qint64 inspectionId = 0;
    if (existing->next()) {
        inspectionId = existing->value(0).toLongLong();
        const bool wasCompleted = existing->value(1).toString() == QLatin1String("completed");
        const QVariant startedAt = existing->value(2).isNull() ? QVariant(now) : existing->value(2);
        QVariant completedAt;
        if (status == QLatin1String("completed"))
            completedAt = wasCompleted && !existing->value(3).isNull() ? existing->value(3) : QVariant(now);
        if (!db.run(QStringLiteral("UPDATE inspections SET technician_id = ?, status = ?, notes = ?, started_at = ?, completed_at = ?, updated_at = ? "
                                   "WHERE shop_id = ? AND id = ?"),
                    {technicianId, status, notes, startedAt, completedAt, now, who.shopId, inspectionId}))
            return storageFault();
    } else {
        const QVariant completedAt = status == QLatin1String("completed") ? QVariant(now) : QVariant();
        auto id = db.insert(QStringLiteral("INSERT INTO inspections (shop_id, work_order_id, technician_id, status, notes, started_at, completed_at, "
                                           "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                            {who.shopId, workOrderId, technicianId, status, notes, now, completedAt, now, now});
        if (!id)
            return storageFault();
        inspectionId = *id;
    }

    QHash<QString, Stored> stored;
    auto old = db.run(QStringLiteral("SELECT id, result_key, decision, item_id FROM inspection_results WHERE shop_id = ? AND inspection_id = ?"),
                      {who.shopId, inspectionId});
    if (!old)
        return storageFault();
    while (old->next())
        stored.insert(old->value(1).toString(), Stored{old->value(0).toLongLong(), old->value(2).toString(), !old->value(3).isNull()});

    for (const auto &[key, s] : stored.asKeyValueRange()) {
        if (keys.contains(key) || !s.removableBy(who))
            continue;
        if (!db.run(QStringLiteral("DELETE FROM inspection_results WHERE shop_id = ? AND id = ?"), {who.shopId, s.id}))
            return storageFault();
    }
    for (ResultInput in : results) {
        const auto found = stored.constFind(in.key);
        const bool known = found != stored.constEnd();
        // Only administrators and service writers decide on recommendations.
        if (!who.canManage())
            in.decision = known ? found->decision : QStringLiteral("pending");
        const bool pending = in.decision == QLatin1String("pending");
        const QVariant byName = pending ? QVariant() : QVariant(who.name);
        const QVariant at = pending ? QVariant() : QVariant(now);
        if (known) {
            QVariantList args{in.category, in.name, in.condition, in.measurement, in.notes, in.decision, in.sortOrder};
            QString extra;
            // A technician can't turn a checklist item into a removable custom one.
            if (who.canManage()) {
                extra += QStringLiteral(", item_id = ?");
                args << in.itemId;
            }
            // What was decided on stays as decided: only those who decide change its price or work.
            if (who.canManage() || found->pending()) {
                extra += QStringLiteral(", recommendation = ?, estimate_cents = ?");
                args << in.recommendation << in.estimate;
            }
            if (found->decision != in.decision) {
                extra += QStringLiteral(", decided_by_name = ?, decided_at = ?");
                args << byName << at;
            }
            args << who.shopId << found->id;
            if (!db.run(QStringLiteral("UPDATE inspection_results SET category = ?, name = ?, condition = ?, measurement = ?, notes = ?, "
                                       "decision = ?, sort_order = ?%1 WHERE shop_id = ? AND id = ?")
                            .arg(extra),
                        args))
                return storageFault();
        } else {
            QVariantList args{who.shopId, inspectionId, in.key, in.itemId, in.category, in.name, in.condition, in.measurement, in.notes,
                              in.recommendation, in.estimate, in.decision, in.sortOrder};
            args << byName << at;
            if (!db.run(QStringLiteral("INSERT INTO inspection_results (shop_id, inspection_id, result_key, item_id, category, name, condition, "
                                       "measurement, notes, recommendation, estimate_cents, decision, sort_order, decided_by_name, decided_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        args))
                return storageFault();
        }
    }
    // The work order goes out again with its inspection, so nothing the list derives from it is stale.
    if (!workorders::stamp(db, who, workOrderId)
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("inspection"), workOrderId,
               QStringLiteral("Inspection on work order #%1").arg(order->orderNumber)))
        return storageFault();
    const auto after = load(db, who, workOrderId);
    if (!after.ok())
        return after.fault();
    return merge::Saved{*after, conflicts};
}

} // namespace inspections
