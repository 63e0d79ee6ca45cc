/*
 * Shows the employees from the shared state in a table and runs the add, edit, reset and delete
 * actions on them. A click, Enter or a double click becomes an employee id and a column, which
 * runAction() turns into a dialog or a confirmation. The dialogs answer by signal, and the
 * coroutines here make the server call and report back. After a successful save or delete the list
 * is reloaded, and the state's change signal leads to fill(), which renews the table.
 */
#include "admin/employeespage.h"

#include "admin/employeeactiondelegate.h"
#include "admin/employeestore.h"
#include "admin/employeetablemodel.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/icons.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"

#include <QPushButton>
#include <QVBoxLayout>

EmployeesPage::EmployeesPage(AdminServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::employees), parent)
    , m_services(services)
{
    m_add = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("Add Employee"));
    m_add->setAccessibleName(m_add->text());
    m_add->setProperty("variant", "primary");
    addHeaderAction(m_add);

    m_error = new ErrorBar;
    m_error->setDismissible(true);

    m_model = new EmployeeTableModel(this);
    m_table = new SortableTable;
    m_table->setAccessibleName(Screens::title(Screens::employees));
    m_table->setSourceModel(m_model);
    m_table->setSort(EmployeeTableModel::NameColumn, Qt::AscendingOrder);
    m_table->setColumnSizing(EmployeeTableModel::NameColumn, 180, 2);
    m_table->setColumnSizing(EmployeeTableModel::EmailColumn, 200, 2);
    m_table->setColumnSizing(EmployeeTableModel::RoleColumn, 130, 1);
    m_table->setColumnSizing(EmployeeTableModel::AddedColumn, 110, 0);
    auto* actions = new EmployeeActionDelegate(m_table);
    for (int column : {EmployeeTableModel::EditColumn, EmployeeTableModel::ResetColumn, EmployeeTableModel::DeleteColumn}) {
        m_table->setColumnSizing(column, 36, 0);
        m_table->setItemDelegateForColumn(column, actions);
    }
    // The action runs once the click is over: a confirmation's own event loop has no place
    // inside the table's mouse handling.
    actions->setOnClick([this](const QModelIndex& index) {
        // The index belongs to the sorting proxy, so it is mapped to the model's row first. The id
        // is what crosses the queued call, because a row number could mean another employee by the
        // time it runs.
        const qint64 id = m_model->row(m_table->proxy()->mapToSource(index).row()).id;
        const int column = index.column();
        QMetaObject::invokeMethod(this, [this, id, column] { runAction(id, column); }, Qt::QueuedConnection);
    });

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_error);
    layout->addWidget(m_table, 1);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(body);

    connect(m_add, &QPushButton::clicked, this, &EmployeesPage::openAdd);
    // Enter on a button's cell, or a double click on it, is meant for the button; anywhere
    // else in the row it edits.
    connect(m_table, &SortableTable::openRequested, this, [this](int row) {
        if (row < 0 || row >= m_model->rowCount())
            return;
        const qint64 id = m_model->row(row).id;
        // The column is read now, since the current cell may have moved before the queued call
        // runs.
        const int column = m_table->currentIndex().column();
        QMetaObject::invokeMethod(this, [this, id, column] { runAction(id, column); }, Qt::QueuedConnection);
    });
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Employees | StateField::User))
            fill();
    });
    // The signal reports only later changes, so what the state already holds is filled in here.
    fill();
}

void EmployeesPage::fill()
{
    const AppState& state = m_services.state.state();
    QList<Employee> employees;
    employees.reserve(state.employees.size());
    for (const Employee& employee : state.employees)
        employees.append(employee);
    // With nobody signed in the id is 0, the value that stands for a new employee elsewhere on
    // this page.
    m_model->setEmployees(std::move(employees), state.user ? state.user->id : 0);
}

void EmployeesPage::runAction(qint64 employeeId, int column)
{
    // Looked up afresh, as the employee may have left the state between the click and this call;
    // then nothing happens.
    const std::optional<Employee> employee = employeeById(m_services.state.state(), employeeId);
    if (!employee)
        return;
    switch (column) {
    case EmployeeTableModel::ResetColumn:
        openPasswordReset(*employee);
        break;
    case EmployeeTableModel::DeleteColumn:
        // Enter or a double click on the blank Delete cell of one's own row also ends up here, so
        // the model's rule is applied again.
        if (employee->id != m_model->signedInId())
            confirmDelete(*employee);
        break;
    default:
        openForm(*employee);
        break;
    }
}

