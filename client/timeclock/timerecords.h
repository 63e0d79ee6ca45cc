#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The time clock's answers as the server sends them. The server owns every figure; these
// only read its JSON into fixed types without ever failing on what arrives.

// One stretch of work of one employee.
struct TimeEntry
{
    qint64 id = 0;
    qint64 employee_id = 0;
    QString employee_name{};
    std::optional<QString> clock_in{};
    std::optional<QString> clock_out{}; // none while the employee is still on the clock
    double hours = 0;
    std::optional<qint64> work_order_id{}; // none is shop time
    std::optional<QString> work_order_number{};
    std::optional<QString> note{};
    QString source{};                   // "manual" for an entry an administrator added
    std::optional<QString> edited_at{}; // set once an administrator changed it

    bool isOpen() const { return !clock_out.has_value(); }
    bool operator==(const TimeEntry&) const = default;
};

TimeEntry normTimeEntry(const QJsonValue& value);
QList<TimeEntry> normTimeEntries(const QJsonValue& value);

// GET /timeclock/me: always about the signed-in user.
struct TimeClockStatus
{
    std::optional<TimeEntry> open{};
    double today_hours = 0;
    double week_hours = 0;
    double overtime_after_hours = 40;

    bool operator==(const TimeClockStatus&) const = default;
};

TimeClockStatus normTimeClockStatus(const QJsonValue& value);

struct TimeClockSettings
{
    int week_starts_on = 0; // 0 = Sunday ... 6 = Saturday
    double overtime_after_hours = 40;
    QString time_zone{};

    bool operator==(const TimeClockSettings&) const = default;
};

// A first weekday outside 0-6 falls back to Sunday.
TimeClockSettings normTimeClockSettings(const QJsonValue& value);
QJsonObject timeClockSettingsBody(const TimeClockSettings& settings);

struct TimesheetRow
{
    std::optional<qint64> employee_id{}; // none once the employee was deleted
    QString employee_name{};
    double regular_hours = 0;
    double overtime_hours = 0;
    double hours = 0;
    std::optional<double> hourly_rate{};
    std::optional<double> estimated_pay{};
    int open_entries = 0;

    bool operator==(const TimesheetRow&) const = default;
};

struct Timesheet
{
    QList<TimesheetRow> employees{};
    double overtime_after_hours = 40;

    bool operator==(const Timesheet&) const = default;
};

Timesheet normTimesheet(const QJsonValue& value);

// An entry's start and end at one moment of its history.
struct TimeSpan
{
    std::optional<QString> clock_in{};
    std::optional<QString> clock_out{};

    bool operator==(const TimeSpan&) const = default;
};

// One item of an entry's change history.
struct TimeChange
{
    qint64 id = 0;
    QString action{}; // "add", "edit", anything else is a deletion
    QString changed_by_name{};
    std::optional<QString> changed_at{};
    QString reason{};
    std::optional<TimeSpan> before{};
    std::optional<TimeSpan> after{};

    bool operator==(const TimeChange&) const = default;
};

QList<TimeChange> normTimeChanges(const QJsonValue& value);

struct PayRate
{
    qint64 employee_id = 0;
    QString name{};
    std::optional<double> hourly_rate{};

    bool operator==(const PayRate&) const = default;
};

QList<PayRate> normPayRates(const QJsonValue& value);

// What the add and fix dialogs send; the times are already in the server's form.
struct TimeEntryForm
{
    std::optional<qint64> employee_id{}; // sent for a new entry only
    QString clock_in{};
    std::optional<QString> clock_out{};
    std::optional<qint64> work_order_id{};
    QString note{};
    QString reason{};
};

// PUT body, or POST body with `employee_id` when `withEmployee`. The note and the reason go
// trimmed; a blank note goes as null.
QJsonObject timeEntryBody(const TimeEntryForm& form, bool withEmployee);
