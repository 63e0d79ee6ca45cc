#pragma once

#include "core/apiclient.h"
#include "core/apierror.h"
#include "records/media.h"

#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class StateStore;

// The photos, files and signatures of the work order open in one editor page. They live only on
// the server: fetched when the page opens a work order the server knows (a positive id), held
// here alone (not in the local cache or the outbox), and dropped with the page. Every call goes
// through guardedCall, so the state's online and session flags follow what it met.
class WorkOrderAttachments : public QObject
{
    Q_OBJECT
public:
    WorkOrderAttachments(StateStore& store, ApiClient& api, QObject* parent = nullptr);

    // The open work order's id; a positive id that differs from the last one starts a reload.
    void setWorkOrderId(qint64 id);
    qint64 workOrderId() const { return m_workOrderId; }
    bool onServer() const { return m_workOrderId > 0; }

    const QList<Photo>& photos() const { return m_photos; }
    const QList<WorkOrderFile>& files() const { return m_files; }
    const QList<Signature>& signatures() const { return m_signatures; }
    // The photos without an inspection result key.
    QList<Photo> generalPhotos() const;
    // The photos documenting one inspection result.
    QList<Photo> findingPhotos(const QString& resultKey) const;
    // A photo's decoded image; null until it has loaded (or when it failed to).
    QImage photoImage(qint64 photoId) const { return m_photoImages.value(photoId); }
    // The same image cut to fill 240 x 180 (a 120 x 90 thumbnail on a dense screen), made with
    // it off the UI thread; null until it has loaded.
    QImage photoThumbnail(qint64 photoId) const { return m_thumbnails.value(photoId); }
    // A signature kind's image as a data address ("data:image/png;base64,…"), if loaded.
    std::optional<QString> signatureImage(const QString& kind) const;

    bool loading() const { return m_loading; }
    // "Uploading 1 of 3…" while an upload runs, else empty.
    QString status() const { return m_status; }

    // The three lists at once, then every image at once; a failed list call ends the reload
    // silently with the lists as they were. A reload finishing after the page closed does nothing.
    QCoro::Task<> reload();
    // One at a time in the given order, each prepared (upright, at most 1600 px, white background,
    // JPEG 0.8) off the UI thread; stops at the first failure, reloads after the last success.
    QCoro::Task<Result<void>> uploadPhotos(QStringList paths, std::optional<QString> resultKey = std::nullopt);
    // The same loop for files, sent byte for byte; a file over 20 MiB stops it with
    // "<name> is over 20 MB.".
    QCoro::Task<Result<void>> uploadFiles(QStringList paths);
    QCoro::Task<Result<void>> deletePhoto(qint64 photoId);
    QCoro::Task<Result<void>> deleteFile(qint64 fileId);
    QCoro::Task<Result<BytesResponse>> download(WorkOrderFile file);
    // A PNG posted with its kind and printed name (trimmed; null when empty), then a reload.
    QCoro::Task<Result<void>> saveSignature(QString kind, QByteArray png, QString printedName);

signals:
    // The lists, images, loading flag or status changed.
    void changed();

private:
    void setLoading(bool loading);
    void setStatus(const QString& status);
    QString path(const QString& tail) const;
    // One POST to the work order's `tail` ("photos") per path, its body made on a worker by
    // `bodyFor`; stops at the first failure, reloads after the last success.
    QCoro::Task<Result<void>> uploadEach(QStringList paths, QString tail,
                                         std::function<Result<QJsonObject>(const QString&)> bodyFor);
    // DELETE of the work order's `tail` ("photos/7"), then a reload.
    QCoro::Task<Result<void>> remove(QString tail);

    StateStore& m_store;
    ApiClient& m_api;
    qint64 m_workOrderId = 0;
    QList<Photo> m_photos;
    QList<WorkOrderFile> m_files;
    QList<Signature> m_signatures;
    QHash<qint64, QImage> m_photoImages;
    QHash<qint64, QImage> m_thumbnails;
    QHash<QString, QString> m_signatureImages; // by kind
    // Counts reloads started; only the latest one applies its answers.
    int m_reloads = 0;
    bool m_loading = false;
    QString m_status;
};
