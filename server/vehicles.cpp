#include "vehicles.h"

#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "records.h"
#include "rows.h"

namespace vehicles {

namespace {

const QStringList kTextFields{
    QStringLiteral("make"), QStringLiteral("model"), QStringLiteral("vin"), QStringLiteral("plate"),
    QStringLiteral("trim"), QStringLiteral("series"), QStringLiteral("body_class"), QStringLiteral("drive_type"),
    QStringLiteral("transmission_style"), QStringLiteral("transmission_speeds"), QStringLiteral("transmission_model"),
    QStringLiteral("engine_model"), QStringLiteral("displacement_liters"), QStringLiteral("cylinders"),
    QStringLiteral("fuel_type"), QStringLiteral("engine_brake_hp")};

// The decoded fields are short names like make and model; the VIN and plate have their own caps.
int maxLength(const QString &field)
{
    if (field == QLatin1String("vin"))
        return limits::kVin;
    if (field == QLatin1String("plate"))
        return limits::kCode;
    return limits::kName;
}

merge::Shape shape()
{
    merge::Shape s{{QStringLiteral("customer_id"), merge::Kind::Whole}, {QStringLiteral("year"), merge::Kind::Whole},
                   {QStringLiteral("mileage"), merge::Kind::Number}};
    for (const QString &f : kTextFields)
        s.append({f, merge::Kind::Text});
    return s;
}

QString selectSql()
{
    QStringList cols{QStringLiteral("v.id"), QStringLiteral("v.customer_id"), QStringLiteral("v.year"), QStringLiteral("v.mileage")};
    for (const QString &f : kTextFields)
        cols << QStringLiteral("v.") + f;
    cols << QStringLiteral("v.created_at") << QStringLiteral("v.updated_at")
         << QStringLiteral("c.first_name AS owner_first") << QStringLiteral("c.last_name AS owner_last");
    return QStringLiteral("SELECT %1 FROM vehicles v LEFT JOIN customers c ON c.id = v.customer_id ").arg(cols.join(QStringLiteral(", ")));
}

QJsonObject toJson(const QSqlQuery &q)
{
    QJsonObject o = jsonRow(q);
    o.remove(QStringLiteral("owner_first"));
    o.remove(QStringLiteral("owner_last"));
    o.insert(QStringLiteral("customer_name"),
             q.value(QStringLiteral("customer_id")).isNull()
                 ? QJsonValue(QJsonValue::Null)
                 : QJsonValue(customerDisplayName(q.value(QStringLiteral("owner_first")), q.value(QStringLiteral("owner_last")),
                                                  q.value(QStringLiteral("customer_id")))));
    return o;
}

std::optional<QJsonObject> fetch(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(selectSql() + QStringLiteral("WHERE v.shop_id = ? AND v.id = ?"), {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return toJson(*q);
}

QString titleOf(const QJsonObject &v)
{
    QStringList parts;
    for (const char *k : {"year", "make", "model"}) {
        const QJsonValue x = v.value(QLatin1String(k));
        const QString s = x.isDouble() ? QString::number(x.toInteger()) : x.toString().trimmed();
        if (!s.isEmpty())
            parts << s;
    }
    return parts.isEmpty() ? QStringLiteral("Vehicle #%1").arg(v.value(QStringLiteral("id")).toInteger()) : parts.join(QLatin1Char(' '));
}

// The bound values in the order customer_id, year, mileage, then kTextFields.
std::optional<QVariantList> read(Database &db, const Session &who, Fields &body, Fault *fault)
{
    QVariantList values;
    const QVariant customerId = body.integer(QStringLiteral("customer_id"));
    values << customerId << body.integer(QStringLiteral("year"), limits::kFirstYear, limits::lastYear())
           << body.number(QStringLiteral("mileage"), 0, Fields::kMaxNumber);
    for (const QString &f : kTextFields)
        values << body.text(f, maxLength(f));
    if (!body.ok()) {
        *fault = body.fault();
        return std::nullopt;
    }
    if (customerId.isValid()) {
        const auto owned = belongsToShop(db, "customers", who.shopId, customerId.toLongLong());
        if (!owned) {
            *fault = storageFault();
            return std::nullopt;
        }
        if (!*owned) {
            *fault = {http::BadRequest, QStringLiteral("That customer does not exist.")};
            return std::nullopt;
        }
    }
    return values;
}

Result<QJsonArray> rows(Database &db, const Session &who, std::optional<qint64> after)
{
    return changes::rows(db, who.shopId, after, selectSql(), QStringLiteral("v."), QString(), toJson);
}

// Work orders show their vehicle's year, make, model and VIN and its owner, composed when listed.
bool stampOrders(Database &db, qint64 shopId, qint64 seq, qint64 id)
{
    return changes::stamp(db, "work_orders", shopId, seq, QStringLiteral("vehicle_id = ?"), {id});
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    return rows(db, who, std::nullopt);
}

Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor)
{
    return changes::since(db, who, cursor, changes::kVehicle, [&](std::optional<qint64> after) { return rows(db, who, after); });
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    Fault fault;
    const auto values = read(db, who, body, &fault);
    if (!values)
        return fault;
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    const QString now = nowIso();
    QStringList cols{QStringLiteral("customer_id"), QStringLiteral("year"), QStringLiteral("mileage")};
    cols << kTextFields;
    QVariantList args{who.shopId};
    args << *values << now << now << *seq;
    const QString marks = QStringLiteral("?, ").repeated(cols.size() + 4).chopped(2);
    auto id = db.insert(QStringLiteral("INSERT INTO vehicles (shop_id, %1, created_at, updated_at, change_seq) VALUES (%2) RETURNING id")
                            .arg(cols.join(QStringLiteral(", ")), marks),
                        args);
    if (!id)
        return storageFault();
    auto v = fetch(db, who.shopId, *id);
    if (!v || !audit(db, who, QStringLiteral("create"), QStringLiteral("vehicle"), *id, QStringLiteral("New vehicle %1").arg(titleOf(*v))))
        return storageFault();
    return *v;
}

Result<merge::Saved> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto exists = belongsToShop(db, "vehicles", who.shopId, id);
    if (!exists)
        return storageFault();
    if (!*exists)
        return notFound(QStringLiteral("vehicle"));
    Fault fault;
    auto values = read(db, who, body, &fault);
    if (!values)
        return fault;
    QList<merge::Conflict> conflicts;
    const auto merged = merge::over(shape(), nullptr, body.object(), [&] { return fetch(db, who.shopId, id); },
                                    storageFault(), &conflicts);
    if (!merged.ok())
        return merged.fault();
    if (*merged) {
        Fields mergedFields(**merged);
        values = read(db, who, mergedFields, &fault);
        if (!values)
            return fault;
    }
    const auto before = fetch(db, who.shopId, id);
    const auto seq = changes::next(db, who.shopId);
    if (!before || !seq)
        return storageFault();
    QStringList sets{QStringLiteral("customer_id = ?"), QStringLiteral("year = ?"), QStringLiteral("mileage = ?")};
    for (const QString &f : kTextFields)
        sets << f + QStringLiteral(" = ?");
    QVariantList args = *values;
    args << nowIso() << *seq << who.shopId << id;
    if (!db.run(QStringLiteral("UPDATE vehicles SET %1, updated_at = ?, change_seq = ? WHERE shop_id = ? AND id = ?").arg(sets.join(QStringLiteral(", "))),
                args))
        return storageFault();
    auto v = fetch(db, who.shopId, id);
    if (!v)
        return storageFault();
    bool shownChanged = false;
    for (const char *k : {"year", "make", "model", "vin", "customer_id"})
        shownChanged = shownChanged || before->value(QLatin1String(k)) != v->value(QLatin1String(k));
    if (shownChanged && !stampOrders(db, who.shopId, *seq, id))
        return storageFault();
    if (!audit(db, who, QStringLiteral("update"), QStringLiteral("vehicle"), id, QStringLiteral("Edited vehicle %1").arg(titleOf(*v))))
        return storageFault();
    return merge::Saved{*v, conflicts};
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto v = fetch(db, who.shopId, id);
    if (!v)
        return notFound(QStringLiteral("vehicle"));
    // Its work orders now show the copy they keep.
    const auto seq = changes::next(db, who.shopId);
    if (!seq || !stampOrders(db, who.shopId, *seq, id))
        return storageFault();
    if (!db.run(QStringLiteral("DELETE FROM vehicles WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !changes::tombstone(db, who.shopId, changes::kVehicle, id, *seq)
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("vehicle"), id, QStringLiteral("Deleted vehicle %1").arg(titleOf(*v))))
        return storageFault();
    return done();
}

} // namespace vehicles
