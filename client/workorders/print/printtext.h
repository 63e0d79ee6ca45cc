#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// Type on the printed pages. Every measure is in 1/96 inch, the page's own unit, whatever
// the device: the same text breaks into the same lines on screen, on paper and in a PDF.
//
// Fonts are made at ten times their size in pixels and drawn with the painter scaled down by
// ten. Pixel sizes are whole numbers, and sizes such as 7.5 or 8.5 must stay exact; pixel
// sizes also keep Qt from converting the type by the device's resolution, which would
// print a printer's text at a different size from the preview's.
namespace PrintInk {
inline const QColor text{0x11, 0x11, 0x11};
inline const QColor muted{0x5b, 0x62, 0x70};
inline const QColor rule{0x9a, 0xa0, 0xa8};
inline const QColor faintRule{0xd4, 0xd8, 0xde};
inline const QColor navy{0x2A, 0x4A, 0x80};
inline const QColor green{0x2E, 0x7D, 0x4F};
inline const QColor red{0xB0, 0x3A, 0x36};
inline const QColor amber{0xB0, 0x7A, 0x10};
inline const QColor paleFill{0xee, 0xf1, 0xf6};
} // namespace PrintInk

struct TextStyle
{
    double size = 11;
    QFont::Weight weight = QFont::Normal;
    double letterSpacing = 0;
    QColor colour = PrintInk::text;
    bool upperCase = false;
    bool monospace = false;
    double lineHeight = 1.3; // times the size

    double lineSpacing() const { return size * lineHeight; }
    TextStyle withSize(double s) const { TextStyle t = *this; t.size = s; return t; }
    TextStyle withWeight(QFont::Weight w) const { TextStyle t = *this; t.weight = w; return t; }
    TextStyle withColour(const QColor& c) const { TextStyle t = *this; t.colour = c; return t; }
    TextStyle withMonospace() const { TextStyle t = *this; t.monospace = true; return t; }
};

inline TextStyle textStyle(double size, QFont::Weight weight = QFont::Normal, const QColor& colour = PrintInk::text)
{
    TextStyle style;
    style.size = size;
    style.weight = weight;
    style.colour = colour;
    return style;
}

// One stretch of text in one style; lines mix them ("Recommend:" bold, then plain).
struct TextRun
{
    QString text;
    TextStyle style;
};
using TextRuns = QList<TextRun>;

// The cell label: upper case, muted, semibold, 7.5 high, spaced 0.8.
TextStyle labelStyle();

QFont printFont(const TextStyle& style);
// The text as it prints in the style (upper-cased when the style says so).
QString styledText(const QString& text, const TextStyle& style);
double textWidth(const QString& text, const TextStyle& style);
double runsWidth(const TextRuns& runs);

enum class Wrap { Lines, Justified };

// The height of the runs laid out `width` wide: line breaks kept, long words broken, every
// line as tall as the first run's line spacing.
double wrappedHeight(const TextRuns& runs, double width, Wrap wrap = Wrap::Lines);
double wrappedHeight(const QString& text, const TextStyle& style, double width);
// Draws what wrappedHeight measured, from the rectangle's top left, aligned in its width.
void drawWrapped(QPainter& painter, const QRectF& rect, const TextRuns& runs, Qt::Alignment align = Qt::AlignLeft,
                 Wrap wrap = Wrap::Lines);
void drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style,
                 Qt::Alignment align = Qt::AlignLeft);

// One line, cut with an ellipsis where it does not fit, centred vertically in the rectangle.
// Runs go left to right; the one that overflows is cut and the rest are left out.
void drawLine(QPainter& painter, const QRectF& rect, const TextRuns& runs, Qt::Alignment align = Qt::AlignLeft);
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style,
              Qt::Alignment align = Qt::AlignLeft);

// The plain text of runs, for what a screen reader hears and for tests.
QString plainText(const TextRuns& runs);
