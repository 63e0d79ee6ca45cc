#include "core/widgets/section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Section::Section(const QString& title, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("section"));
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("sectionTitle"));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(m_title, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    header->addLayout(m_actions);

    m_body = new QVBoxLayout;
    m_body->setSpacing(8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addLayout(m_body);
}

QString Section::title() const { return m_title->text(); }
void Section::setTitle(const QString& title) { m_title->setText(title); }
void Section::addHeaderAction(QWidget* action) { m_actions->addWidget(action); }
void Section::addBodyWidget(QWidget* widget) { m_body->addWidget(widget); }
