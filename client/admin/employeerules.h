#pragma once

#include "records/employee.h"

#include <QString>

// What the employee form holds while it is open. Nothing of it is stored on this PC.
struct EmployeeForm {
    qint64 id = 0; // 0 for a new employee
    QString first_name{};
    QString last_name{};
    QString email{};
    QString role{}; // a key of roles(), or empty while none is picked
    QString password{}; // new employees only; sent as typed
    bool operator==(const EmployeeForm&) const = default;
};

inline constexpr int kMinPasswordLength = 8;

// A new employee: a technician unless someone picks otherwise.
EmployeeForm newEmployeeForm();
// An existing employee: the name splits at its first space into first and last name (the
// whole name is the first name when it has none); an unknown role leaves none picked.
EmployeeForm employeeFormFor(const Employee& employee);

// First name, last name and e-mail hold more than blanks, a role is picked, and a new
// employee's password is long enough. Whether the e-mail is well formed is checked on submit.
bool canSaveEmployee(const EmployeeForm& form);
// The form rule browsers apply to e-mail fields.
bool isWellFormedEmail(const QString& email);

// How many characters a started password still lacks; 0 when it is empty or long enough.
int passwordCharactersMissing(const QString& password);
// The hint under the form's "Password" and under the reset dialog's "New password".
QString formPasswordHint(const QString& password);
QString resetPasswordHint(const QString& password);
