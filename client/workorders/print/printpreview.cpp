/*
 * Shows the customer copy as a column of images and keeps it in step with edits and size changes.
 * A change marks the layout stale and starts a timer; when it fires, the data is fetched on the UI
 * thread and a worker decodes, lays out and renders it. The widget then swaps pages and images
 * together and repaints.
 */
#include "workorders/print/printpreview.h"

#include "core/workerresult.h"
#include "workorders/print/printpainter.h"

#include <QPainter>
#include <QPointer>
#include <QtConcurrent>

namespace {

constexpr int kPauseMs = 300;

struct Rendered
{
    QList<LaidPage> pages;
    QList<QImage> images;
};

QString spokenText(const QList<LaidPage>& pages)
{
    QStringList lines;
    for (const LaidPage& page : pages) {
        if (page.isBlank())
            continue;
        lines.append(QStringLiteral("Page %1 of %2, %3").arg(page.number).arg(page.count).arg(page.title()));
        for (const PrintBlockPtr& block : page.blocks)
            lines += block->texts();
    }
    return lines.join(u'\n');
}

// Takes its arguments by value because the coroutine outlives the call that started it, and a
// guarded pointer because the widget may be gone when the worker ends.
QCoro::Task<> layOut(QPointer<PrintPreview> preview, int generation, PrintData data, int width,
                     std::function<void(int, Rendered)> apply)
{
    QFuture<Rendered> rendering = QtConcurrent::run([data = std::move(data), width]() mutable {
        decodeImages(data);
        Rendered out;
        out.pages = copyPages(std::make_shared<const PrintData>(std::move(data)), PrintCopy::Customer, false, false);
        for (const LaidPage& page : out.pages)
            out.images.append(renderPage(page, width));
        return out;
    });
    std::optional<Rendered> rendered = co_await resultOf(preview.data(), rendering);
    if (!rendered || !preview)
        co_return;
    apply(generation, std::move(*rendered));
}

} // namespace

PrintPreview::PrintPreview(std::function<PrintData()> data, QWidget* parent)
    : QWidget(parent), m_data(std::move(data))
{
    setAccessibleName(QStringLiteral("Customer copy preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &PrintPreview::relayout);
}

// While hidden, a change is just remembered; showEvent then lays out once for however many came
// in.
void PrintPreview::schedule()
{
    m_stale = true;
    if (isVisible())
        m_pause.start();
}

void PrintPreview::refreshNow()
{
    m_pause.stop();
    relayout();
}

int PrintPreview::shownWidth() const
{
    return std::max(1, std::min(width(), int(PrintPage::width)));
}

// Rendering in device pixels keeps text sharp: 700 wide at a ratio of 1.5 gives images 1050 wide.
int PrintPreview::pageWidth() const
{
    return qRound(shownWidth() * devicePixelRatioF());
}

double PrintPreview::pageHeightAt(int width) const
{
    return std::min(width, int(PrintPage::width)) * PrintPage::height / PrintPage::width;
}

// Counts one page before the first layout, so the widget has room from the start. Two pages at 816
// take 2 x 1056 + 16 = 2128.
int PrintPreview::heightForWidth(int width) const
{
    const int count = std::max<int>(1, int(m_pages.size()));
    return qCeil(count * pageHeightAt(width) + (count - 1) * kGap);
}

QSize PrintPreview::sizeHint() const
{
    return {int(PrintPage::width), heightForWidth(int(PrintPage::width))};
}

void PrintPreview::relayout()
{
    m_stale = false;
    // Layouts may overlap and finish out of order; a result whose number is no longer the latest
    // is dropped.
    const int generation = ++m_generation;
    const QPointer<PrintPreview> self(this);
    layOut(self, generation, m_data(), pageWidth(), [self](int generation, Rendered rendered) {
        if (!self || generation != self->m_generation)
            return;
        const bool countChanged = rendered.pages.size() != self->m_pages.size();
        self->m_pages = std::move(rendered.pages);
        self->m_images = std::move(rendered.images);
        self->setAccessibleDescription(spokenText(self->m_pages));
        // For a given width the height depends on the page count alone, so new text on the same
        // number of pages needs no new geometry.
        if (countChanged)
            self->updateGeometry();
        self->update();
        emit self->laidOut();
    });
}

void PrintPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = shownWidth();
    const double h = pageHeightAt(w);
    const int x = (width() - w) / 2;
    double y = 0;
    for (const QImage& image : std::as_const(m_images)) {
        // Drawn at the size it was made for; while a new width is being laid out, scaled.
        painter.drawImage(QRectF(x, y, w, h), image);
        y += h + kGap;
    }
}

void PrintPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Beyond a sheet's width the page width stops growing, so widening the window further renders
    // nothing again.
    if (!m_images.isEmpty() && m_images.first().width() != pageWidth())
        schedule();
}

void PrintPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_stale starts out true, so the first showing lays out without waiting for the pause.
    if (m_stale)
        refreshNow();
}
