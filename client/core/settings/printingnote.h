#pragma once

#include <QString>

enum class DesktopPlatform { Windows, MacOS, Linux };

// The desktop this build runs on.
DesktopPlatform currentDesktopPlatform();

// The hint under the double-sided check box, naming the duplex option and the PDF
// printer as the platform's print dialog calls them.
QString printingNote(DesktopPlatform platform = currentDesktopPlatform());

// The Print menu's note on making a PDF through the platform's print dialog.
QString pdfPrinterNote(DesktopPlatform platform = currentDesktopPlatform());
