/*
 * Edits a private copy of one part, m_part, which the field handlers update at each change. Text
 * and numbers are converted on the way in by the rules in inventoryrules, and on leaving a number
 * field the stored value is written back into it. submit() sends the copy out through
 * saveRequested() and then closes the dialog, so a cancelled dialog leaves the caller's part
 * untouched.
 */
#include "admin/inventorypartdialog.h"

#include "admin/inventoryrules.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "core/widgets/numberinput.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The fields are filled before their signals are connected, so loading a part does not run the
// handlers that write to m_part.
InventoryPartDialog::InventoryPartDialog(const InventoryPart& part, QWidget* parent)
    : QDialog(parent)
    , m_part(part)
{
    setWindowTitle(part.id == 0 ? QStringLiteral("New Part") : QStringLiteral("Edit Part"));
    setMinimumWidth(440);

    m_partNumber = new QLineEdit(m_part.part_number.value_or(QString()));
    m_description = new QLineEdit(m_part.description);
    m_onHand = new NumberInput;
    m_onHand->setValue(m_part.quantity_on_hand);
    m_reorder = new NumberInput;
    m_reorder->setValue(m_part.reorder_threshold);
    m_price = new NumberInput;
    m_price->setMoney(true);
    m_price->setValue(m_part.unit_cost);

    m_save = new QPushButton(lineIcon(QStringLiteral("save"), Qt::white), QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));

    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    numbers->addWidget(FormFields::labelled(QStringLiteral("On hand"), m_onHand));
    numbers->addWidget(FormFields::labelled(QStringLiteral("Reorder at"), m_reorder));
    numbers->addWidget(FormFields::labelled(QStringLiteral("Price"), m_price));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(FormFields::labelled(QStringLiteral("Part #"), m_partNumber));
    layout->addWidget(FormFields::labelled(QStringLiteral("Description"), m_description, true));
    layout->addLayout(numbers);
    layout->addStretch(1);
    layout->addLayout(FormFields::dialogButtons(cancel, m_save));

    // An emptied part number is stored as null and not as an empty string. It has no say in
    // whether the part can be saved, so the button is not refreshed here.
    connect(m_partNumber, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_part.part_number = text.isEmpty() ? std::nullopt : std::optional(text); });
    connect(m_description, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_part.description = text;
        updateSave();
    });
    connect(m_onHand, &NumberInput::valueChanged, this,
            [this](std::optional<double> value) { m_part.quantity_on_hand = quantityFromInput(value); });
    // The threshold stays optional: clearing it means no threshold, while 0 is a threshold of 0.
    connect(m_reorder, &NumberInput::valueChanged, this,
            [this](std::optional<double> value) { m_part.reorder_threshold = thresholdFromInput(value); });
    connect(m_price, &NumberInput::valueChanged, this,
            [this](std::optional<double> value) { m_part.unit_cost = quantityFromInput(value); });
    // Leaving a field shows what it holds: an emptied "On hand" reads 0, "$1,249.99" 1249.99.
    connect(m_onHand, &QLineEdit::editingFinished, this, [this] { m_onHand->setValue(m_part.quantity_on_hand); });
    connect(m_reorder, &QLineEdit::editingFinished, this, [this] { m_reorder->setValue(m_part.reorder_threshold); });
    connect(m_price, &QLineEdit::editingFinished, this, [this] { m_price->setValue(m_part.unit_cost); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &InventoryPartDialog::submit);

    // Sets the button's first state, as no handler has run yet: a new part without a description
    // starts with Save disabled.
    updateSave();
    m_description->setFocus();
}

bool InventoryPartDialog::canSave() const
{
    return canSaveInventoryPart(m_part);
}

void InventoryPartDialog::submit()
{
    // Checked again because submit() is public and can be called without the button.
    if (!canSave())
        return;
    // Emitted before accept(), while the dialog and the part it refers to surely still exist.
    emit saveRequested(m_part);
    accept();
}

void InventoryPartDialog::updateSave()
{
    m_save->setEnabled(canSave());
}
