#include "workorders.h"

#include "accounts.h"
#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "records.h"
#include "rows.h"

#include <QHash>
#include <QSqlRecord>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace workorders {

namespace {

const QStringList kStatuses{QStringLiteral("open"), QStringLiteral("in_progress"), QStringLiteral("completed")};

const merge::Shape kShape{{QStringLiteral("vehicle_id"), merge::Kind::Whole},
                          {QStringLiteral("employee_id"), merge::Kind::Whole},
                          {QStringLiteral("status"), merge::Kind::Text, QStringLiteral("open"), kStatuses},
                          {QStringLiteral("complaint"), merge::Kind::Text},
                          {QStringLiteral("diagnosis"), merge::Kind::Text},
                          {QStringLiteral("repair"), merge::Kind::Text},
                          {QStringLiteral("labor"), merge::Kind::Money, 0},
                          {QStringLiteral("advisor_notes"), merge::Kind::Text},
                          {QStringLiteral("technician_notes"), merge::Kind::Text},
                          {QStringLiteral("mileage"), merge::Kind::Number}};

const merge::List kLines{QStringLiteral("parts_lines"), QStringLiteral("line_key"), QStringLiteral("removed_line_keys"),
                         {{QStringLiteral("description"), merge::Kind::Text},
                          {QStringLiteral("quantity"), merge::Kind::Number, 0},
                          {QStringLiteral("unit_cost"), merge::Kind::Money, 0},
                          {QStringLiteral("line_type"), merge::Kind::Text, QStringLiteral("part"), {QStringLiteral("part"), QStringLiteral("labor")}}}};

// Vehicle and customer fields are read live while the vehicle and owner exist, and otherwise from
// the copy taken when the work order was last saved, so deleting either loses nothing.
const QString kSelect = QStringLiteral(
    "SELECT w.id, w.order_number, w.vehicle_id, w.employee_id, w.status, w.complaint, w.diagnosis, w.repair, "
    "w.labor_cents AS labor, w.parts_cents AS parts, w.amount_paid_cents AS amount_paid, w.advisor_notes, w.technician_notes, w.mileage, w.created_at, w.updated_at, w.recall_check, "
    "CASE WHEN v.id IS NULL THEN w.year ELSE v.year END AS year, "
    "CASE WHEN v.id IS NULL THEN w.make ELSE v.make END AS make, "
    "CASE WHEN v.id IS NULL THEN w.model ELSE v.model END AS model, "
    "CASE WHEN v.id IS NULL THEN w.vin ELSE v.vin END AS vin, "
    "CASE WHEN v.id IS NULL THEN w.customer_id ELSE v.customer_id END AS customer_id, "
    "c.id AS c_id, c.first_name AS c_first, c.last_name AS c_last, c.phone AS c_phone, c.email AS c_email, "
    "w.customer_name AS s_name, w.customer_phone AS s_phone, w.customer_email AS s_email, "
    "e.first_name AS e_first, e.last_name AS e_last "
    "FROM work_orders w "
    "LEFT JOIN vehicles v ON v.id = w.vehicle_id "
    "LEFT JOIN customers c ON c.id = (CASE WHEN v.id IS NULL THEN w.customer_id ELSE v.customer_id END) "
    "LEFT JOIN employees e ON e.id = w.employee_id ");

QJsonObject toJson(const QSqlQuery &q)
{
    QJsonObject o = jsonRow(q);
    const bool liveCustomer = !q.value(QStringLiteral("c_id")).isNull();
    if (liveCustomer) {
        o.insert(QStringLiteral("customer_name"), customerDisplayName(q.value(QStringLiteral("c_first")), q.value(QStringLiteral("c_last")),
                                                                      q.value(QStringLiteral("c_id"))));
        o.insert(QStringLiteral("customer_phone"), o.value(QStringLiteral("c_phone")));
        o.insert(QStringLiteral("customer_email"), o.value(QStringLiteral("c_email")));
    } else {
        o.insert(QStringLiteral("customer_name"), o.value(QStringLiteral("s_name")));
        o.insert(QStringLiteral("customer_phone"), o.value(QStringLiteral("s_phone")));
        o.insert(QStringLiteral("customer_email"), o.value(QStringLiteral("s_email")));
    }
    o.insert(QStringLiteral("technician_name"), q.value(QStringLiteral("e_first")).isNull()
                                                    ? QJsonValue(QJsonValue::Null)
                                                    : QJsonValue(fullName(q.value(QStringLiteral("e_first")), q.value(QStringLiteral("e_last")))));
    for (const char *k : {"c_id", "c_first", "c_last", "c_phone", "c_email", "s_name", "s_phone", "s_email", "e_first", "e_last"})
        o.remove(QLatin1String(k));
    o.insert(QStringLiteral("total"), o.value(QStringLiteral("labor")).toInteger() + o.value(QStringLiteral("parts")).toInteger());
    centsToDollars(o, {QStringLiteral("labor"), QStringLiteral("parts"), QStringLiteral("amount_paid"), QStringLiteral("total")});
    const QJsonDocument check = QJsonDocument::fromJson(q.value(QStringLiteral("recall_check")).toString().toUtf8());
    o.insert(QStringLiteral("recall_check"), check.isObject() ? QJsonValue(check.object()) : QJsonValue(QJsonValue::Null));
    return o;
}

// The lines of a batch of work orders as JSON text, one run of text per work order (the inside
// of its parts_lines array), from one query over just their lines.
struct BatchLines {
    QByteArray text;
    QHash<qint64, QPair<qsizetype, qsizetype>> runs; // work order -> offset, length in text

