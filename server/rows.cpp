#include "rows.h"

#include "fields.h"

#include <QLocale>
#include <QSqlRecord>

#include <cmath>

namespace {

// How a column's value is written in JSON.
enum class Cell { Null, Integer, Real, Bool, Text };

Cell kindOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Cell::Null;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return Cell::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Cell::Real;
    case QMetaType::Bool:
        return Cell::Bool;
    default:
        return Cell::Text;
    }
}

} // namespace

QJsonValue jsonCell(const QVariant &v)
{
    switch (kindOf(v)) {
    case Cell::Null: return QJsonValue::Null;
    case Cell::Integer: return QJsonValue(v.toLongLong());
    case Cell::Real: return QJsonValue(v.toDouble());
    case Cell::Bool: return QJsonValue(v.toBool());
    case Cell::Text: break;
    }
    return QJsonValue(v.toString());
}

QJsonObject jsonRow(const QSqlQuery &q)
{
    QJsonObject o;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        o.insert(rec.fieldName(i), jsonCell(q.value(i)));
    return o;
}

void toBool(QJsonObject &o, const QStringList &keys)
{
    for (const QString &k : keys)
        o.insert(k, o.value(k).toInteger() != 0 || o.value(k).toBool());
}

void centsToDollars(QJsonObject &o, const QStringList &keys)
{
    for (const QString &k : keys) {
        const QJsonValue v = o.value(k);
        if (!v.isNull() && !v.isUndefined())
            o.insert(k, toDollars(v.toInteger()));
    }
}

QString fullName(const QVariant &first, const QVariant &last)
{
    return (first.toString() + QLatin1Char(' ') + last.toString()).trimmed();
}

namespace jsontext {

void appendString(QByteArray &out, const QString &s)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = s.toUtf8();
    const char *p = utf8.constData();
    const qsizetype n = utf8.size();
    out += '"';
    // Runs of plain characters go in whole; only what JSON escapes is written piece by piece.
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto u = static_cast<unsigned char>(p[i]);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(p + from, i - from);
        from = i + 1;
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            const char esc[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 0xf]};
            out.append(esc, 6);
        }
        }
    }
    out.append(p + from, n - from);
    out += '"';
}

void appendCell(QByteArray &out, const QVariant &v)
{
    switch (kindOf(v)) {
    case Cell::Null:
        out += "null";
        return;
    case Cell::Integer:
        out += QByteArray::number(v.toLongLong());
        return;
    case Cell::Real: {
        const double d = v.toDouble();
        out += std::isfinite(d) ? QByteArray::number(d, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
        return;
    }
    case Cell::Bool:
        out += v.toBool() ? "true" : "false";
        return;
    case Cell::Text:
        appendString(out, v.toString());
        return;
    }
}

void appendCents(QByteArray &out, const QVariant &cents)
{
    if (!cents.isValid() || cents.isNull()) {
        out += "null";
        return;
    }
    const qint64 c = cents.toLongLong();
    const quint64 a = c < 0 ? quint64(0) - quint64(c) : quint64(c);
    if (c < 0)
        out += '-';
    out += QByteArray::number(a / 100);
    const int frac = int(a % 100);
    if (frac != 0) {
        out += '.';
        out += char('0' + frac / 10);
        if (frac % 10 != 0)
            out += char('0' + frac % 10);
    }
}

} // namespace jsontext
