#include "records/keys.h"

#include <QUuid>

QString base36(quint64 value)
{
    return QString::number(value, 36);
}

QString newPartKey()
{
    // Random, not a clock and a counter: two PCs add lines to the same work order, and the
    // server merges lines by this key.
    return QLatin1Char('p') + QUuid::createUuid().toString(QUuid::Id128);
}

QString newKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}
