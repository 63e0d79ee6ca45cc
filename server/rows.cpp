#include "rows.h"

#include "fields.h"

#include <QSqlRecord>

QJsonValue jsonCell(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(v.toDouble());
    case QMetaType::Bool:
        return QJsonValue(v.toBool());
    default:
        return QJsonValue(v.toString());
    }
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
