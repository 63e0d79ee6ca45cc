#include "workorders/print/printblocks.h"

#include "records/display.h"
#include "records/format.h"
#include "records/labels.h"
#include "records/money.h"
#include "workorders/inspectionrules.h"
#include "workorders/recallrules.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <numeric>

namespace {

constexpr double kCellRule = 0.75;
constexpr double kMoneyColumn = 70;
constexpr int kRecallLines = 8;

bool blank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

QString orEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

void hLine(QPainter& painter, double x1, double x2, double y, const QColor& colour, double width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(x1, y), QPointF(x2, y));
}

void box(QPainter& painter, const QRectF& rect, bool top = true)
{
    painter.setPen(QPen(PrintInk::rule, kCellRule, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    if (top) {
        painter.drawRect(rect);
        return;
    }
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.bottomRight(), rect.topRight());
}

TextStyle barStyle()
{
    TextStyle style;
    style.size = 9;
    style.weight = QFont::Bold;
    style.letterSpacing = 1.8;
    style.colour = Qt::white;
    style.upperCase = true;
    return style;
}

TextStyle barTrailingStyle()
{
    TextStyle style = barStyle();
    style.weight = QFont::DemiBold;
    style.letterSpacing = 0.5;
    style.upperCase = false;
    return style;
}

// ---------------------------------------------------------------------------------------------

class StackBlock : public PrintBlock
{
public:
    explicit StackBlock(PrintBlocks blocks) : m_blocks(std::move(blocks)) {}
    double height(double width) const override
    {
        double h = 0;
        for (const PrintBlockPtr& block : m_blocks)
            h += block->height(width);
        return h;
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        double y = rect.top();
        for (const PrintBlockPtr& block : m_blocks) {
            const double h = block->height(rect.width());
            block->paint(painter, QRectF(rect.left(), y, rect.width(), h));
            y += h;
        }
    }
    QStringList texts() const override
    {
        QStringList out;
        for (const PrintBlockPtr& block : m_blocks)
            out += block->texts();
        return out;
    }

private:
    PrintBlocks m_blocks;
};

class SpaceBlock : public PrintBlock
{
public:
    explicit SpaceBlock(double height) : m_height(height) {}
    double height(double) const override { return m_height; }
    void paint(QPainter&, const QRectF&) const override {}
    QStringList texts() const override { return {}; }

private:
    double m_height;
};

class BarBlock : public PrintBlock
{
public:
    BarBlock(QString title, QString trailing, double above, std::optional<double> fixedHeight, double padding)
        : m_title(std::move(title)), m_trailing(std::move(trailing)), m_above(above), m_fixed(fixedHeight),
          m_padding(padding)
    {
    }
    double height(double) const override { return m_above + barHeight(); }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const QRectF band(rect.left(), rect.top() + m_above, rect.width(), barHeight());
        painter.fillRect(band, PrintInk::text);
        const QRectF text = band.adjusted(7, m_padding, -7, -m_padding);
        double trailingWidth = 0;
        if (!m_trailing.isEmpty()) {
            trailingWidth = std::min(text.width() / 2, textWidth(m_trailing, barTrailingStyle()));
            drawLine(painter, text, m_trailing, barTrailingStyle(), Qt::AlignRight);
        }
        drawLine(painter, text.adjusted(0, 0, -(trailingWidth + (trailingWidth > 0 ? 8 : 0)), 0), m_title, barStyle());
    }
    QStringList texts() const override
    {
        QStringList out{styledText(m_title, barStyle())};
        if (!m_trailing.isEmpty())
            out.append(m_trailing);
        return out;
    }

private:
    double barHeight() const { return m_fixed ? *m_fixed : barStyle().lineSpacing() + 2 * m_padding; }

    QString m_title;
    QString m_trailing;
    double m_above;
    std::optional<double> m_fixed;
    double m_padding;
};

// ---------------------------------------------------------------------------------------------

class CellRowBlock : public PrintBlock
{
public:
    explicit CellRowBlock(QList<PrintCell> cells) : m_cells(std::move(cells)) {}

    double height(double width) const override
    {
        const QList<double> widths = cellWidths(width);
        double h = 0;
        for (int i = 0; i < m_cells.size(); ++i)
            h = std::max(h, cellHeight(m_cells[i], widths[i]));
        return h;
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const QList<double> widths = cellWidths(rect.width());
        double x = rect.left();
        for (int i = 0; i < m_cells.size(); ++i) {
            const QRectF cell(x, rect.top(), widths[i], rect.height());
            box(painter, cell);
            const QRectF inner = cell.adjusted(6, 2, -6, -3);
            const double labelHeight = labelStyle().lineSpacing();
            drawLine(painter, QRectF(inner.left(), inner.top(), inner.width(), labelHeight), m_cells[i].label,
                     labelStyle());
            drawWrapped(painter, QRectF(inner.left(), inner.top() + labelHeight, inner.width(), 0), m_cells[i].value,
                        valueStyle(m_cells[i]));
            x += widths[i];
        }
    }
    QStringList texts() const override
    {
        QStringList out;
        for (const PrintCell& cell : m_cells)
            out.append(cell.label + QStringLiteral(": ") + cell.value);
        return out;
    }

private:
    static TextStyle valueStyle(const PrintCell& cell)
    {
        return cell.monospace ? textStyle(10).withMonospace() : textStyle(11);
    }
    static double cellHeight(const PrintCell& cell, double width)
    {
        const double value = std::max(14.0, wrappedHeight(cell.value, valueStyle(cell), width - 12));
        return 2 + labelStyle().lineSpacing() + value + 3;
    }
    QList<double> cellWidths(double width) const
    {
        double fixed = 0;
        double shares = 0;
        for (const PrintCell& cell : m_cells) {
            if (cell.fixedWidth > 0)
                fixed += cell.fixedWidth;
            else
                shares += cell.share;
        }
        const double rest = std::max(0.0, width - fixed);
        QList<double> widths;
        for (const PrintCell& cell : m_cells)
            widths.append(cell.fixedWidth > 0 ? cell.fixedWidth : (shares > 0 ? rest * cell.share / shares : 0));
        return widths;
    }

