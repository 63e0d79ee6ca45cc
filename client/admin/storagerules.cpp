#include "admin/storagerules.h"

#include "core/theme.h"
#include "records/format.h"
#include "records/values.h"

#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Byte counts arrive as doubles; formatBytes takes whole bytes.
qint64 wholeBytes(double bytes)
{
    constexpr double most = double(std::numeric_limits<qint64>::max() / 2);
    return qint64(std::llround(std::clamp(bytes, 0.0, most)));
}

} // namespace

StorageFigures normStorage(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    return {
        .total_bytes = num(o.value(QLatin1String("total_bytes"))),
        .used_bytes = num(o.value(QLatin1String("used_bytes"))),
        .free_bytes = num(o.value(QLatin1String("free_bytes"))),
        .percent_used = num(o.value(QLatin1String("percent_used"))),
    };
}

StorageLevel storageLevel(double percentUsed)
{
    if (percentUsed >= 90)
        return StorageLevel::Critical;
    if (percentUsed >= 75)
        return StorageLevel::High;
    return StorageLevel::Normal;
}

QColor storageLevelColour(StorageLevel level)
{
    switch (level) {
    case StorageLevel::Critical:
        return Theme::red;
    case StorageLevel::High:
        return QColor(0xE0, 0x8A, 0x2E);
    case StorageLevel::Normal:
        break;
    }
    return Theme::navyBright;
}

double storageFillFraction(double percentUsed)
{
    return std::clamp(percentUsed / 100.0, 0.0, 1.0);
}

QString storageFreeText(const StorageFigures& figures)
{
    return formatBytes(wholeBytes(figures.free_bytes)) + QStringLiteral(" free");
}

QString storageUsedText(const StorageFigures& figures)
{
    return formatBytes(wholeBytes(figures.used_bytes)) + QStringLiteral(" used of ")
        + formatBytes(wholeBytes(figures.total_bytes)) + QStringLiteral(" · ")
        + storagePercentText(figures.percent_used);
}

QString storagePercentText(double percentUsed)
{
    // The shortest form that reads back as the same number, never in exponent form.
    return QString::number(percentUsed, 'f', QLocale::FloatingPointShortest) + QLatin1Char('%');
}
