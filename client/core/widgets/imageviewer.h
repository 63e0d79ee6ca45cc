#pragma once

#include <QImage>
#include <QWidget>

// An image over the whole window: a dark backdrop and the image at most 92 % of the window's
// width and height, its corners rounded by `cornerRadius`. Any click, Escape, Return or Space
// closes it; it follows the window's size meanwhile and deletes itself when closed.
class ImageViewer : public QWidget
{
public:
    ImageViewer(QWidget* window, const QImage& image, const QString& name, double cornerRadius = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    double m_cornerRadius;
};
