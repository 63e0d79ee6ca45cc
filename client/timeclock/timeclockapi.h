#pragma once

#include "core/apierror.h"
#include "timeclock/timerecords.h"

#include <QByteArray>
#include <QDate>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class ApiClient;
class StateStore;

// The time clock's server calls, each through guardedCall. Nothing is kept or queued: the
// server's clock is the one that counts, so a punch only exists once the server took it.
class TimeClockApi
{
public:
    TimeClockApi(StateStore& state, ApiClient& api) : m_state(state), m_api(api) {}

    // Punch clock.
    QCoro::Task<Result<TimeClockStatus>> status();
    QCoro::Task<Result<QList<TimeEntry>>> myEntries(QDate today, std::optional<qint64> employeeId);
    QCoro::Task<Result<void>> clockIn(std::optional<qint64> workOrderId);
    QCoro::Task<Result<void>> clockOut();
    QCoro::Task<Result<void>> switchTo(std::optional<qint64> workOrderId);

    // The team's week.
    QCoro::Task<Result<TimeClockSettings>> settings();
    QCoro::Task<Result<Timesheet>> timesheet(QDate weekStart);
    QCoro::Task<Result<QList<TimeEntry>>> weekEntries(QDate weekStart);
    QCoro::Task<Result<QList<TimeEntry>>> onTheClock();
    QCoro::Task<Result<QByteArray>> timesheetCsv(QDate weekStart);
    QCoro::Task<Result<void>> addEntry(TimeEntryForm form);
    QCoro::Task<Result<void>> fixEntry(qint64 id, TimeEntryForm form);
    QCoro::Task<Result<void>> deleteEntry(qint64 id, QString reason);
    QCoro::Task<Result<QList<TimeChange>>> changes(qint64 entryId);

    // Pay rates and settings.
    QCoro::Task<Result<QList<PayRate>>> payRates();
    QCoro::Task<Result<void>> setPayRate(qint64 employeeId, std::optional<double> hourlyRate);
    QCoro::Task<Result<TimeClockSettings>> saveSettings(TimeClockSettings settings);

private:
    QCoro::Task<Result<QJsonValue>> call(const char* method, QString path, std::optional<QJsonValue> body = std::nullopt);

    StateStore& m_state;
    ApiClient& m_api;
};
