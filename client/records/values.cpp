#include "records/values.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

std::optional<double> parseNumberText(const QString& text)
{
    // Plain decimal notation only: QString::toDouble alone would also take "inf" and "nan".
    // One per thread: refreshes normalise on worker threads.
    thread_local const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$)"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double num(const QJsonValue& value, double fallback)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : fallback;
    }
    if (value.isString())
        return parseNumberText(value.toString()).value_or(fallback);
    return fallback;
}

std::optional<double> numOrNull(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d))
            return d;
        return std::nullopt;
    }
    if (value.isString())
        return parseNumberText(value.toString());
    return std::nullopt;
}

namespace {

// Longer texts (concerns, notes) rarely repeat; keeping them out keeps the table small.
constexpr qsizetype kSharedTextMax = 48;

struct TextPool
{
    QSet<QString> texts;
    int scopes = 0;
};

thread_local TextPool* textPool = nullptr;

QString shared(QString text)
{
    if (!textPool || text.size() > kSharedTextMax)
        return text;
    const auto it = textPool->texts.constFind(text);
    if (it != textPool->texts.cend())
        return *it;
    textPool->texts.insert(text);
    return text;
}

} // namespace

SharedTexts::SharedTexts()
{
    if (!textPool)
        textPool = new TextPool;
    ++textPool->scopes;
}

SharedTexts::~SharedTexts()
{
    if (--textPool->scopes == 0) {
        delete textPool;
        textPool = nullptr;
    }
}

std::optional<QString> str(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return shared(value.toString());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

QString strOr(const QJsonValue& value, const QString& fallback)
{
    return str(value).value_or(fallback);
}

std::optional<QString> blankToNull(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> blankToNull(const QString& text)
{
    return blankToNull(std::optional<QString>(text));
}

bool truthy(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        return d != 0 && !std::isnan(d);
    }
    case QJsonValue::String:
        return !value.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    default:
        return false;
    }
}

qint64 toInteger(double value)
{
    if (!std::isfinite(value))
        return 0;
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

qint64 intOf(const QJsonValue& value, qint64 fallback)
{
    const std::optional<double> d = numOrNull(value);
    return d ? toInteger(*d) : fallback;
}

std::optional<qint64> intOrNull(const QJsonValue& value)
{
    const std::optional<double> d = numOrNull(value);
    if (!d)
        return std::nullopt;
    return toInteger(*d);
}

QJsonValue jsonOrNull(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOrNull(const std::optional<double>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOrNull(const std::optional<qint64>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue firstPresent(const QJsonObject& object, std::initializer_list<QLatin1String> keys)
{
    for (QLatin1String key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isNull() && !value.isUndefined())
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}
