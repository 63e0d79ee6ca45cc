#include "fields.h"

#include <cmath>

void Fields::fail(const QString &message)
{
    if (m_fault.message.isEmpty())
        m_fault.message = message;
}

QVariant Fields::text(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return QVariant();
    if (!v.isString()) {
        fail(QStringLiteral("%1 must be text.").arg(key));
        return QVariant();
    }
    return v.toString();
}

QString Fields::requiredText(const QString &key, const QString &label)
{
    const QVariant v = text(key);
    if (!ok())
        return QString();
    if (!v.isValid() || v.toString().trimmed().isEmpty()) {
        fail(QStringLiteral("%1 is required.").arg(label));
        return QString();
    }
    return v.toString();
}

QString Fields::textOr(const QString &key, const QString &fallback)
{
    const QVariant v = text(key);
    return nonNull(v.isValid() ? v.toString() : fallback);
}

QVariant Fields::number(const QString &key)
{
    const QVariant v = finite(key);
    if (v.isValid() && std::fabs(v.toDouble()) > kMaxNumber) {
        fail(QStringLiteral("%1 must be between -1,000,000,000 and 1,000,000,000.").arg(key));
        return QVariant();
    }
    return v;
}

QVariant Fields::finite(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return QVariant();
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        fail(QStringLiteral("%1 must be a number.").arg(key));
        return QVariant();
    }
    return v.toDouble();
}

double Fields::numberOr(const QString &key, double fallback)
{
    const QVariant v = number(key);
    return v.isValid() ? v.toDouble() : fallback;
}

QVariant Fields::money(const QString &key)
{
    const QVariant v = number(key);
    return v.isValid() ? QVariant(toCents(v.toDouble())) : QVariant();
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
    if (d != std::floor(d) || std::fabs(d) > 9.0e15) {
        fail(QStringLiteral("%1 must be a whole number.").arg(key));
        return QVariant();
    }
    return static_cast<qint64>(d);
}

bool Fields::flag(const QString &key, bool fallback)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (v.isBool())
        return v.toBool();
    if (v.isDouble() && (v.toDouble() == 0 || v.toDouble() == 1))
        return v.toDouble() == 1;
    fail(QStringLiteral("%1 must be true or false.").arg(key));
    return fallback;
}

QJsonArray Fields::list(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray()) {
        fail(QStringLiteral("%1 must be a list.").arg(key));
        return {};
    }
    return v.toArray();
}

QString Fields::choice(const QString &key, const QStringList &allowed, const QString &fallback)
{
    const QVariant v = text(key);
    if (!v.isValid())
        return fallback;
    const QString s = v.toString();
    if (!allowed.contains(s)) {
        fail(QStringLiteral("%1 must be one of: %2.").arg(key, allowed.join(QStringLiteral(", "))));
        return fallback;
    }
    return s;
}