void EmployeesPage::openAdd()
{
    // Depends on a default Employee having id 0, which openForm() takes as a new employee.
    Employee none;
    openForm(none);
}

void EmployeesPage::openForm(const Employee& employee)
{
    // One dialog at a time, of either kind. Both pointers are QPointers and the dialogs delete
    // themselves on closing, so these turn null without any reset here.
    if (m_form || m_password)
        return;
    m_form = new EmployeeFormDialog(employee.id == 0 ? newEmployeeForm() : employeeFormFor(employee), this);
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    // save() takes the form by value, so the coroutine has its own copy and doesn't depend on the
    // signal's argument after it suspends.
    connect(m_form, &EmployeeFormDialog::saveRequested, this, [this](const EmployeeForm& form) { save(form); });
    // open() returns at once; the rest happens through saveRequested().
    m_form->open();
}

void EmployeesPage::openPasswordReset(const Employee& employee)
{
    if (m_form || m_password)
        return;
    m_password = new EmployeePasswordDialog(employee, this);
    m_password->setAttribute(Qt::WA_DeleteOnClose);
    // Copied out because `employee` is a reference that need not outlive this call, while the
    // connection does.
    const qint64 id = employee.id;
    connect(m_password, &EmployeePasswordDialog::resetRequested, this,
            [this, id](const QString& password) { resetPassword(id, password); });
    m_password->open();
}

QCoro::Task<> EmployeesPage::save(EmployeeForm form)
{
    // The page can be destroyed while the coroutine is suspended. After each co_await `self` is
    // checked before a member is touched.
    QPointer<EmployeesPage> self(this);
    const AdminServices services = m_services;
    const Result<void> saved = co_await saveEmployee(services, std::move(form));
    if (!self)
        co_return;
    // Null if the dialog was closed while the request was out; the list is still reloaded after a
    // success.
    if (m_form)
        m_form->saveFinished(saved.ok(), saved.ok() ? QString() : saved.error().message);
    if (saved.ok()) {
        co_await reloadEmployees(services);
        // The reload suspends again, so the earlier check no longer holds.
        if (!self)
            co_return;
    }
    emit saveFinished();
}

QCoro::Task<> EmployeesPage::resetPassword(qint64 employeeId, QString password)
{
    QPointer<EmployeesPage> self(this);
    const Result<void> reset = co_await resetEmployeePassword(m_services, employeeId, std::move(password));
    if (!self)
        co_return;
    // The dialog may have been closed during the request and another opened for a different
    // employee. The id keeps this answer from showing up there.
    if (m_password && m_password->employeeId() == employeeId)
        m_password->resetFinished(reset.ok(), reset.ok() ? QString() : reset.error().message);
    emit resetFinished();
}

QCoro::Task<> EmployeesPage::confirmDelete(Employee employee)
{
    // The flag covers the confirmation as well as the request and the reload, so a second delete
    // is dropped until the first has ended.
    if (m_deleting)
        co_return;
    // Set before asking, because the confirmation runs its own event loop, in which further
    // actions can arrive.
    m_deleting = true;
    const bool confirmed =
        ConfirmDialog::ask(this, {.title = QStringLiteral("Delete %1?").arg(employee.name),
                                  .message = QStringLiteral("They won't be able to sign in any more."),
                                  .confirmLabel = QStringLiteral("Delete"),
                                  .danger = true});
    if (!confirmed) {
        m_deleting = false;
        emit deleteFinished();
        co_return;
    }
    QPointer<EmployeesPage> self(this);
    const AdminServices services = m_services;
    // Removes the message of an earlier failed delete before the new attempt.
    m_error->clear();
    const Result<void> removed = co_await removeEmployee(services, employee.id);
    if (!self)
        co_return;
    if (removed.ok()) {
        co_await reloadEmployees(services);
        if (!self)
            co_return;
    } else {
        // The confirmation is already closed by now, so the page's own error bar carries the
        // message.
        m_error->setError(removed.error().message);
    }
    m_deleting = false;
    emit deleteFinished();
}
