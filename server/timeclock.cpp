#include "timeclock.h"

#include "accounts.h"
#include "audit.h"
#include "clock.h"
#include "records.h"
#include "rows.h"

#include <QJsonDocument>

#include <algorithm>

namespace timeclock {

namespace {

std::function<QDateTime()> &clockSource()
{
    static std::function<QDateTime()> source;
    return source;
}

const QString kSelect = QStringLiteral(
    "SELECT t.id, t.employee_id, e.first_name, e.last_name, t.clock_in, t.clock_out, t.work_order_id, w.order_number, t.note, "
    "t.source, t.edited_at FROM time_entries t JOIN employees e ON e.id = t.employee_id "
    "LEFT JOIN work_orders w ON w.id = t.work_order_id AND w.shop_id = t.shop_id ");

qint64 msOf(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

double hoursOf(qint64 ms)
{
    return double(hundredths(ms)) / 100;
}

// An entry as the client lists it; an open entry's hours run up to now.
QJsonObject entryJson(const QSqlQuery &q, qint64 nowMs)
{
    const QString in = q.value(4).toString();
    const QVariant out = q.value(5);
    const qint64 start = msOf(in);
    const qint64 end = out.isNull() ? nowMs : msOf(out.toString());
    return QJsonObject{
        {QStringLiteral("id"), q.value(0).toLongLong()},
        {QStringLiteral("employee_id"), q.value(1).toLongLong()},
        {QStringLiteral("employee_name"), fullName(q.value(2), q.value(3))},
        {QStringLiteral("clock_in"), in},
        {QStringLiteral("clock_out"), jsonCell(out)},
        {QStringLiteral("hours"), hoursOf(std::max<qint64>(0, end - start))},
        {QStringLiteral("work_order_id"), jsonCell(q.value(6))},
        {QStringLiteral("work_order_number"), jsonCell(q.value(7))},
        {QStringLiteral("note"), jsonCell(q.value(8))},
        {QStringLiteral("source"), q.value(9).toString()},
        {QStringLiteral("edited_at"), jsonCell(q.value(10))},
    };
}

std::optional<QJsonObject> fetch(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE t.shop_id = ? AND t.id = ?"), {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return entryJson(*q, now().toMSecsSinceEpoch());
}

// The employee's open entry; an invalid id when off the clock, nullopt when the read failed.
std::optional<std::pair<qint64, QString>> openEntryOf(Database &db, qint64 shopId, qint64 employeeId)
{
    auto q = db.run(QStringLiteral("SELECT id, clock_in FROM time_entries WHERE shop_id = ? AND employee_id = ? AND clock_out IS NULL"),
                    {shopId, employeeId});
    if (!q)
        return std::nullopt;
    if (!q->next())
        return std::pair<qint64, QString>{0, QString()};
    return std::pair<qint64, QString>{q->value(0).toLongLong(), q->value(1).toString()};
}

// Whether [in, out) meets another of the employee's entries; an open one runs on without end.
std::optional<bool> overlaps(Database &db, qint64 shopId, qint64 employeeId, qint64 exceptId, const QString &in, const QVariant &out)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM time_entries WHERE shop_id = ? AND employee_id = ? AND id <> ? "
                                 "AND (clock_out IS NULL OR clock_out > ?)");
    QVariantList args{shopId, employeeId, exceptId, in};
    if (!out.isNull()) {
        sql += QStringLiteral(" AND clock_in < ?");
        args << out;
    }
    const auto n = db.scalar(sql, args);
    if (!n)
        return std::nullopt;
    return n->toLongLong() > 0;
}

Fault overlapFault()
{
    return {http::BadRequest, QStringLiteral("This time overlaps another time entry of the same employee. Fix or delete that one first."),
            QStringLiteral("time_overlap")};
}

Fault notClockedIn()
{
    return {http::Conflict, QStringLiteral("You're not clocked in."), QStringLiteral("not_clocked_in")};
}

// A time with its offset (or Z), in UTC; nullopt when absent, null or refused (the body then says why).
std::optional<QDateTime> readTime(Fields &body, const QString &key, const QString &label)
{
    const QVariant v = body.text(key, limits::kCode);
    if (!body.ok() || !v.isValid() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
    // A time without an offset would be read in the server's own zone, which means nothing here.
    if (!t.isValid() || t.timeSpec() == Qt::LocalTime) {
        body.fail(QStringLiteral("%1 must be a date and time with its UTC offset, such as 2025-03-03T14:30:00Z.").arg(label));
        return std::nullopt;
    }
    return t.toUTC();
}

// A work order id of the shop, or null for shop time.
std::optional<QVariant> readWorkOrder(Database &db, const Session &who, Fields &body, Fault *fault)
{
    const QVariant id = body.integer(QStringLiteral("work_order_id"));
    if (!body.ok()) {
        *fault = body.fault();
        return std::nullopt;
    }
    if (!id.isValid())
        return QVariant();
    const auto owned = belongsToShop(db, "work_orders", who.shopId, id.toLongLong());
    if (!owned) {
        *fault = storageFault();
        return std::nullopt;
    }
    if (!*owned) {
        *fault = {http::BadRequest, QStringLiteral("That work order does not exist.")};
        return std::nullopt;
    }
    return id;
}

QString orderLabel(const QJsonObject &entry)
{
    const QJsonValue number = entry.value(QStringLiteral("work_order_number"));
    return number.isString() ? QStringLiteral("RO #%1").arg(number.toString()) : QStringLiteral("shop time");
}

bool record(Database &db, const Session &who, const QJsonObject &entry, const QString &action, const QString &summary)
{
    return audit(db, who, action, QStringLiteral("time_entry"), entry.value(QStringLiteral("id")).toInteger(), summary);
}

// What an administrator sends for an entry.
struct Input {
    QString clockIn;
    QVariant clockOut; // null: still on the clock
    QVariant workOrderId;
    QVariant note;
    QString reason;
};

std::optional<Input> readInput(Database &db, const Session &who, Fields &body, Fault *fault)
{
    Input in;
    const auto start = readTime(body, QStringLiteral("clock_in"), QStringLiteral("Clock in"));
    const auto end = readTime(body, QStringLiteral("clock_out"), QStringLiteral("Clock out"));
    const QVariant note = body.text(QStringLiteral("note"), limits::kLine);
    in.reason = body.requiredText(QStringLiteral("reason"), QStringLiteral("A reason for the change"), limits::kLine).trimmed();
    if (body.ok() && !start)
        body.fail(QStringLiteral("Clock in is required."));
    if (!body.ok()) {
        *fault = body.fault();
        return std::nullopt;
    }
    const QDateTime nowTime = now();
    if (*start > nowTime) {
        *fault = {http::BadRequest, QStringLiteral("Clock in can't be in the future.")};
        return std::nullopt;
    }
    if (end && *end <= *start) {
        *fault = {http::BadRequest, QStringLiteral("Clock out must be after clock in."), QStringLiteral("time_reversed")};
        return std::nullopt;
    }
    if (end && *end > nowTime) {
        *fault = {http::BadRequest, QStringLiteral("Clock out can't be in the future. Leave it empty while still on the clock.")};
        return std::nullopt;
    }
    const auto order = readWorkOrder(db, who, body, fault);
    if (!order)
        return std::nullopt;
    in.clockIn = isoTime(*start);
    in.clockOut = end ? QVariant(isoTime(*end)) : QVariant();
    in.workOrderId = *order;
    in.note = note.isValid() && !note.toString().trimmed().isEmpty() ? QVariant(note.toString().trimmed()) : QVariant();
    return in;
}

// The part of an entry its history shows.
QJsonObject stateOf(const QJsonObject &entry)
{
    QJsonObject o;
    for (const char *k : {"clock_in", "clock_out", "work_order_id", "work_order_number", "note"})
        o.insert(QLatin1String(k), entry.value(QLatin1String(k)));
    return o;
}

QVariant stateText(const std::optional<QJsonObject> &state)
{
    return state ? QVariant(QString::fromUtf8(QJsonDocument(stateOf(*state)).toJson(QJsonDocument::Compact))) : QVariant();
}

bool keepChange(Database &db, const Session &who, qint64 entryId, qint64 employeeId, const QString &action, const QString &reason,
                const std::optional<QJsonObject> &before, const std::optional<QJsonObject> &after)
{
    return db.run(QStringLiteral("INSERT INTO time_entry_changes (shop_id, entry_id, employee_id, action, changed_by, changed_by_name, "
                                 "changed_at, reason, before_state, after_state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {who.shopId, entryId, employeeId, action, who.employeeId, nonNull(who.name), nowIso(), reason, stateText(before),
                   stateText(after)})
        .has_value();
}

Result<QJsonObject> startEntry(Database &db, const Session &who, const QString &at, const QVariant &workOrderId)
{
    const auto id = db.insert(QStringLiteral("INSERT INTO time_entries (shop_id, employee_id, clock_in, clock_out, work_order_id, note, "
                                             "source, edited_at, created_at) VALUES (?, ?, ?, NULL, ?, NULL, 'clock', NULL, ?) RETURNING id"),
                              {who.shopId, who.employeeId, at, orNull(workOrderId), nowIso()});
    if (!id)
        return storageFault();
    const auto entry = fetch(db, who.shopId, *id);
    if (!entry)
        return storageFault();
    return *entry;
}

} // namespace

void setClock(std::function<QDateTime()> clock)
{
    clockSource() = std::move(clock);
}

QDateTime now()
{
    const auto &source = clockSource();
    return source ? source().toUTC() : QDateTime::currentDateTimeUtc();
}

Result<QJsonObject> status(Database &db, const Session &who)
{
    const auto s = settings(db, who.shopId);
    if (!s.ok())
        return s.fault();
    const qint64 nowMs = now().toMSecsSinceEpoch();
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, s->zone).date();
    const QDate week = weekStart(today, s->weekStartsOn);
    const Span todaySpan{dayStart(today, s->zone), dayStart(today.addDays(1), s->zone)};
    const Span weekSpan{dayStart(week, s->zone), dayStart(week.addDays(7), s->zone)};

