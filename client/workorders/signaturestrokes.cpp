/*
 * Draws a signature into an image as the pointer moves and encodes it as PNG. Callers map widget
 * positions with toSurface(), then call begin(), extend() and end() for a stroke; m_last carries
 * the previous point from one call to the next.
 */
#include "workorders/signaturestrokes.h"

#include <QBuffer>
#include <QPainter>
#include <QPen>

namespace {

constexpr qreal kDotRadius = 1.2;
constexpr qreal kLineWidth = 2.4;

} // namespace

// With the pad shown at 560 by 180, both factors are 2 and (280, 90) becomes (560, 180). An empty
// size gives the origin instead of dividing by zero.
QPointF toSurface(QPointF displayed, QSizeF displayedSize)
{
    if (displayedSize.width() <= 0 || displayedSize.height() <= 0)
        return {};
    return {displayed.x() * (kSignatureSurface.width() / displayedSize.width()),
            displayed.y() * (kSignatureSurface.height() / displayedSize.height())};
}

SignatureStrokes::SignatureStrokes()
    : m_image(kSignatureSurface, QImage::Format_ARGB32_Premultiplied)
{
    m_image.fill(Qt::transparent);
}

void SignatureStrokes::begin(QPointF surfacePoint)
{
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The dot makes a tap without movement leave ink. Its diameter, 2 × 1.2, equals the line
    // width, so it blends into the stroke.
    painter.drawEllipse(surfacePoint, kDotRadius, kDotRadius);
    m_last = surfacePoint;
    m_drawing = true;
    m_ink = true;
}

void SignatureStrokes::extend(QPointF surfacePoint)
{
    if (!m_drawing)
        return;
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(m_last, surfacePoint);
    m_last = surfacePoint;
}

void SignatureStrokes::clear()
{
    m_image.fill(Qt::transparent);
    // Ends a running stroke too, so further movement draws nothing until the next begin().
    m_drawing = false;
    m_ink = false;
}

std::optional<QByteArray> SignatureStrokes::png() const
{
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !m_image.save(&buffer, "PNG"))
        return std::nullopt;
    return out;
}
