/*
 * Makes the employee requests and reduces their answers to success or an error. Every change goes
 * through guardedCall() with the shared state, while the reload calls the API directly and hands
 * the normalised records to the loader. The changing calls return no record, so a caller that
 * wants the new list follows them with reloadEmployees().
 */
#include "admin/employeestore.h"

#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "core/statestore.h"
#include "records/list.h"
#include "sync/dataloader.h"

#include <QJsonObject>
#include <QPointer>

namespace {

QJsonObject employeeBody(const EmployeeForm& form)
{
    QJsonObject body{
        {QStringLiteral("first_name"), form.first_name.trimmed()},
        {QStringLiteral("last_name"), form.last_name.trimmed()},
        {QStringLiteral("email"), form.email.trimmed()},
        {QStringLiteral("role"), form.role},
    };
    if (form.id == 0)
        body.insert(QStringLiteral("password"), form.password);
    return body;
}

QString employeePath(qint64 id)
{
    return QStringLiteral("/employees/%1").arg(id);
}

// Drops the JSON of a good answer and passes an error on unchanged.
Result<void> done(const Result<QJsonValue>& answer)
{
    if (!answer.ok())
        return answer.error();
    return {};
}

} // namespace

QCoro::Task<> reloadEmployees(AdminServices services)
{
    // The loader may be destroyed while the request is out, so it is watched and checked again
    // before use.
    QPointer<DataLoader> loader(&services.loader);
    const Result<QJsonValue> answer = co_await services.api.get(QStringLiteral("/employees"));
    if (!answer.ok() || !answer.value().isArray() || !loader)
        co_return;
    loader->setEmployees(RecordList<Employee>(normList(answer.value(), normEmployee)));
}

QCoro::Task<Result<void>> saveEmployee(AdminServices services, EmployeeForm form)
{
    // The id alone picks the request: 0 posts to the collection, any other puts to that employee's
    // path.
    const QJsonObject body = employeeBody(form);
    if (form.id == 0)
        co_return done(co_await guardedCall(services.state, services.api.post(QStringLiteral("/employees"), body)));
    co_return done(co_await guardedCall(services.state, services.api.put(employeePath(form.id), body)));
}

QCoro::Task<Result<void>> resetEmployeePassword(AdminServices services, qint64 id, QString password)
{
    const QJsonObject body{{QStringLiteral("password"), password}};
    co_return done(co_await guardedCall(services.state,
                                        services.api.post(employeePath(id) + QStringLiteral("/reset-password"), body)));
}

QCoro::Task<Result<void>> removeEmployee(AdminServices services, qint64 id)
{
    const Result<QJsonValue> answer = co_await guardedCall(services.state, services.api.del(employeePath(id)));
    // A 404 means the employee is already gone, which is what was asked for. It is returned as
    // success, so the page reloads the list and drops the stale row.
    if (!answer.ok() && answer.error().kind == ApiError::Kind::Server && answer.error().status == 404)
        co_return Result<void>();
    co_return done(answer);
}
