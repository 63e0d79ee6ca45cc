#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// While one is alive on a thread, the short texts that str() and strOr() read on that thread share
// one copy per distinct text. Ten years of records repeat the same statuses, makes, models,
// names and line descriptions hundreds of thousands of times; reading a whole list under one of
// these keeps each of them once. Not shared between threads.
class SharedTexts
{
public:
    SharedTexts();
    ~SharedTexts();
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;
};

// Reading the server's loosely typed JSON into fixed types. None of these fail:
// whatever arrives, the caller gets a value or a null.

// The whole trimmed text as a finite decimal number ("2.5", "-3", "1e3", " 4 ");
// null for anything else, including "inf", "nan", "0x10" and "1,000".
std::optional<double> parseNumberText(const QString& text);

// A finite number, or a text that reads as one; the fallback otherwise.
double num(const QJsonValue& value, double fallback = 0);
// Null for null, absent or the empty text; else what num reads, or null when it reads nothing.
std::optional<double> numOrNull(const QJsonValue& value);
// Null for null or absent; texts unchanged; numbers and booleans in their text form;
// objects and lists give null.
std::optional<QString> str(const QJsonValue& value);
// str, else the fallback.
QString strOr(const QJsonValue& value, const QString& fallback = QString());
// Null when null or blank after trimming; else the text untrimmed.
std::optional<QString> blankToNull(const std::optional<QString>& text);
std::optional<QString> blankToNull(const QString& text);
// JavaScript truthiness: true, a non-zero number, a non-empty text, any object or list.
bool truthy(const QJsonValue& value);

// A double as an integer id: truncated, clamped to the qint64 range, 0 when not finite.
qint64 toInteger(double value);
// num / numOrNull read as integers.
qint64 intOf(const QJsonValue& value, qint64 fallback = 0);
std::optional<qint64> intOrNull(const QJsonValue& value);

// Optionals out to JSON, null when empty.
QJsonValue jsonOrNull(const std::optional<QString>& value);
QJsonValue jsonOrNull(const std::optional<double>& value);
QJsonValue jsonOrNull(const std::optional<qint64>& value);

// The first of several keys whose value is neither null nor absent (undefined when none).
QJsonValue firstPresent(const QJsonObject& object, std::initializer_list<QLatin1String> keys);
