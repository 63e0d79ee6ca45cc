#pragma once

#include "core/apierror.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>

// The longer side a work-order photo is sent with, and its JPEG quality.
inline constexpr int kUploadLongerSide = 1600;
inline constexpr int kUploadJpegQuality = 80;

// The size an image of `size` is sent at: scaled by min(1, longerSide / its longer side), the
// sides rounded to whole pixels, so a small photo keeps its size.
QSize fittedUploadSize(QSize size, int longerSide = kUploadLongerSide);

// A photo as it is sent: decoded upright (the orientation stored in it applied), fitted to
// `longerSide`, painted over white (transparent areas turn white) and encoded as JPEG. Fails with
// "Could not encode image" when the bytes are no image or the encoder refuses. Touches no widget,
// so it runs on a worker thread.
Result<QByteArray> prepareUploadImage(const QByteArray& bytes, int longerSide = kUploadLongerSide,
                                      int quality = kUploadJpegQuality);

// Bytes decoded upright; null when they are no image.
QImage decodeUpright(const QByteArray& bytes);
// The image scaled to cover `size` and cut to it around its centre.
QImage croppedToFill(const QImage& image, QSize size);

// Downloaded images by id, decoded upright, each with a thumbnail made by `thumbnail`. An image
// that does not decode is left out, like one whose download failed. Runs on a worker.
struct DecodedImages
{
    QHash<qint64, QImage> images;
    QHash<qint64, QImage> thumbnails;
};
DecodedImages decodeImages(const QHash<qint64, QByteArray>& bytes, QImage (*thumbnail)(const QImage&));
