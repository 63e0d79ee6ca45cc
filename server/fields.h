#pragma once

#include "fault.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <cmath>

// The most every input may hold, in one table so that no field goes unbounded: each text reader
// takes its field's cap, each list reader its count.
namespace limits {
// Texts, in characters (Unicode code points).
constexpr int kName = 100; // people's names, make, model, part, job and checklist names, categories
constexpr int kEmail = 254; // the longest address mail can be delivered to
constexpr int kPhone = 40;
constexpr int kVin = 32; // 17 since 1981; older frames and imports carry shorter or spaced ones
constexpr int kCode = 100; // keys, part numbers, plates, references, dates, choices, labels
constexpr int kLine = 500; // one line longer than a name: addresses, websites, recommendations
constexpr int kLongText = 20000; // complaint, diagnosis, repair, notes, terms
constexpr int kPassword = 1024;
constexpr int kLogo = 8 * 1024 * 1024; // Base64, above a 5 MB image so its own size check answers
// Lists, in items.
constexpr int kOrderLines = 500;
constexpr int kInspectionResults = 500;
constexpr int kPayments = 200;
constexpr int kJobParts = 100;
constexpr int kTermsSections = 50;
// Vehicle model years: from the first cars to the year after the newest on sale.
constexpr int kFirstYear = 1900;
int lastYear();
} // namespace limits

// Reads the fields of a request body by the shape each must have. The first wrong field is kept
// as the refusal; unknown fields are ignored. Absent and null mean "no value" everywhere.
class Fields {
public:
    static constexpr double kMaxNumber = 1e9;

    explicit Fields(const QJsonObject &object) : m_object(object) {}

    // Every text reader takes the field's longest length (see limits) and refuses control
    // characters other than tab, CR and LF, and broken UTF-16: a NUL is cut short or refused by
    // the databases, and the others have no place in a shop's records.
    // Text or null; blank texts are kept as sent.
    QVariant text(const QString &key, int maxLength);
    // Text that must be present and not blank after trimming.
    QString requiredText(const QString &key, const QString &label, int maxLength);
    // Text with a default when absent or null; never a null QString (which SQL stores as NULL),
    // so the result fits a NOT NULL column.
    QString textOr(const QString &key, int maxLength, const QString &fallback = QString());
    // A number or null; refused unless finite and within [min, max] (by default +/- kMaxNumber,
    // so that sums and products of amounts stay finite).
    QVariant number(const QString &key, double min = -kMaxNumber, double max = kMaxNumber);
    double numberOr(const QString &key, double fallback, double min = -kMaxNumber, double max = kMaxNumber);
    // An amount of money as a number of dollars with at most two decimals, given as whole cents;
    // null when absent or null.
    QVariant money(const QString &key);
    qint64 moneyOr(const QString &key, qint64 fallbackCents);
    // A whole number or null (ids, years), optionally within [min, max].
    QVariant integer(const QString &key);
    QVariant integer(const QString &key, qint64 min, qint64 max);
    bool flag(const QString &key, bool fallback);
    // A list of at most maxCount items, or an empty list when absent or null.
    QJsonArray list(const QString &key, int maxCount);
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
