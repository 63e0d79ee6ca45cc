#include "core/widgets/stattile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StatTile::StatTile(const QString& title, const QString& value, const QIcon& icon, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("statTile"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("statTileTitle"));
    m_icon = new QLabel(this);
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("statTileValue"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("statTileCaption"));
    m_caption->setWordWrap(true);
    m_caption->setVisible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_title, 1);
    top->addWidget(m_icon, 0, Qt::AlignRight | Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addWidget(m_value);
    layout->addWidget(m_caption);
    layout->addStretch(1);

    setTitle(title);
    setIcon(icon);
}

void StatTile::setTitle(const QString& title)
{
    m_titleText = title;
    m_title->setText(title.toUpper());
    setAccessibleName(title);
}

QString StatTile::value() const { return m_value->text(); }
void StatTile::setValue(const QString& value) { m_value->setText(value); }

void StatTile::setCaption(const QString& caption)
{
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
}

void StatTile::setIcon(const QIcon& icon)
{
    m_icon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(QSize(20, 20), devicePixelRatioF()));
    m_icon->setVisible(!icon.isNull());
}
