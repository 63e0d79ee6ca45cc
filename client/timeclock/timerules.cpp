/*
 * Turns time clock records into display text, file names and query paths, and reads typed dates
 * and numbers back. Timestamps arrive as optional strings; the display functions pass them through
 * localTime(), and one that can't be read ends as empty text instead of an error. Small helpers
 * feed larger ones: timeOfDay() and dayText() build an entry's lines, and those build what a
 * screen reader hears. Nothing is stored between calls, and the current time or date is passed in
 * where it matters.
 */
#include "timeclock/timerules.h"

#include "core/appstate.h"
#include "records/format.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Display goes through local time here, whatever offset the timestamp carries; elapsedHours()
// skips it because a duration doesn't depend on the zone.
std::optional<QDateTime> localTime(const std::optional<QString>& timestamp)
{
    const std::optional<QDateTime> parsed = parseDate(timestamp);
    if (!parsed)
        return std::nullopt;
    return parsed->toLocalTime();
}

// The locale's short time form with the hour unpadded and no seconds.
QString timeOfDayFormat(const QLocale& locale)
{
    // Seconds go first, together with the separator before them, so no colon is left at the end.
    // "HH:mm:ss" becomes "HH:mm" and then "H:mm"; "h:mm AP" comes through unchanged.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.replace(QRegularExpression(QStringLiteral("[:.]?s+")), QString());
    format.replace(QRegularExpression(QStringLiteral("HH+")), QStringLiteral("H"));
    format.replace(QRegularExpression(QStringLiteral("hh+")), QStringLiteral("h"));
    format.replace(QRegularExpression(QStringLiteral("m+")), QStringLiteral("mm"));
    return format;
}

// Rounds in whole hundredths. 1.005 * 100 lands just under 100.5, and without the small nudge
// floor would give 1.00 instead of 1.01. The fixed two decimals keep trailing zeros, so 7.5 reads
// "7.50".
QString hoursOnly(double hours)
{
    // A hair above the halfway mark, so 2.675 (stored as 2.67499…) still rounds up.
    const double hundredths = std::floor(hours * 100 + 0.5 + 1e-7);
    return QString::number(hundredths / 100, 'f', 2);
}

} // namespace

QString hoursText(double hours)
{
    return hoursOnly(hours) + QStringLiteral(" h");
}

// With a threshold of 40 the hint shows from 38 hours on and not at 37.99.
bool showsOvertimeHint(double weekHours, double overtimeAfterHours)
{
    return weekHours >= overtimeAfterHours - 2;
}

QString overtimeHintText(double overtimeAfterHours)
{
    return QStringLiteral("Overtime after %1 h").arg(plainNumber(overtimeAfterHours));
}

QString timeOfDay(const std::optional<QString>& timestamp)
{
    const std::optional<QDateTime> when = localTime(timestamp);
    if (!when)
        return {};
    const QLocale locale;
    return locale.toString(when->time(), timeOfDayFormat(locale));
}

QString dayText(const std::optional<QString>& timestamp)
{
    const std::optional<QDateTime> when = localTime(timestamp);
    if (!when)
        return {};
    return QLocale().toString(when->date(), QStringLiteral("ddd, MMM d"));
}

