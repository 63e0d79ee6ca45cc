#pragma once

#include "fault.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Uploaded bytes: read from a Base64 data address, told apart by what they hold (never by the
// name or the type the sender claims), and named safely on the way out.
namespace upload {

// The largest upload, decoded. The HTTP layer's body limit leaves room for its Base64 in JSON.
constexpr qsizetype kMaxBytes = 20 * 1024 * 1024;

// The bytes of body[key], which must be "data:[type][;params];base64,<standard Base64>": 400
// when it is missing, not such an address or not strict Base64 (padded, no spaces), 413 above
// kMaxBytes. what names the upload in messages ("The photo").
Result<QByteArray> decode(const QJsonObject &body, const QString &key, const QString &what);

// The content type of an image the server can read (PNG, JPEG, GIF, WebP, BMP) that decodes
// whole; 400 "That file is not an image." otherwise.
Result<QByteArray> imageType(const QByteArray &bytes);

// The content type of any file by its first bytes: common formats, UTF-8 text, else
// application/octet-stream.
QByteArray sniff(const QByteArray &bytes);

// A Content-Disposition value that downloads under the file's name: no path, no control or
// format characters, no quotes; an ASCII fallback plus the RFC 6266 filename* for other letters.
QByteArray attachmentDisposition(const QString &name);

} // namespace upload
