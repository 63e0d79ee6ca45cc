/*
 * Turns the JSON values of one request body into typed values, each checked for kind, length or
 * range, and words the refusal when a check fails. Two basic readers, text and finite, do the JSON
 * work, and the stricter ones narrow what those return. They share one fault in which the first
 * message wins, so a caller can read a run of fields and ask ok() once at the end. An invalid
 * QVariant stands both for no value and for a refused one; only ok() tells them apart.
 */
#include "fields.h"

#include "vin.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

int limits::lastYear()
{
    return vin::latestModelYear() + 1;
}

namespace {

enum class TextFault { None, TooLong, Control, BrokenText };

// One pass over the text: its length in code points, control characters and unpaired surrogates
// (which UTF-8 cannot carry).
TextFault check(const QString &s, int maxLength)
{
    qsizetype length = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !s.at(i + 1).isLowSurrogate())
                return TextFault::BrokenText;
            // Skips the low half, so that a pair counts once: a letter and an emoji made of two
            // QChars give length 2, not 3.
            ++i;
        } else if (c.isLowSurrogate()) {
            return TextFault::BrokenText;
        } else if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r') {
            return TextFault::Control;
        }
        ++length;
    }
    // Length is judged last, so a text that is both too long and broken is reported as broken.
    return length > maxLength ? TextFault::TooLong : TextFault::None;
}

// Digits grouped from five on, so years read as years and limits as amounts.
QString shown(double v)
{
    // 9999 gives "9999" and 10000 gives "10,000".
    if (std::fabs(v) < 10000)
        return QString::number(v, 'f', 0);
    return QLocale(QLocale::English).toString(v, 'f', 0);
}

} // namespace

void Fields::fail(const QString &message)
{
    if (m_fault.message.isEmpty())
        m_fault.message = message;
}

QVariant Fields::text(const QString &key, int maxLength)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return QVariant();
    if (!v.isString()) {
        fail(QStringLiteral("%1 must be text.").arg(key));
        return QVariant();
    }
    const QString s = v.toString();
    switch (check(s, maxLength)) {
    case TextFault::None:
        return s;
    case TextFault::TooLong:
        fail(QStringLiteral("%1 is too long (at most %2 characters).").arg(key, shown(maxLength)));
        break;
    case TextFault::Control:
        fail(QStringLiteral("%1 contains a control character, which is not allowed.").arg(key));
        break;
    case TextFault::BrokenText:
        fail(QStringLiteral("%1 is not valid text.").arg(key));
        break;
    }
    return QVariant();
}

QString Fields::requiredText(const QString &key, const QString &label, int maxLength)
{
    const QVariant v = text(key, maxLength);
    // ok() also covers the fields read before this one: after an earlier fault the result is empty
    // and no further message is tried.
    if (!ok())
        return QString();
    if (!v.isValid() || v.toString().trimmed().isEmpty()) {
        fail(QStringLiteral("%1 is required.").arg(label));
        return QString();
    }
    // Trimming serves the blank test only; the text goes back with its outer spaces.
    return v.toString();
}

QString Fields::textOr(const QString &key, int maxLength, const QString &fallback)
{
    const QVariant v = text(key, maxLength);
    // A refused text also ends in the fallback, so the result counts only while ok() holds.
    return nonNull(v.isValid() ? v.toString() : fallback);
}

QVariant Fields::number(const QString &key, double min, double max)
{
    const QVariant v = finite(key);
    if (v.isValid() && (v.toDouble() < min || v.toDouble() > max)) {
        fail(QStringLiteral("%1 must be between %2 and %3.").arg(key, shown(min), shown(max)));
        return QVariant();
    }
    return v;
}

QVariant Fields::finite(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return QVariant();
    // A number sent as text, such as "12", is refused and not converted.
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        fail(QStringLiteral("%1 must be a number.").arg(key));
        return QVariant();
    }
    return v.toDouble();
}

double Fields::numberOr(const QString &key, double fallback, double min, double max)
{
    const QVariant v = number(key, min, max);
    return v.isValid() ? v.toDouble() : fallback;
}

QVariant Fields::money(const QString &key)
{
    const QVariant v = number(key);
    if (!v.isValid())
        return QVariant();
    // Whole cents up to the binary noise of the decimal sent (19.99 is 1998.9999999999998 cents).
    const double cents = v.toDouble() * 100;
    // The gap to the nearest cent may be 1e-6, or 1e-14 of the amount where that is larger (above
    // 1e8 cents). 19.99 is off by about 2e-13 and passes; 19.995 gives about 1999.5, is off by
    // about 0.5 and is refused.
    if (std::fabs(cents - std::round(cents)) > std::max(1e-6, std::fabs(cents) * 1e-14)) {
        fail(QStringLiteral("%1 must have at most 2 decimals.").arg(key));
        return QVariant();
    }
    return QVariant(toCents(v.toDouble()));
}

qint64 Fields::moneyOr(const QString &key, qint64 fallbackCents)
{
    const QVariant v = money(key);
    return v.isValid() ? v.toLongLong() : fallbackCents;
}

QVariant Fields::integer(const QString &key)
{
    const QVariant v = finite(key);
    if (!v.isValid())
        return QVariant();
    const double d = v.toDouble();
    // 9.0e15 lies below 2^53 (about 9.007e15), so each whole number let through is exact as a
    // double and fits the cast. The floor test takes 3.0 but refuses 2.5 and -2.5.
    if (d != std::floor(d) || std::fabs(d) > 9.0e15) {
        fail(QStringLiteral("%1 must be a whole number.").arg(key));
        return QVariant();
    }
    return static_cast<qint64>(d);
}

QVariant Fields::integer(const QString &key, qint64 min, qint64 max)
{
    const QVariant v = integer(key);
    if (v.isValid() && (v.toLongLong() < min || v.toLongLong() > max)) {
        fail(QStringLiteral("%1 must be between %2 and %3.").arg(key, shown(double(min)), shown(double(max))));
        return QVariant();
    }
    return v;
}

bool Fields::flag(const QString &key, bool fallback)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (v.isBool())
        return v.toBool();
    // The numbers 0 and 1 pass as false and true; 2 or the text "true" is refused.
    if (v.isDouble() && (v.toDouble() == 0 || v.toDouble() == 1))
        return v.toDouble() == 1;
    fail(QStringLiteral("%1 must be true or false.").arg(key));
    return fallback;
}

QJsonArray Fields::list(const QString &key, int maxCount)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray()) {
        fail(QStringLiteral("%1 must be a list.").arg(key));
        return {};
    }
    const QJsonArray items = v.toArray();
    // Only the count is checked: the items may be of any kind, and an overlong list is refused
    // whole, not cut.
    if (items.size() > maxCount) {
        fail(QStringLiteral("%1 has too many items (at most %2).").arg(key, shown(maxCount)));
        return {};
    }
    return items;
}

QString Fields::choice(const QString &key, const QStringList &allowed, const QString &fallback)
{
    const QVariant v = text(key, limits::kCode);
    if (!v.isValid())
        return fallback;
    const QString s = v.toString();
    // The match is exact and case-sensitive. An empty text counts as sent, so it is refused unless
    // the list holds it.
    if (!allowed.contains(s)) {
        fail(QStringLiteral("%1 must be one of: %2.").arg(key, allowed.join(QStringLiteral(", "))));
        return fallback;
    }
    return s;
}
