#pragma once

#include "core/apiclient.h"
#include "core/apierror.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class StateStore;

// A photo or file attached to a library entry. Never kept locally.
struct LibraryAttachment
{
    qint64 id = 0;
    QString original_name = QStringLiteral("file");
    QString mime_type = QStringLiteral("application/octet-stream");
    double size_bytes = 0;
    std::optional<QString> caption{};
    std::optional<QString> uploaded_by_name{};
    std::optional<QString> created_at{};

    bool isImage() const { return mime_type.startsWith(QLatin1String("image/")); }
    bool operator==(const LibraryAttachment&) const = default;
};

LibraryAttachment normLibraryAttachment(const QJsonValue& value);

// Large photos are shrunk before they are sent, and nothing over the limit is sent at all.
inline constexpr qint64 kShrinkAboveBytes = 2'000'000;
inline constexpr qint64 kMaxAttachmentBytes = 20 * 1024 * 1024;
inline constexpr int kAttachmentLongerSide = 2400;
inline constexpr int kAttachmentJpegQuality = 85;

// A .jpg, .jpeg or .heic (any case) over 2,000,000 bytes.
bool needsShrinking(const QString& fileName, qint64 size);
// The name with its last extension made ".jpg".
QString shrunkName(const QString& fileName);
// The POST body of one chosen file: read, shrunk when it needs it, refused over 20 MiB. Touches
// no widget, so it runs on a worker.
Result<QJsonObject> attachmentUploadBody(const QString& path);

// The attachments of the entry open in one entry page, with the decoded images; fetched when
// the page opens a saved entry and dropped with it.
class LibraryAttachments : public QObject
{
    Q_OBJECT
public:
    LibraryAttachments(StateStore& store, ApiClient& api, QObject* parent = nullptr);

    // A positive id that differs from the last one starts a reload.
    void setEntryId(qint64 id);
    qint64 entryId() const { return m_entryId; }

    const QList<LibraryAttachment>& attachments() const { return m_attachments; }
    // The full image, for the viewer; null when it did not load.
    QImage image(qint64 attachmentId) const { return m_images.value(attachmentId); }
    // 100 pixels high (200 on a dense screen), made with the image off the UI thread.
    QImage thumbnail(qint64 attachmentId) const { return m_thumbnails.value(attachmentId); }
    // "Uploading 1 of 3…" while an upload runs, else empty.
    QString progress() const { return m_progress; }

    // The list, then every image at once; the list and the images show together. A failed list
    // call leaves what was shown.
    QCoro::Task<> reload();
    // One file after the other in the chosen order; stops at the first failure, reloads after
    // the last success.
    QCoro::Task<Result<void>> upload(QStringList paths);
    QCoro::Task<Result<void>> remove(qint64 attachmentId);
    QCoro::Task<Result<BytesResponse>> download(qint64 attachmentId);

signals:
    void changed();

private:
    void setProgress(const QString& progress);

    StateStore& m_store;
    ApiClient& m_api;
    qint64 m_entryId = 0;
    QList<LibraryAttachment> m_attachments;
    QHash<qint64, QImage> m_images;
    QHash<qint64, QImage> m_thumbnails;
    int m_reloads = 0; // only the latest reload applies its answers
    QString m_progress;
};
