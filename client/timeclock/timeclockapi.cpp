/*
 * Turns each time clock action into one HTTP request and its answer into a typed result. JSON
 * requests go through call, then through mapped when the answer carries data or done when only
 * success matters; the CSV is fetched as bytes. Errors are passed on unchanged, so callers see the
 * same ApiError whichever method they used.
 */
#include "timeclock/timeclockapi.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "timeclock/timerules.h"

namespace {

// The sheet, the entries and the CSV share this query and so cover the same span. Both values are
// filled in by one arg call: with two chained calls, an encoded "%3A" in the first value would be
// taken for a placeholder.
QString weekQuery(const QDate& weekStart)
{
    const WeekBounds bounds = weekBounds(weekStart);
    return QStringLiteral("from=%1&to=%2").arg(bounds.from, bounds.to);
}

// norm runs only on a successful answer, so it need not deal with errors. T has to be named by the
// caller, as it cannot be deduced from the arguments.
template<class T, class Norm>
Result<T> mapped(const Result<QJsonValue>& answer, Norm norm)
{
    if (!answer.ok())
        return answer.error();
    return norm(answer.value());
}

// Drops the answer's content and keeps only success or the error.
Result<void> done(const Result<QJsonValue>& answer)
{
    if (!answer.ok())
        return answer.error();
    return {};
}

// The key is sent in both cases: work order 12 gives {"work_order_id": 12}, no work order gives
// null.
QJsonObject workOrderBody(std::optional<qint64> workOrderId)
{
    return {{QLatin1String("work_order_id"), workOrderId ? QJsonValue(*workOrderId) : QJsonValue()}};
}

} // namespace

// Not a coroutine itself: it hands on the task from guardedCall. Leaving out the body is different
// from passing an empty object, as clockOut does.
QCoro::Task<Result<QJsonValue>> TimeClockApi::call(const char* method, QString path, std::optional<QJsonValue> body)
{
    return guardedCall(m_state, m_api.json(QByteArray(method), std::move(path), std::move(body)));
}

QCoro::Task<Result<TimeClockStatus>> TimeClockApi::status()
{
    co_return mapped<TimeClockStatus>(co_await call("GET", QStringLiteral("/timeclock/me")), normTimeClockStatus);
}

QCoro::Task<Result<QList<TimeEntry>>> TimeClockApi::myEntries(QDate today, std::optional<qint64> employeeId)
{
    co_return mapped<QList<TimeEntry>>(co_await call("GET", myEntriesPath(today, employeeId)), normTimeEntries);
}

QCoro::Task<Result<void>> TimeClockApi::clockIn(std::optional<qint64> workOrderId)
{
    co_return done(co_await call("POST", QStringLiteral("/timeclock/in"), workOrderBody(workOrderId)));
}

QCoro::Task<Result<void>> TimeClockApi::clockOut()
{
    co_return done(co_await call("POST", QStringLiteral("/timeclock/out"), QJsonObject()));
}

QCoro::Task<Result<void>> TimeClockApi::switchTo(std::optional<qint64> workOrderId)
{
    co_return done(co_await call("POST", QStringLiteral("/timeclock/switch"), workOrderBody(workOrderId)));
}

QCoro::Task<Result<TimeClockSettings>> TimeClockApi::settings()
{
    co_return mapped<TimeClockSettings>(co_await call("GET", QStringLiteral("/timeclock/settings")),
                                        normTimeClockSettings);
}

QCoro::Task<Result<Timesheet>> TimeClockApi::timesheet(QDate weekStart)
{
    co_return mapped<Timesheet>(co_await call("GET", QStringLiteral("/timeclock/timesheet?") + weekQuery(weekStart)),
                                normTimesheet);
}

QCoro::Task<Result<QList<TimeEntry>>> TimeClockApi::weekEntries(QDate weekStart)
{
    co_return mapped<QList<TimeEntry>>(
        co_await call("GET", QStringLiteral("/timeclock/entries?") + weekQuery(weekStart)), normTimeEntries);
}

QCoro::Task<Result<QList<TimeEntry>>> TimeClockApi::onTheClock()
{
    co_return mapped<QList<TimeEntry>>(co_await call("GET", QStringLiteral("/timeclock/now")), normTimeEntries);
}

QCoro::Task<Result<QByteArray>> TimeClockApi::timesheetCsv(QDate weekStart)
{
    // The same address as timesheet with "&format=csv" added. It bypasses call, which is for JSON
    // answers only.
    const Result<BytesResponse> answer = co_await guardedCall(
        m_state, m_api.bytes(QStringLiteral("/timeclock/timesheet?") + weekQuery(weekStart) + QStringLiteral("&format=csv")));
    if (!answer.ok())
        co_return answer.error();
    co_return answer.value().data;
}

QCoro::Task<Result<void>> TimeClockApi::addEntry(TimeEntryForm form)
{
    // The flag is true for a new entry and false in fixEntry, where the id is in the path.
    co_return done(co_await call("POST", QStringLiteral("/timeclock/entries"), timeEntryBody(form, true)));
}

QCoro::Task<Result<void>> TimeClockApi::fixEntry(qint64 id, TimeEntryForm form)
{
    co_return done(
        co_await call("PUT", QStringLiteral("/timeclock/entries/%1").arg(id), timeEntryBody(form, false)));
}

QCoro::Task<Result<void>> TimeClockApi::deleteEntry(qint64 id, QString reason)
{
    QJsonObject body;
    // Spaces at either end are cut: "  typo " is sent as "typo".
    body.insert(QLatin1String("reason"), reason.trimmed());
    co_return done(co_await call("DELETE", QStringLiteral("/timeclock/entries/%1").arg(id), body));
}

QCoro::Task<Result<QList<TimeChange>>> TimeClockApi::changes(qint64 entryId)
{
    co_return mapped<QList<TimeChange>>(
        co_await call("GET", QStringLiteral("/timeclock/changes?entry_id=%1").arg(entryId)), normTimeChanges);
}

QCoro::Task<Result<QList<PayRate>>> TimeClockApi::payRates()
{
    co_return mapped<QList<PayRate>>(co_await call("GET", QStringLiteral("/timeclock/pay-rates")), normPayRates);
}

QCoro::Task<Result<void>> TimeClockApi::setPayRate(qint64 employeeId, std::optional<double> hourlyRate)
{
    QJsonObject body;
    // No rate is sent as null, which stays distinct from a rate of 0, sent as the number 0.
    body.insert(QLatin1String("hourly_rate"), hourlyRate ? QJsonValue(*hourlyRate) : QJsonValue());
    co_return done(co_await call("PUT", QStringLiteral("/timeclock/pay-rates/%1").arg(employeeId), body));
}

QCoro::Task<Result<TimeClockSettings>> TimeClockApi::saveSettings(TimeClockSettings settings)
{
    // Returns the settings from the server's answer, not the ones passed in.
    co_return mapped<TimeClockSettings>(
        co_await call("PUT", QStringLiteral("/timeclock/settings"), timeClockSettingsBody(settings)),
        normTimeClockSettings);
}
