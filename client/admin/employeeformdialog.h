#pragma once

#include "admin/employeerules.h"

#include <QDialog>

class ErrorBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Adds or edits one employee. It stores nothing itself: "Save" emits saveRequested() with the
// form as typed, and whoever stores it calls saveFinished(): on success the dialog closes, on
// failure it stays open with the input and shows the message. Save waits while a store is out.
class EmployeeFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit EmployeeFormDialog(const EmployeeForm& form, QWidget* parent = nullptr);

    const EmployeeForm& form() const { return m_form; }
    bool canSave() const;
    void submit();
    // `message` says why a store failed.
    void saveFinished(bool saved, const QString& message = {});

    QLineEdit* firstNameField() const { return m_firstName; }
    QLineEdit* lastNameField() const { return m_lastName; }
    QLineEdit* emailField() const { return m_email; }
    QLabel* emailNotice() const { return m_emailNotice; }
    QComboBox* roleBox() const { return m_role; }
    // Null when editing an existing employee.
    QLineEdit* passwordField() const { return m_password; }
    QLabel* passwordHint() const { return m_passwordHint; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* saveButton() const { return m_save; }

signals:
    void saveRequested(const EmployeeForm& form);

private:
    void updateSave();
    void updatePasswordHint();

    EmployeeForm m_form;
    bool m_saving = false;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_email = nullptr;
    QLabel* m_emailNotice = nullptr;
    QComboBox* m_role = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordHint = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_save = nullptr;
};
