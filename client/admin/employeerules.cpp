/*
 * Turns an employee record into form values and decides what the form may save and which password
 * hint it shows. Both hints take their count from passwordCharactersMissing(), and all length
 * checks here share kMinPasswordLength.
 */
#include "admin/employeerules.h"

#include "records/labels.h"

#include <QRegularExpression>

namespace {

const QString kPasswordHint = QStringLiteral("8 or more characters");

} // namespace

EmployeeForm newEmployeeForm()
{
    return {.role = QStringLiteral("technician")};
}

EmployeeForm employeeFormFor(const Employee& employee)
{
    EmployeeForm form;
    form.id = employee.id;
    const qsizetype space = employee.name.indexOf(QLatin1Char(' '));
    // For "Ann Marie Lee" the space is at 3, so the first name is "Ann" and the last name "Marie
    // Lee".
    form.first_name = space < 0 ? employee.name : employee.name.left(space);
    form.last_name = space < 0 ? QString() : employee.name.mid(space + 1);
    form.email = employee.email.value_or(QString());
    const QString role = employee.role.value_or(QString());
    form.role = roles().contains(role) ? role : QString();
    return form;
}

bool canSaveEmployee(const EmployeeForm& form)
{
    // Only a new employee (id 0) needs a password here; for others its length is not looked at.
    const bool passwordOk = form.id != 0 || form.password.size() >= kMinPasswordLength;
    return !form.first_name.trimmed().isEmpty() && !form.last_name.trimmed().isEmpty()
        && !form.email.trimmed().isEmpty() && !form.role.isEmpty() && passwordOk;
}

bool isWellFormedEmail(const QString& email)
{
    // Static, so the pattern is built once. A domain label has at most 1 + 61 + 1 = 63 characters,
    // and no dot is required: "a@b" matches.
    static const QRegularExpression wellFormed(QStringLiteral(
        "^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
        "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$"));
    return wellFormed.match(email).hasMatch();
}

int passwordCharactersMissing(const QString& password)
{
    // Zero also stands for an empty field, so it doesn't mean the password is long enough. Three
    // typed characters give 5.
    if (password.isEmpty() || password.size() >= kMinPasswordLength)
        return 0;
    return int(kMinPasswordLength - password.size());
}

QString formPasswordHint(const QString& password)
{
    const int missing = passwordCharactersMissing(password);
    return missing == 0 ? kPasswordHint
                        : QStringLiteral("Password needs at least 8 characters (%1 more).").arg(missing);
}

QString resetPasswordHint(const QString& password)
{
    const int missing = passwordCharactersMissing(password);
    return missing == 0 ? kPasswordHint : QStringLiteral("%1 more characters needed").arg(missing);
}
