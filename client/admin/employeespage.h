#pragma once

#include "admin/adminservices.h"
#include "admin/employeeformdialog.h"
#include "admin/employeepassworddialog.h"
#include "core/widgets/pageframe.h"
#include "records/employee.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class EmployeeTableModel;
class ErrorBar;
class QPushButton;
class SortableTable;

// "Employees": every employee of the shop in a sortable table, with a row's actions to edit it,
// reset its password or remove it, and "Add Employee". Every change is a server call; the list
// is read again from the server after each one that succeeds.
class EmployeesPage : public PageFrame {
    Q_OBJECT
public:
    explicit EmployeesPage(AdminServices services, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    ErrorBar* errorBar() const { return m_error; }
    SortableTable* table() const { return m_table; }
    EmployeeTableModel* model() const { return m_model; }
    // The open dialogs, if any.
    EmployeeFormDialog* formDialog() const { return m_form; }
    EmployeePasswordDialog* passwordDialog() const { return m_password; }

    // What a row's buttons do; `employee` as the table holds it.
    void openForm(const Employee& employee);
    void openPasswordReset(const Employee& employee);
    QCoro::Task<> confirmDelete(Employee employee);

signals:
    // A save, a reset or a delete ended, whichever way (a delete also when it was not confirmed);
    // after a success, once the list has been read again.
    void saveFinished();
    void resetFinished();
    void deleteFinished();

private:
    void fill();
    void openAdd();
    // The action of an action column (Edit for any other) on the employee with that id.
    void runAction(qint64 employeeId, int column);
    QCoro::Task<> save(EmployeeForm form);
    QCoro::Task<> resetPassword(qint64 employeeId, QString password);

    AdminServices m_services;
    QPushButton* m_add = nullptr;
    ErrorBar* m_error = nullptr;
    EmployeeTableModel* m_model = nullptr;
    SortableTable* m_table = nullptr;
    QPointer<EmployeeFormDialog> m_form;
    QPointer<EmployeePasswordDialog> m_password;
    bool m_deleting = false;
};
