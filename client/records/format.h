#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Display forms. Always the en-US forms whatever the machine's locale; times in local time.

// "$1,234.57", "-$5.00"; null or not finite gives "$0.00".
QString formatMoney(std::optional<double> amount);
// Grouped, at most maxDecimals decimals, no trailing zeros; null or not finite gives "".
QString formatNumber(std::optional<double> value, int maxDecimals = 2);
// ISO 8601 with or without offset or "Z", fraction or time; no offset means local time,
// a date alone means local midnight. Null for an empty or unreadable text.
std::optional<QDateTime> parseDate(const std::optional<QString>& text);
// "Mar 5, 2025"; "" when unreadable.
QString formatDate(const std::optional<QString>& text);
// "Mar 5, 2025, 3:07 PM"; "" when unreadable.
QString formatDateTime(const std::optional<QString>& text);
// "just now", "12 min ago", "3 hr ago", else formatDate; "" when unreadable.
QString formatRelative(const std::optional<QString>& text,
                       const QDateTime& now = QDateTime::currentDateTimeUtc());
// "1023 B", "2 KB", "1.5 MB".
QString formatBytes(qint64 bytes);
// Ignores "$", "," and white space; null when empty or not a finite number.
std::optional<double> parseMoneyInput(const QString& text);
// Every white-space separated word of the query occurs in the text, ignoring case.
bool matchesSearch(const QString& text, const QString& query);