    QList<PrintCell> m_cells;
};

class TextBoxBlock : public PrintBlock
{
public:
    explicit TextBoxBlock(QString text) : m_text(std::move(text)) {}
    double height(double width) const override
    {
        return std::max(24.0, 4 + wrappedHeight(m_text, textStyle(11), width - 12) + 4);
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        box(painter, rect, false);
        drawWrapped(painter, rect.adjusted(6, 4, -6, -4), m_text, textStyle(11));
    }
    QStringList texts() const override { return {m_text}; }

private:
    QString m_text;
};

// ---------------------------------------------------------------------------------------------

class PartsTableBlock : public PrintBlock
{
public:
    struct Row
    {
        TextRuns description;
        QString quantity;
        QString unit;
        QString amount;
    };
    explicit PartsTableBlock(QList<Row> rows) : m_rows(std::move(rows)) {}

    double height(double width) const override
    {
        double h = headerHeight();
        for (const Row& row : m_rows)
            h += rowHeight(row, width);
        return h;
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const double descWidth = descriptionWidth(rect.width());
        const double header = headerHeight();
        QRectF line(rect.left(), rect.top(), rect.width(), header);
        drawCells(painter, line, descWidth,
                  {TextRuns{{QStringLiteral("Description"), labelStyle()}}, TextRuns{{QStringLiteral("Qty / Hrs"), labelStyle()}},
                   TextRuns{{QStringLiteral("Unit"), labelStyle()}}, TextRuns{{QStringLiteral("Amount"), labelStyle()}}});
        hLine(painter, rect.left(), rect.right(), line.bottom(), PrintInk::rule, kCellRule);
        double y = line.bottom();
        for (const Row& row : m_rows) {
            const double h = rowHeight(row, rect.width());
            const QRectF r(rect.left(), y, rect.width(), h);
            drawWrapped(painter, QRectF(r.left() + 4, r.top() + 2, descWidth - 8, 0), row.description);
            drawCells(painter, r, descWidth,
                      {{}, TextRuns{{row.quantity, cellStyle()}}, TextRuns{{row.unit, cellStyle()}},
                       TextRuns{{row.amount, cellStyle()}}});
            y += h;
            hLine(painter, rect.left(), rect.right(), y, PrintInk::faintRule, 0.5);
        }
        box(painter, QRectF(rect.left(), rect.top(), rect.width(), y - rect.top()));
    }
    QStringList texts() const override
    {
        QStringList out{QStringLiteral("Description, Qty / Hrs, Unit, Amount")};
        for (const Row& row : m_rows) {
            QStringList parts{plainText(row.description)};
            for (const QString& cell : {row.quantity, row.unit, row.amount}) {
                if (!cell.isEmpty())
                    parts.append(cell);
            }
            out.append(parts.join(QStringLiteral(", ")));
        }
        return out;
    }

private:
    static TextStyle cellStyle() { return textStyle(10); }
    static double headerHeight() { return 2 + labelStyle().lineSpacing() + 2; }
    static double descriptionWidth(double width) { return std::max(40.0, width - 3 * kMoneyColumn); }
    static double rowHeight(const Row& row, double width)
    {
        return 2 + std::max(cellStyle().lineSpacing(), wrappedHeight(row.description, descriptionWidth(width) - 8)) + 2;
    }
    // The three money columns on the first line of the row; the description is drawn apart.
    static void drawCells(QPainter& painter, const QRectF& row, double descWidth, const QList<TextRuns>& cells)
    {
        const double lineHeight = row.height() > headerHeight() ? cellStyle().lineSpacing() : labelStyle().lineSpacing();
        if (!cells[0].isEmpty())
            drawLine(painter, QRectF(row.left() + 4, row.top() + 2, descWidth - 8, lineHeight), cells[0]);
        double x = row.left() + descWidth;
        for (int i = 1; i < cells.size(); ++i) {
            drawLine(painter, QRectF(x + 4, row.top() + 2, kMoneyColumn - 8, lineHeight), cells[i], Qt::AlignRight);
            x += kMoneyColumn;
        }
    }

    QList<Row> m_rows;
};

