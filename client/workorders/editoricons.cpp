#include "workorders/editoricons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Drawn on a 24 x 24 grid with a 2-unit pen, like the sidebar's icons.
using Drawing = std::function<void(QPainter&)>;

const QHash<QString, Drawing>& drawings()
{
    static const QHash<QString, Drawing> all = {
        {QStringLiteral("book"), [](QPainter& p) {
             p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
             p.drawLine(QPointF(9, 3), QPointF(9, 21));
             p.drawLine(QPointF(12, 8), QPointF(16, 8));
         }},
        {QStringLiteral("printer"), [](QPainter& p) {
             p.drawRect(QRectF(7, 3, 10, 5));
             p.drawRoundedRect(QRectF(3, 8, 18, 9), 1.5, 1.5);
             p.drawRect(QRectF(7, 14, 10, 7));
         }},
        {QStringLiteral("save"), [](QPainter& p) {
             QPainterPath outline;
             outline.moveTo(4, 4);
             outline.lineTo(17, 4);
             outline.lineTo(20, 7);
             outline.lineTo(20, 20);
             outline.lineTo(4, 20);
             outline.closeSubpath();
             p.drawPath(outline);
             p.drawRect(QRectF(8, 4, 7, 5));
             p.drawRect(QRectF(7, 13, 10, 7));
         }},
        {QStringLiteral("bin"), [](QPainter& p) {
             p.drawLine(QPointF(4, 6), QPointF(20, 6));
             p.drawLine(QPointF(9, 6), QPointF(10, 3));
             p.drawLine(QPointF(10, 3), QPointF(14, 3));
             p.drawLine(QPointF(14, 3), QPointF(15, 6));
             p.drawLine(QPointF(6, 6), QPointF(7, 21));
             p.drawLine(QPointF(7, 21), QPointF(17, 21));
             p.drawLine(QPointF(17, 21), QPointF(18, 6));
             p.drawLine(QPointF(10, 10), QPointF(10, 17));
             p.drawLine(QPointF(14, 10), QPointF(14, 17));
         }},
        {QStringLiteral("cloudOff"), [](QPainter& p) {
             QPainterPath cloud;
             cloud.moveTo(7, 18);
             cloud.arcTo(QRectF(2, 10, 8, 8), 270, -180);
             cloud.arcTo(QRectF(6, 5, 11, 11), 160, -150);
             cloud.arcTo(QRectF(14, 10, 8, 8), 90, -180);
             cloud.closeSubpath();
             p.drawPath(cloud);
             p.drawLine(QPointF(3, 3), QPointF(21, 21));
         }},
    };
    return all;
}

} // namespace

QIcon editorIcon(const QString& name, const QColor& colour, int size)
{
    const qreal ratio = 2;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const auto& all = drawings();
    if (const auto it = all.constFind(name); it != all.constEnd())
        (*it)(painter);
    else
        painter.drawEllipse(QPointF(12, 12), 3, 3);
    painter.end();
    return QIcon(pixmap);
}
