#include "attachments.h"

#include "audit.h"
#include "clock.h"
#include "records.h"
#include "rows.h"
#include "upload.h"
#include "workorders.h"

namespace attachments {

namespace {

const QStringList kSignatureKinds{QStringLiteral("total_due"), QStringLiteral("terms")};

// What differs between the photo and the file tables; all of it ours, never input.
struct Kind {
    const char *table;
    const char *columns; // the listed ones, without the bytes
    const char *nameColumn; // beside the bytes when they are read; "NULL" for none
    const char *entityType; // in the audit log
    const char *label; // in messages and summaries
};

const Kind kPhoto{"work_order_photos", "id, caption, inspection_result_key, uploaded_by_name, created_at", "NULL", "work_order_photo", "photo"};
const Kind kFile{"work_order_files", "id, original_name, mime_type, size_bytes, uploaded_by_name, created_at", "original_name",
                 "work_order_file", "file"};

QString table(const Kind &k)
{
    return QLatin1String(k.table);
}

Fault missing(const Kind &k)
{
    return notFound(QLatin1String(k.label));
}

Result<QJsonArray> listOf(Database &db, const Session &who, qint64 workOrderId, const Kind &k)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    auto q = db.run(QStringLiteral("SELECT %1 FROM %2 WHERE shop_id = ? AND work_order_id = ? ORDER BY id").arg(QLatin1String(k.columns), table(k)),
                    {who.shopId, workOrderId});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(jsonRow(*q));
    return out;
}

std::optional<QJsonObject> listed(Database &db, const Session &who, qint64 id, const Kind &k)
{
    auto q = db.run(QStringLiteral("SELECT %1 FROM %2 WHERE shop_id = ? AND id = ?").arg(QLatin1String(k.columns), table(k)), {who.shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return jsonRow(*q);
}

Result<Content> contentOf(Database &db, const Session &who, qint64 workOrderId, qint64 id, const Kind &k)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    auto q = db.run(QStringLiteral("SELECT data, mime_type, %1 FROM %2 WHERE shop_id = ? AND work_order_id = ? AND id = ?")
                        .arg(QLatin1String(k.nameColumn), table(k)),
                    {who.shopId, workOrderId, id});
    if (!q)
        return storageFault();
    if (!q->next())
        return missing(k);
    return Content{q->value(0).toByteArray(), q->value(1).toString().toLatin1(), q->value(2).toString()};
}

Done removeOf(Database &db, const Session &who, qint64 workOrderId, qint64 id, const Kind &k)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    auto q = db.run(QStringLiteral("DELETE FROM %1 WHERE shop_id = ? AND work_order_id = ? AND id = ?").arg(table(k)), {who.shopId, workOrderId, id});
    if (!q)
        return storageFault();
    if (q->numRowsAffected() < 1)
        return missing(k);
    if (!audit(db, who, QStringLiteral("delete"), QLatin1String(k.entityType), id,
               QStringLiteral("Deleted a %1 of work order #%2").arg(QLatin1String(k.label), order->orderNumber)))
        return storageFault();
    return done();
}

QVariant uploader(const Session &who)
{
    return who.employeeId ? QVariant(who.employeeId) : QVariant();
}

} // namespace

Result<QJsonArray> photos(Database &db, const Session &who, qint64 workOrderId)
{
    return listOf(db, who, workOrderId, kPhoto);
}

Result<QJsonArray> files(Database &db, const Session &who, qint64 workOrderId)
{
    return listOf(db, who, workOrderId, kFile);
}

Result<QJsonArray> signatures(Database &db, const Session &who, qint64 workOrderId)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    auto q = db.run(QStringLiteral("SELECT id, kind, signed_name, signed_at FROM work_order_signatures "
                                   "WHERE shop_id = ? AND work_order_id = ? ORDER BY id DESC"),
                    {who.shopId, workOrderId});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(jsonRow(*q));
    return out;
}

Result<Content> photoImage(Database &db, const Session &who, qint64 workOrderId, qint64 photoId)
{
    return contentOf(db, who, workOrderId, photoId, kPhoto);
}

Result<Content> fileContent(Database &db, const Session &who, qint64 workOrderId, qint64 fileId)
{
    return contentOf(db, who, workOrderId, fileId, kFile);
}

Result<Content> signatureImage(Database &db, const Session &who, qint64 workOrderId, const QString &kind)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    auto q = db.run(QStringLiteral("SELECT data, mime_type FROM work_order_signatures WHERE shop_id = ? AND work_order_id = ? AND kind = ? "
                                   "ORDER BY id DESC LIMIT 1"),
                    {who.shopId, workOrderId, kind});
    if (!q)
        return storageFault();
    if (!q->next())
        return Fault{http::NotFound, QStringLiteral("This work order has no signature of that kind.")};
    return Content{q->value(0).toByteArray(), q->value(1).toString().toLatin1(), QString()};
}

