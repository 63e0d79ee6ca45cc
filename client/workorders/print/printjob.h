#pragma once

#include "core/files.h"
#include "workorders/print/printdata.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class QPrinter;
class QWidget;

// The print dialog. Tests replace it so that no modal dialog blocks.
struct PrintPlatform
{
    // Shows the system print dialog for a printer set up for `pageCount` pages; true when the
    // user chose to print.
    std::function<QCoro::Task<bool>(QPrinter& printer, int pageCount, QWidget* parent)> askPrinter;
};
PrintPlatform systemPrintPlatform();
// Replaces the dialog used from now on and returns the previous one.
PrintPlatform setPrintPlatform(PrintPlatform platform);

// What a print job prints, asked for at the moment it is needed so that the latest edits print.
struct PrintSource
{
    // Ends once the images the pages show (signatures) have loaded or failed.
    std::function<QCoro::Task<>()> imagesReady;
    std::function<PrintData()> data;
};

// Prints copies of one work order and saves them as PDF. Pages are laid out and painted on a
// worker; the UI thread only shows the dialogs.
class PrintJob : public QObject
{
    Q_OBJECT
public:
    PrintJob(PrintSource source, QWidget* dialogParent, QObject* parent = nullptr);

    // Lays out the copies and opens the print dialog once for all their pages. A request within
    // 1500 ms of the last accepted one is ignored (a double press), and answers false.
    bool print(const QList<PrintCopy>& copies, bool doubleSided);
    // The copies as a PDF, saved where the user chooses (no blank backs: a file is not paper).
    QCoro::Task<FileResult> saveAsPdf(QList<PrintCopy> copies);
    // True while a print request is being prepared or its dialog is open.
    bool busy() const { return m_busy; }

signals:
    // A print or PDF that went wrong, in words for the error bar.
    void failed(const QString& message);
    // A print job ended: printed, cancelled or failed.
    void finished();

private:
    QCoro::Task<> run(QList<PrintCopy> copies, bool doubleSided);

    PrintSource m_source;
    QPointer<QWidget> m_dialogParent;
    QElapsedTimer m_lastAccepted;
    bool m_busy = false;
};
