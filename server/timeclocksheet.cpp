// The time clock's arithmetic, settings, pay rates and timesheet.

#include "timeclock.h"

#include "accounts.h"
#include "audit.h"
#include "clock.h"
#include "rows.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace timeclock {

namespace {

// Indexed by week_starts_on, with 0 for Sunday as in weekStart(). Only the audit text of
// updateSettings() uses it, after the value there has been held to 0 through 6.
const char *const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// An hourly rate above this is a typing slip, not a wage.
constexpr qint64 kMaxRateCents = 1000000;

// Always UTC, whatever the shop's zone, because rowsOf() compares these strings with the stored
// clock times.
QString iso(qint64 ms)
{
    return isoTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

qint64 msOf(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// The part of the span that lies in [from, to), in milliseconds. A span wholly outside gives a
// negative difference, which the max turns into 0; a span of 10 to 20 against 15 to 30 gives 5.
qint64 within(const Span &a, qint64 from, qint64 to)
{
    return std::max<qint64>(0, std::min(a.end, to) - std::max(a.start, from));
}

// 1234 -> "12.34": hours and money as the export writes them, with no locale and no rounding left.
QString fixed2(qint64 hundredths)
{
    // The remainder is padded to two digits, so 1205 gives "12.05" and not "12.5". Expects a value
    // of zero or more, since a negative remainder would bring its own sign.
    return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// An unknown name gives an invalid QTimeZone rather than an error, so callers must test isValid().
QTimeZone zoneNamed(const QString &name)
{
    return QTimeZone(name.toUtf8());
}

// One row of the timesheet, before it becomes JSON or CSV.
struct Row {
    // 0 marks a row that rowsOf() has not filled in yet.
    qint64 employeeId = 0;
    bool deleted = false;
    QString name;
    // Empty when the employee has no pay rate, which is not the same as a rate of 0; payCents then
    // stays empty too.
    std::optional<qint64> rateCents;
    // All the time found for the whole weeks around the range, not cut to the range; split() does
    // the cutting.
    QList<Span> spans;
    // Entries still running that began before the end of the range.
    int open = 0;
    qint64 regular = 0, overtime = 0; // hundredths of an hour
    std::optional<qint64> payCents;

    qint64 total() const { return regular + overtime; }
};

// Builds the rows that both the JSON timesheet and the CSV export show, so the two agree. It loads
// each entry touching the weeks around the range, groups them by employee, lets split() divide the
// hours, then rounds and prices them. Both from and to are included days.
Result<QList<Row>> rowsOf(Database &db, const Session &who, const Settings &s, const QDate &from, const QDate &to)
{
    // The end is the first moment of the day after to, and is itself outside the range. Going
    // through calendar days keeps a day of 23 or 25 hours whole when the clocks change.
    const qint64 rangeStart = dayStart(from, s.zone), rangeEnd = dayStart(to.addDays(1), s.zone);
    // The whole weeks around the range: overtime depends on the hours before it in the same week.
    const qint64 weeksStart = dayStart(weekStart(from, s.weekStartsOn), s.zone);
    // With weeks starting on Sunday, a range from a Wednesday to the next Tuesday is widened back
    // to the Sunday before it and on to the Sunday after it.
    const qint64 weeksEnd = dayStart(weekStart(to, s.weekStartsOn).addDays(7), s.zone);
    // Picks entries that overlap the weeks, even if they begin before or end after them; a null
    // clock_out is an entry still running. The LEFT JOIN keeps employees without a rate, and
    // deleted employees stay in because their hours were still worked.
    auto q = db.run(QStringLiteral("SELECT t.employee_id, e.first_name, e.last_name, e.deleted_at, r.rate_cents, t.clock_in, t.clock_out "
                                   "FROM time_entries t JOIN employees e ON e.id = t.employee_id "
                                   "LEFT JOIN pay_rates r ON r.shop_id = t.shop_id AND r.employee_id = t.employee_id "
                                   "WHERE t.shop_id = ? AND t.clock_in < ? AND (t.clock_out IS NULL OR t.clock_out > ?)"),
                    {who.shopId, iso(weeksEnd), iso(weeksStart)});
    if (!q)
        return storageFault();
    // Read once, so all running entries are counted up to the same moment.
    const qint64 nowMs = now().toMSecsSinceEpoch();
    QHash<qint64, Row> byEmployee;
    while (q->next()) {
        const qint64 id = q->value(0).toLongLong();
        Row &row = byEmployee[id];
        // The name, rate and deleted flag repeat on each entry of an employee, so they are taken
        // from the first one only.
        if (row.employeeId == 0) {
            row.employeeId = id;
            row.name = fullName(q->value(1), q->value(2));
            row.deleted = !q->value(3).isNull();
            if (!q->value(4).isNull())
                row.rateCents = q->value(4).toLongLong();
        }
        const qint64 start = msOf(q->value(5).toString());
        const bool running = q->value(6).isNull();
        // A running entry counts up to now. The max gives one that starts in the future a length
        // of zero instead of a negative one.
        row.spans.append({start, running ? std::max(start, nowMs) : msOf(q->value(6).toString())});
        if (running && start < rangeEnd)
            ++row.open;
    }
    QList<Row> rows;
    for (Row &row : byEmployee) {
        // split() adds up each week's hours in list order, so the spans must be in time order for
        // the overtime to fall on the latest hours.
        std::sort(row.spans.begin(), row.spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
        const Split hours = split(row.spans, rangeStart, rangeEnd, s);
        // An open entry keeps its row even with no hours yet, so someone who has just clocked in
        // still shows.
        if (hours.total() == 0 && row.open == 0)
            continue; // time only in the parts of the weeks outside the range
        // Rounded before pay, so the export's hours times its rate give its pay.
        const qint64 total = hundredths(hours.total());
        row.overtime = hundredths(hours.overtime);
        // Taken by subtraction so the two columns add up to the total. With 1.005 h of each kind,
        // both would round to 1.01 and sum to 2.02, while the total rounds to 2.01; this way
        // regular becomes 1.00.
        row.regular = total - row.overtime;
        // The factors 2 and 3 stand for 1 and 1.5 doubled, which keeps the sum in integers; 200
        // takes out that doubling and the hundredths of an hour. At 2000 cents, 40.00 h and 2.50 h
        // of overtime give (16000000 + 1500000 + 100) / 200 = 87500 cents.
        if (row.rateCents) // regular x rate + overtime x rate x 1.5, in cents, halves upward
            row.payCents = (row.regular * *row.rateCents * 2 + row.overtime * *row.rateCents * 3 + 100) / 200;
        rows.append(row);
    }
    // The hash yields its rows in no fixed order. The id settles equal names, so the order is the
    // same on each call.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const int c = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.employeeId < b.employeeId;
    });
    return rows;
}

} // namespace

// Gives the stored zone name, even when settings() had to use another zone for the day arithmetic.
QJsonObject Settings::toJson() const
{
    return QJsonObject{{QStringLiteral("week_starts_on"), weekStartsOn},
                       {QStringLiteral("overtime_after_hours"), overtimeAfterHours},
                       {QStringLiteral("time_zone"), timeZone}};
}

// A shop with no settings row gets the defaults of the Settings type, not a fault. The zone in the
// result is always valid, so day arithmetic can use it unchecked.
Result<Settings> settings(Database &db, qint64 shopId)
{
    auto q = db.run(QStringLiteral("SELECT week_starts_on, overtime_after_hours, time_zone FROM timeclock_settings WHERE shop_id = ?"), {shopId});
    if (!q)
        return storageFault();
    Settings s;
    if (q->next()) {
        s.weekStartsOn = q->value(0).toInt();
        s.overtimeAfterHours = q->value(1).toDouble();
        s.timeZone = q->value(2).toString();
    }
    s.zone = zoneNamed(s.timeZone);
    // A zone the system's time zone data no longer knows: the default's days rather than none.
    if (!s.zone.isValid())
        s.zone = zoneNamed(Settings().timeZone);
    // Last resort when the system cannot supply the default zone either.
    if (!s.zone.isValid())
        s.zone = QTimeZone::utc();
    return s;
}

Result<QJsonObject> updateSettings(Database &db, const Session &who, Fields &body)
{
    auto current = settings(db, who.shopId);
    if (!current.ok())
        return current.fault();
    // Starts from the current values, so a field the body leaves out keeps its setting. Only the
    // zone's name is updated here; s.zone keeps the earlier zone, which neither the write nor the
    // reply uses.
    Settings s = *current;
    const QVariant week = body.integer(QStringLiteral("week_starts_on"), 0, 6);
    // 168 is the number of hours in a week. Fractions such as 37.5 are kept.
    const QVariant overtime = body.number(QStringLiteral("overtime_after_hours"), 0, 168);
    const QVariant zone = body.text(QStringLiteral("time_zone"), limits::kCode);
    if (!body.ok())
        return body.fault();
    if (week.isValid())
        s.weekStartsOn = week.toInt();
    if (overtime.isValid())
        s.overtimeAfterHours = overtime.toDouble();
    if (zone.isValid()) {
        const QString name = zone.toString().trimmed();
        // Checked on saving, so a misspelled name is refused here instead of quietly falling back
        // to the default in settings().
        if (name.isEmpty() || !zoneNamed(name).isValid())
            return Fault{http::BadRequest, QStringLiteral("Unknown time zone \"%1\". Use a zone name such as America/Chicago.").arg(name),
                         QStringLiteral("unknown_time_zone")};
        s.timeZone = name;
    }
    // The first save inserts the shop's row and later ones overwrite it. The audit entry is
    // written only if this succeeds, and a failure of either is a storage fault.
    if (!db.run(QStringLiteral("INSERT INTO timeclock_settings (shop_id, week_starts_on, overtime_after_hours, time_zone, updated_at) "
                               "VALUES (?, ?, ?, ?, ?) ON CONFLICT (shop_id) DO UPDATE SET week_starts_on = excluded.week_starts_on, "
                               "overtime_after_hours = excluded.overtime_after_hours, time_zone = excluded.time_zone, "
                               "updated_at = excluded.updated_at"),
                {who.shopId, s.weekStartsOn, s.overtimeAfterHours, s.timeZone, nowIso()})
        || !audit(db, who, QStringLiteral("update"), QStringLiteral("timeclock_settings"), who.shopId,
                  QStringLiteral("Time clock: week starts on %1, overtime after %2 h, time zone %3")
                      .arg(QLatin1String(kWeekdays[s.weekStartsOn]), QLocale::c().toString(s.overtimeAfterHours), s.timeZone)))
        return storageFault();
    return s.toJson();
}

// startOfDay() gives the first moment that exists on the date, which is not midnight in zones
// where a clock change skips it.
qint64 dayStart(const QDate &date, const QTimeZone &zone)
{
    return date.startOfDay(zone).toMSecsSinceEpoch();
}

QDate weekStart(const QDate &date, int weekStartsOn)
{
    // The modulo turns Sunday into 0 to match weekStartsOn. Adding 7 below keeps the remainder
    // from going negative: for a Sunday with weeks starting on Monday, (0 - 1 + 7) % 7 = 6 days
    // back.
    const int weekday = date.dayOfWeek() % 7; // Qt counts Monday 1 ... Sunday 7
    return date.addDays(-((weekday - weekStartsOn + 7) % 7));
}

// Divides the time in [from, to) into regular and overtime, in milliseconds, one week at a time.
// The spans must be sorted by start and must include the work done earlier in the first week, or
// overtime would begin too late.
Split split(const QList<Span> &spans, qint64 from, qint64 to, const Settings &s)
{
    Split out;
    if (spans.isEmpty() || from >= to)
        return out;
    // In milliseconds; 37.5 hours become 135000000.
    const qint64 threshold = std::llround(s.overtimeAfterHours * 3600000);
    // The week holding from, by the date in the shop's zone, so the first week may begin before
    // the range.
    QDate week = weekStart(QDateTime::fromMSecsSinceEpoch(from, s.zone).date(), s.weekStartsOn);
    for (qint64 weekBegin = dayStart(week, s.zone); weekBegin < to;) {
        // Found by date rather than by adding 168 hours, because a week with a clock change is an
        // hour shorter or longer.
        const qint64 weekEnd = dayStart(week.addDays(7), s.zone);
        qint64 worked = 0;
        for (const Span &span : spans) {
            // A shift that runs over the week's boundary is cut there, and each part counts
            // towards its own week.
            const qint64 a = std::max(span.start, weekBegin), b = std::min(span.end, weekEnd);
            if (a >= b)
                continue;
            // Where this stretch passes the week's threshold, if it does.
            const qint64 crossing = worked >= threshold ? a : std::min(b, a + (threshold - worked));
            // With a threshold of 40 h and 38 h worked, a stretch of 5 h crosses after 2 h and
            // gives 2 h regular and 3 h overtime. Once the threshold is reached, crossing equals a
            // and nothing more is regular.
            out.regular += within({a, crossing}, from, to);
            out.overtime += within({crossing, b}, from, to);
            // The whole stretch counts, also the part outside the range, since earlier days of the
            // week use up the regular hours.
            worked += b - a;
        }
        week = week.addDays(7);
        weekBegin = weekEnd;
    }
    return out;
}

qint64 hundredths(qint64 ms)
{
    // A hundredth of an hour is 36000 ms, and adding half of that rounds to the nearest. Twenty
    // minutes give (1200000 + 18000) / 36000 = 33, or 0.33 h.
    return (ms + 18000) / 36000;
}

// Lists the shop's current employees, with a null hourly_rate for those who have none set.
Result<QJsonArray> payRates(Database &db, const Session &who)
{
    auto q = db.run(QStringLiteral("SELECT e.id, e.first_name, e.last_name, r.rate_cents FROM employees e "
                                   "LEFT JOIN pay_rates r ON r.shop_id = e.shop_id AND r.employee_id = e.id "
                                   "WHERE e.shop_id = ? AND e.deleted_at IS NULL"),
                    {who.shopId});
    if (!q)
        return storageFault();
    QList<QJsonObject> list;
    while (q->next()) {
        QJsonObject o{{QStringLiteral("employee_id"), q->value(0).toLongLong()},
                      {QStringLiteral("name"), fullName(q->value(1), q->value(2))},
                      {QStringLiteral("hourly_rate"), q->value(3).isNull() ? QJsonValue() : QJsonValue(toDollars(q->value(3).toLongLong()))}};
        list.append(o);
    }
    // Sorted here: the two databases order text differently.
    std::sort(list.begin(), list.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const int c = QString::compare(a.value(QStringLiteral("name")).toString(), b.value(QStringLiteral("name")).toString(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.value(QStringLiteral("employee_id")).toInteger() < b.value(QStringLiteral("employee_id")).toInteger();
    });
    QJsonArray out;
    for (const QJsonObject &o : list)
        out.append(o);
    return out;
}

// Sets the rate, or removes it when the body gives no valid value for hourly_rate. An employee who
// is deleted or belongs to another shop is reported as not existing.
Result<QJsonObject> setPayRate(Database &db, const Session &who, qint64 employeeId, Fields &body)
{
    auto q = db.run(QStringLiteral("SELECT first_name, last_name FROM employees WHERE shop_id = ? AND id = ? AND deleted_at IS NULL"),
                    {who.shopId, employeeId});
    if (!q)
        return storageFault();
    if (!q->next())
        return Fault{http::NotFound, QStringLiteral("That employee does not exist.")};
    const QString name = fullName(q->value(0), q->value(1));
    const QVariant rate = body.money(QStringLiteral("hourly_rate"));
    if (!body.ok())
        return body.fault();
    if (rate.isValid() && (rate.toLongLong() < 0 || rate.toLongLong() > kMaxRateCents))
        return Fault{http::BadRequest, QStringLiteral("hourly_rate must be between 0 and %1.").arg(kMaxRateCents / 100)};
    // Removing a rate that was never set also succeeds, as the DELETE then simply matches no row.
    const bool stored = rate.isValid()
        ? db.run(QStringLiteral("INSERT INTO pay_rates (shop_id, employee_id, rate_cents, updated_at) VALUES (?, ?, ?, ?) "
                                "ON CONFLICT (shop_id, employee_id) DO UPDATE SET rate_cents = excluded.rate_cents, updated_at = excluded.updated_at"),
                 {who.shopId, employeeId, rate.toLongLong(), nowIso()})
              .has_value()
        : db.run(QStringLiteral("DELETE FROM pay_rates WHERE shop_id = ? AND employee_id = ?"), {who.shopId, employeeId}).has_value();
    const QString summary = rate.isValid() ? QStringLiteral("Pay rate of %1 set to $%2/hr").arg(name, fixed2(rate.toLongLong()))
                                           : QStringLiteral("Pay rate of %1 removed").arg(name);
    if (!stored || !audit(db, who, QStringLiteral("update"), QStringLiteral("pay_rate"), employeeId, summary))
        return storageFault();
    return QJsonObject{{QStringLiteral("employee_id"), employeeId},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("hourly_rate"), rate.isValid() ? QJsonValue(toDollars(rate.toLongLong())) : QJsonValue()}};
}

// The settings go into the reply beside the rows, so a reader sees which week start, threshold and
// zone the hours rest on.
Result<QJsonObject> timesheet(Database &db, const Session &who, const QDate &from, const QDate &to)
{
    const auto s = settings(db, who.shopId);
    if (!s.ok())
        return s.fault();
    const auto rows = rowsOf(db, who, *s, from, to);
    if (!rows.ok())
        return rows.fault();
    QJsonArray employees;
    for (const Row &row : *rows) {
        // A deleted employee keeps the name and hours but gets a null id. A missing rate or pay is
        // null too, not 0.
        employees.append(QJsonObject{
            {QStringLiteral("employee_id"), row.deleted ? QJsonValue() : QJsonValue(row.employeeId)},
            {QStringLiteral("employee_name"), row.name},
            {QStringLiteral("regular_hours"), double(row.regular) / 100},
            {QStringLiteral("overtime_hours"), double(row.overtime) / 100},
            {QStringLiteral("hours"), double(row.total()) / 100},
            {QStringLiteral("hourly_rate"), row.rateCents ? QJsonValue(toDollars(*row.rateCents)) : QJsonValue()},
            {QStringLiteral("estimated_pay"), row.payCents ? QJsonValue(toDollars(*row.payCents)) : QJsonValue()},
            {QStringLiteral("open_entries"), row.open},
        });
    }
    QJsonObject out = s->toJson();
    out.insert(QStringLiteral("from"), from.toString(Qt::ISODate));
    out.insert(QStringLiteral("to"), to.toString(Qt::ISODate));
    out.insert(QStringLiteral("employees"), employees);
    return out;
}

QByteArray csvCell(const QString &text)
{
    QString cell = text;
    // A spreadsheet runs a cell that starts like a formula; the quote mark makes it plain text.
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && formulaStart.contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    // Quoting comes after the formula mark, so the mark ends up inside the quotes: =1,2 becomes
    // "'=1,2". Quotes within the text are doubled, as CSV readers expect.
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r')))
        cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return cell.toUtf8();
}

Result<QByteArray> timesheetCsv(Database &db, const Session &who, const QDate &from, const QDate &to)
{
    const auto s = settings(db, who.shopId);
    if (!s.ok())
        return s.fault();
    const auto rows = rowsOf(db, who, *s, from, to);
    if (!rows.ok())
        return rows.fault();
    // The byte-order mark makes spreadsheet programs read the names as UTF-8.
    QByteArray out = "\xEF\xBB\xBF";
    // Encodes each cell before joining, so the commas added here are the only ones that separate
    // cells. Every line ends in CRLF, the last one included.
    auto line = [&out](const QStringList &cells) {
        QByteArrayList encoded;
        for (const QString &c : cells)
            encoded << csvCell(c);
        out += encoded.join(',') + "\r\n";
    };
    line({QStringLiteral("Employee"), QStringLiteral("Regular hours"), QStringLiteral("Overtime hours"), QStringLiteral("Total hours"),
          QStringLiteral("Hourly rate"), QStringLiteral("Estimated pay")});
    // An employee without a rate gets empty cells for rate and pay, so they are not read as zero.
    for (const Row &row : *rows)
        line({row.name, fixed2(row.regular), fixed2(row.overtime), fixed2(row.total()), row.rateCents ? fixed2(*row.rateCents) : QString(),
              row.payCents ? fixed2(*row.payCents) : QString()});
    return out;
}

} // namespace timeclock
