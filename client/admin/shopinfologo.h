#pragma once

#include "core/apierror.h"

#include <QByteArray>
#include <QFuture>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class DataLoader;
class QObject;
class QWidget;

// The longer side a shop logo is stored with.
inline constexpr int kLogoLongerSide = 600;

// The size a logo of `size` is stored at: scaled by min(1, 600 / its longer side), each side
// rounded and at least 1 pixel; a small logo keeps its size.
QSize fittedLogoSize(QSize size);

// A chosen image as it is stored: decoded upright, fitted, encoded as PNG (transparency kept,
// the logo prints on white). Fails with the decoder's message when the bytes are no image, and
// with "Could not read that image" when the encoder refuses. Touches no widget.
Result<QByteArray> prepareShopLogo(const QByteArray& bytes);
// The file read and prepared on a worker thread.
QFuture<Result<QByteArray>> prepareShopLogoFile(const QString& path);

// Prepares the file off the UI thread and stores it as the shop's logo. None when `owner` went
// away meanwhile; then nothing was sent.
QCoro::Task<std::optional<Result<void>>> setShopLogoFromFile(QObject* owner, DataLoader& loader, QString path);

// The system's file chooser for PNG and JPEG images; empty when cancelled.
QString chooseLogoFile(QWidget* parent);

// The state's logo (a data address) scaled down to fit `box`; null when there is none.
QPixmap logoPixmap(const std::optional<QString>& dataAddress, QSize box);