    auto q = db.run(kSelect + QStringLiteral("WHERE t.shop_id = ? AND t.employee_id = ? AND t.clock_in < ? "
                                             "AND (t.clock_out IS NULL OR t.clock_out > ?) ORDER BY t.clock_in"),
                    {who.shopId, who.employeeId, isoTime(QDateTime::fromMSecsSinceEpoch(weekSpan.end, Qt::UTC)),
                     isoTime(QDateTime::fromMSecsSinceEpoch(weekSpan.start, Qt::UTC))});
    if (!q)
        return storageFault();
    qint64 todayMs = 0, weekMs = 0;
    QJsonValue open = QJsonValue::Null;
    auto within = [](const Span &a, const Span &b) { return std::max<qint64>(0, std::min(a.end, b.end) - std::max(a.start, b.start)); };
    while (q->next()) {
        const qint64 start = msOf(q->value(4).toString());
        const bool running = q->value(5).isNull();
        const Span span{start, running ? std::max(start, nowMs) : msOf(q->value(5).toString())};
        todayMs += within(span, todaySpan);
        weekMs += within(span, weekSpan);
        if (running)
            open = entryJson(*q, nowMs);
    }
    if (open.isNull()) {
        // An open entry begun after this week (a clock set back) still shows as running.
        auto o = db.run(kSelect + QStringLiteral("WHERE t.shop_id = ? AND t.employee_id = ? AND t.clock_out IS NULL"),
                        {who.shopId, who.employeeId});
        if (!o)
            return storageFault();
        if (o->next())
            open = entryJson(*o, nowMs);
    }
    return QJsonObject{{QStringLiteral("open"), open},
                       {QStringLiteral("today_hours"), hoursOf(todayMs)},
                       {QStringLiteral("week_hours"), hoursOf(weekMs)},
                       {QStringLiteral("overtime_after_hours"), s->overtimeAfterHours},
                       {QStringLiteral("week_starts_on"), s->weekStartsOn},
                       {QStringLiteral("time_zone"), s->timeZone}};
}

