/*
 * Lists, downloads, uploads and deletes the files attached to one library entry, keeping the list
 * and its decoded images in memory. setEntryId() picks the entry and starts reload(), which
 * fetches the list, then the images, and decodes them on a worker before replacing what is shown
 * and emitting changed(). upload() and remove() send their request and then go through the same
 * reload(), so the list comes from the server's answer and isn't patched locally. Because the
 * object may be deleted or a newer reload may start during a wait, the coroutines check for that
 * before touching members again.
 */
#include "libraries/libraryattachments.h"

#include "core/guardedcall.h"
#include "core/statestore.h"
#include "core/uploads.h"
#include "core/workerresult.h"
#include "records/list.h"
#include "records/values.h"
#include "core/imageprep.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>
#include <vector>

namespace {

constexpr int kThumbnailHeight = 200;

// Smaller images are returned as they are, never enlarged. An image of 4000 x 3000 becomes about
// 267 x 200. This runs on the decoding worker, which is why it handles QImage and not QPixmap.
QImage entryThumbnail(const QImage& image)
{
    return image.height() > kThumbnailHeight ? image.scaledToHeight(kThumbnailHeight, Qt::SmoothTransformation) : image;
}

QString entryPath(qint64 entryId, const QString& tail)
{
    return QStringLiteral("/library-entries/%1/%2").arg(entryId).arg(tail);
}

} // namespace

// A value that isn't an object is read as an empty one. The fallback type is not an image type, so
// reload() lists such an attachment without downloading it.
LibraryAttachment normLibraryAttachment(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    LibraryAttachment a;
    a.id = intOf(o.value(QLatin1String("id")));
    a.original_name = strOr(o.value(QLatin1String("original_name")), QStringLiteral("file"));
    a.mime_type = strOr(o.value(QLatin1String("mime_type")), QStringLiteral("application/octet-stream"));
    a.size_bytes = num(o.value(QLatin1String("size_bytes")));
    a.caption = str(o.value(QLatin1String("caption")));
    a.uploaded_by_name = str(o.value(QLatin1String("uploaded_by_name")));
    a.created_at = str(o.value(QLatin1String("created_at")));
    return a;
}

// The decision rests on the file name, not the content: a PNG is never shrunk, whatever its size.
// A photo of exactly 2,000,000 bytes is sent as it is.
bool needsShrinking(const QString& fileName, qint64 size)
{
    const QString lower = fileName.toLower();
    const bool photo = lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))
                       || lower.endsWith(QLatin1String(".heic"));
    return photo && size > kShrinkAboveBytes;
}

// Only the part after the last dot is replaced: "pump.front.HEIC" becomes "pump.front.jpg", and
// "scan" becomes "scan.jpg".
QString shrunkName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".jpg");
}

Result<QJsonObject> attachmentUploadBody(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return localFailure(QStringLiteral("Could not read ") + name);
    QByteArray bytes = file.readAll();
    if (needsShrinking(name, bytes.size())) {
        Result<QByteArray> shrunk = prepareUploadImage(bytes, kAttachmentLongerSide, kAttachmentJpegQuality);
        // A photo that can't be shrunk fails the upload; the original isn't sent in its place.
        if (!shrunk)
            return shrunk.error();
        bytes = std::move(shrunk.value());
        // The prepared image goes out under a .jpg name, so a .heic doesn't keep an extension that
        // no longer fits.
        name = shrunkName(name);
    }
    // Checked after shrinking, so a 30 MB photo passes if its smaller version fits. The limit
    // counts the bytes before base64, which makes the body about a third larger.
    if (bytes.size() > kMaxAttachmentBytes)
        return localFailure(name + QStringLiteral(" is over 20 MB."));
    return QJsonObject{
        {QStringLiteral("file"), QStringLiteral("data:application/octet-stream;base64,") + toBase64(bytes)},
        {QStringLiteral("name"), name},
        {QStringLiteral("caption"), QJsonValue::Null},
    };
}

