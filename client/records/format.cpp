#include "records/format.h"

#include "records/values.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace {

// Our users read US forms whatever language their PC is set to.
const QLocale& usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

std::optional<QDateTime> localTime(const std::optional<QString>& text)
{
    const std::optional<QDateTime> time = parseDate(text);
    if (!time)
        return std::nullopt;
    return time->toLocalTime();
}

} // namespace

QString formatMoney(std::optional<double> amount)
{
    const double value = amount && std::isfinite(*amount) ? *amount : 0.0;
    const QString digits = usLocale().toString(std::abs(value), 'f', 2);
    // An amount that rounds to zero reads "$0.00", never "-$0.00".
    const bool negative = value < 0 && digits != QLatin1String("0.00");
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + digits;
}

QString formatNumber(std::optional<double> value, int maxDecimals)
{
    if (!value || !std::isfinite(*value))
        return QString();
    QString text = usLocale().toString(*value, 'f', std::clamp(maxDecimals, 0, 15));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

std::optional<QDateTime> parseDate(const std::optional<QString>& text)
{
    // One per thread: refreshes normalise on worker threads.
    thread_local const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?\s*([Zz]|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    if (!text)
        return std::nullopt;
    const QRegularExpressionMatch m = iso.match(text->trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (!m.hasCaptured(4)) {
        // A bare date is a calendar day here, not midnight in Greenwich.
        const QDateTime start = date.startOfDay();
        return start.isValid() ? std::optional(start) : std::nullopt;
    }
    const QString fraction = m.captured(7);
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        const QDateTime local(date, time);
        return local.isValid() ? std::optional(local) : std::nullopt;
    }
    int offset = 0;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offset);
}

QString formatDate(const std::optional<QString>& text)
{
    const std::optional<QDateTime> time = localTime(text);
    return time ? usLocale().toString(*time, QStringLiteral("MMM d, yyyy")) : QString();
}

QString formatDateTime(const std::optional<QString>& text)
{
    const std::optional<QDateTime> time = localTime(text);
    return time ? usLocale().toString(*time, QStringLiteral("MMM d, yyyy, h:mm AP")) : QString();
}

QString formatRelative(const std::optional<QString>& text, const QDateTime& now)
{
    const std::optional<QDateTime> time = parseDate(text);
    if (!time)
        return QString();
    const qint64 seconds = std::llround(double(time->msecsTo(now)) / 1000.0);
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" min ago");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral(" hr ago");
    return formatDate(text);
}

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(std::llround(double(bytes) / 1024.0)) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

std::optional<double> parseMoneyInput(const QString& text)
{
    QString rest;
    rest.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char('$') && c != QLatin1Char(',') && !c.isSpace())
            rest.append(c);
    }
    if (rest.isEmpty())
        return std::nullopt;
    return parseNumberText(rest);
}

bool matchesSearch(const QString& text, const QString& query)
{
    thread_local const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(whitespace, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString haystack = text.toLower();
    for (const QString& word : words) {
        if (!haystack.contains(word))
            return false;
    }
    return true;
}