class PaymentsTotalsBlock : public PrintBlock
{
public:
    struct Total
    {
        QString label;
        QString value;
        bool emphasised = false;
    };
    PaymentsTotalsBlock(QStringList payments, QList<Total> totals)
        : m_payments(std::move(payments)), m_totals(std::move(totals))
    {
    }

    double height(double) const override
    {
        const double left = headingStyle().lineSpacing() + std::max<qsizetype>(1, m_payments.size()) * lineStyle().lineSpacing();
        double right = 0;
        for (const Total& total : m_totals)
            right += totalHeight(total);
        return kAbove + std::max(left, right);
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const double top = rect.top() + kAbove;
        const double leftWidth = std::max(0.0, rect.width() - kTotalsWidth - 16);
        double y = top;
        drawLine(painter, QRectF(rect.left(), y, leftWidth, headingStyle().lineSpacing()), QStringLiteral("Payments"),
                 headingStyle());
        y += headingStyle().lineSpacing();
        if (m_payments.isEmpty())
            drawLine(painter, QRectF(rect.left(), y, leftWidth, lineStyle().lineSpacing()), QStringLiteral("None recorded"),
                     lineStyle().withColour(PrintInk::muted));
        for (const QString& payment : m_payments) {
            drawLine(painter, QRectF(rect.left(), y, leftWidth, lineStyle().lineSpacing()), payment, lineStyle());
            y += lineStyle().lineSpacing();
        }

        const double x = rect.right() - kTotalsWidth;
        y = top;
        for (const Total& total : m_totals) {
            const QRectF row(x, y, kTotalsWidth, totalHeight(total));
            if (total.emphasised)
                painter.fillRect(row, PrintInk::paleFill);
            const QRectF inner = row.adjusted(6, 3, -6, -3);
            drawLine(painter, inner, total.label, totalLabelStyle(total));
            drawLine(painter, inner, total.value, totalValueStyle(total), Qt::AlignRight);
            y += row.height();
            if (&total != &m_totals.last())
                hLine(painter, x, x + kTotalsWidth, y, PrintInk::faintRule, 0.5);
        }
        box(painter, QRectF(x, top, kTotalsWidth, y - top));
    }
    QStringList texts() const override
    {
        QStringList out{QStringLiteral("Payments")};
        out += m_payments.isEmpty() ? QStringList{QStringLiteral("None recorded")} : m_payments;
        for (const Total& total : m_totals)
            out.append(total.label + QStringLiteral(": ") + total.value);
        return out;
    }

private:
    static constexpr double kAbove = 8;
    static constexpr double kTotalsWidth = 240;
    static TextStyle headingStyle()
    {
        TextStyle style = labelStyle();
        style.size = 9;
        return style;
    }
    static TextStyle lineStyle() { return textStyle(9); }
    static TextStyle totalLabelStyle(const Total& total)
    {
        TextStyle style = textStyle(8.5, total.emphasised ? QFont::ExtraBold : QFont::DemiBold);
        style.upperCase = true;
        style.letterSpacing = 0.5;
        return style;
    }
    static TextStyle totalValueStyle(const Total& total)
    {
        return total.emphasised ? textStyle(12, QFont::ExtraBold) : textStyle(10.5, QFont::DemiBold);
    }
    static double totalHeight(const Total& total)
    {
        return 3 + std::max(totalLabelStyle(total).lineSpacing(), totalValueStyle(total).lineSpacing()) + 3;
    }

    QStringList m_payments;
    QList<Total> m_totals;
};

// ---------------------------------------------------------------------------------------------

class SignatureBlock : public PrintBlock
{
public:
    explicit SignatureBlock(SignatureMark mark) : m_mark(std::move(mark)) {}
    double height(double) const override { return kAbove + kLine + 3 + captionStyle().lineSpacing(); }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const double top = rect.top() + kAbove;
        const double dateWidth = 120;
        const double signWidth = std::max(0.0, rect.width() - dateWidth - 24);
        const double lineY = top + kLine;
        if (!m_mark.image.isNull()) {
            QSizeF size = m_mark.image.size();
            size.scale(signWidth - 8, kLine - 2, Qt::KeepAspectRatio);
            painter.drawImage(QRectF(rect.left() + 4, lineY - 1 - size.height(), size.width(), size.height()), m_mark.image);
        }
        hLine(painter, rect.left(), rect.left() + signWidth, lineY, PrintInk::text, 1);
        const double dateX = rect.right() - dateWidth;
        drawLine(painter, QRectF(dateX, lineY - 16, dateWidth, 14), m_mark.date, textStyle(10), Qt::AlignHCenter);
        hLine(painter, dateX, rect.right(), lineY, PrintInk::text, 1);
        const double captionY = lineY + 3;
        drawLine(painter, QRectF(rect.left(), captionY, signWidth, captionStyle().lineSpacing()), m_mark.caption,
                 captionStyle());
        drawLine(painter, QRectF(dateX, captionY, dateWidth, captionStyle().lineSpacing()), QStringLiteral("Date"),
                 captionStyle());
    }
    QStringList texts() const override
    {
        const QString signedText = m_mark.image.isNull() ? QStringLiteral("not signed") : QStringLiteral("signed");
        QString line = m_mark.caption + QStringLiteral(": ") + signedText;
        if (!m_mark.date.isEmpty())
            line += QStringLiteral(", ") + m_mark.date;
        return {line};
    }

