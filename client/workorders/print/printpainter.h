#pragma once

#include "workorders/print/printpages.h"

#include <QByteArray>
#include <QImage>

class QPagedPaintDevice;
class QPainter;

// One painter for every output: the preview's images, the printer and PDF files. A page is
// painted in page units (816 x 1056); each output only scales the painter to its device.

// Paints the page on a painter whose unit is the page's (1/96 inch), origin at the sheet's corner.
void paintPage(QPainter& painter, const LaidPage& page);
// The page as an image `width` pixels wide, on white.
QImage renderPage(const LaidPage& page, int width);
// Paints every page on its own sheet side of a paged device set to Letter with no margins.
// False when the device could not be painted on (a printer that failed to start).
bool paintPages(QPagedPaintDevice& device, const QList<LaidPage>& pages);
// The pages as a PDF of Letter pages.
QByteArray pdfOf(const QList<LaidPage>& pages, const QString& title = {});
