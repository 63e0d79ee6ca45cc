/*
 * Runs a form over m_item, the dialog's own copy of the item passed in. Fields start from that
 * copy and write their changes back to it at once, so what canSave() checks and submit() emits is
 * what the user sees. submit() sets m_saving and emits; the button then stays disabled until the
 * owner calls saveFinished(), which either closes the dialog or frees the button for another try.
 */
#include "admin/checklistitemdialog.h"

#include "admin/checklistrules.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"

#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChecklistItemDialog::ChecklistItemDialog(const ChecklistItem& item, const QStringList& categories, QWidget* parent)
    : QDialog(parent)
    , m_item(item)
{
    setWindowTitle(item.id == 0 ? QStringLiteral("New Checklist Item") : QStringLiteral("Edit Checklist Item"));
    setMinimumWidth(420);

    m_category = new QLineEdit(m_item.category);
    m_category->setPlaceholderText(QStringLiteral("Pick one or type a new category"));
    auto* completer = new QCompleter(categories, m_category);
    // The list only suggests: typed text is matched anywhere in a category, whatever its case, and
    // a category not on the list is accepted as well.
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    m_category->setCompleter(completer);
    m_name = new QLineEdit(m_item.name);
    m_measure = new QLineEdit(m_item.measure_label.value_or(QString()));
    m_measure->setPlaceholderText(QStringLiteral("e.g. mm, 32nds, PSI"));
    m_active = new QCheckBox(QStringLiteral("Included in new inspections"));
    m_active->setAccessibleName(m_active->text());
    m_active->setChecked(m_item.active);

    m_save = new QPushButton(lineIcon(QStringLiteral("save"), Qt::white), QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QHBoxLayout* buttons = FormFields::dialogButtons(cancel, m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(FormFields::labelled(QStringLiteral("Category"), m_category));
    layout->addWidget(FormFields::labelled(QStringLiteral("Item"), m_name));
    layout->addWidget(FormFields::labelled(QStringLiteral("Measurement label (optional)"), m_measure));
    layout->addWidget(m_active);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The handlers are connected after the fields have their starting values, so filling the form
    // does not run them.
    connect(m_category, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_item.category = text;
        updateSave();
    });
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_item.name = text;
        updateSave();
    });
    connect(m_measure, &QLineEdit::textChanged, this, [this](const QString& text) {
        // An emptied field means no label, not an empty one. The label has no part in canSave(),
        // so the button needs no update here.
        m_item.measure_label = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    });
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) { m_item.active = on; });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &ChecklistItemDialog::submit);

    updateSave();
    m_name->setFocus();
}

bool ChecklistItemDialog::canSave() const
{
    return canSaveChecklistItem(m_item);
}

void ChecklistItemDialog::submit()
{
    // Tested again because submit() is public and can be called without the button.
    if (m_saving || !canSave())
        return;
    // Set before the signal goes out: a receiver that answers at once through saveFinished() must
    // find the flag already on, or it would be set after the answer and block Save.
    m_saving = true;
    updateSave();
    emit saveRequested(m_item);
}

void ChecklistItemDialog::saveFinished(bool saved)
{
    m_saving = false;
    if (saved) {
        accept();
        return;
    }
    updateSave();
}

void ChecklistItemDialog::updateSave()
{
    m_save->setEnabled(!m_saving && canSave());
}