private:
    static constexpr double kAbove = 16;
    static constexpr double kLine = 44;
    static TextStyle captionStyle() { return textStyle(8, QFont::Normal, PrintInk::muted); }

    SignatureMark m_mark;
};

// ---------------------------------------------------------------------------------------------

class RecallBoxBlock : public PrintBlock
{
public:
    explicit RecallBoxBlock(RecallCheck check) : m_check(std::move(check)), m_lines(recallLines(m_check)) {}

    double height(double width) const override
    {
        double h = kAbove + 3 + resultStyle().lineSpacing() + m_lines.size() * lineStyle().lineSpacing() + 3;
        if (m_check.count > 0)
            h += wrappedHeight(footnote(), footnoteStyle(), width - 12);
        return h;
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const QRectF frame = rect.adjusted(0, kAbove, 0, 0);
        box(painter, frame);
        const QRectF inner = frame.adjusted(6, 3, -6, -3);
        double y = inner.top();
        const QRectF first(inner.left(), y, inner.width(), resultStyle().lineSpacing());
        const TextStyle checkedStyle = textStyle(8, QFont::Normal, PrintInk::muted);
        const QString checked = QStringLiteral("Checked ") + formatDate(m_check.checked_at);
        const double checkedWidth = textWidth(checked, checkedStyle);
        drawLine(painter, first, checked, checkedStyle, Qt::AlignRight);
        drawLine(painter, first.adjusted(0, 0, -(checkedWidth + 8), 0), firstLine());
        y += first.height();
        for (const TextRuns& line : m_lines) {
            drawLine(painter, QRectF(inner.left(), y, inner.width(), lineStyle().lineSpacing()), line);
            y += lineStyle().lineSpacing();
        }
        if (m_check.count > 0)
            drawWrapped(painter, QRectF(inner.left(), y, inner.width(), 0), footnote(), footnoteStyle());
    }
    QStringList texts() const override
    {
        QStringList out{plainText(firstLine()) + QStringLiteral(", checked ") + formatDate(m_check.checked_at)};
        for (const TextRuns& line : m_lines)
            out.append(plainText(line));
        if (m_check.count > 0)
            out.append(footnote());
        return out;
    }

private:
    static constexpr double kAbove = 6;
    static TextStyle resultStyle() { return textStyle(10, QFont::Bold); }
    static TextStyle lineStyle() { return textStyle(8.5); }
    static TextStyle footnoteStyle() { return textStyle(7.5, QFont::Normal, PrintInk::muted); }
    static QString footnote()
    {
        return QStringLiteral("From NHTSA records for this year/make/model — confirm by VIN at ") + kNhtsaRecallsAddress
            + QStringLiteral(" or a dealer.");
    }
    TextRuns firstLine() const
    {
        const bool found = m_check.count > 0;
        const QString result = found ? recallCountText(m_check) + QStringLiteral(" — have these done at a dealer (free)")
                                     : QStringLiteral("No open recalls found");
        return {{QStringLiteral("Recall check"), labelStyle()},
                {QStringLiteral("   "), labelStyle()},
                {result, resultStyle().withColour(found ? PrintInk::red : PrintInk::green)}};
    }

    RecallCheck m_check;
    QList<TextRuns> m_lines;
};

// ---------------------------------------------------------------------------------------------

class TermsBlock : public PrintBlock
{
public:
    explicit TermsBlock(QList<TextRuns> paragraphs) : m_paragraphs(std::move(paragraphs)) {}

    double height(double width) const override
    {
        const Columns columns = split(width);
        return std::max(columns.left, columns.right);
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const Columns columns = split(rect.width());
        const double column = columnWidth(rect.width());
        double y = rect.top();
        double x = rect.left();
        for (int i = 0; i < m_paragraphs.size(); ++i) {
            if (i == columns.leftCount) {
                x = rect.left() + column + kGap;
                y = rect.top();
            }
            drawWrapped(painter, QRectF(x, y, column, 0), m_paragraphs[i], Qt::AlignLeft, Wrap::Justified);
            y += columns.heights[i] + kBetween;
        }
    }
    QStringList texts() const override
    {
        QStringList out;
        for (const TextRuns& paragraph : m_paragraphs)
            out.append(plainText(paragraph));
        return out;
    }

private:
    static constexpr double kGap = 16;
    static constexpr double kBetween = 4;
    struct Columns
    {
        QList<double> heights;
        int leftCount = 0;
        double left = 0;
        double right = 0;
    };
    static double columnWidth(double width) { return std::max(0.0, (width - kGap) / 2); }
    Columns split(double width) const
    {
        Columns columns;
        for (const TextRuns& paragraph : m_paragraphs)
            columns.heights.append(wrappedHeight(paragraph, columnWidth(width), Wrap::Justified));
        columns.leftCount = termsSplit(columns.heights, kBetween);
        const auto stacked = [&](int from, int to) {
            double h = 0;
            for (int i = from; i < to; ++i)
                h += columns.heights[i] + (i > from ? kBetween : 0);
            return h;
        };
        columns.left = stacked(0, columns.leftCount);
        columns.right = stacked(columns.leftCount, int(columns.heights.size()));
        return columns;
    }