    QByteArrayView of(qint64 order) const
    {
        const auto it = runs.constFind(order);
        return it == runs.constEnd() ? QByteArrayView() : QByteArrayView(text).sliced(it->first, it->second);
    }
};

std::optional<BatchLines> batchLines(Database &db, qint64 shopId, const QList<qint64> &orderIds)
{
    BatchLines out;
    if (orderIds.isEmpty())
        return out;
    QString marks;
    QVariantList args{shopId};
    for (const qint64 id : orderIds) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        args << id;
    }
    auto q = db.run(QStringLiteral("SELECT work_order_id, id, line_key, description, quantity, unit_cost_cents, line_type "
                                   "FROM work_order_lines WHERE shop_id = ? AND work_order_id IN (") + marks
                        + QStringLiteral(") ORDER BY work_order_id, position"),
                    args);
    if (!q)
        return std::nullopt;
    out.text.reserve(orderIds.size() * 1024);
    qint64 current = -1;
    qsizetype start = 0;
    auto close = [&] {
        if (current >= 0)
            out.runs.insert(current, {start, out.text.size() - start});
    };
    while (q->next()) {
        const qint64 order = q->value(0).toLongLong();
        if (order != current) {
            close();
            current = order;
            start = out.text.size();
        } else {
            out.text += ',';
        }
        out.text += "{\"id\":";
        jsontext::appendCell(out.text, q->value(1));
        out.text += ",\"line_key\":";
        jsontext::appendCell(out.text, q->value(2));
        out.text += ",\"description\":";
        jsontext::appendCell(out.text, q->value(3));
        out.text += ",\"quantity\":";
        jsontext::appendCell(out.text, q->value(4));
        out.text += ",\"unit_cost\":";
        jsontext::appendCents(out.text, q->value(5));
        out.text += ",\"line_type\":";
        jsontext::appendCell(out.text, q->value(6));
        out.text += '}';
    }
    close();
    return out;
}

