/*
 * Shows the labor rate either as an entry with a Save button or as plain text, a choice fixed at
 * construction. The rate last set is the yardstick for Save: each edit compares the entry with it
 * and enables or disables the button. The bar asks for a save by signal and keeps its old rate
 * until setRate() is called.
 */
#include "admin/jobratebar.h"

#include "admin/jobrules.h"
#include "records/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

JobRateBar::JobRateBar(bool editable, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("jobRateBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* caption = new QLabel(QStringLiteral("Shop labor rate"));
    layout->addWidget(caption);
    if (editable) {
        layout->addWidget(new QLabel(QStringLiteral("$")));
        m_field = new QLineEdit;
        m_field->setPlaceholderText(QStringLiteral("0.00"));
        m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_field->setFixedWidth(90);
        m_field->setAccessibleName(QStringLiteral("Shop labor rate, dollars per hour"));
        caption->setBuddy(m_field);
        layout->addWidget(m_field);
        layout->addWidget(new QLabel(QStringLiteral("/ hr")));
        m_save = new QPushButton(QStringLiteral("Save"));
        m_save->setAccessibleName(QStringLiteral("Save labor rate"));
        layout->addWidget(m_save);
        connect(m_field, &QLineEdit::textChanged, this, &JobRateBar::updateSave);
        connect(m_field, &QLineEdit::returnPressed, this, &JobRateBar::saveOnEnter);
        connect(m_save, &QPushButton::clicked, this, [this] {
            // Checked again at the click; canSaveLaborRate() is true only for an entry that
            // parses, which is what lets the result be dereferenced.
            if (!m_saving && canSaveLaborRate(m_field->text(), m_rate))
                emit saveRequested(*parseLaborRate(m_field->text()));
        });
    } else {
        m_text = new QLabel;
        layout->addWidget(m_text);
    }
    layout->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("Labor on a work order = job hours × this rate"));
    hint->setProperty("dim", true);
    layout->addWidget(hint);
    setRate(0);
}

void JobRateBar::setRate(double rate)
{
    // Set before the text, because setText() can run updateSave() through textChanged, and that
    // compares with m_rate.
    m_rate = rate;
    if (m_field)
        m_field->setText(laborRateFieldText(rate));
    if (m_text) {
        m_text->setText(formatMoney(rate) + QStringLiteral(" / hr"));
        m_text->setAccessibleName(QStringLiteral("Shop labor rate ") + m_text->text());
    }
    // Needed besides the signal: unchanged text emits none, though the rate it is compared with
    // may be new.
    updateSave();
}

void JobRateBar::setSaving(bool saving)
{
    m_saving = saving;
    updateSave();
}

void JobRateBar::updateSave()
{
    if (m_save)
        m_save->setEnabled(!m_saving && canSaveLaborRate(m_field->text(), m_rate));
}

void JobRateBar::saveOnEnter()
{
    // Enter saves any readable entry, also one equal to the rate.
    const std::optional<double> rate = parseLaborRate(m_field->text());
    // A blank entry parses as 0, so Enter on an empty field asks for a rate of 0.
    if (!m_saving && rate)
        emit saveRequested(*rate);
}
