#include "core/files.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

std::optional<QString> askWithNativeDialog(const SaveDialogRequest& request)
{
    const QString startFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(QApplication::activeWindow(), QObject::tr("Save File"),
                       QDir(startFolder).filePath(request.proposedName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (request.filter)
        dialog.setNameFilter(*request.filter);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

FilePlatform& currentPlatform()
{
    static FilePlatform platform = systemFilePlatform();
    return platform;
}

// Runs on a worker thread: attachments can be large. QSaveFile keeps the old
// file intact when the write fails half-way.
std::optional<QString> writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString quoted(const QString& name)
{
    return QStringLiteral("“%1”").arg(name);
}

} // namespace

FilePlatform systemFilePlatform()
{
    return FilePlatform{
        .askSavePath = askWithNativeDialog,
        .openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        .tempDir = [] { return QDir::tempPath(); },
    };
}

FilePlatform setFilePlatform(FilePlatform platform)
{
    return std::exchange(currentPlatform(), std::move(platform));
}

QString fileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return fileName.mid(dot + 1).toLower();
}

std::optional<QString> saveDialogFilter(const QString& fileName)
{
    const QString extension = fileExtension(fileName);
    if (extension.isEmpty())
        return std::nullopt;
    return QStringLiteral("%1 (*.%2)").arg(extension.toUpper(), extension);
}

QString safeFileName(const QString& fileName)
{
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|");
    QString safe = fileName;
    for (QChar& c : safe) {
        if (unsafe.contains(c))
            c = u'_';
    }
    return safe;
}

QString openedFilesFolder()
{
    return QDir(currentPlatform().tempDir()).filePath(QStringLiteral("Tavrel Shop Manager"));
}

QCoro::Task<FileResult> saveFile(QByteArray bytes, QString fileName,
                                 std::optional<QString> mediaType, bool openAfterSaving)
{
    Q_UNUSED(mediaType);
    // The proposed name comes from the server; made safe so it cannot point the
    // dialog into another folder.
    const QString proposed = safeFileName(fileName);
    const std::optional<QString> path = currentPlatform().askSavePath(
        {.proposedName = proposed, .filter = saveDialogFilter(proposed),
         .defaultSuffix = fileExtension(proposed)});
    if (!path)
        co_return FileResult::userCancelled();

    const std::optional<QString> error =
        co_await QtConcurrent::run(writeBytes, *path, bytes);
    if (error)
        co_return FileResult::failure(
            QObject::tr("Could not save %1: %2").arg(quoted(QDir::toNativeSeparators(*path)), *error));

    if (openAfterSaving)
        currentPlatform().openUrl(QUrl::fromLocalFile(*path));
    co_return FileResult::ok();
}

QCoro::Task<FileResult> openFile(QByteArray bytes, QString fileName,
                                 std::optional<QString> mediaType)
{
    Q_UNUSED(mediaType);
    const QString folder = openedFilesFolder();
    // Fails when it is already there; a real problem shows up at the write below.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(safeFileName(fileName));

    const std::optional<QString> error =
        co_await QtConcurrent::run(writeBytes, path, bytes);
    if (error)
        co_return FileResult::failure(
            QObject::tr("Could not open %1: %2").arg(quoted(fileName), *error));

    if (!currentPlatform().openUrl(QUrl::fromLocalFile(path)))
        co_return FileResult::failure(
            QObject::tr("Could not open %1: no program on this PC opens this type of file.")
                .arg(quoted(fileName)));
    co_return FileResult::ok();
}

FileResult openExternal(const QString& address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return FileResult::failure(
            QObject::tr("%1 is not a web address (http or https).").arg(quoted(address.trimmed())));
    if (!currentPlatform().openUrl(url))
        return FileResult::failure(
            QObject::tr("Could not open %1 in the browser.").arg(quoted(url.toDisplayString())));
    return FileResult::ok();
}
