#include "core/widgets/spinner.h"

#include "core/theme.h"

#include <QPainter>

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Spinner::sizeHint() const { return {28, 28}; }

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 4;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(Theme::border, 3));
    painter.drawEllipse(box);
    painter.setPen(QPen(Theme::navyBright, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, -m_angle * 16, 90 * 16);
}

void Spinner::showEvent(QShowEvent*) { m_timer.start(); }
void Spinner::hideEvent(QHideEvent*) { m_timer.stop(); }