    QList<TextRuns> m_paragraphs;
};

// ---------------------------------------------------------------------------------------------

void drawDot(QPainter& painter, const QPointF& centre, const std::optional<QString>& condition)
{
    const QString colour = condition ? conditionColor(*condition) : QString();
    painter.save();
    if (colour.isEmpty()) {
        painter.setPen(QPen(PrintInk::rule, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 3.5, 3.5);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(colour));
        painter.drawEllipse(centre, 4, 4);
    }
    painter.restore();
}

class InspectedByBlock : public PrintBlock
{
public:
    InspectedByBlock(QString technician, QString counts) : m_technician(std::move(technician)), m_counts(std::move(counts)) {}
    double height(double) const override { return 4 + style().lineSpacing() * 2 + 2; }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const QRectF first(rect.left(), rect.top() + 4, rect.width(), style().lineSpacing());
        const double countsWidth = textWidth(m_counts, style());
        drawLine(painter, first, m_counts, style(), Qt::AlignRight);
        drawLine(painter, first.adjusted(0, 0, -(countsWidth + 8), 0),
                 TextRuns{{QStringLiteral("Inspected by: "), style()}, {m_technician, style().withWeight(QFont::DemiBold)}});
        // The legend: each condition's dot and its long label.
        const QRectF legend(rect.left(), first.bottom() + 2, rect.width(), style().lineSpacing());
        double x = legend.left();
        const TextStyle muted = style().withColour(PrintInk::muted);
        for (const QString& condition : conditionOrder()) {
            drawDot(painter, QPointF(x + 4, legend.center().y()), condition);
            x += 12;
            const QString label = conditionLabel(condition);
            const double w = textWidth(label, muted);
            drawLine(painter, QRectF(x, legend.top(), w + 1, legend.height()), label, muted);
            x += w + 14;
        }
    }
    QStringList texts() const override
    {
        QStringList legend;
        for (const QString& condition : conditionOrder())
            legend.append(conditionLabel(condition));
        return {QStringLiteral("Inspected by: ") + m_technician + QStringLiteral(", ") + m_counts, legend.join(QStringLiteral(", "))};
    }

private:
    static TextStyle style() { return textStyle(8.5); }
    QString m_technician;
    QString m_counts;
};

class ResultRowBlock : public PrintBlock
{
public:
    ResultRowBlock(InspectionResult result, std::optional<QString> category)
        : m_result(std::move(result)), m_category(std::move(category)), m_recommendation(recommendationLine(m_result))
    {
    }
    double height(double) const override { return barHeight() + (m_recommendation ? 30 : 17); }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        if (m_category)
            categoryBar(*m_category)->paint(painter, QRectF(rect.left(), rect.top(), rect.width(), barHeight()));
        const QRectF row(rect.left(), rect.top() + barHeight(), rect.width(), rect.height() - barHeight());
        const QRectF inner = row.adjusted(4, 1, -4, -1);
        const QRectF first(inner.left(), inner.top(), inner.width(), 14);
        drawDot(painter, QPointF(first.left() + 4, first.center().y()), conditionOrNull());
        double x = first.left() + 8 + 6;
        const TextStyle plain = textStyle(9);
        drawLine(painter, QRectF(x, first.top(), 190 - 4, first.height()), m_result.name, plain.withWeight(QFont::DemiBold));
        x += 190;
        drawLine(painter, QRectF(x, first.top(), 80 - 4, first.height()), oneLine(orEmpty(m_result.measurement)),
                 plain.withColour(PrintInk::muted));
        x += 80;
        drawLine(painter, QRectF(x, first.top(), std::max(0.0, first.right() - x), first.height()),
                 oneLine(orEmpty(m_result.notes)), plain);
        if (m_recommendation)
            drawLine(painter, QRectF(inner.left() + 16, first.bottom(), inner.width() - 16, 13), *m_recommendation);
        hLine(painter, row.left(), row.right(), row.bottom() - 0.25, PrintInk::faintRule, 0.5);
    }
    QStringList texts() const override
    {
        QStringList out;
        if (m_category)
            out.append(m_category->toUpper());
        const auto condition = conditionOrNull();
        QStringList parts{m_result.name, condition ? conditionLabel(*condition) : QStringLiteral("Not rated")};
        for (const auto& extra : {m_result.measurement, m_result.notes}) {
            if (!blank(extra))
                parts.append(oneLine(*extra));
        }
        out.append(parts.join(QStringLiteral(", ")));
        if (m_recommendation)
            out.append(plainText(*m_recommendation));
        return out;
    }

private:
    double barHeight() const { return m_category ? 6 + 17 : 0; }
    std::optional<QString> conditionOrNull() const
    {
        if (m_result.condition && conditionOrder().contains(*m_result.condition))
            return m_result.condition;
        return std::nullopt;
    }

    InspectionResult m_result;
    std::optional<QString> m_category;
    std::optional<TextRuns> m_recommendation;
};

