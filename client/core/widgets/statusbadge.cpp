#include "core/widgets/statusbadge.h"

#include "core/theme.h"
#include "records/labels.h"

#include <QPainter>

StatusBadge::StatusBadge(const QString& status, QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStatus(status);
}

QString StatusBadge::styleSheetFor(const QString& status)
{
    const QColor colour = Theme::statusColour(status);
    return QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                          " border-radius: 8px; padding: 1px 9px; font-size: 11px; font-weight: 600; }")
        .arg(Theme::css(colour), Theme::css(Theme::withAlpha(colour, 0.13)),
             Theme::css(Theme::withAlpha(colour, 0.33)));
}

void StatusBadge::setStatus(const QString& status)
{
    m_status = status;
    setText(statusLabel(status));
    setStyleSheet(styleSheetFor(status));
}

void paintStatusPill(QPainter* painter, const QRect& cell, const QString& status, const QFont& font)
{
    QFont pillFont = font;
    pillFont.setPixelSize(11);
    pillFont.setWeight(QFont::DemiBold);
    const QString label = statusLabel(status);
    const QFontMetrics metrics(pillFont);
    const int height = metrics.height() + 4;
    const QRectF pill(cell.left(), cell.center().y() - height / 2.0,
                      metrics.horizontalAdvance(label) + 18, height);
    const QColor colour = Theme::statusColour(status);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Theme::withAlpha(colour, 0.33), 1));
    painter->setBrush(Theme::withAlpha(colour, 0.13));
    painter->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), height / 2.0, height / 2.0);
    painter->setFont(pillFont);
    painter->setPen(colour);
    painter->drawText(pill, Qt::AlignCenter, label);
    painter->restore();
}
