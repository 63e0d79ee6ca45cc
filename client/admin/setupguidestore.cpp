/*
 * Turns the typed employee into one POST request and reduces the answer to success or an error.
 * The names and e-mail lose their outer blanks, while the role and password go out exactly as
 * given; the body of a successful answer is dropped.
 */
#include "admin/setupguidestore.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "core/statestore.h"

#include <QJsonObject>

QCoro::Task<Result<void>> addEmployee(AdminServices services, NewEmployee employee)
{
    const QJsonObject body{{QStringLiteral("first_name"), employee.first_name.trimmed()},
                           {QStringLiteral("last_name"), employee.last_name.trimmed()},
                           {QStringLiteral("email"), employee.email.trimmed()},
                           {QStringLiteral("role"), employee.role},
                           {QStringLiteral("password"), employee.password}};
    const Result<QJsonValue> answer =
        co_await guardedCall(services.state, services.api.post(QStringLiteral("/employees"), body));
    if (!answer.ok())
        co_return answer.error();
    co_return Result<void>();
}