LibraryAttachments::LibraryAttachments(StateStore& store, ApiClient& api, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_api(api)
{
}

void LibraryAttachments::setEntryId(qint64 id)
{
    if (id == m_entryId)
        return;
    m_entryId = id;
    // The old entry's files are dropped before the new list arrives, so they are never shown under
    // the new entry. Listeners hear nothing if there was nothing to drop.
    if (!m_attachments.isEmpty()) {
        m_attachments.clear();
        m_images.clear();
        m_thumbnails.clear();
        emit changed();
    }
    // An id of 0, an entry not saved yet, has nothing to fetch.
    if (id > 0)
        QCoro::connect(reload(), this, [] {});
}

void LibraryAttachments::setProgress(const QString& progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit changed();
}

QCoro::Task<> LibraryAttachments::reload()
{
    if (m_entryId <= 0)
        co_return;
    QPointer<LibraryAttachments> self(this);
    // Each reload takes the next number and gives up once a later one has started: if reload 2
    // begins while reload 1 waits for its list, reload 1 finds m_reloads at 2 and stops without
    // applying anything.
    const int generation = ++m_reloads;
    const auto current = [&self, generation] { return self && self->m_reloads == generation; };

    auto listing = m_api.get(entryPath(m_entryId, QStringLiteral("attachments")));
    const Result<QJsonValue> answer = co_await std::move(listing);
    if (!current() || !answer)
        co_return;
    QList<LibraryAttachment> attachments = normList(answer.value(), normLibraryAttachment);

    // Every image download starts before the first is awaited, so they run side by side.
    std::vector<std::pair<qint64, QCoro::Task<Result<BytesResponse>>>> downloads;
    for (const LibraryAttachment& attachment : std::as_const(attachments)) {
        if (attachment.isImage())
            downloads.emplace_back(attachment.id,
                                   m_api.bytes(QStringLiteral("/library-attachments/%1/download").arg(attachment.id)));
    }
    QHash<qint64, QByteArray> bytes;
    // A failed image is just left out; its attachment is still listed and image() returns a null
    // QImage for it. The loop uses only locals, so the check for a deleted object can wait until
    // it ends.
    for (auto& [id, download] : downloads) {
        const Result<BytesResponse> image = co_await std::move(download);
        if (image)
            bytes.insert(id, image.value().data);
    }
    if (!current())
        co_return;
    QFuture<DecodedImages> decoding = QtConcurrent::run(decodeImages, std::move(bytes), entryThumbnail);
    std::optional<DecodedImages> decoded = co_await resultOf(this, decoding);
    if (!decoded || !current())
        co_return;
    // The three members change together before the single signal, so listeners never see a new
    // list with old images.
    m_attachments = std::move(attachments);
    m_images = std::move(decoded->images);
    m_thumbnails = std::move(decoded->thumbnails);
    emit changed();
}

QCoro::Task<Result<void>> LibraryAttachments::upload(QStringList paths)
{
    // With no saved entry or no files there is nothing to send, and that counts as success.
    if (m_entryId <= 0 || paths.isEmpty())
        co_return Result<void>();
    QPointer<LibraryAttachments> self(this);
    auto posting = postEach(this, &m_store, &m_api, entryPath(m_entryId, QStringLiteral("attachments")), std::move(paths),
                            attachmentUploadBody, [this](const QString& status) { setProgress(status); },
                            QStringLiteral("The entry was closed."));
    const Result<void> posted = co_await std::move(posting);
    if (!self || !posted)
        co_return posted;
    co_await reload();
    // The reload reports no error of its own, so the upload counts as successful even if
    // refreshing the list fails.
    co_return Result<void>();
}

QCoro::Task<Result<void>> LibraryAttachments::remove(qint64 attachmentId)
{
    QPointer<LibraryAttachments> self(this);
    auto deleting = guardedCall(m_store, m_api.del(QStringLiteral("/library-attachments/%1").arg(attachmentId)));
    const Result<QJsonValue> answer = co_await std::move(deleting);
    if (!answer)
        co_return answer.error();
    // If the page has gone, the reload is skipped but the result is still success, because the
    // server has already deleted the attachment.
    if (self)
        co_await reload();
    co_return Result<void>();
}

// The bytes go straight to the caller; the stored images aren't used or changed.
QCoro::Task<Result<BytesResponse>> LibraryAttachments::download(qint64 attachmentId)
{
    auto fetching = m_api.bytes(QStringLiteral("/library-attachments/%1/download").arg(attachmentId));
    co_return co_await std::move(fetching);
}