class RecommendationsBlock : public PrintBlock
{
public:
    explicit RecommendationsBlock(QList<InspectionResult> results) : m_results(std::move(results)) {}
    double height(double) const override
    {
        return sectionBar(QStringLiteral("Recommendations"))->height(0) + m_results.size() * rowHeight();
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const PrintBlockPtr bar = sectionBar(QStringLiteral("Recommendations"));
        const double barHeight = bar->height(rect.width());
        bar->paint(painter, QRectF(rect.left(), rect.top(), rect.width(), barHeight));
        double y = rect.top() + barHeight;
        for (const InspectionResult& result : m_results) {
            const QRectF inner(rect.left() + 4, y + 2, rect.width() - 8, rowHeight() - 4);
            const double nameWidth = std::max(0.0, inner.width() - 80 - 70 - 8);
            drawLine(painter, QRectF(inner.left(), inner.top(), nameWidth, inner.height()), nameText(result), style());
            drawLine(painter, QRectF(inner.right() - 150, inner.top(), 80, inner.height()), estimateText(result), style(),
                     Qt::AlignRight);
            drawLine(painter, QRectF(inner.right() - 70, inner.top(), 70, inner.height()), decisionLabel(result.decision),
                     style().withWeight(QFont::DemiBold).withColour(QColor(decisionColor(result.decision))), Qt::AlignRight);
            y += rowHeight();
            hLine(painter, rect.left(), rect.right(), y - 0.25, PrintInk::faintRule, 0.5);
        }
    }
    QStringList texts() const override
    {
        QStringList out{QStringLiteral("RECOMMENDATIONS")};
        for (const InspectionResult& result : m_results) {
            QStringList parts{nameText(result)};
            if (const QString estimate = estimateText(result); !estimate.isEmpty())
                parts.append(estimate);
            parts.append(decisionLabel(result.decision));
            out.append(parts.join(QStringLiteral(", ")));
        }
        return out;
    }

private:
    static TextStyle style() { return textStyle(9); }
    static double rowHeight() { return 2 + style().lineSpacing() + 2; }
    static QString nameText(const InspectionResult& result)
    {
        QString text = result.name;
        if (!blank(result.recommendation))
            text += QStringLiteral(" — ") + oneLine(result.recommendation->trimmed());
        return text;
    }
    static QString estimateText(const InspectionResult& result)
    {
        return result.estimate > 0 ? formatMoney(result.estimate) : QString();
    }

    QList<InspectionResult> m_results;
};

class NotesBlock : public PrintBlock
{
public:
    explicit NotesBlock(QString notes) : m_notes(std::move(notes)) {}
    double height(double width) const override
    {
        return sectionBar(QStringLiteral("Inspection Notes"))->height(width) + 4 + wrappedHeight(m_notes, textStyle(10), width - 8) + 4;
    }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        const PrintBlockPtr bar = sectionBar(QStringLiteral("Inspection Notes"));
        const double barHeight = bar->height(rect.width());
        bar->paint(painter, QRectF(rect.left(), rect.top(), rect.width(), barHeight));
        drawWrapped(painter, QRectF(rect.left() + 4, rect.top() + barHeight + 4, rect.width() - 8, 0), m_notes, textStyle(10));
    }
    QStringList texts() const override { return {QStringLiteral("INSPECTION NOTES"), m_notes}; }

private:
    QString m_notes;
};

} // namespace

// -------------------------------------------------------------------------------------------------

PrintBlockPtr stackBlock(PrintBlocks blocks)
{
    return std::make_shared<StackBlock>(std::move(blocks));
}

PrintBlockPtr sectionBar(const QString& title, const QString& trailing)
{
    return std::make_shared<BarBlock>(title, trailing, 8, std::nullopt, 3);
}

PrintBlockPtr categoryBar(const QString& title)
{
    return std::make_shared<BarBlock>(title, QString(), 6, 17.0, 0);
}

PrintBlockPtr cellRow(QList<PrintCell> cells)
{
    return std::make_shared<CellRowBlock>(std::move(cells));
}

PrintBlockPtr textSection(const QString& title, const QString& text)
{
    return stackBlock({sectionBar(title), std::make_shared<TextBoxBlock>(text)});
}

PrintBlockPtr spaceBlock(double height)
{
    return std::make_shared<SpaceBlock>(height);
}

PrintBlockPtr signatureBlock(SignatureMark mark)
{
    return std::make_shared<SignatureBlock>(std::move(mark));
}

namespace {

SignatureMark markOf(const PrintData& data, const QString& kind, const QString& caption)
{
    SignatureMark mark{caption, {}, {}};
    if (const auto signature = signatureOf(data, kind))
        mark.date = formatDate(signature->signed_at);
    mark.image = data.signatureImages.value(kind);
    return mark;
}

QString firstOf(std::initializer_list<std::optional<QString>> texts)
{
    for (const auto& text : texts) {
        if (!blank(text))
            return *text;
    }
    return {};
}

} // namespace

