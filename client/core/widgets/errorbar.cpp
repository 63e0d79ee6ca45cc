#include "core/widgets/errorbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ErrorBar::ErrorBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("errorBar"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("errorBarText"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_dismiss = new QPushButton(tr("Dismiss"), this);
    m_dismiss->setAccessibleName(tr("Dismiss"));
    m_dismiss->setVisible(false);
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        clear();
        emit dismissed();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_dismiss, 0, Qt::AlignTop);
    setVisible(false);
}

void ErrorBar::setError(const QString& error)
{
    m_error = error;
    m_text->setText(error);
    setAccessibleName(error);
    setVisible(!error.isEmpty());
}

void ErrorBar::setDismissible(bool dismissible) { m_dismiss->setVisible(dismissible); }
