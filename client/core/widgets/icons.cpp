#include "core/widgets/icons.h"

#include "core/navigation.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Each drawing uses the 24 x 24 grid and the pen it is given.
using Drawing = std::function<void(QPainter&)>;

const QHash<QString, Drawing>& drawings()
{
    using namespace Screens;
    static const QHash<QString, Drawing> all = {
        // The sidebar's screens.
        {dashboard, [](QPainter& p) {
             p.drawRoundedRect(QRectF(3, 3, 7, 9), 1, 1);
             p.drawRoundedRect(QRectF(14, 3, 7, 5), 1, 1);
             p.drawRoundedRect(QRectF(14, 12, 7, 9), 1, 1);
             p.drawRoundedRect(QRectF(3, 16, 7, 5), 1, 1);
         }},
        {workOrders, [](QPainter& p) {
             p.drawRoundedRect(QRectF(5, 4, 14, 17), 2, 2);
             p.drawRect(QRectF(9, 2, 6, 4));
             p.drawLine(QPointF(9, 11), QPointF(15, 11));
             p.drawLine(QPointF(9, 15), QPointF(15, 15));
         }},
        {customers, [](QPainter& p) {
             p.drawEllipse(QPointF(12, 8), 4, 4);
             p.drawArc(QRectF(5, 14, 14, 12), 0, 180 * 16);
         }},
        {vehicles, [](QPainter& p) {
             QPainterPath body;
             body.moveTo(3, 16);
             body.lineTo(3, 12);
             body.lineTo(6, 7);
             body.lineTo(18, 7);
             body.lineTo(21, 12);
             body.lineTo(21, 16);
             body.closeSubpath();
             p.drawPath(body);
             p.drawEllipse(QPointF(7.5, 17), 2, 2);
             p.drawEllipse(QPointF(16.5, 17), 2, 2);
         }},
        {declined, [](QPainter& p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawLine(QPointF(9, 9), QPointF(15, 15));
             p.drawLine(QPointF(15, 9), QPointF(9, 15));
         }},
        {inventory, [](QPainter& p) {
             p.drawRect(QRectF(3, 8, 18, 13));
             p.drawLine(QPointF(3, 8), QPointF(6, 3));
             p.drawLine(QPointF(21, 8), QPointF(18, 3));
             p.drawLine(QPointF(6, 3), QPointF(18, 3));
             p.drawLine(QPointF(10, 12), QPointF(14, 12));
         }},
        {employees, [](QPainter& p) {
             p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
             p.drawArc(QRectF(3, 14, 12, 10), 0, 180 * 16);
             p.drawEllipse(QPointF(17, 9), 2.5, 2.5);
             p.drawArc(QRectF(14, 14, 8, 8), 0, 180 * 16);
         }},
        {timeClock, [](QPainter& p) {
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.drawLine(QPointF(12, 7), QPointF(12, 12));
             p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
         }},
        {transLibrary, [](QPainter& p) {
             p.drawEllipse(QPointF(12, 12), 3, 3);
             for (int i = 0; i < 8; ++i) {
                 p.save();
                 p.translate(12, 12);
                 p.rotate(45 * i);
                 p.drawLine(QPointF(0, 6), QPointF(0, 9));
                 p.restore();
             }
             p.drawEllipse(QPointF(12, 12), 6, 6);
         }},
        {libraries, [](QPainter& p) {
             p.drawRect(QRectF(4, 4, 4, 16));
             p.drawRect(QRectF(10, 4, 4, 16));
             p.drawLine(QPointF(16, 5), QPointF(20, 19));
         }},
        {jobList, [](QPainter& p) {
             for (int y : {6, 12, 18}) {
                 p.drawPoint(QPointF(4.5, y));
                 p.drawLine(QPointF(8, y), QPointF(20, y));
             }
         }},
        {checklist, [](QPainter& p) {
             p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
             p.drawLine(QPointF(7.5, 12), QPointF(10.5, 15));
             p.drawLine(QPointF(10.5, 15), QPointF(16.5, 9));
         }},
        {reports, [](QPainter& p) {
             p.drawLine(QPointF(3, 21), QPointF(21, 21));
             p.drawRect(QRectF(5, 12, 3, 7));
             p.drawRect(QRectF(10.5, 6, 3, 13));
             p.drawRect(QRectF(16, 9, 3, 10));
         }},
        {serverStorage, [](QPainter& p) {
             p.drawEllipse(QRectF(4, 3, 16, 5));
             p.drawLine(QPointF(4, 5.5), QPointF(4, 18.5));
             p.drawLine(QPointF(20, 5.5), QPointF(20, 18.5));
             p.drawArc(QRectF(4, 9, 16, 5), 180 * 16, 180 * 16);
             p.drawArc(QRectF(4, 16, 16, 5), 180 * 16, 180 * 16);
         }},
        {auditLog, [](QPainter& p) {
             p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
             p.drawLine(QPointF(9, 8), QPointF(15, 8));
             p.drawLine(QPointF(9, 12), QPointF(15, 12));
             p.drawLine(QPointF(9, 16), QPointF(12, 16));
         }},
        {syncQueue, [](QPainter& p) {
             p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 240 * 16);
             p.drawLine(QPointF(18.9, 8), QPointF(19, 3.5));
             p.drawLine(QPointF(18.9, 8), QPointF(14.5, 7.5));
         }},
        {settings, [](QPainter& p) {
             for (int y : {6, 12, 18})
                 p.drawLine(QPointF(3, y), QPointF(21, y));
             p.setBrush(p.pen().color());
             p.drawEllipse(QPointF(8, 6), 2, 2);
             p.drawEllipse(QPointF(16, 12), 2, 2);
             p.drawEllipse(QPointF(10, 18), 2, 2);
         }},
        {shopInfo, [](QPainter& p) {
             p.drawLine(QPointF(3, 10), QPointF(12, 3));
             p.drawLine(QPointF(12, 3), QPointF(21, 10));
             p.drawRect(QRectF(5, 10, 14, 11));
             p.drawRect(QRectF(10, 14, 4, 7));
         }},
        {QStringLiteral("signOut"), [](QPainter& p) {
             p.drawLine(QPointF(10, 4), QPointF(4, 4));
             p.drawLine(QPointF(4, 4), QPointF(4, 20));
             p.drawLine(QPointF(4, 20), QPointF(10, 20));
             p.drawLine(QPointF(9, 12), QPointF(20, 12));
             p.drawLine(QPointF(20, 12), QPointF(16, 8));
             p.drawLine(QPointF(20, 12), QPointF(16, 16));
         }},

        // Page and header actions.
        {QStringLiteral("add"), [](QPainter& p) {
             p.drawLine(QPointF(12, 5), QPointF(12, 19));
             p.drawLine(QPointF(5, 12), QPointF(19, 12));
         }},
        {QStringLiteral("pencil"), [](QPainter& p) {
             QPainterPath pencil;
             pencil.moveTo(4, 20);
             pencil.lineTo(5, 15);
             pencil.lineTo(16, 4);
             pencil.lineTo(20, 8);
             pencil.lineTo(9, 19);
             pencil.closeSubpath();
             p.drawPath(pencil);
             p.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
         }},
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
        {QStringLiteral("binSquare"), [](QPainter& p) {
             p.drawLine(QPointF(4, 7), QPointF(20, 7));
             p.drawLine(QPointF(9, 7), QPointF(10, 4));
             p.drawLine(QPointF(10, 4), QPointF(14, 4));
             p.drawLine(QPointF(14, 4), QPointF(15, 7));
             p.drawRoundedRect(QRectF(6, 7, 12, 13), 1.5, 1.5);
             p.drawLine(QPointF(10, 11), QPointF(10, 16));
             p.drawLine(QPointF(14, 11), QPointF(14, 16));
         }},

        // Marks.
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

void paintLineIcon(QPainter& painter, const QString& name, const QRectF& target, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    painter.scale(target.width() / 24.0, target.height() / 24.0);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const auto& all = drawings();
    if (const auto it = all.constFind(name); it != all.constEnd())
        (*it)(painter);
    else
        painter.drawEllipse(QPointF(12, 12), 3, 3);
    painter.restore();
}

QIcon lineIcon(const QString& name, const QColor& colour, int size)
{
    // Painted at both densities, so neither kind of screen shows a rescaled pixmap.
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintLineIcon(painter, name, QRectF(0, 0, size, size), colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
