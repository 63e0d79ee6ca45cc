/*
 * Builds the password reset dialog and takes it from typing to sending, and from there back to
 * typing or on to done. Each change of the text refreshes the hint and the Reset button. submit()
 * passes the password out by signal and refuses another until resetFinished() brings the answer.
 * After a success the entry gives way to a note and one closing button.
 */
#include "admin/employeepassworddialog.h"

#include "admin/employeepasswordhint.h"
#include "admin/employeerules.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EmployeePasswordDialog::EmployeePasswordDialog(const Employee& employee, QWidget* parent)
    : QDialog(parent)
    , m_employeeId(employee.id)
{
    setWindowTitle(QStringLiteral("Reset password for %1").arg(employee.name));
    setMinimumWidth(420);

    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_hint = employeePasswordHint(m_password);
    m_entry = new QWidget;
    auto* entry = new QVBoxLayout(m_entry);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(4);
    entry->addWidget(FormFields::labelled(QStringLiteral("New password"), m_password));
    entry->addWidget(m_hint);

    m_doneNote = new QLabel(QStringLiteral("Password changed. Give them the new one in person."));
    m_doneNote->setTextFormat(Qt::PlainText);
    m_doneNote->setWordWrap(true);
    m_doneNote->hide();

    m_error = new ErrorBar;
    m_reset = new QPushButton(QStringLiteral("Reset"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    QHBoxLayout* buttons = FormFields::dialogButtons(m_cancel, m_reset);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(m_entry);
    layout->addWidget(m_doneNote);
    layout->addWidget(m_error);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_password, &QLineEdit::textChanged, this, &EmployeePasswordDialog::update);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_reset, &QPushButton::clicked, this, &EmployeePasswordDialog::submit);

    update();
    m_password->setFocus();
}

void EmployeePasswordDialog::submit()
{
    // submit() is public, so it can't rely on the disabled button and checks the state and length
    // itself: 7 characters return here, 8 go out.
    if (m_done || m_sending || m_password->text().size() < kMinPasswordLength)
        return;
    // Raised before the signal, so a slot that answers at once through resetFinished() lowers it
    // afterwards and not before.
    m_sending = true;
    m_error->clear();
    update();
    emit resetRequested(m_password->text());
}

void EmployeePasswordDialog::resetFinished(bool reset, const QString& message)
{
    m_sending = false;
    if (!reset) {
        m_error->setError(message);
        update();
        return;
    }
    m_done = true;
    // The new password is not kept a moment longer than needed.
    m_password->clear();
    m_entry->hide();
    m_doneNote->show();
    m_reset->hide();
    // The button stays connected to reject(), so the dialog's result is Rejected even after a
    // successful reset; isDone() tells the two cases apart.
    m_cancel->setText(QStringLiteral("Close"));
    m_cancel->setAccessibleName(m_cancel->text());
    m_cancel->setDefault(true);
    m_cancel->setFocus();
}

// Hides QWidget::update(): a call here refreshes the hint and the button and schedules no repaint
// itself.
void EmployeePasswordDialog::update()
{
    const QString password = m_password->text();
    showEmployeePasswordHint(m_password, m_hint, resetPasswordHint(password), passwordCharactersMissing(password) > 0);
    m_reset->setEnabled(!m_sending && password.size() >= kMinPasswordLength);
}