// Writes the work orders of kSelect's rows as JSON text, with the fields toJson() gives them.
class OrderWriter {
public:
    explicit OrderWriter(const QSqlRecord &rec)
    {
        for (int i = 0; i < rec.count(); ++i) {
            const QString name = rec.fieldName(i);
            if (name.startsWith(QLatin1String("c_")) || name.startsWith(QLatin1String("s_")) || name.startsWith(QLatin1String("e_"))
                || name == QLatin1String("recall_check"))
                continue;
            const bool money = name == QLatin1String("labor") || name == QLatin1String("parts") || name == QLatin1String("amount_paid");
            m_plain.append({i, QByteArray("\"") + name.toUtf8() + "\":", money});
        }
        static const char *const names[kDerived] = {"c_id", "c_first", "c_last", "c_phone", "c_email", "s_name",
                                                    "s_phone", "s_email", "e_first", "e_last", "labor", "parts"};
        for (int k = 0; k < kDerived; ++k)
            m_at[k] = rec.indexOf(QLatin1String(names[k]));
        m_id = rec.indexOf(QStringLiteral("id"));
        m_recallCheck = rec.indexOf(QStringLiteral("recall_check"));
    }
    qint64 id(const QSqlQuery &q) const { return q.value(m_id).toLongLong(); }

    // Everything but the closing parts_lines and brace.
    void write(QByteArray &out, const QSqlQuery &q) const
    {
        char sep = '{';
        for (const Column &c : m_plain) {
            out += sep;
            sep = ',';
            out += c.key;
            if (c.money)
                jsontext::appendCents(out, q.value(c.index));
            else
                jsontext::appendCell(out, q.value(c.index));
        }
        auto at = [&](Derived k) { return q.value(m_at[k]); };
        // The owner as the vehicle has it now, or the copy kept once vehicle or owner was deleted.
        const QVariant customerId = at(CustomerId);
        const bool live = !customerId.isNull();
        out += ",\"customer_name\":";
        if (live)
            jsontext::appendString(out, customerDisplayName(at(CustomerFirst), at(CustomerLast), customerId));
        else
            jsontext::appendCell(out, at(SavedName));
        out += ",\"customer_phone\":";
        jsontext::appendCell(out, at(live ? CustomerPhone : SavedPhone));
        out += ",\"customer_email\":";
        jsontext::appendCell(out, at(live ? CustomerEmail : SavedEmail));
        out += ",\"technician_name\":";
        const QVariant first = at(TechnicianFirst);
        if (first.isNull())
            out += "null";
        else
            jsontext::appendString(out, fullName(first, at(TechnicianLast)));
        out += ",\"total\":";
        jsontext::appendCents(out, at(Labor).toLongLong() + at(Parts).toLongLong());
        // Stored as the JSON text it goes out as (written by recallchecks::save).
        out += ",\"recall_check\":";
        const QByteArray check = q.value(m_recallCheck).toString().toUtf8();
        out += check.startsWith('{') ? check : QByteArray("null");
    }

private:
    struct Column {
        int index;
        QByteArray key; // "name":
        bool money;
    };
    // The columns the written fields are worked out from, in the order of names above.
    enum Derived { CustomerId, CustomerFirst, CustomerLast, CustomerPhone, CustomerEmail, SavedName, SavedPhone, SavedEmail,
                   TechnicianFirst, TechnicianLast, Labor, Parts, kDerived };
    QList<Column> m_plain;
    int m_at[kDerived] = {};
    int m_id = 0;
    int m_recallCheck = 0;
};

std::optional<QJsonObject> fetch(Database &db, const Session &who, qint64 id)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE w.shop_id = ? AND w.id = ?"), {who.shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    QJsonObject order = toJson(*q);
    auto lines = db.run(QStringLiteral("SELECT id, line_key, description, quantity, unit_cost_cents AS unit_cost, line_type "
                                       "FROM work_order_lines WHERE shop_id = ? AND work_order_id = ? ORDER BY position"),
                        {who.shopId, id});
    if (!lines)
        return std::nullopt;
    QJsonArray parts;
    while (lines->next()) {
        QJsonObject line = jsonRow(*lines);
        centsToDollars(line, {QStringLiteral("unit_cost")});
        parts.append(line);
    }
    order.insert(QStringLiteral("parts_lines"), parts);
    return order;
}

