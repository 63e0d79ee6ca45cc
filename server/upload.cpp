#include "upload.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QStringDecoder>
#include <QUrl>
#include <QtGlobal>

#include <mutex>

namespace upload {

namespace {

// The image decoders complain of a broken upload through Qt's log (libjpeg's "Premature end of
// JPEG file"); the answer already tells the sender, so while this thread decodes one those lines
// are dropped.
thread_local bool t_decodingUpload = false;
QtMessageHandler g_previousHandler = nullptr;

void quietWhileDecoding(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_decodingUpload && type != QtFatalMsg)
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

struct DecodingUpload {
    DecodingUpload()
    {
        static std::once_flag installed;
        std::call_once(installed, [] { g_previousHandler = qInstallMessageHandler(quietWhileDecoding); });
        t_decodingUpload = true;
    }
    ~DecodingUpload() { t_decodingUpload = false; }
};

bool startsWith(const QByteArray &bytes, QByteArrayView magic, qsizetype at = 0)
{
    return bytes.size() >= at + magic.size() && QByteArrayView(bytes).sliced(at, magic.size()) == magic;
}

// The image formats served as they are; the name is Qt's image format.
QByteArray imageFormat(const QByteArray &b)
{
    if (startsWith(b, "\x89PNG\r\n\x1a\n"))
        return "png";
    if (startsWith(b, "\xFF\xD8\xFF"))
        return "jpeg";
    if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a"))
        return "gif";
    if (startsWith(b, "RIFF") && startsWith(b, "WEBP", 8))
        return "webp";
    return {};
}

// Whether a PNG's chunks run whole up to its end chunk. libpng reports a cut-off file on stderr
// itself, past Qt's log, so such a file never reaches it.
bool pngComplete(const QByteArray &b)
{
    qsizetype pos = 8;
    while (pos + 8 <= b.size()) {
        const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + pos);
        const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
        const qsizetype end = pos + 12 + qsizetype(length);
        if (length > 0x7fffffffu || end > b.size())
            return false;
        if (QByteArrayView(b).sliced(pos + 4, 4) == "IEND")
            return true;
        pos = end;
    }
    return false;
}

QByteArray imageMime(const QByteArray &format)
{
    return "image/" + format;
}

// UTF-8 without the control characters that only binary data holds.
bool isText(const QByteArray &b)
{
    for (const char c : b) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7f)
            return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(b);
    return !utf8.hasError();
}

} // namespace

Result<QByteArray> decode(const QJsonObject &body, const QString &key, const QString &what)
{
    const Fault notAddress{http::BadRequest, QStringLiteral("%1 must be sent as a data: address with Base64 content (%2).").arg(what, key)};
    const QJsonValue value = body.value(key);
    if (!value.isString())
        return notAddress;
    const QString text = value.toString();
    if (!text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return notAddress;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    // The header holds a content type and parameters, never much more.
    if (comma < 0 || comma > 300 || !QStringView(text).first(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return notAddress;
    const QStringView payload = QStringView(text).sliced(comma + 1);
    const Fault invalid{http::BadRequest, QStringLiteral("%1 is not valid Base64.").arg(what)};
    if (payload.size() % 4 != 0)
        return invalid;
    // Told from the length alone, before any decoding.
    const qsizetype padding = payload.endsWith(QLatin1String("==")) ? 2 : payload.endsWith(QLatin1Char('=')) ? 1 : 0;
    if (payload.size() / 4 * 3 - padding > kMaxBytes)
        return Fault{http::TooLarge, QStringLiteral("%1 is too large: uploads may be at most 20 MB.").arg(what)};
    const QByteArray base64 = payload.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // Strict: only the one text that encodes these bytes, so nothing is skipped or guessed.
    if (!decoded || decoded.decoded.toBase64() != base64)
        return invalid;
    if (decoded.decoded.isEmpty())
        return Fault{http::BadRequest, QStringLiteral("%1 is empty.").arg(what)};
    return decoded.decoded;
}

Result<QByteArray> imageType(const QByteArray &bytes)
{
    const Fault notImage{http::BadRequest, QStringLiteral("That file is not an image.")};
    QByteArray format = imageFormat(bytes);
    // "BM" alone is too weak a sign for files in general, but is one here: the decoder decides.
    if (format.isEmpty() && startsWith(bytes, "BM"))
        format = "bmp";
    if (format.isEmpty() || (format == "png" && !pngComplete(bytes)))
        return notImage;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return notImage;
    const DecodingUpload quiet;
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    if (!reader.canRead() || !reader.size().isValid() || reader.read().isNull())
        return notImage;
    return imageMime(format);
}

QByteArray sniff(const QByteArray &b)
{
    if (startsWith(b, "%PDF-"))
        return "application/pdf";
    if (const QByteArray format = imageFormat(b); !format.isEmpty())
        return imageMime(format);
    // ISO media files name their brand after "ftyp"; HEIF is what phones save photos as.
    if (startsWith(b, "ftyp", 4)) {
        for (const char *brand : {"heic", "heix", "heim", "heis", "mif1"}) {
            if (startsWith(b, brand, 8))
                return "image/heic";
        }
    }
    if (startsWith(b, "PK\x03\x04") || startsWith(b, "PK\x05\x06")) {
        // Office documents are ZIP archives with a content-types part and one folder of their own.
        if (b.contains("[Content_Types].xml")) {
            if (b.contains("word/"))
                return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
            if (b.contains("xl/"))
                return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
            if (b.contains("ppt/"))
                return "application/vnd.openxmlformats-officedocument.presentationml.presentation";
        }
        return "application/zip";
    }
    if (startsWith(b, "\x1f\x8b"))
        return "application/gzip";
    // HTML and XML are served as text too: shown, never run.
    if (isText(b))
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

QByteArray attachmentDisposition(const QString &name)
{
    QString base = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString safe;
    for (const QChar c : std::as_const(base)) {
        const auto category = c.category();
        // Format characters include the right-to-left override that disguises an extension.
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || c == QLatin1Char('"'))
            continue;
        safe.append(c);
    }
    safe = safe.trimmed();
    // No hidden file and no ".." left over.
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    safe = safe.trimmed().left(200);
    if (safe.isEmpty())
        safe = QStringLiteral("file");

    QByteArray ascii;
    for (const QChar c : std::as_const(safe)) {
        // '%' too: some readers decode it in the plain parameter.
        ascii += c.unicode() < 0x80 && c != QLatin1Char('%') ? char(c.unicode()) : '_';
    }
    QByteArray out = "attachment; filename=\"" + ascii + '"';
    if (ascii != safe.toUtf8())
        out += "; filename*=UTF-8''" + QUrl::toPercentEncoding(safe);
    return out;
}

} // namespace upload
