#pragma once

#include "admin/adminservices.h"
#include "admin/employeerules.h"
#include "core/apierror.h"

#include <qcoro/qcorotask.h>

// The Employees screen's server calls. None of them changes the local list by itself: the
// server composes the name and the date added, so after a change the list is read again.

// GET /employees into the state's employees (and the cache). A failure, or an answer that is
// no list, is ignored: the list stays as it was.
QCoro::Task<> reloadEmployees(AdminServices services);

// POST /employees for a new employee (id 0), else PUT /employees/{id}; names and e-mail go
// trimmed, the password as typed and only for a new employee.
QCoro::Task<Result<void>> saveEmployee(AdminServices services, EmployeeForm form);

// POST /employees/{id}/reset-password. The server also signs that person out everywhere.
QCoro::Task<Result<void>> resetEmployeePassword(AdminServices services, qint64 id, QString password);

// DELETE /employees/{id}; an employee the server no longer has counts as removed.
QCoro::Task<Result<void>> removeEmployee(AdminServices services, qint64 id);
