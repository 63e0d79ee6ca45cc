#include "routes.h"
#include "timeclock.h"

namespace {

// A longer span than any timesheet or history view asks for; it bounds the work of one request.
constexpr qint64 kMaxDays = 370;

std::optional<QDate> dateParam(const Request &r, const QString &name, Reply *refusal)
{
    const QString text = r.query.queryItemValue(name, QUrl::FullyDecoded).trimmed();
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) {
        *refusal = Reply::error(http::BadRequest, QStringLiteral("%1 must be a date such as 2025-03-03.").arg(name));
        return std::nullopt;
    }
    return d;
}

// from and to, calendar days of the shop, both included.
std::optional<std::pair<QDate, QDate>> range(const Request &r, Reply *refusal)
{
    const auto from = dateParam(r, QStringLiteral("from"), refusal);
    if (!from)
        return std::nullopt;
    const auto to = dateParam(r, QStringLiteral("to"), refusal);
    if (!to)
        return std::nullopt;
    if (*to < *from) {
        *refusal = Reply::error(http::BadRequest, QStringLiteral("from must not be after to."));
        return std::nullopt;
    }
    if (from->daysTo(*to) >= kMaxDays) {
        *refusal = Reply::error(http::BadRequest, QStringLiteral("Ask for at most %1 days at a time.").arg(kMaxDays));
        return std::nullopt;
    }
    return std::pair{*from, *to};
}

Reply finish(const Done &d)
{
    return d.ok() ? Reply::none() : Reply::from(d.fault());
}

} // namespace

void addTimeClockRoutes(Router &router)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), put = QStringLiteral("PUT"), del = QStringLiteral("DELETE");

    // Every role punches its own time.
    router.add(get, QStringLiteral("/timeclock/me"), [](Request &r) { return answer(timeclock::status(r.db, r.user)); });
    router.add(post, QStringLiteral("/timeclock/in"), [](Request &r) {
        Fields f(r.body.toObject());
        return answer(timeclock::clockIn(r.db, r.user, f), http::Created);
    });
    router.add(post, QStringLiteral("/timeclock/out"), [](Request &r) { return answer(timeclock::clockOut(r.db, r.user)); });
    router.add(post, QStringLiteral("/timeclock/switch"), [](Request &r) {
        Fields f(r.body.toObject());
        return answer(timeclock::switchTo(r.db, r.user, f));
    });

    // Anyone reads their own entries; only an administrator reads another's, or everyone's.
    router.add(get, QStringLiteral("/timeclock/entries"), [](Request &r) {
        Reply refused;
        const auto days = range(r, &refused);
        if (!days)
            return refused;
        std::optional<qint64> employee;
        const QString asked = r.query.queryItemValue(QStringLiteral("employee_id")).trimmed();
        if (!asked.isEmpty()) {
            bool ok = false;
            employee = asked.toLongLong(&ok);
            if (!ok || *employee < 1)
                return Reply::error(http::BadRequest, QStringLiteral("employee_id must be an employee's id."));
        }
        if (!r.user.isAdmin()) {
            if (employee && *employee != r.user.employeeId)
                return Reply::error(http::Forbidden, QStringLiteral("You can see only your own time."));
            employee = r.user.employeeId;
        }
        return answer(timeclock::entries(r.db, r.user, days->first, days->second, employee));
    });
    router.add(get, QStringLiteral("/timeclock/now"), adminOnly([](Request &r) { return answer(timeclock::openEntries(r.db, r.user)); }));
    router.add(post, QStringLiteral("/timeclock/entries"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(timeclock::addEntry(r.db, r.user, f), http::Created);
    }));
    router.add(put, QStringLiteral("/timeclock/entries/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(timeclock::editEntry(r.db, r.user, r.id(), f));
    }));
    router.add(del, QStringLiteral("/timeclock/entries/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return finish(timeclock::removeEntry(r.db, r.user, r.id(), f));
    }));
    router.add(get, QStringLiteral("/timeclock/changes"), adminOnly([](Request &r) {
        bool ok = false;
        const qint64 entry = r.query.queryItemValue(QStringLiteral("entry_id")).toLongLong(&ok);
        if (!ok || entry < 1)
            return Reply::error(http::BadRequest, QStringLiteral("entry_id must be a time entry's id."));
        return answer(timeclock::changesOf(r.db, r.user, entry));
    }));

    router.add(get, QStringLiteral("/timeclock/timesheet"), adminOnly([](Request &r) {
        Reply refused;
        const auto days = range(r, &refused);
        if (!days)
            return refused;
        const QString format = r.query.queryItemValue(QStringLiteral("format"));
        if (format.isEmpty() || format == QLatin1String("json"))
            return answer(timeclock::timesheet(r.db, r.user, days->first, days->second));
        if (format != QLatin1String("csv"))
            return Reply::error(http::BadRequest, QStringLiteral("format must be json or csv."));
        const auto csv = timeclock::timesheetCsv(r.db, r.user, days->first, days->second);
        if (!csv.ok())
            return Reply::from(csv.fault());
        Reply reply = Reply::bytes(*csv, "text/csv; charset=utf-8");
        const QByteArray name = "timesheet-" + days->first.toString(Qt::ISODate).toLatin1() + "-to-" + days->second.toString(Qt::ISODate).toLatin1() + ".csv";
        reply.headers.append({"Content-Disposition", "attachment; filename=\"" + name + "\""});
        return reply;
    }));

    router.add(get, QStringLiteral("/timeclock/pay-rates"), adminOnly([](Request &r) { return answer(timeclock::payRates(r.db, r.user)); }));
    router.add(put, QStringLiteral("/timeclock/pay-rates/{id}"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(timeclock::setPayRate(r.db, r.user, r.id(), f));
    }));

    // Every role reads the week and overtime rule its own figures follow.
    router.add(get, QStringLiteral("/timeclock/settings"), [](Request &r) {
        const auto s = timeclock::settings(r.db, r.user.shopId);
        return s.ok() ? Reply::json(s->toJson()) : Reply::from(s.fault());
    });
    router.add(put, QStringLiteral("/timeclock/settings"), adminOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(timeclock::updateSettings(r.db, r.user, f));
    }));
}
