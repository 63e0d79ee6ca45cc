#pragma once

#include <QDateTime>
#include <QString>

// All stored times are ISO 8601 UTC texts of one fixed width, so that comparing the texts
// compares the times on every database.
inline QString isoTime(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

inline QString nowIso()
{
    return isoTime(QDateTime::currentDateTimeUtc());
}
