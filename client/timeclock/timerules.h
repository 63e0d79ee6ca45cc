#pragma once

#include "timeclock/timerecords.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct AppState;
struct WorkOrder;

// The time clock's rules without widgets. The server does the time arithmetic; these only
// write its figures and work out which calendar days to ask for.

// "7.50 h": hundredths, halves rounded up.
QString hoursText(double hours);
// From two hours before the weekly threshold onward, and past it.
bool showsOvertimeHint(double weekHours, double overtimeAfterHours);
// "Overtime after 40 h".
QString overtimeHintText(double overtimeAfterHours);

// In the current QLocale: "8:05 AM" (hour without a leading zero, two-digit minute); empty
// for a missing or unreadable timestamp.
QString timeOfDay(const std::optional<QString>& timestamp);
// In the current QLocale: "Mon, Dec 14"; empty for a missing or unreadable timestamp.
QString dayText(const std::optional<QString>& timestamp);
// "2025-03-07".
QString localDateKey(const QDate& date);
// Whole calendar days in local time, keeping the time of day across daylight-saving changes.
QDateTime addDays(const QDateTime& when, int days);

// The first day of the week holding `date` when weeks start on `weekStartsOn` (0 = Sunday).
QDate weekStart(const QDate& date, int weekStartsOn);
// The first and last day of the week starting on `start`, as sent in queries.
struct WeekBounds
{
    QString from;
    QString to;
};
WeekBounds weekBounds(const QDate& start);
// "Mar 3, 2025 – Mar 9, 2025"; "…" without a week.
QString weekHeading(const std::optional<QDate>& start);
// "Timesheet 2025-03-03 to 2025-03-09.csv".
QString timesheetFileName(const QDate& start);

// The "My Time" list: from two weeks back to tomorrow, for one employee.
QString myEntriesPath(const QDate& today, std::optional<qint64> employeeId);

// A timestamp as a date-and-time field holds it: "2025-03-03T08:05" in local time; empty for none.
QString toInputValue(const std::optional<QString>& timestamp);
// A field's "2025-03-03T08:05" (local) as UTC "2025-03-03T14:05:00.000Z"; none for an empty or
// unreadable value.
std::optional<QString> fromInputValue(const QString& value);

// Hours elapsed from `clockIn` to `now`; none when clockIn is unreadable.
std::optional<double> elapsedHours(const std::optional<QString>& clockIn, const QDateTime& now);
// Under the punch-clock heading: "1.25 h so far · RO #1042" or "… · shop time". A clock that
// runs a little behind the server's reads 0.00 h rather than a negative figure.
QString runningText(const TimeEntry& open, const QDateTime& now);

// "#1042 · 2016 Ford F-150 · Dana Reyes".
QString workOrderLabel(const WorkOrder& order);
// The work orders to clock onto: not completed (for a technician only theirs), newest first,
// plus the selected one whatever its status.
QList<WorkOrder> pickableWorkOrders(const AppState& state, std::optional<qint64> selected);

// A TimeEntryRow's lines: "Mon, Dec 14 · 8:05 AM – 4:30 PM" (end "on the clock" while open),
// with "Dana · " in front when names are shown; then "RO #1042 · note · added by admin".
QString entryWhenText(const TimeEntry& entry, bool withName);
QString entryDetailText(const TimeEntry& entry);
// All a screen reader hears of a row.
QString entrySpokenText(const TimeEntry& entry, bool withName);
// "Dana · Mon, Dec 14 · 8:05 AM – on the clock (7.50 h)", the delete dialog's line.
QString entrySummaryText(const TimeEntry& entry);

// "Added" / "Changed" / "Deleted" by … on … — reason; and "8:00 AM–open → 8:00 AM–4:30 PM"
// when both sides are known, else empty.
QString changeHeadline(const TimeChange& change);
QString changeSpanText(const TimeChange& change);

struct TimesheetTotals
{
    double regular = 0;
    double overtime = 0;
    double hours = 0;
    double pay = 0; // rows without an estimate count as 0
};
TimesheetTotals timesheetTotals(const QList<TimesheetRow>& rows);
// Clicking a row: its employee becomes the filter, or the filter goes when that employee is
// already it or the row is a deleted employee's.
std::optional<qint64> toggledFilter(std::optional<qint64> filter, std::optional<qint64> clicked);
// The entries the filter lets through, in their order.
QList<TimeEntry> filteredEntries(const QList<TimeEntry>& entries, std::optional<qint64> filter);

// 0 "Sunday" … 6 "Saturday".
QStringList weekdayNames();
QStringList shopTimeZones();
// "America/Los_Angeles" → "Los Angeles", "America/Indiana/Indianapolis" → "Indiana/Indianapolis".
QString zoneLabel(const QString& zone);
// The zones offered: the current one first when it is not one of the shop zones.
QStringList zoneChoices(const QString& current);

// What typing leaves in a rate or hours field: digits and points only.
QString decimalInput(const QString& typed);
// "40", "25.5": a number as plain text, no grouping, no trailing zeros.
QString plainNumber(double value);
// The number a rate or hours text reads as: none for an empty, lone-point or two-point text.
std::optional<double> readDecimal(const QString& text);
