/*
 * Draws laid-out pages in page units and carries them to an image, a printer or a PDF. paintPage
 * is the shared path: header, clipped body and footer, or nothing for a blank page. The output
 * functions scale the painter first, so the drawing code never deals with device pixels. pdfOf
 * goes through paintPages, which does the page setup and the sheet breaks of a paged device.
 */
#include "workorders/print/printpainter.h"

#include "records/display.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace {

TextStyle spaced(TextStyle style, double spacing, bool upper = false)
{
    style.letterSpacing = spacing;
    style.upperCase = upper;
    return style;
}

// The right column is a fixed 250 wide and stacked from the top by line spacing. The left side
// gets the rest, less the logo and a gap of 12.
void paintHeader(QPainter& painter, const LaidPage& page)
{
    const PrintData& data = *page.data;
    const QRectF area(PrintPage::padding, PrintPage::padding, PrintPage::contentWidth, PrintPage::headerHeight);
    constexpr double rightWidth = 250;

    // Right column, top down and right-aligned.
    const QList<std::pair<QString, TextStyle>> lines{
        {page.title(), spaced(textStyle(9, QFont::Bold), 2.5, true)},
        {printedNumber(data.order), textStyle(18, QFont::ExtraBold)},
        {printedDate(data), textStyle(10, QFont::Normal, PrintInk::muted)},
    };
    const QRectF right(area.right() - rightWidth, area.top(), rightWidth, area.height());
    double y = right.top();
    for (const auto& [text, style] : lines) {
        drawLine(painter, QRectF(right.left(), y, right.width(), style.lineSpacing()), text, style, Qt::AlignRight);
        y += style.lineSpacing();
    }
    const TextStyle badgeStyle = spaced(textStyle(8.5, QFont::ExtraBold), 2);
    const QString badge = page.copy == PrintCopy::Shop ? QStringLiteral("SHOP COPY") : QStringLiteral("CUSTOMER COPY");
    // The 12 is the padding of 6 on each side that the adjusted box below takes off again.
    const double badgeWidth = textWidth(badge, badgeStyle) + 12;
    const QRectF badgeBox(right.right() - badgeWidth, y + 2, badgeWidth, badgeStyle.lineSpacing() + 4);
    painter.setPen(QPen(PrintInk::text, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(badgeBox);
    drawLine(painter, badgeBox.adjusted(6, 2, -6, -2), badge, badgeStyle, Qt::AlignHCenter);
    y = badgeBox.bottom() + 2;
    if (page.count > 1) {
        const TextStyle pageStyle = textStyle(8, QFont::Normal, PrintInk::muted);
        drawLine(painter, QRectF(right.left(), y, right.width(), pageStyle.lineSpacing()),
                 QStringLiteral("Page %1 of %2").arg(page.number).arg(page.count), pageStyle, Qt::AlignRight);
    }

    // Left: logo, shop name and line.
    double x = area.left();
    if (!data.logo.isNull()) {
        QSizeF size = data.logo.size();
        // Fits the logo into 110 by 60 with its proportions kept: 400 by 100 becomes 110 by 27.5.
        // A smaller logo is enlarged the same way.
        size.scale(110, 60, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(x, area.top(), size.width(), size.height()), data.logo);
        x += size.width() + 10;
    }
    const double leftWidth = std::max(0.0, right.left() - 12 - x);
    const TextStyle nameStyle = textStyle(19, QFont::ExtraBold, PrintInk::navy);
    drawLine(painter, QRectF(x, area.top(), leftWidth, nameStyle.lineSpacing()), data.shop.name, nameStyle);
    const TextStyle lineStyle = textStyle(9.5, QFont::Normal, PrintInk::muted);
    const QString contact = shopContactLine(data.shop);
    if (!contact.isEmpty()) {
        painter.save();
        // drawWrapped takes no notice of the rectangle's height, so this clip is what keeps a long
        // contact line above the rule at the header's bottom.
        painter.setClipRect(QRectF(x, area.top(), leftWidth, area.height() - 8));
        drawWrapped(painter, QRectF(x, area.top() + nameStyle.lineSpacing(), leftWidth, 0), contact, lineStyle);
        painter.restore();
    }

    painter.fillRect(QRectF(area.left(), area.bottom() - 2, area.width(), 2), PrintInk::navy);
}

void paintFooter(QPainter& painter, const LaidPage& page)
{
    const PrintData& data = *page.data;
    const QRectF area(PrintPage::padding, PrintPage::height - PrintPage::padding - PrintPage::footerHeight,
                      PrintPage::contentWidth, PrintPage::footerHeight);
    painter.setPen(QPen(PrintInk::rule, 0.5));
    painter.drawLine(area.topLeft(), area.topRight());
    const TextStyle style = textStyle(7.5, QFont::Normal, PrintInk::muted);
    const QString vehicle = printedVehicleTitle(data);
    const double vehicleWidth = std::min(area.width() / 2, textWidth(vehicle, style));
    drawLine(painter, area, vehicle, style, Qt::AlignRight);
    // The left text is elided 12 before the vehicle title: a title 200 wide leaves it 736 - 212 =
    // 524.
    drawLine(painter, area.adjusted(0, 0, -(vehicleWidth + 12), 0),
             data.shop.name + QStringLiteral(" · RO ") + printedNumber(data.order), style);
}

void paintBody(QPainter& painter, const LaidPage& page)
{
    const QRectF frame(PrintPage::padding, PrintPage::bodyTop, PrintPage::contentWidth, PrintPage::bodyHeight);
    painter.save();
    // A body can still be too tall when fitScale stops at its lower bound; the clip keeps it out
    // of the footer.
    painter.setClipRect(frame);
    painter.translate(frame.topLeft());
    painter.scale(page.scale, page.scale);
    // Has to be the width the scale was found for, or the text would wrap differently and the fit
    // would not hold. At scale 0.8 the blocks are laid out 920 wide and drawn 736 wide.
    const double width = PrintPage::contentWidth / page.scale;
    double y = 0;
    for (const PrintBlockPtr& block : page.blocks) {
        const double h = block->height(width);
        block->paint(painter, QRectF(0, y, width, h));
        y += h;
        // y counts in unscaled body units, so it is scaled before being compared with the page.
        if (y * page.scale > PrintPage::bodyHeight)
            break; // the rest is cut off anyway
    }
    painter.restore();
}

} // namespace

void paintPage(QPainter& painter, const LaidPage& page)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (!page.isBlank() && page.data) {
        paintHeader(painter, page);
        paintBody(painter, page);
        paintFooter(painter, page);
    }
    painter.restore();
}