Result<QJsonObject> addPhoto(Database &db, const Session &who, qint64 workOrderId, Fields &body)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    const QVariant caption = body.text(QStringLiteral("caption"), limits::kLine);
    // Kept as given: the finding's inspection may not be saved yet.
    const QVariant resultKey = body.text(QStringLiteral("inspection_result_key"), limits::kCode);
    if (!body.ok())
        return body.fault();
    const auto bytes = upload::decode(body.object(), QStringLiteral("image"), QStringLiteral("The photo"));
    if (!bytes.ok())
        return bytes.fault();
    const auto mime = upload::imageType(*bytes);
    if (!mime.ok())
        return mime.fault();
    auto id = db.insert(QStringLiteral("INSERT INTO work_order_photos (shop_id, work_order_id, caption, inspection_result_key, mime_type, size_bytes, "
                                       "uploaded_by, uploaded_by_name, created_at, data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        {who.shopId, workOrderId, caption, resultKey, QString::fromLatin1(*mime), bytes->size(), uploader(who), who.name,
                         nowIso(), *bytes});
    if (!id)
        return storageFault();
    const auto photo = listed(db, who, *id, kPhoto);
    if (!photo || !audit(db, who, QStringLiteral("create"), QLatin1String(kPhoto.entityType), *id,
                         QStringLiteral("Added a photo to work order #%1").arg(order->orderNumber)))
        return storageFault();
    return *photo;
}

Result<QJsonObject> addFile(Database &db, const Session &who, qint64 workOrderId, Fields &body)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    // The name is shown and proposed when saving a copy; downloads send a cleaned copy of it.
    QString name = body.textOr(QStringLiteral("name"), limits::kLine).trimmed();
    if (!body.ok())
        return body.fault();
    if (name.isEmpty())
        name = QStringLiteral("file");
    const auto bytes = upload::decode(body.object(), QStringLiteral("file"), QStringLiteral("The file"));
    if (!bytes.ok())
        return bytes.fault();
    auto id = db.insert(QStringLiteral("INSERT INTO work_order_files (shop_id, work_order_id, original_name, mime_type, size_bytes, "
                                       "uploaded_by, uploaded_by_name, created_at, data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        {who.shopId, workOrderId, name, QString::fromLatin1(upload::sniff(*bytes)), bytes->size(), uploader(who), who.name,
                         nowIso(), *bytes});
    if (!id)
        return storageFault();
    const auto file = listed(db, who, *id, kFile);
    if (!file || !audit(db, who, QStringLiteral("create"), QLatin1String(kFile.entityType), *id,
                        QStringLiteral("Attached %1 to work order #%2").arg(name, order->orderNumber)))
        return storageFault();
    return *file;
}

Result<QJsonObject> addSignature(Database &db, const Session &who, qint64 workOrderId, Fields &body)
{
    const auto order = workorders::ref(db, who, workOrderId);
    if (!order.ok())
        return order.fault();
    if (!kSignatureKinds.contains(body.object().value(QStringLiteral("kind")).toString()))
        return Fault{http::BadRequest, QStringLiteral("kind must be one of: %1.").arg(kSignatureKinds.join(QStringLiteral(", ")))};
    const QString kind = body.object().value(QStringLiteral("kind")).toString();
    QVariant signedName = body.text(QStringLiteral("signed_name"), limits::kName);
    if (!body.ok())
        return body.fault();
    if (signedName.isValid() && signedName.toString().trimmed().isEmpty())
        signedName = QVariant();
    else if (signedName.isValid())
        signedName = signedName.toString().trimmed();
    const auto bytes = upload::decode(body.object(), QStringLiteral("image"), QStringLiteral("The signature"));
    if (!bytes.ok())
        return bytes.fault();
    const auto mime = upload::imageType(*bytes);
    if (!mime.ok())
        return mime.fault();
    const QString now = nowIso();
    auto id = db.insert(QStringLiteral("INSERT INTO work_order_signatures (shop_id, work_order_id, kind, signed_name, signed_at, mime_type, "
                                       "uploaded_by, data) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        {who.shopId, workOrderId, kind, signedName, now, QString::fromLatin1(*mime), uploader(who), *bytes});
    if (!id || !audit(db, who, QStringLiteral("create"), QStringLiteral("work_order_signature"), *id,
                      QStringLiteral("Signature (%1) on work order #%2").arg(kind, order->orderNumber)))
        return storageFault();
    return QJsonObject{{QStringLiteral("id"), *id}, {QStringLiteral("kind"), kind}, {QStringLiteral("signed_name"), jsonCell(signedName)},
                       {QStringLiteral("signed_at"), now}};
}

Done removePhoto(Database &db, const Session &who, qint64 workOrderId, qint64 photoId)
{
    return removeOf(db, who, workOrderId, photoId, kPhoto);
}

Done removeFile(Database &db, const Session &who, qint64 workOrderId, qint64 fileId)
{
    return removeOf(db, who, workOrderId, fileId, kFile);
}

} // namespace attachments
