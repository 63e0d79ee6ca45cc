/*
 * Keeps one work order's photos, files and signatures in step with the server by fetching
 * everything again after a successful change. Setting a positive id starts reload(), which
 * publishes the lists first, then the photo images, then the signature images, with changed()
 * after each stage. Uploads, deletions and new signatures post first and then go through the same
 * reload(). Because the object can be destroyed during a wait, the coroutines hold a QPointer to
 * it and test that before touching members again, and m_reloads lets a newer reload outrank an
 * older one.
 */
#include "workorders/attachments.h"

#include "core/guardedcall.h"
#include "core/statestore.h"
#include "core/uploads.h"
#include "core/workerresult.h"
#include "records/list.h"
#include "core/imageprep.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorosignal.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

// Compared with the raw size before base64, which adds a third: a file at the limit of 20,971,520
// bytes passes and travels as about 28 million characters.
constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;
const QSize kThumbnailSize(240, 180);

QImage croppedThumbnail(const QImage& image)
{
    return croppedToFill(image, kThumbnailSize);
}

// A file's bytes; none when it cannot be read.
std::optional<QByteArray> readAll(const QString& path)
{
    // An empty file opens and gives an empty array, which is not the same as none.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString readFailure(const QString& path)
{
    return QStringLiteral("Could not read ") + QFileInfo(path).fileName();
}

} // namespace