Result<QJsonArray> entries(Database &db, const Session &who, const QDate &from, const QDate &to, std::optional<qint64> employeeId)
{
    const auto s = settings(db, who.shopId);
    if (!s.ok())
        return s.fault();
    QVariantList args{who.shopId, isoTime(QDateTime::fromMSecsSinceEpoch(dayStart(to.addDays(1), s->zone), Qt::UTC)),
                      isoTime(QDateTime::fromMSecsSinceEpoch(dayStart(from, s->zone), Qt::UTC))};
    QString where = QStringLiteral("WHERE t.shop_id = ? AND t.clock_in < ? AND (t.clock_out IS NULL OR t.clock_out > ?) ");
    if (employeeId) {
        where += QStringLiteral("AND t.employee_id = ? ");
        args << *employeeId;
    }
    auto q = db.run(kSelect + where + QStringLiteral("ORDER BY t.clock_in DESC, t.id DESC"), args);
    if (!q)
        return storageFault();
    const qint64 nowMs = now().toMSecsSinceEpoch();
    QJsonArray out;
    while (q->next())
        out.append(entryJson(*q, nowMs));
    return out;
}

Result<QJsonArray> openEntries(Database &db, const Session &who)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE t.shop_id = ? AND t.clock_out IS NULL ORDER BY t.clock_in, t.id"), {who.shopId});
    if (!q)
        return storageFault();
    const qint64 nowMs = now().toMSecsSinceEpoch();
    QJsonArray out;
    while (q->next())
        out.append(entryJson(*q, nowMs));
    return out;
}

