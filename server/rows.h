#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

// SQL rows to JSON: NULL becomes null, whole numbers stay whole, texts stay texts.
QJsonValue jsonCell(const QVariant &v);
// The current row with every column under its own name.
QJsonObject jsonRow(const QSqlQuery &q);
// Columns holding 0/1 flags turned into true/false.
void toBool(QJsonObject &o, const QStringList &keys);
// Columns read in whole cents turned into the dollars the wire carries; null stays null.
void centsToDollars(QJsonObject &o, const QStringList &keys);
// "First Last" as the server composes names, trimmed.
QString fullName(const QVariant &first, const QVariant &last);

// JSON text written straight from SQL values, for lists too long to build as documents first.
// The values read the same as jsonCell's.
namespace jsontext {
void appendString(QByteArray &out, const QString &s);
void appendCell(QByteArray &out, const QVariant &v);
// Whole cents as the dollars the wire carries (12345 -> 123.45); null stays null.
void appendCents(QByteArray &out, const QVariant &cents);
} // namespace jsontext
