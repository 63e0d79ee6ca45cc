/*
 * Prints copies of a work order or saves them as a PDF. Both paths wait for the images, take the
 * data from the source, then decode and lay out on a worker thread. Printing next asks for a
 * printer, since the dialog needs the page count, and paints on a worker; saving turns the pages
 * into bytes and hands them to saveFile. The job can be destroyed during a wait, so its members
 * are used only after checking that it still exists.
 */
#include "workorders/print/printjob.h"

#include "core/workerresult.h"
#include "workorders/print/printpainter.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QtConcurrent>

#include <qcoro/qcorosignal.h>

namespace {

constexpr qint64 kGuardMs = 1500;

QCoro::Task<bool> showPrintDialog(QPrinter& printer, int pageCount, QWidget* parent)
{
    // The dialog keeps a pointer to the printer and writes the user's choices into it, so the
    // caller must keep the printer alive until this task ends.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinMax(1, std::max(1, pageCount));
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    // open() returns at once and the event loop keeps running; the coroutine resumes when the
    // dialog finishes.
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return result == QDialog::Accepted;
}

PrintPlatform& platform()
{
    static PrintPlatform current = systemPrintPlatform();
    return current;
}

// The pages the dialog's range asks for; all of them without a range.
QList<LaidPage> chosenPages(const QPrinter& printer, const QList<LaidPage>& pages)
{
    if (printer.printRange() != QPrinter::PageRange || printer.fromPage() < 1)
        return pages;
    const int from = std::clamp(printer.fromPage(), 1, int(pages.size()));
    // An end of 0 means the last page, and the end never falls below the start. With 5 pages, a
    // range of 2 to 9 becomes 2 to 5, and mid(1, 4) returns those four.
    const int to = std::clamp(printer.toPage() > 0 ? printer.toPage() : int(pages.size()), from, int(pages.size()));
    return pages.mid(from - 1, to - from + 1);
}

} // namespace

PrintPlatform systemPrintPlatform()
{
    return {showPrintDialog};
}

// Returns the platform that was in use, so the caller can put it back.
PrintPlatform setPrintPlatform(PrintPlatform replacement)
{
    return std::exchange(platform(), std::move(replacement));
}

PrintJob::PrintJob(PrintSource source, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_dialogParent(dialogParent)
{
}

bool PrintJob::print(const QList<PrintCopy>& copies, bool doubleSided)
{
    // The time runs from the last accepted call, and a refused one does not restart it: after a
    // call at 0 ms, one at 900 is refused and one at 1600 accepted. True means the run has
    // started, not that anything has printed.
    if (copies.isEmpty() || (m_lastAccepted.isValid() && m_lastAccepted.elapsed() < kGuardMs))
        return false;
    m_lastAccepted.start();
    run(copies, doubleSided);
    return true;
}

QCoro::Task<> PrintJob::run(QList<PrintCopy> copies, bool doubleSided)
{
    const QPointer<PrintJob> self(this);
    m_busy = true;
    // Checks the job again because a slot connected to failed may have deleted it just before.
    const auto done = [self] {
        if (!self)
            return;
        self->m_busy = false;
        emit self->finished();
    };
    if (m_source.imagesReady) {
        QCoro::Task<> ready = m_source.imagesReady();
        co_await std::move(ready);
        if (!self)
            co_return;
    }
    // Read after the wait, so edits made meanwhile are included; the worker then owns this copy,
    // and later edits do not reach it.
    PrintData data = m_source.data();
    QFuture<QList<LaidPage>> laying = QtConcurrent::run([data = std::move(data), copies, doubleSided]() mutable {
        decodeImages(data);
        return jobPages(std::make_shared<const PrintData>(std::move(data)), copies, doubleSided);
    });
    const std::optional<QList<LaidPage>> pages = co_await resultOf(this, laying);
    if (!pages)
        co_return;

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    // The number comes from the laid pages because data was moved into the worker.
    printer->setDocName(QStringLiteral("Repair Order ") + printedNumber(pages->first().data->order));
    QCoro::Task<bool> asking = platform().askPrinter(*printer, int(pages->size()), m_dialogParent);
    const bool accepted = co_await std::move(asking);
    if (!self)
        co_return;
    if (!accepted) {
        done();
        co_return;
    }
    // Painting on a printer is allowed off the UI thread; the pages go with it and are
    // dropped once printed.
    QFuture<bool> painting = QtConcurrent::run([printer, chosen = chosenPages(*printer, *pages)] {
        return paintPages(*printer, chosen);
    });
    const std::optional<bool> printed = co_await resultOf(this, painting);
    if (!printed)
        co_return;
    // A failed print emits failed and then finished; a cancelled dialog emits finished alone.
    if (!*printed)
        emit failed(QStringLiteral("The printer could not be started. Check that it is connected and try again."));
    done();
}

QCoro::Task<FileResult> PrintJob::saveAsPdf(QList<PrintCopy> copies)
{
    const QPointer<PrintJob> self(this);
    if (copies.isEmpty())
        co_return FileResult::userCancelled();
    if (m_source.imagesReady) {
        QCoro::Task<> ready = m_source.imagesReady();
        co_await std::move(ready);
        if (!self)
            co_return FileResult::userCancelled();
    }
    PrintData data = m_source.data();
    // The name and title are taken before data is moved into the worker below.
    const QString fileName = pdfFileName(data.order, copies);
    const QString title = QStringLiteral("Repair Order ") + printedNumber(data.order);
    QFuture<QByteArray> making = QtConcurrent::run([data = std::move(data), copies, title]() mutable {
        decodeImages(data);
        return pdfOf(jobPages(std::make_shared<const PrintData>(std::move(data)), copies, false), title);
    });
    const std::optional<QByteArray> bytes = co_await resultOf(this, making);
    if (!bytes)
        co_return FileResult::userCancelled();
    QCoro::Task<FileResult> saving = saveFile(*bytes, fileName, QStringLiteral("application/pdf"), false);
    const FileResult result = co_await std::move(saving);
    co_return result;
}
