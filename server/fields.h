#pragma once

#include "fault.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <cmath>

// Reads the fields of a request body by the shape each must have. The first wrong field is kept
// as the refusal; unknown fields are ignored. Absent and null mean "no value" everywhere.
class Fields {
public:
    static constexpr double kMaxNumber = 1e9;

    explicit Fields(const QJsonObject &object) : m_object(object) {}

    // Text or null; blank texts are kept as sent.
    QVariant text(const QString &key);
    // Text that must be present and not blank after trimming.
    QString requiredText(const QString &key, const QString &label);
    // Text with a default when absent or null; never a null QString (which SQL stores as NULL),
    // so the result fits a NOT NULL column.
    QString textOr(const QString &key, const QString &fallback = QString());
    // A number or null; refused unless finite and within +/- kMaxNumber, so that sums and
    // products of amounts stay finite.
    QVariant number(const QString &key);
    double numberOr(const QString &key, double fallback);
    // An amount of money as a number of dollars, given as whole cents; null when absent or null.
    QVariant money(const QString &key);
    qint64 moneyOr(const QString &key, qint64 fallbackCents);
    // A whole number or null (ids, years).
    QVariant integer(const QString &key);
    bool flag(const QString &key, bool fallback);
    // A list or an empty list when absent or null.
    QJsonArray list(const QString &key);
    // One of the given texts; fallback when absent or null.
    QString choice(const QString &key, const QStringList &allowed, const QString &fallback);

    const QJsonObject &object() const { return m_object; }

    bool ok() const { return m_fault.message.isEmpty(); }
    Fault fault() const { return m_fault; }
    void fail(const QString &message);

private:
    QVariant finite(const QString &key);

    QJsonObject m_object;
    Fault m_fault{http::BadRequest, QString()};
};

// Money is kept in whole cents so sums are exact; the wire carries dollars. Rounding to six places
// first drops the binary noise of products such as 19.99 * 100 before going half away from zero.
inline qint64 wholeCents(double cents)
{
    return std::llround(std::round(cents * 1e6) / 1e6);
}
inline qint64 toCents(double dollars)
{
    return wholeCents(dollars * 100);
}
inline double toDollars(qint64 cents)
{
    return double(cents) / 100;
}

// An empty text in place of a null QString, which a database driver would bind as NULL.
inline QString nonNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// Converts a SQL value (null-aware) to a bound parameter: an absent optional gives NULL.
inline QVariant orNull(const QVariant &v) { return v.isValid() ? v : QVariant(); }
