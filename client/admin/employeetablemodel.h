#pragma once

#include "core/widgets/rowtablemodel.h"
#include "records/employee.h"

// The Employees table: name, e-mail, role and date added, then one cell per row action. An
// action cell shows no text; its ActionRole names the icon to paint, its tooltip the action,
// and a screen reader hears the action with the employee's name.
class EmployeeTableModel : public RowTableModel<Employee> {
public:
    enum Column { NameColumn, EmailColumn, RoleColumn, AddedColumn, EditColumn, ResetColumn, DeleteColumn };
    static constexpr int ActionRole = Qt::UserRole + 50;

    explicit EmployeeTableModel(QObject* parent = nullptr);

    // `signedInId` is the employee whose row offers no "Delete": nobody removes themselves.
    void setEmployees(QList<Employee> employees, qint64 signedInId);
    qint64 signedInId() const { return m_signedInId; }

    static bool isActionColumn(int column) { return column >= EditColumn && column <= DeleteColumn; }
    // The action's name ("Edit", "Reset password", "Delete"); empty where a row has none.
    QString actionAt(int row, int column) const;

private:
    qint64 m_signedInId = 0;
};
