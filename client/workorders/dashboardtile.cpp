#include "workorders/dashboardtile.h"

#include "core/theme.h"

#include <QLabel>
#include <QVBoxLayout>

DashboardActionTile::DashboardActionTile(const QIcon& icon, const QString& title, const QString& subtitle,
                                         QWidget* parent)
    : QPushButton(parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("dashboardActionTile"));
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("#dashboardActionTile { background: %1; border: 1px solid %2;"
                                 " border-radius: 10px; padding: 0; text-align: left; }"
                                 "#dashboardActionTile:hover { border-color: %3; }"
                                 "#dashboardActionTile:focus { border-color: %4; }")
                      .arg(Theme::css(Theme::panel), Theme::css(Theme::border), Theme::css(Theme::brand),
                           Theme::css(Theme::navyBright)));

    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(icon.pixmap(QSize(22, 22), devicePixelRatioF()));
    iconLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* titleLabel = new QLabel(title);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 600; background: transparent;"));
    auto* subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setStyleSheet(QStringLiteral("font-size: 12px; background: transparent; color: %1;")
                                     .arg(Theme::css(Theme::textDim)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    for (QLabel* label : {iconLabel, titleLabel, subtitleLabel}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
}

QSize DashboardActionTile::sizeHint() const
{
    return layout()->sizeHint().expandedTo(QSize(180, 0));
}

QSize DashboardActionTile::minimumSizeHint() const
{
    return sizeHint();
}
