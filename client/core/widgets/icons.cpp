#include "core/widgets/icons.h"

#include "core/theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// Drawn for a name the set lacks, so a typo shows as a dot instead of a gap.
constexpr char kDot[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
                        R"(<circle cx="12" cy="12" r="3" fill="none" stroke="#000" stroke-width="2"/></svg>)";

QByteArray svgSource(const QString& name)
{
    QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!name.isEmpty() && file.open(QIODevice::ReadOnly))
        return file.readAll();
    return QByteArray(kDot);
}

// The icon at `size` device-independent pixels for a screen of `ratio`. The files draw in
// black; SourceIn keeps their coverage and takes the colour, alpha included.
QPixmap renderedIcon(const QString& name, const QColor& colour, const QSizeF& size, qreal ratio)
{
    const QSize pixels = (size * ratio).toSize().expandedTo(QSize(1, 1));
    const QString key = QStringLiteral("lineIcon/%1/%2/%3x%4@%5")
                            .arg(name, QString::number(colour.rgba(), 16))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(pixels);
        pixmap.fill(Qt::transparent);
        QSvgRenderer renderer(svgSource(name));
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), pixels));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        painter.end();
        pixmap.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

} // namespace

void paintLineIcon(QPainter& painter, const QString& name, const QRectF& target, const QColor& colour)
{
    // The painter's own scale counts as well, so a zoomed view still gets a sharp icon.
    const qreal deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& transform = painter.worldTransform();
    const qreal scale = std::max(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
    const qreal ratio = deviceRatio * (scale > 0 ? scale : 1.0);
    const QPixmap pixmap = renderedIcon(name, colour, target.size(), ratio);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    painter.restore();
}

QIcon lineIcon(const QString& name, const QColor& colour, int size)
{
    // One pixmap per density in use, so no screen shows a rescaled one.
    QList<qreal> ratios = {1.0, 2.0};
    if (qGuiApp) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (!ratios.contains(screen->devicePixelRatio()))
                ratios.append(screen->devicePixelRatio());
        }
    }
    QIcon icon;
    for (const qreal ratio : std::as_const(ratios))
        icon.addPixmap(renderedIcon(name, colour, QSizeF(size, size), ratio));
    return icon;
}

namespace {

QPixmap chevron(int direction, const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal tip = direction < 0 ? 11 : 21;
    const qreal arms = direction < 0 ? 20 : 12;
    painter.drawPolyline(QPolygonF({QPointF(8, arms), QPointF(16, tip), QPointF(24, arms)}));
    painter.end();
    return pixmap;
}

} // namespace

QIcon chevronIcon(int direction)
{
    QIcon icon;
    icon.addPixmap(chevron(direction, Theme::textDim), QIcon::Normal);
    icon.addPixmap(chevron(direction, Theme::withAlpha(Theme::textDim, 0.3)), QIcon::Disabled);
    return icon;
}