QImage renderPage(const LaidPage& page, int width)
{
    // Keeps the sheet's proportions: 408 pixels wide gives 528 high.
    const int height = qRound(width * PrintPage::height / PrintPage::width);
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(width / PrintPage::width, width / PrintPage::width);
    paintPage(painter, page);
    painter.end();
    return image;
}

bool paintPages(QPagedPaintDevice& device, const QList<LaidPage>& pages)
{
    // Comes before the painter begins, since a page already being painted keeps its layout, and
    // before the width is read for the scale below.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Device dots per page unit: at 600 dpi a Letter sheet is 5100 dots wide, which gives 5100 /
    // 816 = 6.25.
    const double scale = device.width() / PrintPage::width;
    for (int i = 0; i < pages.size(); ++i) {
        // begin() has already opened the first sheet, so asking for one at page 0 would put an
        // empty sheet in front.
        if (i > 0 && !device.newPage())
            return false;
        // Paired with the restore below; without it the scale would multiply from page to page.
        painter.save();
        painter.scale(scale, scale);
        painter.fillRect(QRectF(0, 0, PrintPage::width, PrintPage::height), Qt::white);
        paintPage(painter, pages[i]);
        painter.restore();
    }
    return painter.end();
}

QByteArray pdfOf(const QList<LaidPage>& pages, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer while the buffer is still open, so its last output
        // has somewhere to go.
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tavrel Shop Manager"));
        // Set before paintPages, which derives its scale from the device's width in dots.
        writer.setResolution(600);
        paintPages(writer, pages);
    }
    buffer.close();
    return bytes;
}