WorkOrderAttachments::WorkOrderAttachments(StateStore& store, ApiClient& api, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_api(api)
{
}

void WorkOrderAttachments::setWorkOrderId(qint64 id)
{
    // Setting the same id again fetches nothing; call reload() for that.
    if (id == m_workOrderId)
        return;
    const bool hadAny = !m_photos.isEmpty() || !m_files.isEmpty() || !m_signatures.isEmpty();
    m_workOrderId = id;
    // Another work order's attachments never show under this one.
    if (hadAny) {
        // The image maps go with the lists. Signature images are keyed by kind alone, so an old
        // one would otherwise answer for the new work order.
        m_photos.clear();
        m_files.clear();
        m_signatures.clear();
        m_photoImages.clear();
        m_thumbnails.clear();
        m_signatureImages.clear();
        emit changed();
    }
    // QCoro::connect starts the coroutine from a plain function; nothing here waits for it.
    if (id > 0)
        QCoro::connect(reload(), this, [] {});
}

QList<Photo> WorkOrderAttachments::generalPhotos() const
{
    QList<Photo> out;
    for (const Photo& photo : m_photos) {
        // Tests for a missing key, so a photo whose key is an empty string does not count as
        // general.
        if (!photo.inspection_result_key)
            out << photo;
    }
    return out;
}

QList<Photo> WorkOrderAttachments::findingPhotos(const QString& resultKey) const
{
    QList<Photo> out;
    for (const Photo& photo : m_photos) {
        if (photo.inspection_result_key == resultKey)
            out << photo;
    }
    return out;
}

std::optional<QString> WorkOrderAttachments::signatureImage(const QString& kind) const
{
    const auto found = m_signatureImages.constFind(kind);
    if (found == m_signatureImages.constEnd())
        return std::nullopt;
    return *found;
}

QString WorkOrderAttachments::path(const QString& tail) const
{
    // With work order 12 and tail "photos/7" this gives "/work-orders/12/photos/7". The tail is
    // put in last, so a percent sign inside it is not taken for a placeholder.
    return QStringLiteral("/work-orders/%1/%2").arg(m_workOrderId).arg(tail);
}

void WorkOrderAttachments::setLoading(bool loading)
{
    // Signals only on a real change. A reload that starts while another is running finds the flag
    // already set and stays quiet.
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit changed();
}

void WorkOrderAttachments::setStatus(const QString& status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit changed();
}

QCoro::Task<> WorkOrderAttachments::reload()
{
    if (!onServer())
        co_return;
    // The page may close while any call is out: every step after a wait first asks whether this
    // object still exists and whether a later reload has taken over.
    QPointer<WorkOrderAttachments> self(this);
    // Takes the next number. If reload 4 is waiting when reload 5 starts, reload 4 finds m_reloads
    // at 5 and stops, leaving the data and the loading flag to reload 5.
    const int generation = ++m_reloads;
    const auto current = [&self, generation] { return self && self->m_reloads == generation; };
    setLoading(true);

    // A QCoro task starts running when it is created, so making all three before the first
    // co_await puts the requests out together. Awaiting them one by one then costs about as long
    // as the slowest.
    auto photosCall = guardedCall(m_store, m_api.get(path(QStringLiteral("photos"))));
    auto filesCall = guardedCall(m_store, m_api.get(path(QStringLiteral("files"))));
    auto signaturesCall = guardedCall(m_store, m_api.get(path(QStringLiteral("signatures"))));
    const Result<QJsonValue> photosAnswer = co_await std::move(photosCall);
    const Result<QJsonValue> filesAnswer = co_await std::move(filesCall);
    const Result<QJsonValue> signaturesAnswer = co_await std::move(signaturesCall);
    // One check after the three waits is enough, because the answers went only into locals of the
    // coroutine.
    if (!current())
        co_return;
    if (!photosAnswer || !filesAnswer || !signaturesAnswer) {
        setLoading(false);
        co_return;
    }
    // Replaced only when all three answers are good, so the lists come from the same round of
    // calls.
    m_photos = normList(photosAnswer.value(), normPhoto);
    m_files = normList(filesAnswer.value(), normFile);
    m_signatures = normList(signaturesAnswer.value(), normSignature);
    // Lets the lists show now; photos without an image yet give a null one.
    emit changed();

    // Again all requests are started before the first wait. Each call is kept beside its photo id,
    // since the member list may have changed by the time the answers arrive.
    std::vector<std::pair<qint64, QCoro::Task<Result<BytesResponse>>>> imageCalls;
    for (const Photo& photo : std::as_const(m_photos))
        imageCalls.emplace_back(photo.id, guardedCall(m_store, m_api.bytes(path(QStringLiteral("photos/%1/image").arg(photo.id)))));
    QHash<qint64, QByteArray> photoBytes;
    for (auto& [id, call] : imageCalls) {
        const Result<BytesResponse> answer = co_await std::move(call);
        // A failed image is skipped and does not end the reload; its photo simply keeps a null
        // image.
        if (answer)
            photoBytes.insert(id, answer.value().data);
    }
    if (!current())
        co_return;
    // Decoding and cropping run on a pool thread. The bytes are moved into the job, so photoBytes
    // must not be used after this line.
    QFuture<DecodedImages> decoding = QtConcurrent::run(decodeImages, std::move(photoBytes), croppedThumbnail);
    std::optional<DecodedImages> decoded = co_await resultOf(this, decoding);
    if (!decoded || !current())
        co_return;
    // Whole maps are swapped in, which also drops the images of photos no longer listed.
    m_photoImages = std::move(decoded->images);
    m_thumbnails = std::move(decoded->thumbnails);
    emit changed();

    // One image per kind: the server answers with the newest signature of it.
    QStringList kinds;
    // Three signatures of two kinds lead to two requests.
    for (const Signature& signature : std::as_const(m_signatures)) {
        if (!kinds.contains(signature.kind))
            kinds << signature.kind;
    }
    std::vector<std::pair<QString, QCoro::Task<Result<BytesResponse>>>> signatureCalls;
    for (const QString& kind : std::as_const(kinds))
        signatureCalls.emplace_back(kind, guardedCall(m_store, m_api.bytes(path(QStringLiteral("signatures/%1/image").arg(kind)))));
    QHash<QString, QString> signatureImages;
    for (auto& [kind, call] : signatureCalls) {
        const Result<BytesResponse> answer = co_await std::move(call);
        if (answer)
            signatureImages.insert(kind, toDataAddress(answer.value().data, answer.value().contentType));
    }
    if (!current())
        co_return;
    m_signatureImages = std::move(signatureImages);
    // Set directly and not through setLoading(), so a single changed() covers both the images and
    // the end of loading.
    m_loading = false;
    emit changed();
}

QCoro::Task<Result<void>> WorkOrderAttachments::uploadPhotos(QStringList paths, std::optional<QString> resultKey)
{
    // The lambda runs on a worker, so it captures the key by value and leaves this object alone.
    // Any error it returns takes the place of a request body.
    return uploadEach(std::move(paths), QStringLiteral("photos"), [resultKey](const QString& file) -> Result<QJsonObject> {
        const std::optional<QByteArray> bytes = readAll(file);
        if (!bytes)
            return localFailure(readFailure(file));
        const Result<QByteArray> prepared = prepareUploadImage(*bytes);
        if (!prepared)
            return prepared.error();
        QJsonObject body{{QStringLiteral("image"), QStringLiteral("data:image/jpeg;base64,") + toBase64(prepared.value())}};
        // A photo for an inspection result carries its key; a general one carries an explicit null
        // caption.
        if (resultKey)
            body.insert(QStringLiteral("inspection_result_key"), *resultKey);
        else
            body.insert(QStringLiteral("caption"), QJsonValue::Null);
        return body;
    });
}

QCoro::Task<Result<void>> WorkOrderAttachments::uploadFiles(QStringList paths)
{
    return uploadEach(std::move(paths), QStringLiteral("files"), [](const QString& file) -> Result<QJsonObject> {
        const QFileInfo info(file);
        // Checked before reading, so an oversized file is not loaded into memory. A missing file
        // has size 0, passes this test and is reported by the read below.
        if (info.size() > kMaxFileBytes)
            return localFailure(info.fileName() + QStringLiteral(" is over 20 MB."));
        const std::optional<QByteArray> bytes = readAll(file);
        if (!bytes)
            return localFailure(readFailure(file));
        return QJsonObject{{QStringLiteral("file"), QStringLiteral("data:application/octet-stream;base64,") + toBase64(*bytes)},
                           {QStringLiteral("name"), info.fileName()}};
    });
}

QCoro::Task<Result<void>> WorkOrderAttachments::uploadEach(QStringList paths, QString tail,
                                                           std::function<Result<QJsonObject>(const QString&)> bodyFor)
{
    // Nothing to send, or no work order on the server, counts as success.
    if (!onServer() || paths.isEmpty())
        co_return Result<void>();
    QPointer<WorkOrderAttachments> self(this);
    // The address is built once here, so opening another work order during the upload does not
    // redirect the remaining posts.
    auto posting = postEach(this, &m_store, &m_api, path(tail), std::move(paths), std::move(bodyFor),
                            [this](const QString& status) { setStatus(status); },
                            QStringLiteral("The work order was closed."));
    const Result<void> posted = co_await std::move(posting);
    // A failure goes back to the caller without a reload. If the object is gone, the result still
    // lives in the coroutine's frame and can be returned.
    if (!self || !posted)
        co_return posted;
    co_await reload();
    co_return Result<void>();
}

QCoro::Task<Result<void>> WorkOrderAttachments::deletePhoto(qint64 photoId)
{
    return remove(QStringLiteral("photos/%1").arg(photoId));
}

QCoro::Task<Result<void>> WorkOrderAttachments::deleteFile(qint64 fileId)
{
    return remove(QStringLiteral("files/%1").arg(fileId));
}

QCoro::Task<Result<void>> WorkOrderAttachments::remove(QString tail)
{
    QPointer<WorkOrderAttachments> self(this);
    auto deleting = guardedCall(m_store, m_api.del(path(tail)));
    const Result<QJsonValue> answer = co_await std::move(deleting);
    if (!answer)
        co_return answer.error();
    // The deletion has succeeded even if the page closed meanwhile, so success is returned either
    // way. A reload that fails afterwards does not change the result.
    if (self)
        co_await reload();
    co_return Result<void>();
}

QCoro::Task<Result<BytesResponse>> WorkOrderAttachments::download(WorkOrderFile file)
{
    // No member is used after the wait, so this needs no QPointer.
    auto fetching = guardedCall(m_store, m_api.bytes(path(QStringLiteral("files/%1/download").arg(file.id))));
    co_return co_await std::move(fetching);
}

QCoro::Task<Result<void>> WorkOrderAttachments::saveSignature(QString kind, QByteArray png, QString printedName)
{
    QPointer<WorkOrderAttachments> self(this);
    const QString name = printedName.trimmed();
    const QJsonObject body{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("image"), QStringLiteral("data:image/png;base64,") + toBase64(png)},
        {QStringLiteral("signed_name"), name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name)},
    };
    auto posting = guardedCall(m_store, m_api.post(path(QStringLiteral("signatures")), QJsonValue(body)));
    const Result<QJsonValue> answer = co_await std::move(posting);
    if (!answer)
        co_return answer.error();
    // The result speaks for the post alone; the reload only brings the new signature into the
    // lists.
    if (self)
        co_await reload();
    co_return Result<void>();
}
