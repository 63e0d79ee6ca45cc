#pragma once

#include "records/employee.h"

#include <QDialog>

class ErrorBar;
class QLabel;
class QLineEdit;
class QPushButton;

// Sets a new password for one employee. "Reset" emits resetRequested() with the password as
// typed; whoever sends it calls resetFinished(). On success the dialog says so, drops the
// password and offers only "Close"; on failure it shows the message and may be tried again.
class EmployeePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit EmployeePasswordDialog(const Employee& employee, QWidget* parent = nullptr);

    qint64 employeeId() const { return m_employeeId; }
    bool isDone() const { return m_done; }
    void submit();
    void resetFinished(bool reset, const QString& message = {});

    QLineEdit* passwordField() const { return m_password; }
    QLabel* hint() const { return m_hint; }
    QLabel* doneNote() const { return m_doneNote; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void resetRequested(const QString& password);

private:
    void update();

    qint64 m_employeeId = 0;
    bool m_sending = false;
    bool m_done = false;
    QWidget* m_entry = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_doneNote = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_cancel = nullptr;
};
