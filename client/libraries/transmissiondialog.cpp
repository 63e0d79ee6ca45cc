/*
 * Edits a private copy of a transmission: each change in a field is written to the copy at once,
 * so the copy can be emitted as it stands when the user saves. Saving is a two-step exchange:
 * submit() locks the button and emits the copy, and the receiver has to answer with
 * saveFinished(), which unlocks it and either closes the dialog or shows the message. Parts of the
 * transmission without a field here, such as its id, travel through unchanged.
 */
#include "libraries/transmissiondialog.h"

#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "libraries/transmissionrules.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fixed notation with the fewest digits that give the same number back: 1993.0 shows as "1993",
// 1993.5 as "1993.5", and a missing year as an empty field.
QString yearText(std::optional<double> year)
{
    return year ? QString::number(*year, 'f', QLocale::FloatingPointShortest) : QString();
}

// An emptied field becomes "no value" instead of an empty string. Nothing is trimmed, so a single
// blank still counts as text.
std::optional<QString> typed(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

QLineEdit* yearField(std::optional<double> year)
{
    auto* field = new QLineEdit(yearText(year));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setFixedWidth(90);
    return field;
}

} // namespace

TransmissionDialog::TransmissionDialog(const Transmission& transmission, QWidget* parent)
    : QDialog(parent)
    , m_transmission(transmission)
{
    setWindowTitle(transmission.id == 0 ? QStringLiteral("New Transmission") : QStringLiteral("Edit Transmission"));
    setMinimumWidth(520);

    // The fields get their first texts before any signal is connected, so filling them does not
    // write back to the copy.
    m_name = new QLineEdit(m_transmission.name);
    m_manufacturer = new QLineEdit(m_transmission.manufacturer.value_or(QString()));
    m_type = new QLineEdit(m_transmission.type.value_or(QString()));
    m_type->setPlaceholderText(QStringLiteral("4-speed automatic"));
    m_drive = new QLineEdit(m_transmission.drive_type.value_or(QString()));
    m_drive->setPlaceholderText(QStringLiteral("RWD"));
    m_yearStart = yearField(m_transmission.year_start);
    m_yearEnd = yearField(m_transmission.year_end);
    m_aka = new QLineEdit(m_transmission.aka.value_or(QString()));
    m_overview = FormFields::shortText(4);
    m_overview->setPlainText(m_transmission.overview.value_or(QString()));
    m_error = new ErrorBar;

    m_save = new QPushButton(lineIcon(QStringLiteral("save"), Qt::white), QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));

    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    first->addWidget(FormFields::labelled(QStringLiteral("Name"), m_name, true), 3);
    first->addWidget(FormFields::labelled(QStringLiteral("Manufacturer"), m_manufacturer), 2);
    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    second->addWidget(FormFields::labelled(QStringLiteral("Type"), m_type), 2);
    second->addWidget(FormFields::labelled(QStringLiteral("Drive"), m_drive), 1);
    second->addWidget(FormFields::labelled(QStringLiteral("Year start"), m_yearStart));
    second->addWidget(FormFields::labelled(QStringLiteral("Year end"), m_yearEnd));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addLayout(first);
    layout->addLayout(second);
    layout->addWidget(FormFields::labelled(QStringLiteral("Also known as"), m_aka));
    layout->addWidget(FormFields::labelled(QStringLiteral("Overview"), m_overview));
    layout->addWidget(m_error);
    layout->addStretch(1);
    layout->addLayout(FormFields::dialogButtons(cancel, m_save));

    // The name is the one field that decides whether saving is allowed, so its handler alone
    // refreshes the button.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_transmission.name = text;
        updateSave();
    });
    connect(m_manufacturer, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_transmission.manufacturer = typed(text); });
    connect(m_type, &QLineEdit::textChanged, this, [this](const QString& text) { m_transmission.type = typed(text); });
    connect(m_drive, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_transmission.drive_type = typed(text); });
    connect(m_aka, &QLineEdit::textChanged, this, [this](const QString& text) { m_transmission.aka = typed(text); });
    connect(m_overview, &QPlainTextEdit::textChanged, this,
            [this] { m_transmission.overview = typed(m_overview->toPlainText()); });
    // A year holds a number or nothing; leaving the field shows which.
    const auto bindYear = [this](QLineEdit* field, std::optional<double> Transmission::*year) {
        connect(field, &QLineEdit::textChanged, this,
                [this, year](const QString& text) { m_transmission.*year = readNumericInput(text).value; });
        // Rewrites the field from the stored year, so text that gave no number disappears when the
        // field is left. The setText() may fire textChanged again, which reads the tidied text
        // back into the same year.
        connect(field, &QLineEdit::editingFinished, this,
                [this, field, year] { field->setText(yearText(m_transmission.*year)); });
    };
    bindYear(m_yearStart, &Transmission::year_start);
    bindYear(m_yearEnd, &Transmission::year_end);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &TransmissionDialog::submit);

    // Sets the button's first state: a new transmission without a name starts with "Save"
    // disabled.
    updateSave();
    m_name->setFocus();
}

// A name of blanks alone is refused. The trimming serves this test only; the name is emitted as
// typed.
bool TransmissionDialog::canSave() const
{
    return !m_transmission.name.trimmed().isEmpty();
}

void TransmissionDialog::submit()
{
    // Both conditions are checked again because submit() is public and can be called without the
    // button; a second call during a save does nothing.
    if (m_saving || !canSave())
        return;
    // Set before the signal goes out, so a receiver that answers with saveFinished() straight away
    // finds the flag set and can clear it.
    m_saving = true;
    m_error->clear();
    updateSave();
    emit saveRequested(m_transmission);
}

void TransmissionDialog::saveFinished(bool saved, const QString& message)
{
    m_saving = false;
    if (saved) {
        accept();
        return;
    }
    // The flag is already cleared here, so updateSave() enables the button again and the user can
    // retry with the input kept.
    m_error->setError(message);
    updateSave();
}

void TransmissionDialog::updateSave()
{
    m_save->setEnabled(!m_saving && canSave());
}