PrintBlocks repairOrderBlocks(const PrintData& data, PrintCopy copy)
{
    const WorkOrder& order = data.order;
    const Customer* customer = data.customer ? &*data.customer : nullptr;
    const Vehicle* vehicle = data.vehicle ? &*data.vehicle : nullptr;
    PrintBlocks blocks;
    blocks.append(sectionBar(QStringLiteral("Customer & Vehicle")));
    const QString name = customer ? customerName(customer) : orEmpty(order.customer_name);
    blocks.append(cellRow({{QStringLiteral("Customer"), name, 1.4},
                           {QStringLiteral("Phone"), firstOf({customer ? customer->phone : std::nullopt, order.customer_phone})},
                           {QStringLiteral("Email"), firstOf({customer ? customer->email : std::nullopt, order.customer_email}), 1.3}}));
    const std::optional<double> mileage = order.mileage ? order.mileage : (vehicle ? vehicle->mileage : std::nullopt);
    blocks.append(cellRow({{QStringLiteral("Vehicle"), printedVehicleTitle(data), 1.4},
                           {QStringLiteral("VIN"), firstOf({vehicle ? vehicle->vin : std::nullopt, order.vin}), 1.3, 0, true},
                           {QStringLiteral("Mileage"), formatNumber(mileage, 0), 1, 74},
                           {QStringLiteral("Plate"), vehicle ? orEmpty(vehicle->plate) : QString(), 1, 74}}));
    if (copy == PrintCopy::Shop) {
        blocks.append(cellRow({{QStringLiteral("Status"), statusLabel(order.status)},
                               {QStringLiteral("Technician"), data.technicianName},
                               {QStringLiteral("Written up"), formatDateTime(order.created_at)}}));
    }
    if (customer && !blank(customer->address))
        blocks.append(cellRow({{QStringLiteral("Address"), customer->address->trimmed()}}));
    if (order.recall_check)
        blocks.append(std::make_shared<RecallBoxBlock>(*order.recall_check));
    blocks.append(textSection(QStringLiteral("Customer Concern"), orEmpty(order.complaint)));
    blocks.append(textSection(QStringLiteral("Diagnosis"), orEmpty(order.diagnosis)));
    blocks.append(textSection(QStringLiteral("Repair Performed"), orEmpty(order.repair)));

    blocks.append(sectionBar(QStringLiteral("Parts & Labor")));
    QList<PartsTableBlock::Row> rows;
    for (const PartLine& line : order.parts_lines) {
        if (line.description.trimmed().isEmpty())
            continue;
        PartsTableBlock::Row row;
        if (line.line_type == QLatin1String("labor")) {
            row.description = {{line.description, textStyle(10, QFont::DemiBold)},
                               {QStringLiteral(" (") + formatNumber(line.quantity, 2) + QStringLiteral(" hr)"), textStyle(10)}};
        } else {
            row.description = {{line.description, textStyle(10)}};
        }
        row.quantity = formatNumber(line.quantity, 2);
        row.unit = formatMoney(line.unit_cost);
        row.amount = formatMoney(lineTotal(line));
        rows.append(row);
    }
    if (rows.isEmpty())
        rows.append({TextRuns{{QStringLiteral("No parts"), textStyle(10, QFont::Normal, PrintInk::muted)}}, {}, {}, {}});
    blocks.append(std::make_shared<PartsTableBlock>(std::move(rows)));

    QStringList payments;
    for (const Payment& payment : data.payments) {
        QString line = formatDate(payment.paid_at) + QStringLiteral(" · ") + paymentMethodLabel(payment.method);
        if (!blank(payment.reference))
            line += QStringLiteral(" (") + payment.reference->trimmed() + QStringLiteral(")");
        payments.append(line + QStringLiteral(" — ") + formatMoney(payment.amount));
    }
    const double parts = partsSubtotal(order);
    const double total = sumMoney({order.labor, parts});
    const double paid = sumMoney(data.payments, &Payment::amount);
    blocks.append(std::make_shared<PaymentsTotalsBlock>(
        payments, QList<PaymentsTotalsBlock::Total>{{QStringLiteral("Labor"), formatMoney(order.labor)},
                                                   {QStringLiteral("Parts"), formatMoney(parts)},
                                                   {QStringLiteral("Total"), formatMoney(total), true},
                                                   {QStringLiteral("Paid"), formatMoney(paid)},
                                                   {QStringLiteral("Balance Due"), formatMoney(balanceDue(order, paid)), true}}));

    if (copy == PrintCopy::Shop) {
        blocks.append(sectionBar(QStringLiteral("Internal Notes — shop copy only")));
        blocks.append(cellRow({{QStringLiteral("Advisor notes"), orEmpty(order.advisor_notes)},
                               {QStringLiteral("Technician notes"), orEmpty(order.technician_notes)}}));
    }
    blocks.append(signatureBlock(
        markOf(data, QStringLiteral("total_due"), QStringLiteral("Customer Signature — I approve the total due above"))));
    return blocks;
}

