#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include <optional>

// The ink of a signature, apart from the widget that shows it. The surface has twice the
// resolution of the pad as laid out, so the saved PNG stays sharp when printed.

inline constexpr QSize kSignatureSurface{1120, 360};
inline constexpr QSize kSignaturePad{560, 180};

// A point on the pad as displayed (from its top-left corner) to the same point on the surface.
QPointF toSurface(QPointF displayed, QSizeF displayedSize);

class SignatureStrokes
{
public:
    SignatureStrokes();

    // Pointer down: a dot where the stroke starts; from now on there is ink.
    void begin(QPointF surfacePoint);
    // Pointer moved during a stroke: a segment from the previous point. Ignored outside a stroke.
    void extend(QPointF surfacePoint);
    // Pointer up or cancelled.
    void end() { m_drawing = false; }
    // Wipes everything; no ink again.
    void clear();

    bool hasInk() const { return m_ink; }
    bool drawing() const { return m_drawing; }
    // Black ink on transparency, kSignatureSurface in size.
    const QImage& image() const { return m_image; }
    // The surface as PNG; none when encoding fails.
    std::optional<QByteArray> png() const;

private:
    QImage m_image;
    QPointF m_last;
    bool m_drawing = false;
    bool m_ink = false;
};