struct Line {
    QString key; // empty: the server names it when storing
    QVariant description;
    double quantity = 0;
    qint64 unitCost = 0; // cents
    QString type;

    // Rounded per line, so the parts total is the sum of the amounts a printout shows.
    qint64 amount() const { return wholeCents(quantity * double(unitCost)); }
};

struct Input {
    QVariant vehicleId, employeeId, complaint, diagnosis, repair, advisorNotes, technicianNotes, mileage;
    QString status;
    qint64 labor = 0; // cents
    QList<Line> lines;
};

// currentEmployee is the stored assignment (0 for none or a new work order): it stays valid even
// after that employee is removed, so saving such a work order is never refused for it.
std::optional<Input> read(Database &db, const Session &who, Fields &body, qint64 currentEmployee, Fault *fault)
{
    Input in;
    in.vehicleId = body.integer(QStringLiteral("vehicle_id"));
    in.employeeId = body.integer(QStringLiteral("employee_id"));
    in.status = body.choice(QStringLiteral("status"), kStatuses, QStringLiteral("open"));
    in.complaint = body.text(QStringLiteral("complaint"), limits::kLongText);
    in.diagnosis = body.text(QStringLiteral("diagnosis"), limits::kLongText);
    in.repair = body.text(QStringLiteral("repair"), limits::kLongText);
    in.labor = body.moneyOr(QStringLiteral("labor"), 0);
    in.advisorNotes = body.text(QStringLiteral("advisor_notes"), limits::kLongText);
    in.technicianNotes = body.text(QStringLiteral("technician_notes"), limits::kLongText);
    in.mileage = body.number(QStringLiteral("mileage"), 0, Fields::kMaxNumber);
    const QJsonArray lines = body.list(QStringLiteral("parts_lines"), limits::kOrderLines);
    QSet<QString> keys;
    for (const QJsonValue &v : lines) {
        if (!v.isObject()) {
            body.fail(QStringLiteral("Each of parts_lines must be an object."));
            break;
        }
        Fields f(v.toObject());
        Line line;
        line.key = f.text(QStringLiteral("line_key"), limits::kCode).toString();
        line.description = f.textOr(QStringLiteral("description"), limits::kLine);
        line.quantity = f.numberOr(QStringLiteral("quantity"), 0);
        line.unitCost = f.moneyOr(QStringLiteral("unit_cost"), 0);
        const QVariant type = f.text(QStringLiteral("line_type"), limits::kCode);
        line.type = type.toString() == QLatin1String("labor") ? QStringLiteral("labor") : QStringLiteral("part");
        if (f.ok() && !line.key.isEmpty() && keys.contains(line.key))
            f.fail(QStringLiteral("Two lines share the line_key %1.").arg(line.key));
        // Keeps every sum of lines far inside the whole numbers of cents a column holds.
        if (f.ok() && std::fabs(line.quantity * double(line.unitCost)) > Fields::kMaxNumber * 100)
            f.fail(QStringLiteral("its amount must be between -1,000,000,000 and 1,000,000,000."));
        if (!line.key.isEmpty())
            keys.insert(line.key);
        if (!f.ok()) {
            body.fail(QStringLiteral("A part line is not valid: %1").arg(f.fault().message));
            break;
        }
        in.lines.append(line);
    }
    if (!body.ok()) {
        *fault = body.fault();
        return std::nullopt;
    }
    if (in.vehicleId.isValid()) {
        const auto owned = belongsToShop(db, "vehicles", who.shopId, in.vehicleId.toLongLong());
        if (!owned) {
            *fault = storageFault();
            return std::nullopt;
        }
        if (!*owned) {
            *fault = {http::BadRequest, QStringLiteral("That vehicle does not exist.")};
            return std::nullopt;
        }
    }
    // 0 is "no one" for currentEmployee, never an employee that may stay.
    const bool keptAssignment = currentEmployee != 0 && in.employeeId.toLongLong() == currentEmployee;
    if (in.employeeId.isValid() && !keptAssignment && !accounts::isEmployee(db, who.shopId, in.employeeId.toLongLong())) {
        *fault = {http::BadRequest, QStringLiteral("That technician does not exist.")};
        return std::nullopt;
    }
    return in;
}

