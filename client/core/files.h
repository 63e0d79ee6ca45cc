#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// How a file operation ended. A cancelled save dialog is not a failure: callers
// show nothing for it. A failure carries a message fit for an error bar.
struct FileResult {
    enum class Status { Done, Cancelled, Failed };

    Status status = Status::Done;
    QString message;

    bool done() const { return status == Status::Done; }
    bool cancelled() const { return status == Status::Cancelled; }
    bool failed() const { return status == Status::Failed; }

    static FileResult ok() { return {}; }
    static FileResult userCancelled() { return {Status::Cancelled, {}}; }
    static FileResult failure(QString message) { return {Status::Failed, std::move(message)}; }
};

// What the save dialog is asked to show.
struct SaveDialogRequest {
    QString proposedName;            // file name only, no folder
    std::optional<QString> filter;   // one file-type filter, e.g. "CSV (*.csv)", or none
    QString defaultSuffix;           // extension added when the user types none
};

// The desktop services behind file output. Tests replace them so that no modal
// dialog blocks and no program is launched.
struct FilePlatform {
    // The chosen path, or none when the user cancelled.
    std::function<std::optional<QString>(const SaveDialogRequest&)> askSavePath;
    // Opens a file or web address with the system's default program.
    std::function<bool(const QUrl&)> openUrl;
    // The system's temporary directory.
    std::function<QString()> tempDir;
};

// The native save dialog, QDesktopServices and the system temporary directory.
FilePlatform systemFilePlatform();
// Replaces the services used from now on and returns the previous ones.
FilePlatform setFilePlatform(FilePlatform platform);

// The lower-case extension after the name's last dot, or empty when the name has
// none, its only dot is its first character, or it ends in a dot.
QString fileExtension(const QString& fileName);
// The save dialog's single filter for a name ("PDF (*.pdf)"), or none without extension.
std::optional<QString> saveDialogFilter(const QString& fileName);
// The name with \ / : * ? " < > | replaced by "_"; nothing else changes.
QString safeFileName(const QString& fileName);
// The folder that opened files are written to.
QString openedFilesFolder();

// Asks where to save, writes the bytes there (replacing a file that is there) and,
// when asked, opens the saved file; a failure to open is ignored. The media type
// plays no part.
QCoro::Task<FileResult> saveFile(QByteArray bytes, QString fileName,
                                 std::optional<QString> mediaType = std::nullopt,
                                 bool openAfterSaving = true);

// Writes the bytes to the opened-files folder (replacing an earlier file of that
// name) and opens them with the system's default program.
QCoro::Task<FileResult> openFile(QByteArray bytes, QString fileName,
                                 std::optional<QString> mediaType = std::nullopt);

// Opens a web address in the user's browser. Only http and https addresses are
// handed on, so a stored link can never start a local program.
FileResult openExternal(const QString& address);
