/*
 * Edits an employee in m_form, the dialog's own copy, which the fields update as the user types.
 * The Save button follows canSave() and m_saving, while the form of the e-mail address is checked
 * only in submit(), which then emits the copy for the owner to store. The owner has to answer with
 * saveFinished(): success closes the dialog, failure shows its message and allows another try. The
 * password field exists only for a new employee, which is one with id 0.
 */
#include "admin/employeeformdialog.h"

#include "admin/employeepasswordhint.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "records/labels.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EmployeeFormDialog::EmployeeFormDialog(const EmployeeForm& form, QWidget* parent)
    : QDialog(parent)
    , m_form(form)
{
    setWindowTitle(m_form.id == 0 ? QStringLiteral("Add Employee") : QStringLiteral("Edit Employee"));
    setMinimumWidth(460);

    m_firstName = new QLineEdit(m_form.first_name);
    m_lastName = new QLineEdit(m_form.last_name);
    m_email = new QLineEdit(m_form.email);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailNotice = FormFields::notice(Theme::css(Theme::red));
    m_role = new QComboBox;
    // The item shows the label and carries the role itself as data, which is what goes into
    // m_form.
    for (const QString& role : roles())
        m_role->addItem(roleLabel(role), role);
    // A role that is not on the list gives index -1: the box shows no choice, and m_form keeps the
    // unknown role until the user picks another.
    m_role->setCurrentIndex(m_role->findData(m_form.role));

    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    names->addWidget(FormFields::labelled(QStringLiteral("First name"), m_firstName));
    names->addWidget(FormFields::labelled(QStringLiteral("Last name"), m_lastName));

    m_error = new ErrorBar;
    auto* connectionNote = new QLabel(QStringLiteral("Employee changes need a connection."));
    connectionNote->setProperty("dim", true);
    connectionNote->setProperty("small", true);

    m_save = new QPushButton(lineIcon(QStringLiteral("save"), Qt::white), QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QHBoxLayout* buttons = FormFields::dialogButtons(cancel, m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addLayout(names);
    layout->addWidget(FormFields::labelled(QStringLiteral("Email"), m_email));
    layout->addWidget(m_emailNotice);
    layout->addWidget(FormFields::labelled(QStringLiteral("Role"), m_role));
    // When editing, m_password and its hint are not created, so code that uses them has to depend
    // on this same condition.
    if (m_form.id == 0) {
        m_password = new QLineEdit(m_form.password);
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setPlaceholderText(QStringLiteral("8 or more characters"));
        m_passwordHint = employeePasswordHint(m_password);
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(FormFields::labelled(QStringLiteral("Password"), m_password));
        block->addWidget(m_passwordHint);
        layout->addLayout(block);
        // Sets the hint for the starting password, as the handler below runs only on later
        // changes.
        updatePasswordHint();
    }
    layout->addWidget(m_error);
    layout->addWidget(connectionNote);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_firstName, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.first_name = text;
        updateSave();
    });
    connect(m_lastName, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.last_name = text;
        updateSave();
    });
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.email = text;
        // The notice is about the address as it was at the last submit, so the first change takes
        // it away, together with the description that screen readers get.
        m_emailNotice->hide();
        m_email->setAccessibleDescription(QString());
        updateSave();
    });
    // Connected after the box is filled on purpose: adding the first role to an empty box selects
    // it, and the handler would then overwrite the employee's role with it.
    connect(m_role, &QComboBox::currentIndexChanged, this, [this] {
        m_form.role = m_role->currentData().toString();
        updateSave();
    });
    if (m_password) {
        connect(m_password, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_form.password = text;
            updatePasswordHint();
            updateSave();
        });
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &EmployeeFormDialog::submit);

    // Disables Save from the start if the form passed in is not complete enough.
    updateSave();
    m_firstName->setFocus();
}

bool EmployeeFormDialog::canSave() const
{
    return canSaveEmployee(m_form);
}

void EmployeeFormDialog::submit()
{
    // A submit while a save is out, or with a form that can't be saved, is dropped without a
    // message.
    if (m_saving || !canSave())
        return;
    // Checked here and not on each key press, so a half-typed address brings up no complaint.
    // Blanks around the address are ignored for the check, but m_form keeps the text as typed.
    if (!isWellFormedEmail(m_form.email.trimmed())) {
        m_emailNotice->setText(QStringLiteral("Enter a valid e-mail address."));
        m_emailNotice->show();
        // The focus moves to the field, and the description lets a screen reader read the reason
        // there.
        m_email->setAccessibleDescription(m_emailNotice->text());
        m_email->setFocus();
        return;
    }
    // Must come before the signal: if the receiver calls saveFinished() at once, the flag has to
    // be on already so that it ends up off.
    m_saving = true;
    m_error->clear();
    updateSave();
    emit saveRequested(m_form);
}

void EmployeeFormDialog::saveFinished(bool saved, const QString& message)
{
    m_saving = false;
    if (saved) {
        accept();
        return;
    }
    // The message stays while the user corrects the form; the next submit that passes the checks
    // clears it.
    m_error->setError(message);
    updateSave();
}

void EmployeeFormDialog::updateSave()
{
    m_save->setEnabled(!m_saving && canSave());
}

// Needs the password field, so it is called only where that field has been created.
void EmployeeFormDialog::updatePasswordHint()
{
    showEmployeePasswordHint(m_password, m_passwordHint, formPasswordHint(m_form.password),
                             passwordCharactersMissing(m_form.password) > 0);
}