PrintBlocks termsBlocks(const PrintData& data)
{
    QList<TextRuns> paragraphs;
    TextStyle body = textStyle(7.6);
    body.lineHeight = 1.32;
    for (const ShopTerm& term : data.shop.terms) {
        const QString heading = term.heading.trimmed();
        const QString text = term.body.trimmed();
        if (heading.isEmpty() && text.isEmpty())
            continue;
        TextRuns paragraph;
        if (!heading.isEmpty())
            paragraph.append({heading + (text.isEmpty() ? QString() : QStringLiteral(" ")), body.withWeight(QFont::Bold)});
        if (!text.isEmpty())
            paragraph.append({text, body});
        paragraphs.append(paragraph);
    }
    return {sectionBar(QStringLiteral("Terms & Conditions of Service")), spaceBlock(6),
            std::make_shared<TermsBlock>(std::move(paragraphs)),
            signatureBlock(markOf(data, QStringLiteral("terms"),
                                  QStringLiteral("Customer Signature — I have read and agree to the Terms & Conditions")))};
}

PrintBlocks inspectionBlocks(const PrintData& data, PrintCopy copy)
{
    if (!data.inspection || data.inspection->results.isEmpty())
        return {};
    const Inspection& inspection = *data.inspection;
    PrintBlocks blocks;
    const QString title = copy == PrintCopy::Shop ? QStringLiteral("Multi-Point Inspection — internal record")
                                                  : QStringLiteral("Multi-Point Inspection");
    const QString trailing = inspection.status == QLatin1String("completed")
        ? QStringLiteral("Completed ") + formatDate(inspection.completed_at)
        : QStringLiteral("In progress");
    const QString technician = blank(inspection.technician_name) ? QStringLiteral("—") : inspection.technician_name->trimmed();
    blocks.append(stackBlock({sectionBar(title, trailing),
                              std::make_shared<InspectedByBlock>(technician, inspectionCountsText(inspection))}));
    for (const InspectionGroup& group : inspectionGroups(inspection)) {
        bool first = true;
        for (int row : group.rows) {
            blocks.append(std::make_shared<ResultRowBlock>(inspection.results[row],
                                                           first ? std::optional<QString>(group.category) : std::nullopt));
            first = false;
        }
    }
    const QList<InspectionResult> recommended = recommendedResults(inspection);
    if (!recommended.isEmpty())
        blocks.append(std::make_shared<RecommendationsBlock>(recommended));
    if (!blank(inspection.notes))
        blocks.append(std::make_shared<NotesBlock>(inspection.notes->trimmed()));
    return blocks;
}

QString inspectionCountsText(const Inspection& inspection)
{
    const ConditionCounts counts = conditionCounts(inspection);
    return QStringLiteral("%1 good · %2 soon · %3 now").arg(counts.green).arg(counts.yellow).arg(counts.red);
}

std::optional<TextRuns> recommendationLine(const InspectionResult& result)
{
    const bool hasText = !blank(result.recommendation);
    if (!needsAttention(result) || (!hasText && !(result.estimate > 0)))
        return std::nullopt;
    const TextStyle plain = textStyle(8.5);
    const TextStyle bold = plain.withWeight(QFont::Bold);
    TextRuns runs{{QStringLiteral("Recommend:"), bold}};
    if (hasText)
        runs.append({QStringLiteral(" ") + oneLine(result.recommendation->trimmed()), plain});
    if (result.estimate > 0)
        runs.append({QStringLiteral(" — ") + formatMoney(result.estimate), plain});
    if (result.decision != QLatin1String("pending")) {
        runs.append({QStringLiteral(" · "), bold});
        const QColor colour = result.decision == QLatin1String("approved") ? PrintInk::green : PrintInk::red;
        runs.append({decisionLabel(result.decision), bold.withColour(colour)});
    }
    return runs;
}

QList<TextRuns> recallLines(const RecallCheck& check)
{
    QList<TextRuns> lines;
    const TextStyle plain = textStyle(8.5);
    const TextStyle bold = plain.withWeight(QFont::Bold);
    for (const Recall& recall : check.recalls) {
        if (lines.size() == kRecallLines)
            break;
        TextRuns line{{orEmpty(recall.campaign), bold.withMonospace()}, {QStringLiteral(" "), plain},
                      {oneLine(orEmpty(recall.component)), bold}};
        if (recall.park_it)
            line.append({QStringLiteral(" · DO NOT DRIVE"), bold.withColour(PrintInk::red)});
        if (recall.park_outside)
            line.append({QStringLiteral(" · PARK OUTSIDE"), bold.withColour(PrintInk::amber)});
        if (!blank(recall.summary))
            line.append({QStringLiteral(" — ") + oneLine(recall.summary->trimmed()), plain});
        lines.append(line);
    }
    return lines;
}

int termsSplit(const QList<double>& heights, double gap)
{
    const int n = int(heights.size());
    int best = n;
    double bestTaller = std::numeric_limits<double>::max();
    for (int k = n; k >= 0; --k) {
        double left = 0;
        double right = 0;
        for (int i = 0; i < n; ++i) {
            double& column = i < k ? left : right;
            column += heights[i] + (column > 0 ? gap : 0);
        }
        const double taller = std::max(left, right);
        // Ties go to the fuller left column, as a reader expects the first column to be longer.
        if (taller < bestTaller - 1e-9) {
            bestTaller = taller;
            best = k;
        }
    }
    return best;
}
