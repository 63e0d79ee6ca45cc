#include "records/keys.h"

#include <QDateTime>
#include <QUuid>

#include <atomic>

QString base36(quint64 value)
{
    return QString::number(value, 36);
}

QString newPartKey()
{
    static std::atomic<quint64> counter{0};
    return QLatin1Char('p') + base36(quint64(QDateTime::currentMSecsSinceEpoch()))
        + base36(counter.fetch_add(1));
}

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}
