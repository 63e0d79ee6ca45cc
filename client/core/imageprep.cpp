#include "core/imageprep.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

ApiError encodeFailure()
{
    // Not a server failure: the kind that touches no connection or session flag.
    return ApiError{ApiError::Kind::BadResponse, QStringLiteral("Could not encode image")};
}

} // namespace

QSize fittedUploadSize(QSize size, int longerSide)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= 0)
        return size;
    const double factor = std::min(1.0, double(longerSide) / longer);
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

QImage decodeUpright(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

Result<QByteArray> prepareUploadImage(const QByteArray& bytes, int longerSide, int quality)
{
    const QImage image = decodeUpright(bytes);
    if (image.isNull())
        return encodeFailure();
    const QSize size = fittedUploadSize(image.size(), longerSide);
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (size == image.size())
            painter.drawImage(QPoint(0, 0), image);
        else
            painter.drawImage(QRect(QPoint(0, 0), size),
                              image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(canvas) || out.isEmpty())
        return encodeFailure();
    return out;
}

QImage croppedToFill(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                       size.width(), size.height());
}

DecodedImages decodeImages(const QHash<qint64, QByteArray>& bytes, QImage (*thumbnail)(const QImage&))
{
    DecodedImages out;
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it) {
        QImage image = decodeUpright(it.value());
        if (image.isNull())
            continue;
        out.thumbnails.insert(it.key(), thumbnail(image));
        out.images.insert(it.key(), std::move(image));
    }
    return out;
}
