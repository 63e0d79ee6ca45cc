#include "core/widgets/loadingpanel.h"

#include "core/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LoadingPanel::LoadingPanel(const QString& label, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(new Spinner(this));
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("loadingLabel"));
    row->addWidget(m_label);
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 40, 24, 40);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    setAccessibleName(label);
}

QString LoadingPanel::label() const { return m_label->text(); }

void LoadingPanel::setLabel(const QString& label)
{
    m_label->setText(label);
    setAccessibleName(label);
}
