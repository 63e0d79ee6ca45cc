#include "core/settings/printingnote.h"

DesktopPlatform currentDesktopPlatform()
{
#if defined(Q_OS_WIN)
    return DesktopPlatform::Windows;
#elif defined(Q_OS_MACOS)
    return DesktopPlatform::MacOS;
#else
    return DesktopPlatform::Linux;
#endif
}

QString printingNote(DesktopPlatform platform)
{
    switch (platform) {
    case DesktopPlatform::Windows:
        return QStringLiteral("Turn on “Print on both sides” in the Windows print dialog too. "
                              "To save a PDF, pick “Microsoft Print to PDF” as the printer.");
    case DesktopPlatform::MacOS:
        return QStringLiteral("Turn on “Two-Sided” in the macOS print dialog too. "
                              "To save a PDF, pick “Save as PDF” from the dialog’s PDF menu.");
    case DesktopPlatform::Linux:
        break;
    }
    // Qt's own print dialog, which Linux desktops get.
    return QStringLiteral("Turn on “Duplex Printing” in the print dialog’s Options too. "
                          "To save a PDF, pick “Print to File (PDF)” as the printer.");
}

QString pdfPrinterNote(DesktopPlatform platform)
{
    switch (platform) {
    case DesktopPlatform::Windows:
        return QStringLiteral("To save a PDF, choose “Microsoft Print to PDF” as the printer");
    case DesktopPlatform::MacOS:
        return QStringLiteral("To save a PDF, choose “Save as PDF” in the print dialog’s PDF menu");
    case DesktopPlatform::Linux:
        break;
    }
    return QStringLiteral("To save a PDF, choose “Print to File (PDF)” as the printer");
}