Result<QJsonObject> clockIn(Database &db, const Session &who, Fields &body)
{
    Fault fault;
    const auto order = readWorkOrder(db, who, body, &fault);
    if (!order)
        return fault;
    // Changes run one at a time (and an index allows one open entry per employee), so nothing
    // opens another entry between this look and the insert.
    const auto open = openEntryOf(db, who.shopId, who.employeeId);
    if (!open)
        return storageFault();
    if (open->first)
        return Fault{http::Conflict, QStringLiteral("You're already clocked in."), QStringLiteral("already_clocked_in")};
    const QString at = isoTime(now());
    const auto clash = overlaps(db, who.shopId, who.employeeId, 0, at, QVariant());
    if (!clash)
        return storageFault();
    if (*clash)
        return Fault{http::Conflict, QStringLiteral("Your time already runs past this moment. Ask an admin to fix it."), QStringLiteral("time_overlap")};
    auto entry = startEntry(db, who, at, *order);
    if (!entry.ok())
        return entry;
    if (!record(db, who, *entry, QStringLiteral("clock_in"), QStringLiteral("Clocked in on %1").arg(orderLabel(*entry))))
        return storageFault();
    return entry;
}

Result<QJsonObject> clockOut(Database &db, const Session &who)
{
    const auto open = openEntryOf(db, who.shopId, who.employeeId);
    if (!open)
        return storageFault();
    if (!open->first)
        return notClockedIn();
    // Never before its own start, whatever the clock says.
    const QString at = std::max(isoTime(now()), open->second);
    if (!db.run(QStringLiteral("UPDATE time_entries SET clock_out = ? WHERE shop_id = ? AND id = ?"), {at, who.shopId, open->first}))
        return storageFault();
    const auto entry = fetch(db, who.shopId, open->first);
    if (!entry || !record(db, who, *entry, QStringLiteral("clock_out"), QStringLiteral("Clocked out")))
        return storageFault();
    return *entry;
}

Result<QJsonObject> switchTo(Database &db, const Session &who, Fields &body)
{
    Fault fault;
    const auto order = readWorkOrder(db, who, body, &fault);
    if (!order)
        return fault;
    const auto open = openEntryOf(db, who.shopId, who.employeeId);
    if (!open)
        return storageFault();
    if (!open->first)
        return notClockedIn();
    // The same instant ends one and starts the next, so no time falls between them.
    const QString at = std::max(isoTime(now()), open->second);
    if (!db.run(QStringLiteral("UPDATE time_entries SET clock_out = ? WHERE shop_id = ? AND id = ?"), {at, who.shopId, open->first}))
        return storageFault();
    auto entry = startEntry(db, who, at, *order);
    if (!entry.ok())
        return entry;
    if (!record(db, who, *entry, QStringLiteral("clock_switch"), QStringLiteral("Switched to %1").arg(orderLabel(*entry))))
        return storageFault();
    return entry;
}

