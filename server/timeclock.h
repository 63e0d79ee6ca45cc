#pragma once

#include "database.h"
#include "fields.h"
#include "session.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QTimeZone>

#include <functional>
#include <optional>

// The time clock: employees' punches, administrators' fixes with their history, the shop's work
// week and overtime rule, pay rates and the weekly timesheet. The server does all time arithmetic,
// in the shop's own time zone, so every PC shows the same hours whatever its clock or zone.
namespace timeclock {

// The time clock's "now". Only tests replace it (main.cpp's hidden --clock-file); set before the
// workers start, read from any of them.
void setClock(std::function<QDateTime()> clock);
QDateTime now();

struct Settings {
    int weekStartsOn = 0; // 0 = Sunday ... 6 = Saturday
    double overtimeAfterHours = 40;
    QString timeZone = QStringLiteral("America/Chicago");
    QTimeZone zone;

    QJsonObject toJson() const;
};
// The shop's settings, the defaults until an administrator sets them.
Result<Settings> settings(Database &db, qint64 shopId);
Result<QJsonObject> updateSettings(Database &db, const Session &who, Fields &body);

// Time stretches in milliseconds since the epoch, [start, end).
struct Span {
    qint64 start = 0;
    qint64 end = 0;
};
struct Split {
    qint64 regular = 0;
    qint64 overtime = 0;
    qint64 total() const { return regular + overtime; }
};
// Local midnight starting the date in the zone (or the first moment of a day that skips it).
qint64 dayStart(const QDate &date, const QTimeZone &zone);
// The first day of the work week holding the date.
QDate weekStart(const QDate &date, int weekStartsOn);
// One employee's time inside [from, to), split into regular and overtime hours: the first
// threshold hours of each work week are regular, later ones overtime, counted in order of time
// over the whole week even where the range covers only part of it. spans: sorted, not overlapping,
// and covering every week the range touches.
Split split(const QList<Span> &spans, qint64 from, qint64 to, const Settings &s);
// Milliseconds to hundredths of an hour, halves upward.
qint64 hundredths(qint64 ms);

// GET /timeclock/me: the caller's open entry and their hours today and this week.
Result<QJsonObject> status(Database &db, const Session &who);
// Entries overlapping the shop's calendar days from..to (both inclusive), newest first; all
// employees' when employeeId is nullopt.
Result<QJsonArray> entries(Database &db, const Session &who, const QDate &from, const QDate &to, std::optional<qint64> employeeId);
// Everyone's open entries, earliest first.
Result<QJsonArray> openEntries(Database &db, const Session &who);

// The caller's punches, at the clock's now.
Result<QJsonObject> clockIn(Database &db, const Session &who, Fields &body);
Result<QJsonObject> clockOut(Database &db, const Session &who);
Result<QJsonObject> switchTo(Database &db, const Session &who, Fields &body);

// An administrator's changes, each with its reason kept in the entry's history.
Result<QJsonObject> addEntry(Database &db, const Session &who, Fields &body);
Result<QJsonObject> editEntry(Database &db, const Session &who, qint64 id, Fields &body);
Done removeEntry(Database &db, const Session &who, qint64 id, Fields &body);
// An entry's history, oldest first; it outlives the entry.
Result<QJsonArray> changesOf(Database &db, const Session &who, qint64 entryId);

// Active employees with their hourly rates, by name.
Result<QJsonArray> payRates(Database &db, const Session &who);
Result<QJsonObject> setPayRate(Database &db, const Session &who, qint64 employeeId, Fields &body);

// The timesheet of the days from..to: one row per employee with time in them.
Result<QJsonObject> timesheet(Database &db, const Session &who, const QDate &from, const QDate &to);
// The same as a CSV file for payroll.
Result<QByteArray> timesheetCsv(Database &db, const Session &who, const QDate &from, const QDate &to);
// One CSV cell: quoted when it must be, and a leading formula character defused.
QByteArray csvCell(const QString &text);

} // namespace timeclock
