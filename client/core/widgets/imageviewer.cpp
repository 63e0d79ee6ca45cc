#include "core/widgets/imageviewer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

ImageViewer::ImageViewer(QWidget* window, const QImage& image, const QString& name, double cornerRadius)
    : QWidget(window), m_image(image), m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(name);
    setAccessibleDescription(QStringLiteral("Click or press Escape to close"));
    window->installEventFilter(this);
    setGeometry(window->rect());
    show();
    raise();
    setFocus();
}

bool ImageViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void ImageViewer::mousePressEvent(QMouseEvent*)
{
    close();
}

void ImageViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)
        close();
    else
        QWidget::keyPressEvent(event);
}

void ImageViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 204));
    if (m_image.isNull())
        return;
    const QSizeF room(width() * 0.92, height() * 0.92);
    QSizeF size = m_image.size();
    if (size.width() > room.width() || size.height() > room.height())
        size.scale(room, Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(rect()).center());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(target, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    painter.drawImage(target, m_image);
}
