/*
 * Turns the time clock's JSON into fixed record types and builds the two JSON bodies that go back.
 * Apart from spans, a record that arrives as something other than an object is read as an empty
 * object, so its fields count as missing and nothing fails. The list functions pass a
 * single-record reader to normList, so a record is read by the same rules alone or in a list. No
 * state is kept between calls.
 */
#include "timeclock/timerecords.h"

#include "records/list.h"
#include "records/values.h"

#include <QJsonArray>

namespace {

// A missing key yields an undefined value, so each converter called on the result decides what
// absence turns into.
QJsonValue field(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key));
}

std::optional<TimeSpan> normSpan(const QJsonValue& value)
{
    // A side that isn't an object stays none, distinct from a span without times; changeSpanText
    // relies on that to tell whether both sides are known.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    return TimeSpan{str(field(o, "clock_in")), str(field(o, "clock_out"))};
}

TimesheetRow normTimesheetRow(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TimesheetRow row;
    // Kept optional, unlike the id in a pay rate: the timesheet marks a row without an id as a
    // deleted employee's.
    row.employee_id = intOrNull(field(o, "employee_id"));
    row.employee_name = strOr(field(o, "employee_name"));
    row.regular_hours = num(field(o, "regular_hours"));
    row.overtime_hours = num(field(o, "overtime_hours"));
    row.hours = num(field(o, "hours"));
    row.hourly_rate = numOrNull(field(o, "hourly_rate"));
    row.estimated_pay = numOrNull(field(o, "estimated_pay"));
    row.open_entries = int(intOf(field(o, "open_entries")));
    return row;
}

TimeChange normTimeChange(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TimeChange change;
    change.id = intOf(field(o, "id"));
    change.action = strOr(field(o, "action"));
    change.changed_by_name = strOr(field(o, "changed_by_name"));
    change.changed_at = str(field(o, "changed_at"));
    change.reason = strOr(field(o, "reason"));
    change.before = normSpan(field(o, "before"));
    change.after = normSpan(field(o, "after"));
    return change;
}

PayRate normPayRate(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return PayRate{intOf(field(o, "employee_id")), strOr(field(o, "name")), numOrNull(field(o, "hourly_rate"))};
}

} // namespace

TimeEntry normTimeEntry(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TimeEntry e;
    e.id = intOf(field(o, "id"));
    e.employee_id = intOf(field(o, "employee_id"));
    e.employee_name = strOr(field(o, "employee_name"));
    e.clock_in = str(field(o, "clock_in"));
    // isOpen() only asks whether a value is present, so a blank end must become none or the entry
    // would count as finished.
    e.clock_out = blankToNull(str(field(o, "clock_out")));
    e.hours = num(field(o, "hours"));
    e.work_order_id = intOrNull(field(o, "work_order_id"));
    e.work_order_number = blankToNull(str(field(o, "work_order_number")));
    e.note = blankToNull(str(field(o, "note")));
    e.source = strOr(field(o, "source"));
    e.edited_at = blankToNull(str(field(o, "edited_at")));
    return e;
}

QList<TimeEntry> normTimeEntries(const QJsonValue& value)
{
    return normList(value, normTimeEntry);
}

TimeClockStatus normTimeClockStatus(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TimeClockStatus status;
    // Without this check a null `open` would be read as an entry with id 0 and no end, which looks
    // like someone on the clock.
    if (const QJsonValue open = field(o, "open"); open.isObject())
        status.open = normTimeEntry(open);
    status.today_hours = num(field(o, "today_hours"));
    status.week_hours = num(field(o, "week_hours"));
    status.overtime_after_hours = num(field(o, "overtime_after_hours"), 40);
    return status;
}

TimeClockSettings normTimeClockSettings(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TimeClockSettings settings;
    // The range is checked on the 64-bit value before narrowing, so a huge number can't wrap into
    // 0-6. 6 stays 6, while 7 and -1 become 0. weekStart() counts on this range.
    const qint64 day = intOf(field(o, "week_starts_on"));
    settings.week_starts_on = day >= 0 && day <= 6 ? int(day) : 0;
    settings.overtime_after_hours = num(field(o, "overtime_after_hours"), 40);
    settings.time_zone = strOr(field(o, "time_zone"));
    return settings;
}

QJsonObject timeClockSettingsBody(const TimeClockSettings& settings)
{
    return {
        {QLatin1String("week_starts_on"), settings.week_starts_on},
        {QLatin1String("overtime_after_hours"), settings.overtime_after_hours},
        {QLatin1String("time_zone"), settings.time_zone},
    };
}

Timesheet normTimesheet(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Timesheet sheet;
    sheet.employees = normList(field(o, "employees"), normTimesheetRow);
    sheet.overtime_after_hours = num(field(o, "overtime_after_hours"), 40);
    return sheet;
}

QList<TimeChange> normTimeChanges(const QJsonValue& value)
{
    return normList(value, normTimeChange);
}

QList<PayRate> normPayRates(const QJsonValue& value)
{
    return normList(value, normPayRate);
}

QJsonObject timeEntryBody(const TimeEntryForm& form, bool withEmployee)
{
    // Empty optional fields go as null instead of being left out. `employee_id` differs: an edit
    // has no such key at all, while a new entry without an employee carries it as null.
    QJsonObject body{
        {QLatin1String("clock_in"), form.clock_in},
        {QLatin1String("clock_out"), jsonOrNull(form.clock_out)},
        {QLatin1String("work_order_id"), jsonOrNull(form.work_order_id)},
        {QLatin1String("note"), jsonOrNull(blankToNull(form.note.trimmed()))},
        {QLatin1String("reason"), form.reason.trimmed()},
    };
    if (withEmployee)
        body.insert(QLatin1String("employee_id"), jsonOrNull(form.employee_id));
    return body;
}