Result<QJsonObject> addEntry(Database &db, const Session &who, Fields &body)
{
    const QVariant employee = body.integer(QStringLiteral("employee_id"));
    if (body.ok() && !employee.isValid())
        body.fail(QStringLiteral("Choose the employee."));
    if (!body.ok())
        return body.fault();
    const qint64 employeeId = employee.toLongLong();
    if (!accounts::isEmployee(db, who.shopId, employeeId))
        return Fault{http::BadRequest, QStringLiteral("That employee does not exist.")};
    Fault fault;
    const auto in = readInput(db, who, body, &fault);
    if (!in)
        return fault;
    const auto clash = overlaps(db, who.shopId, employeeId, 0, in->clockIn, in->clockOut);
    if (!clash)
        return storageFault();
    if (*clash)
        return overlapFault();
    const auto id = db.insert(QStringLiteral("INSERT INTO time_entries (shop_id, employee_id, clock_in, clock_out, work_order_id, note, "
                                             "source, edited_at, created_at) VALUES (?, ?, ?, ?, ?, ?, 'manual', NULL, ?) RETURNING id"),
                              {who.shopId, employeeId, in->clockIn, orNull(in->clockOut), orNull(in->workOrderId), orNull(in->note), nowIso()});
    if (!id)
        return storageFault();
    const auto entry = fetch(db, who.shopId, *id);
    if (!entry || !keepChange(db, who, *id, employeeId, QStringLiteral("add"), in->reason, std::nullopt, *entry)
        || !record(db, who, *entry, QStringLiteral("create"),
                   QStringLiteral("Added time for %1: %2").arg(entry->value(QStringLiteral("employee_name")).toString(), in->reason)))
        return storageFault();
    return *entry;
}

Result<QJsonObject> editEntry(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto before = fetch(db, who.shopId, id);
    if (!before)
        return notFound(QStringLiteral("time entry"));
    const qint64 employeeId = before->value(QStringLiteral("employee_id")).toInteger();
    Fault fault;
    const auto in = readInput(db, who, body, &fault);
    if (!in)
        return fault;
    const auto clash = overlaps(db, who.shopId, employeeId, id, in->clockIn, in->clockOut);
    if (!clash)
        return storageFault();
    if (*clash)
        return overlapFault();
    if (!db.run(QStringLiteral("UPDATE time_entries SET clock_in = ?, clock_out = ?, work_order_id = ?, note = ?, edited_at = ? "
                               "WHERE shop_id = ? AND id = ?"),
                {in->clockIn, orNull(in->clockOut), orNull(in->workOrderId), orNull(in->note), nowIso(), who.shopId, id}))
        return storageFault();
    const auto after = fetch(db, who.shopId, id);
    if (!after || !keepChange(db, who, id, employeeId, QStringLiteral("edit"), in->reason, before, after)
        || !record(db, who, *after, QStringLiteral("update"),
                   QStringLiteral("Fixed time of %1: %2").arg(after->value(QStringLiteral("employee_name")).toString(), in->reason)))
        return storageFault();
    return *after;
}

Done removeEntry(Database &db, const Session &who, qint64 id, Fields &body)
{
    const QString reason = body.requiredText(QStringLiteral("reason"), QStringLiteral("A reason for the deletion"), limits::kLine).trimmed();
    if (!body.ok())
        return body.fault();
    const auto before = fetch(db, who.shopId, id);
    if (!before)
        return notFound(QStringLiteral("time entry"));
    const qint64 employeeId = before->value(QStringLiteral("employee_id")).toInteger();
    if (!db.run(QStringLiteral("DELETE FROM time_entries WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !keepChange(db, who, id, employeeId, QStringLiteral("delete"), reason, before, std::nullopt)
        || !record(db, who, *before, QStringLiteral("delete"),
                   QStringLiteral("Deleted time of %1: %2").arg(before->value(QStringLiteral("employee_name")).toString(), reason)))
        return storageFault();
    return done();
}

Result<QJsonArray> changesOf(Database &db, const Session &who, qint64 entryId)
{
    auto q = db.run(QStringLiteral("SELECT id, entry_id, action, changed_by_name, changed_at, reason, before_state, after_state "
                                   "FROM time_entry_changes WHERE shop_id = ? AND entry_id = ? ORDER BY id"),
                    {who.shopId, entryId});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next()) {
        QJsonObject o{{QStringLiteral("id"), q->value(0).toLongLong()},
                      {QStringLiteral("entry_id"), q->value(1).toLongLong()},
                      {QStringLiteral("action"), q->value(2).toString()},
                      {QStringLiteral("changed_by_name"), q->value(3).toString()},
                      {QStringLiteral("changed_at"), q->value(4).toString()},
                      {QStringLiteral("reason"), q->value(5).toString()}};
        // Absent, not null, where there is no such side: an addition has no before.
        if (!q->value(6).isNull())
            o.insert(QStringLiteral("before"), QJsonDocument::fromJson(q->value(6).toString().toUtf8()).object());
        if (!q->value(7).isNull())
            o.insert(QStringLiteral("after"), QJsonDocument::fromJson(q->value(7).toString().toUtf8()).object());
        out.append(o);
    }
    return out;
}

} // namespace timeclock