qint64 partsTotal(const QList<Line> &lines)
{
    qint64 sum = 0;
    for (const Line &l : lines) {
        if (l.type != QLatin1String("labor"))
            sum += l.amount();
    }
    return sum;
}

// The vehicle's and its owner's fields as the work order keeps a copy of them.
std::optional<QVariantList> snapshot(Database &db, const Session &who, const QVariant &vehicleId)
{
    QVariantList out{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    if (!vehicleId.isValid())
        return out;
    auto q = db.run(QStringLiteral("SELECT v.year, v.make, v.model, v.vin, v.customer_id, c.first_name, c.last_name, c.phone, c.email, c.id "
                                   "FROM vehicles v LEFT JOIN customers c ON c.id = v.customer_id WHERE v.shop_id = ? AND v.id = ?"),
                    {who.shopId, vehicleId});
    if (!q)
        return std::nullopt;
    if (!q->next())
        return out;
    out = {q->value(0), q->value(1), q->value(2), q->value(3), q->value(4), QVariant(), q->value(7), q->value(8)};
    if (!q->value(9).isNull())
        out[5] = customerDisplayName(q->value(5), q->value(6), q->value(9));
    return out;
}

bool writeLines(Database &db, const Session &who, qint64 orderId, const QList<Line> &lines)
{
    if (!db.run(QStringLiteral("DELETE FROM work_order_lines WHERE shop_id = ? AND work_order_id = ?"), {who.shopId, orderId}))
        return false;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        const QString key = l.key.isEmpty() ? QLatin1Char('l') + QUuid::createUuid().toString(QUuid::Id128) : l.key;
        if (!db.run(QStringLiteral("INSERT INTO work_order_lines (shop_id, work_order_id, position, line_key, description, quantity, "
                                   "unit_cost_cents, line_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {who.shopId, orderId, i, key, l.description, l.quantity, l.unitCost, l.type}))
            return false;
    }
    return true;
}

// The work orders gone from the list since after: deleted ones, and for the caller's own list
// also those that changed and are no longer theirs (reassigned). Which were theirs before is not
// kept, so others' changed orders are named too; a client drops ids it does not hold.
std::optional<QList<qint64>> deletedSince(Database &db, const Session &who, bool mineOnly, qint64 after)
{
    auto ids = changes::deleted(db, who.shopId, changes::kWorkOrder, after);
    if (!ids || !mineOnly)
        return ids;
    auto q = db.run(QStringLiteral("SELECT id FROM work_orders WHERE shop_id = ? AND change_seq > ? AND (employee_id IS NULL OR employee_id <> ?)"),
                    {who.shopId, after, who.employeeId});
    if (!q)
        return std::nullopt;
    while (q->next())
        ids->append(q->value(0).toLongLong());
    std::sort(ids->begin(), ids->end());
    return ids;
}

} // namespace

Result<Producer> stream(Database &db, const Session &who, bool mineOnly, const std::optional<QString> &since)
{
    // One moment for every batch: an order saved meanwhile is either whole or absent. Begun here,
    // so that a database that fails answers with an error instead of a cut-off list.
    auto snapshot = std::make_shared<Snapshot>(db);
    if (!snapshot->isOpen())
        return storageFault();
    std::optional<changes::Window> window;
    if (since) {
        window = changes::window(db, who.shopId, *since);
        if (!window)
            return storageFault();
    }
    const bool onlyChanged = window && !window->full;
    return Producer([&db, who, mineOnly, snapshot, window, onlyChanged](const Sink &sink) {
        QVariantList args{who.shopId};
        QString where = QStringLiteral("WHERE w.shop_id = ?");
        if (mineOnly) {
            where += QStringLiteral(" AND w.employee_id = ?");
            args << who.employeeId;
        }
        if (onlyChanged) {
            where += QStringLiteral(" AND w.change_seq > ?");
            args << window->after;
        }
        auto q = db.run(kSelect + where + QStringLiteral(" ORDER BY w.id DESC"), args);
        if (!q)
            return false;
        // Orders are held as text until their batch's lines are read.
        constexpr qsizetype kBatch = 500;
        const OrderWriter writer(q->record());
        QList<qint64> ids;
        QList<qsizetype> ends; // where each order's text ends in orders
        QByteArray orders;
        QByteArray out = window ? changes::head(*window) : QByteArray("[");
        bool first = true;
        auto flush = [&] {
            const auto lines = batchLines(db, who.shopId, ids);
            if (!lines)
                return false;
            out.reserve(out.size() + orders.size() + lines->text.size() + ids.size() * 20);
            qsizetype from = 0;
            for (qsizetype i = 0; i < ids.size(); ++i) {
                if (!first)
                    out += ',';
                first = false;
                out.append(QByteArrayView(orders).sliced(from, ends[i] - from));
                from = ends[i];
                out += ",\"parts_lines\":[";
                out.append(lines->of(ids[i]));
                out += "]}";
            }
            ids.clear();
            ends.clear();
            orders.resize(0);
            const bool sent = sink(out);
            out = QByteArray(); // handed over: the next batch starts a buffer of its own
            return sent;
        };
        orders.reserve(kBatch * 1024);
        while (q->next()) {
            writer.write(orders, *q);
            ids.append(writer.id(*q));
            ends.append(orders.size());
            if (ids.size() == kBatch && !flush())
                return false;
        }
        if (!ids.isEmpty() && !flush())
            return false;
        if (!window) {
            out += ']';
            return sink(out);
        }
        QList<qint64> gone;
        if (onlyChanged) {
            const auto deleted = deletedSince(db, who, mineOnly, window->after);
            if (!deleted)
                return false;
            gone = *deleted;
        }
        out += changes::tail(gone);
        return sink(out);
    });
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    Fault fault;
    const auto in = read(db, who, body, 0, &fault);
    if (!in)
        return fault;
    const auto copy = snapshot(db, who, in->vehicleId);
    const auto next = db.scalar(QStringLiteral("UPDATE shops SET next_order_number = next_order_number + 1 WHERE id = ? RETURNING next_order_number"),
                                {who.shopId});
    if (!copy || !next || !next->isValid())
        return storageFault();
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    const QString number = QString::number(next->toLongLong() - 1);
    const QString now = nowIso();
    QVariantList args{who.shopId, number, in->vehicleId, in->employeeId, in->status, in->complaint, in->diagnosis, in->repair,
                      in->labor, partsTotal(in->lines), in->advisorNotes, in->technicianNotes, in->mileage};
    args << *copy << now << now << *seq;
    auto id = db.insert(QStringLiteral("INSERT INTO work_orders (shop_id, order_number, vehicle_id, employee_id, status, complaint, diagnosis, repair, "
                                       "labor_cents, parts_cents, advisor_notes, technician_notes, mileage, year, make, model, vin, customer_id, customer_name, "
                                       "customer_phone, customer_email, created_at, updated_at, change_seq) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        args);
    if (!id || !writeLines(db, who, *id, in->lines))
        return storageFault();
    auto o = fetch(db, who, *id);
    if (!o || !audit(db, who, QStringLiteral("create"), QStringLiteral("work_order"), *id, QStringLiteral("New work order #%1").arg(number)))
        return storageFault();
    return *o;
}

Result<merge::Saved> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto order = ref(db, who, id);
    if (!order.ok())
        return order.fault();
    if (auto refused = checkEditRight(who, *order))
        return *refused;
    Fault fault;
    auto in = read(db, who, body, order->employeeId, &fault);
    if (!in)
        return fault;
    const auto ask = merge::ask(body.object(), &kLines);
    if (!ask.ok())
        return ask.fault();
    QList<merge::Conflict> conflicts;
    if (ask->merges()) {
        const auto current = fetch(db, who, id);
        if (!current)
            return storageFault();
        Fields merged(merge::record(kShape, &kLines, body.object(), *ask, *current, &conflicts));
        in = read(db, who, merged, order->employeeId, &fault);
        if (!in)
            return fault;
    }
    if (!who.canManage() && in->employeeId.toLongLong() != order->employeeId)
        return Fault{http::Forbidden, QStringLiteral("Only an administrator or service writer can change the assigned technician.")};
    const auto copy = snapshot(db, who, in->vehicleId);
    const auto seq = changes::next(db, who.shopId);
    if (!copy || !seq)
        return storageFault();
    QVariantList args{in->vehicleId, in->employeeId, in->status, in->complaint, in->diagnosis, in->repair,
                      in->labor, partsTotal(in->lines), in->advisorNotes, in->technicianNotes, in->mileage};
    // A work order whose vehicle was deleted keeps its last copy rather than losing it; one whose
    // vehicle is taken off by this change drops the old vehicle's and owner's fields with it.
    const bool keepCopy = !in->vehicleId.isValid() && !order->hasVehicle;
    QString sql = QStringLiteral("UPDATE work_orders SET vehicle_id = ?, employee_id = ?, status = ?, complaint = ?, diagnosis = ?, repair = ?, "
                                 "labor_cents = ?, parts_cents = ?, advisor_notes = ?, technician_notes = ?, mileage = ?, ");
    if (!keepCopy) {
        sql += QStringLiteral("year = ?, make = ?, model = ?, vin = ?, customer_id = ?, customer_name = ?, customer_phone = ?, customer_email = ?, ");
        args << *copy;
    }
    sql += QStringLiteral("updated_at = ?, change_seq = ? WHERE shop_id = ? AND id = ?");
    args << nowIso() << *seq << who.shopId << id;
    if (!db.run(sql, args) || !writeLines(db, who, id, in->lines))
        return storageFault();
    auto o = fetch(db, who, id);
    if (!o || !audit(db, who, QStringLiteral("update"), QStringLiteral("work_order"), id, QStringLiteral("Edited work order #%1").arg(order->orderNumber)))
        return storageFault();
    return merge::Saved{*o, conflicts};
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto order = ref(db, who, id);
    if (!order.ok())
        return order.fault();
    const auto seq = changes::next(db, who.shopId);
    if (!seq || !db.run(QStringLiteral("DELETE FROM work_orders WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !changes::tombstone(db, who.shopId, changes::kWorkOrder, id, *seq)
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("work_order"), id, QStringLiteral("Deleted work order #%1").arg(order->orderNumber)))
        return storageFault();
    return done();
}

Result<Ref> ref(Database &db, const Session &who, qint64 id)
{
    auto q = db.run(QStringLiteral("SELECT id, order_number, employee_id, vehicle_id FROM work_orders WHERE shop_id = ? AND id = ?"),
                    {who.shopId, id});
    if (!q)
        return storageFault();
    if (!q->next())
        return notFound(QStringLiteral("work order"));
    return Ref{q->value(0).toLongLong(), q->value(1).toString(), q->value(2).toLongLong(), !q->value(3).isNull()};
}

bool stamp(Database &db, const Session &who, qint64 id)
{
    const auto seq = changes::next(db, who.shopId);
    return seq && changes::stamp(db, "work_orders", who.shopId, *seq, QStringLiteral("id = ?"), {id});
}

std::optional<Fault> checkEditRight(const Session &who, const Ref &order)
{
    if (who.canManage() || (order.employeeId != 0 && order.employeeId == who.employeeId))
        return std::nullopt;
    return Fault{http::Forbidden, QStringLiteral("You can only change work orders assigned to you.")};
}

} // namespace workorders
