/*
 * Makes the time clock's icons from SVG outlines held here, and passes names it has no drawing for
 * on to lineIcon. Each drawing is rendered for two pixel ratios and two states, so Qt can pick a
 * pixmap for the screen and for a disabled button.
 */
#include "timeclock/timeclockicons.h"

#include "core/widgets/icons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Coordinates are on the 24 by 24 grid set by render's viewBox. An unknown name gives an empty
// array, which timeClockIcon tests for.
QByteArray shapes(const QString& name)
{
    static const QHash<QString, QByteArray> drawings{
        {QStringLiteral("arrowLeft"), R"(<line x1="19" y1="12" x2="5" y2="12"/><polyline points="11 6 5 12 11 18"/>)"},
        {QStringLiteral("arrowRight"), R"(<line x1="5" y1="12" x2="19" y2="12"/><polyline points="13 6 19 12 13 18"/>)"},
        {QStringLiteral("swap"),
         R"(<polyline points="16 3 20 7 16 11"/><line x1="4" y1="7" x2="20" y2="7"/>)"
         R"(<polyline points="8 21 4 17 8 13"/><line x1="20" y1="17" x2="4" y2="17"/>)"},
        {QStringLiteral("refresh"),
         R"(<path d="M20 11A8 8 0 1 0 18 17"/><polyline points="20 4 20 11 13 11"/>)"},
        {QStringLiteral("money"),
         R"(<rect x="2" y="6" width="20" height="12" rx="2"/><circle cx="12" cy="12" r="3"/>)"
         R"(<line x1="6" y1="12" x2="6.01" y2="12"/><line x1="18" y1="12" x2="18.01" y2="12"/>)"},
    };
    return drawings.value(name);
}

QPixmap render(const QByteArray& body, const QColor& colour, double opacity, int pixels)
{
    // name() gives "#rrggbb" without alpha, so the opacity has its own attribute.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke=")"
                           + colour.name().toLatin1()
                           + R"(" stroke-opacity=")" + QByteArray::number(opacity) + R"(" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)" + body
                           + "</svg>";
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return pixmap;
}

} // namespace

QIcon timeClockIcon(const QString& name, const QColor& colour, int size)
{
    const QByteArray body = shapes(name);
    if (body.isEmpty())
        return lineIcon(name, colour, size);
    QIcon icon;
    // Size 16 is drawn at 16 and 32 pixels; the ratio of 2 makes the larger one count as 16 again,
    // only sharper.
    for (const int ratio : {1, 2}) {
        QPixmap pixmap = render(body, colour, 1.0, size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap, QIcon::Normal);
        QPixmap faint = render(body, colour, 0.35, size * ratio);
        faint.setDevicePixelRatio(ratio);
        icon.addPixmap(faint, QIcon::Disabled);
    }
    return icon;
}
