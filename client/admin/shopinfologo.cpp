/*
 * Converts a chosen image file into the PNG bytes stored as the shop's logo, and a stored logo
 * back into a pixmap for display. Reading, decoding, shrinking and encoding use QImage and run on
 * a worker thread; the coroutine then passes the bytes to the loader. logoPixmap makes a QPixmap
 * and so belongs on the UI thread.
 */
#include "admin/shopinfologo.h"

#include "core/workerresult.h"
#include "sync/dataloader.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

ApiError logoFailure(const QString& message)
{
    // Not a server failure: the kind that touches no connection or session flag.
    return ApiError{.kind = ApiError::Kind::BadResponse, .message = message};
}

} // namespace

// 1200 x 300 gives the factor 0.5 and thus 600 x 150. For 3000 x 1 the factor is 0.2 and the
// height would round to 0, so it is raised to 1. A size with no positive side comes back
// unchanged.
QSize fittedLogoSize(QSize size)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= 0)
        return size;
    const double factor = std::min(1.0, double(kLogoLongerSide) / longer);
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

Result<QByteArray> prepareShopLogo(const QByteArray& bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    // Must be set before read(): the orientation stored in a photo is then applied, and the size
    // measured below is that of the upright image.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return logoFailure(reader.errorString());
    const QSize size = fittedLogoSize(image.size());
    // The target is already proportional, so the ratio is ignored to hit it exactly, including the
    // one-pixel minimum.
    if (size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(image) || png.isEmpty())
        return logoFailure(QStringLiteral("Could not read that image"));
    return png;
}

QFuture<Result<QByteArray>> prepareShopLogoFile(const QString& path)
{
    // The path is captured by value because the lambda runs after this function has returned.
    return QtConcurrent::run([path]() -> Result<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return logoFailure(file.errorString());
        return prepareShopLogo(file.readAll());
    });
}

QCoro::Task<std::optional<Result<void>>> setShopLogoFromFile(QObject* owner, DataLoader& loader, QString path)
{
    // The loader may be destroyed while the worker is busy, so it is reached through a guarded
    // pointer after the wait.
    QPointer<DataLoader> alive(&loader);
    const std::optional<Result<QByteArray>> png = co_await resultOf(owner, prepareShopLogoFile(path));
    if (!png || !alive)
        co_return std::nullopt;
    if (!png->ok())
        co_return Result<void>(png->error());
    co_return co_await alive->setShopLogo(png->value());
}

QString chooseLogoFile(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose Logo"), QString(),
                                        QStringLiteral("Images (*.png *.jpg *.jpeg)"));
}

QPixmap logoPixmap(const std::optional<QString>& dataAddress, QSize box)
{
    if (!dataAddress)
        return {};
    const qsizetype comma = dataAddress->indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    QPixmap pixmap;
    if (!pixmap.loadFromData(QByteArray::fromBase64(dataAddress->mid(comma + 1).toLatin1())))
        return {};
    // A 600 x 150 logo in a 180 x 80 box becomes 180 x 45; one that already fits is not enlarged.
    if (pixmap.width() > box.width() || pixmap.height() > box.height())
        pixmap = pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}
