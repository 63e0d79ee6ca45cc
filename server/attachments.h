#pragma once

#include "database.h"
#include "fields.h"
#include "session.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

// A work order's photos, attached files and customer signatures. Any signed-in employee of the
// shop lists, views, adds and deletes them; every call answers 404 for a work order, photo or
// file that is not the shop's, or not of that work order. Lists never carry the bytes.
namespace attachments {

// Stored bytes with the content type decided when they came in.
struct Content {
    QByteArray data;
    QByteArray mime;
    QString name; // files: the name given at upload
};

Result<QJsonArray> photos(Database &db, const Session &who, qint64 workOrderId);
Result<QJsonArray> files(Database &db, const Session &who, qint64 workOrderId);
// Newest first, so the first of each kind is the one whose image is served.
Result<QJsonArray> signatures(Database &db, const Session &who, qint64 workOrderId);

Result<Content> photoImage(Database &db, const Session &who, qint64 workOrderId, qint64 photoId);
Result<Content> fileContent(Database &db, const Session &who, qint64 workOrderId, qint64 fileId);
// The newest signature of the kind.
Result<Content> signatureImage(Database &db, const Session &who, qint64 workOrderId, const QString &kind);

// Each answers the new record as its list shows it.
Result<QJsonObject> addPhoto(Database &db, const Session &who, qint64 workOrderId, Fields &body);
Result<QJsonObject> addFile(Database &db, const Session &who, qint64 workOrderId, Fields &body);
Result<QJsonObject> addSignature(Database &db, const Session &who, qint64 workOrderId, Fields &body);

Done removePhoto(Database &db, const Session &who, qint64 workOrderId, qint64 photoId);
Done removeFile(Database &db, const Session &who, qint64 workOrderId, qint64 fileId);

} // namespace attachments