// Uses digits only, so the text doesn't vary with the user's language and is fit for queries and
// file names. An invalid date gives an empty string.
QString localDateKey(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime addDays(const QDateTime& when, int days)
{
    // QDateTime keeps the local wall-clock time when moving by days.
    return when.toLocalTime().addDays(days);
}

QDate weekStart(const QDate& date, int weekStartsOn)
{
    // Qt numbers Monday 1 to Sunday 7, and the remainder turns Sunday into 0.
    const int weekday = date.dayOfWeek() % 7; // Sunday 0
    // Adding 7 keeps the left side from going negative, since % in C++ keeps the sign. For Sunday
    // 2025-03-09 with weeks starting on Monday, (0 - 1 + 7) % 7 = 6 days back gives 2025-03-03.
    return date.addDays(-((weekday - weekStartsOn + 7) % 7));
}

WeekBounds weekBounds(const QDate& start)
{
    // Both ends are inclusive, so the last day is 6 days on, not 7.
    return {localDateKey(start), localDateKey(start.addDays(6))};
}

QString weekHeading(const std::optional<QDate>& start)
{
    if (!start)
        return QStringLiteral("…");
    const WeekBounds bounds = weekBounds(*start);
    return formatDate(bounds.from) + QStringLiteral(" – ") + formatDate(bounds.to);
}

QString timesheetFileName(const QDate& start)
{
    const WeekBounds bounds = weekBounds(start);
    return QStringLiteral("Timesheet %1 to %2.csv").arg(bounds.from, bounds.to);
}

QString myEntriesPath(const QDate& today, std::optional<qint64> employeeId)
{
    // On 2025-03-15 this asks for 2025-03-01 to 2025-03-16. Without an employee the parameter
    // stays in the path with an empty value.
    return QStringLiteral("/timeclock/entries?from=%1&to=%2&employee_id=%3")
        .arg(localDateKey(today.addDays(-14)), localDateKey(today.addDays(1)),
             employeeId ? QString::number(*employeeId) : QString());
}

// Hour and minute are padded to two digits because fromInputValue() accepts no other shape.
// Seconds are dropped, so 08:05:42 comes back from there as 08:05:00.
QString toInputValue(const std::optional<QString>& timestamp)
{
    const std::optional<QDateTime> when = localTime(timestamp);
    if (!when)
        return {};
    return localDateKey(when->date()) + QLatin1Char('T') + when->time().toString(QStringLiteral("HH:mm"));
}

std::optional<QString> fromInputValue(const QString& value)
{
    // The pattern checks only the shape; the parse below then refuses impossible values such as
    // month 13.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}$"));
    if (!shape.match(value.trimmed()).hasMatch())
        return std::nullopt;
    const QDateTime local = QDateTime::fromString(value.trimmed(), QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (!local.isValid())
        return std::nullopt;
    // The parsed value is local time because the text carries no offset, so it has to be converted
    // before it is written as UTC.
    return local.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<double> elapsedHours(const std::optional<QString>& clockIn, const QDateTime& now)
{
    const std::optional<QDateTime> start = parseDate(clockIn);
    if (!start)
        return std::nullopt;
    // Counts real milliseconds between two instants, so a daylight-saving change in between
    // doesn't distort it: 5,400,000 ms is 1.5 hours. The result is negative when `now` lies before
    // the start, which runningText() clamps.
    return double(start->msecsTo(now)) / 3'600'000.0;
}

QString runningText(const TimeEntry& open, const QDateTime& now)
{
    // An unreadable start counts as 0, so the line still shows "0.00 h so far".
    const double elapsed = std::max(0.0, elapsedHours(open.clock_in, now).value_or(0));
    QString text = hoursText(elapsed) + QStringLiteral(" so far");
    if (open.work_order_number)
        text += QStringLiteral(" · RO #") + *open.work_order_number;
    else
        text += QStringLiteral(" · shop time");
    return text;
}

QString workOrderLabel(const WorkOrder& order)
{
    // An order without a number is shown by its id. The vehicle and customer parts bring their own
    // separator, so a missing part leaves no stray dot.
    QString label = QLatin1Char('#') + order.order_number.value_or(QString::number(order.id));
    QStringList vehicle;
    if (order.year)
        vehicle << QString::number(*order.year);
    if (order.make && !order.make->isEmpty())
        vehicle << *order.make;
    if (order.model && !order.model->isEmpty())
        vehicle << *order.model;
    if (!vehicle.isEmpty())
        label += QStringLiteral(" · ") + vehicle.join(QLatin1Char(' '));
    if (order.customer_name && !order.customer_name->isEmpty())
        label += QStringLiteral(" · ") + *order.customer_name;
    return label;
}

QList<WorkOrder> pickableWorkOrders(const AppState& state, std::optional<qint64> selected)
{
    const bool onlyMine = currentRole(state) == QLatin1String("technician");
    QList<WorkOrder> orders;
    for (const WorkOrder& order : state.workOrders) {
        // The selected order bypasses both the status and the technician check, so a picker still
        // lists the order an entry already has after it was completed or assigned to someone else.
        const bool isSelected = selected && order.id == *selected;
        const bool open = order.status != QLatin1String("completed")
                          && (!onlyMine || state.myOrderIds.contains(order.id));
        if (isSelected || open)
            orders.append(order);
    }
    // Compares timestamps as text, which matches time order as long as they share one format and
    // zone. Orders without a date compare as empty and go last, and equal ones keep their order
    // from the state.
    std::stable_sort(orders.begin(), orders.end(), [](const WorkOrder& a, const WorkOrder& b) {
        return a.created_at.value_or(QString()) > b.created_at.value_or(QString());
    });
    return orders;
}

QString entryWhenText(const TimeEntry& entry, bool withName)
{
    QString text = withName ? entry.employee_name + QStringLiteral(" · ") : QString();
    text += dayText(entry.clock_in) + QStringLiteral(" · ") + timeOfDay(entry.clock_in) + QStringLiteral(" – ");
    text += entry.isOpen() ? QStringLiteral("on the clock") : timeOfDay(entry.clock_out);
    return text;
}

QString entryDetailText(const TimeEntry& entry)
{
    QStringList parts;
    if (entry.work_order_number)
        parts << QStringLiteral("RO #") + *entry.work_order_number;
    if (entry.note)
        parts << *entry.note;
    // The manual mark wins: an entry that was added by hand and changed later reads only "added by
    // admin".
    if (entry.source == QLatin1String("manual"))
        parts << QStringLiteral("added by admin");
    else if (entry.edited_at)
        parts << QStringLiteral("changed by admin");
    return parts.join(QStringLiteral(" · "));
}

QString entrySpokenText(const TimeEntry& entry, bool withName)
{
    QStringList parts{entryWhenText(entry, withName)};
    // Empty detail is left out so that the spoken line has no doubled comma.
    if (const QString detail = entryDetailText(entry); !detail.isEmpty())
        parts << detail;
    parts << hoursText(entry.hours);
    return parts.join(QStringLiteral(", "));
}

QString entrySummaryText(const TimeEntry& entry)
{
    return QStringLiteral("%1 · %2 · %3 – %4 (%5)")
        .arg(entry.employee_name, dayText(entry.clock_in), timeOfDay(entry.clock_in),
             entry.isOpen() ? QStringLiteral("on the clock") : timeOfDay(entry.clock_out), hoursText(entry.hours));
}

QString changeHeadline(const TimeChange& change)
{
    const QString what = change.action == QLatin1String("add")    ? QStringLiteral("Added")
                         : change.action == QLatin1String("edit") ? QStringLiteral("Changed")
                                                                  : QStringLiteral("Deleted");
    const QString who = change.changed_by_name.isEmpty() ? QStringLiteral("admin") : change.changed_by_name;
    const std::optional<QDateTime> when = localTime(change.changed_at);
    const QString at = when ? QLocale().toString(*when, QLocale::ShortFormat) : QString();
    // All four values go in with one arg() call. Chained calls would replace a "%1" typed inside
    // the reason as if it were a placeholder.
    return QStringLiteral("%1 by %2 on %3 — %4").arg(what, who, at, change.reason);
}

QString changeSpanText(const TimeChange& change)
{
    // An addition or deletion with only one side known has nothing to compare, so the caller gets
    // empty text.
    if (!change.before || !change.after)
        return {};
    const auto span = [](const TimeSpan& s) {
        return timeOfDay(s.clock_in) + QStringLiteral("–")
               + (s.clock_out ? timeOfDay(s.clock_out) : QStringLiteral("open"));
    };
    return span(*change.before) + QStringLiteral(" → ") + span(*change.after);
}

TimesheetTotals timesheetTotals(const QList<TimesheetRow>& rows)
{
    TimesheetTotals totals;
    for (const TimesheetRow& row : rows) {
        totals.hours += row.hours;
        totals.overtime += row.overtime_hours;
        totals.pay += row.estimated_pay.value_or(0);
    }
    // Derived from the two sums, not from the rows' own regular hours, so regular plus overtime
    // matches the total. Rows of 40 and 45 hours with 0 and 5 overtime give 85, 5 and 80.
    totals.regular = totals.hours - totals.overtime;
    return totals;
}

// With filter 7, clicking 7 clears it and clicking 9 moves it to 9. The total row has no employee
// either, so clicking it also clears the filter.
std::optional<qint64> toggledFilter(std::optional<qint64> filter, std::optional<qint64> clicked)
{
    if (!clicked || clicked == filter)
        return std::nullopt;
    return clicked;
}

QList<TimeEntry> filteredEntries(const QList<TimeEntry>& entries, std::optional<qint64> filter)
{
    if (!filter)
        return entries;
    QList<TimeEntry> shown;
    for (const TimeEntry& entry : entries) {
        if (entry.employee_id == *filter)
            shown.append(entry);
    }
    return shown;
}

// The position in the list is the stored `week_starts_on` value, so the order must stay.
QStringList weekdayNames()
{
    return {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
            QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
            QStringLiteral("Saturday")};
}

QStringList shopTimeZones()
{
    return {QStringLiteral("America/New_York"),  QStringLiteral("America/Chicago"),
            QStringLiteral("America/Denver"),    QStringLiteral("America/Phoenix"),
            QStringLiteral("America/Los_Angeles"), QStringLiteral("America/Anchorage"),
            QStringLiteral("Pacific/Honolulu")};
}

QString zoneLabel(const QString& zone)
{
    QString label = zone;
    label.remove(QStringLiteral("America/"));
    label.remove(QStringLiteral("Pacific/"));
    if (const qsizetype underscore = label.indexOf(QLatin1Char('_')); underscore >= 0)
        label[underscore] = QLatin1Char(' ');
    return label;
}

// Putting an unlisted zone in the list lets a picker show the current setting instead of a
// different one. An empty zone adds nothing.
QStringList zoneChoices(const QString& current)
{
    QStringList zones = shopTimeZones();
    if (!current.isEmpty() && !zones.contains(current))
        zones.prepend(current);
    return zones;
}

// Signs, grouping and currency marks vanish: "$1,234.5" becomes "1234.5". Repeated points are kept
// here and refused later by readDecimal().
QString decimalInput(const QString& typed)
{
    QString kept;
    for (const QChar c : typed) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept += c;
    }
    return kept;
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 reads "0.3". Values from 1e15 up
// switch to exponent form.
QString plainNumber(double value)
{
    return QString::number(value, 'g', 15);
}

std::optional<double> readDecimal(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toDouble();
}
