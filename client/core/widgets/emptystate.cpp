#include "core/widgets/emptystate.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int iconSize = 48;
}

EmptyState::EmptyState(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
{
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setVisible(false);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("emptyStateMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 48, 40, 48);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(m_icon);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    m_extra = new QVBoxLayout;
    m_extra->setAlignment(Qt::AlignHCenter);
    layout->addLayout(m_extra);
    layout->addStretch(1);

    setMessage(message);
}

QString EmptyState::title() const { return m_title->text(); }
void EmptyState::setTitle(const QString& title) { m_title->setText(title); }

void EmptyState::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void EmptyState::setIcon(const QIcon& icon)
{
    if (icon.isNull()) {
        m_icon->clear();
        m_icon->setVisible(false);
        return;
    }
    // Dimmed by painting the icon at reduced opacity, whatever colours it has.
    const qreal ratio = devicePixelRatioF();
    const QPixmap source = icon.pixmap(QSize(iconSize, iconSize), ratio);
    QPixmap dimmed(source.size());
    dimmed.setDevicePixelRatio(source.devicePixelRatio());
    dimmed.fill(Qt::transparent);
    QPainter painter(&dimmed);
    painter.setOpacity(0.45);
    painter.drawPixmap(0, 0, source);
    painter.end();
    m_icon->setPixmap(dimmed);
    m_icon->setVisible(true);
}

void EmptyState::setExtra(QWidget* extra)
{
    while (QLayoutItem* item = m_extra->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (extra)
        m_extra->addWidget(extra, 0, Qt::AlignHCenter);
}
