#include "idempotency.h"

#include "clock.h"

namespace idempotency {

namespace {

// Longer than the 24 hours a retry needs at least: a client whose answer was lost may sit
// offline over a long weekend or more before it sends the same entry again.
constexpr int kKeepDays = 30;

QString cutoff()
{
    return isoTime(QDateTime::currentDateTimeUtc().addDays(-kKeepDays));
}

// An empty answer (204) is stored as an empty text, not as NULL.
QString notNull(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

std::optional<std::optional<Stored>> find(Database &db, qint64 shopId, qint64 employeeId, const QString &key)
{
    auto q = db.run(QStringLiteral("SELECT method, path, status, content_type, body, request_hash FROM idempotency "
                                   "WHERE shop_id = ? AND employee_id = ? AND idem_key = ? AND created_at > ?"),
                    {shopId, employeeId, key, cutoff()});
    if (!q)
        return std::nullopt;
    if (!q->next())
        return std::optional<Stored>();
    Stored s;
    s.method = q->value(0).toString();
    s.path = q->value(1).toString();
    s.reply.status = q->value(2).toInt();
    s.reply.contentType = q->value(3).toString().toLatin1();
    s.reply.body = q->value(4).toString().toUtf8();
    s.hash = q->value(5).toString();
    return std::optional<Stored>(s);
}

bool save(Database &db, qint64 shopId, qint64 employeeId, const QString &key, const QString &method, const QString &path,
          const QString &hash, const Reply &reply)
{
    // An expired answer under the same key makes room for the new one.
    return db.run(QStringLiteral("DELETE FROM idempotency WHERE shop_id = ? AND employee_id = ? AND idem_key = ?"), {shopId, employeeId, key})
               .has_value()
        && db.run(QStringLiteral("INSERT INTO idempotency (shop_id, employee_id, idem_key, method, path, request_hash, status, content_type, body, "
                                 "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {shopId, employeeId, key, method, path, notNull(hash), reply.status, notNull(QString::fromLatin1(reply.contentType)),
                   notNull(QString::fromUtf8(reply.body)), nowIso()})
               .has_value();
}

void purge(Database &db)
{
    db.run(QStringLiteral("DELETE FROM idempotency WHERE created_at <= ?"), {cutoff()});
}

} // namespace idempotency
