#include "core/widgets/statusbadge.h"

#include "core/theme.h"
#include "records/labels.h"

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
