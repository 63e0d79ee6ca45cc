/*
 * Measures and draws styled text for the printed pages, wrapped or on one line. Fonts are made ten
 * times page size and the painter is scaled down by ten to match, while callers give and get page
 * units. Wrapped measuring and drawing share one layout routine, so the height reserved for a
 * paragraph is the height it fills. Single lines are placed run by run, and the first run that
 * doesn't fit is elided.
 */
#include "workorders/print/printtext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace {

// QFont pixel sizes are whole numbers: at ten times the size, 7.5 becomes 75 instead of being
// rounded to 8.
constexpr double kScale = 10;

QString laidText(const QString& text, const TextStyle& style)
{
    QString t = styledText(text, style);
    // Pairs go first; replacing the lone carriage return before them would turn one break into
    // two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    // QTextLayout breaks a line at a line separator, not at a newline character.
    t.replace(u'\n', QChar::LineSeparator);
    return t;
}

struct Laid
{
    std::unique_ptr<QTextLayout> layout;
    int lines = 0;
    double spacing = 0; // in page units
};

Laid lay(const TextRuns& runs, double width, Wrap wrap, Qt::Alignment align)
{
    Laid laid;
    // The first run sets the line spacing of the whole paragraph, so a larger run further on
    // doesn't spread its lines.
    const TextStyle base = runs.isEmpty() ? TextStyle{} : runs.first().style;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const TextRun& run : runs) {
        const QString part = laidText(run.text, run.style);
        QTextCharFormat format;
        format.setFont(printFont(run.style));
        format.setForeground(run.style.colour);
        // Positions count in the converted text, because upper-casing can change its length: "ß"
        // becomes "SS".
        formats.append({static_cast<int>(text.size()), static_cast<int>(part.size()), format});
        text += part;
    }
    laid.layout = std::make_unique<QTextLayout>(text, printFont(base));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(wrap == Wrap::Justified ? Qt::AlignJustify : (align & Qt::AlignHorizontal_Mask));
    laid.layout->setTextOption(option);
    laid.layout->setFormats(formats);
    laid.spacing = base.lineSpacing();
    const double spacing = laid.spacing * kScale;
    laid.layout->beginLayout();
    double y = 0;
    for (QTextLine line = laid.layout->createLine(); line.isValid(); line = laid.layout->createLine()) {
        line.setLineWidth(std::max(0.0, width * kScale));
        // Half the leading above and half below, as a line box of the spacing's height.
        line.setPosition(QPointF(0, y + (spacing - line.height()) / 2));
        y += spacing;
        ++laid.lines;
    }
    laid.layout->endLayout();
    // Text that yields no line still takes the height of one.
    laid.lines = std::max(1, laid.lines);
    return laid;
}

// Draws with the painter's unit one tenth of the page's, where the fonts were made.
template<class Draw>
void atTextScale(QPainter& painter, const QPointF& origin, Draw draw)
{
    painter.save();
    painter.translate(origin);
    painter.scale(1 / kScale, 1 / kScale);
    draw();
    painter.restore();
}

} // namespace

TextStyle labelStyle()
{
    TextStyle style;
    style.size = 7.5;
    style.weight = QFont::DemiBold;
    style.letterSpacing = 0.8;
    style.colour = PrintInk::muted;
    style.upperCase = true;
    return style;
}

QFont printFont(const TextStyle& style)
{
    QFont font;
    if (style.monospace) {
        font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
        font.setStyleHint(QFont::TypeWriter);
    } else {
        font.setFamilies({QStringLiteral("Segoe UI")});
        font.setStyleHint(QFont::SansSerif);
    }
    // At least 1, since QFont doesn't accept a pixel size of zero.
    font.setPixelSize(std::max(1, qRound(style.size * kScale)));
    font.setWeight(style.weight);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * kScale);
    // Advances that scale with the size, so a line measured here is as long on any device.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString styledText(const QString& text, const TextStyle& style)
{
    return style.upperCase ? text.toUpper() : text;
}

double textWidth(const QString& text, const TextStyle& style)
{
    // Measured in the case it is drawn in; the raw text would give a different width for an
    // upper-case style.
    return QFontMetricsF(printFont(style)).horizontalAdvance(styledText(text, style)) / kScale;
}

double runsWidth(const TextRuns& runs)
{
    double width = 0;
    for (const TextRun& run : runs)
        width += textWidth(run.text, run.style);
    return width;
}

double wrappedHeight(const TextRuns& runs, double width, Wrap wrap)
{
    // Alignment shifts lines sideways without moving the breaks, so left serves for measuring.
    const Laid laid = lay(runs, width, wrap, Qt::AlignLeft);
    return laid.lines * laid.spacing;
}

double wrappedHeight(const QString& text, const TextStyle& style, double width)
{
    return wrappedHeight(TextRuns{{text, style}}, width);
}

// Uses the rectangle's corner and width; its height neither limits nor clips the text.
void drawWrapped(QPainter& painter, const QRectF& rect, const TextRuns& runs, Qt::Alignment align, Wrap wrap)
{
    const Laid laid = lay(runs, rect.width(), wrap, align);
    atTextScale(painter, rect.topLeft(), [&] { laid.layout->draw(&painter, QPointF(0, 0)); });
}

void drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style,
                 Qt::Alignment align)
{
    drawWrapped(painter, rect, TextRuns{{text, style}}, align);
}

void drawLine(QPainter& painter, const QRectF& rect, const TextRuns& runs, Qt::Alignment align)
{
    if (runs.isEmpty())
        return;
    // One baseline for every run, the line centred on the tallest of them.
    double ascent = 0;
    double descent = 0;
    for (const TextRun& run : runs) {
        const QFontMetricsF metrics(printFont(run.style));
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    // In font units, ten to a page unit: a rectangle 20 high at top 0, with ascent 100 and descent
    // 30, puts the baseline at (200 - 130) / 2 + 100 = 135.
    const double baseline = rect.top() * kScale + (rect.height() * kScale - ascent - descent) / 2 + ascent;
    const double right = rect.right() * kScale;
    double x = rect.left() * kScale;
    const double total = runsWidth(runs) * kScale;
    // A line that is too wide ignores the alignment and starts at the left, so that its end is
    // what gets cut.
    if (total <= rect.width() * kScale) {
        if (align & Qt::AlignRight)
            x = right - total;
        else if (align & Qt::AlignHCenter)
            x += (rect.width() * kScale - total) / 2;
    }
    // x and the baseline already hold absolute positions times ten, so the origin stays at zero.
    atTextScale(painter, QPointF(0, 0), [&] {
        for (const TextRun& run : runs) {
            const QFont font = printFont(run.style);
            const QFontMetricsF metrics(font);
            QString text = styledText(run.text, run.style);
            const double width = metrics.horizontalAdvance(text);
            // The 0.01 absorbs rounding, so a right-aligned line that just fits isn't elided.
            const bool overflows = x + width > right + 0.01;
            if (overflows)
                text = metrics.elidedText(text, Qt::ElideRight, right - x);
            painter.setFont(font);
            painter.setPen(run.style.colour);
            painter.drawText(QPointF(x, baseline), text);
            x += width;
            // Runs after the elided one have no room left and are dropped.
            if (overflows)
                break;
        }
    });
}

void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style, Qt::Alignment align)
{
    drawLine(painter, rect, TextRuns{{text, style}}, align);
}

// Applies the upper-casing of the drawn text but keeps line breaks as they are, and also words
// that drawing might elide.
QString plainText(const TextRuns& runs)
{
    QString text;
    for (const TextRun& run : runs)
        text += styledText(run.text, run.style);
    return text;
}
