/*
 * Sends checklist changes to the server and puts the confirmed records into the shared state.
 * storeChecklistItem() does one call and one state update; moveChecklistItem() plans a swap from
 * the current state and runs the two stores in turn. The state is touched only after a readable
 * answer, so the list shows what the server returned and not what was sent.
 */
#include "admin/checkliststore.h"

#include "admin/checklistrules.h"
#include "core/apiclient.h"
#include "core/guardedcall.h"
#include "core/statestore.h"
#include "sync/dataloader.h"

#include <QPointer>

QCoro::Task<Result<ChecklistItem>> storeChecklistItem(AdminServices services, ChecklistItem item)
{
    // Taken before the wait, because the state and the loader may be destroyed while the call is
    // out. The stored item is still returned then, just not put into a list.
    QPointer<StateStore> state(&services.state);
    QPointer<DataLoader> loader(&services.loader);
    const QJsonValue body = checklistItemBody(item);
    Result<QJsonValue> answer;
    if (item.id > 0)
        answer = co_await guardedCall(services.state,
                                      services.api.put(QStringLiteral("/inspection-items/%1").arg(item.id), body));
    else
        answer = co_await guardedCall(services.state, services.api.post(QStringLiteral("/inspection-items"), body));
    if (!answer.ok())
        co_return answer.error();
    // Anything but an object would be stored as a nameless item with id 0.
    if (!answer.value().isObject())
        co_return ApiError{.kind = ApiError::Kind::BadResponse,
                           .message = QStringLiteral("The server sent an answer this app can't read.")};
    const ChecklistItem stored = normChecklistItem(answer.value());
    // The list is read again: it may have changed while the call was out.
    if (state && loader)
        loader->setInspectionItems(withStoredChecklistItem(state->state().inspectionItems, stored));
    co_return stored;
}

QCoro::Task<Result<void>> moveChecklistItem(AdminServices services, qint64 id, int direction)
{
    const std::optional<ChecklistMove> move =
        planChecklistMove(services.state.state().inspectionItems, id, direction);
    if (!move)
        co_return Result<void>();
    QPointer<StateStore> state(&services.state);
    // After this store both records share one sort_order: with 2 and 5 the item now has 5 as well,
    // until the second store gives the neighbour 2.
    const Result<ChecklistItem> first = co_await storeChecklistItem(services, move->item);
    if (!first.ok())
        co_return first.error();
    // The next store uses the state as soon as it starts, so it can't run once the state is gone.
    if (!state)
        co_return Result<void>();
    const Result<ChecklistItem> second = co_await storeChecklistItem(services, move->neighbour);
    if (!second.ok())
        co_return second.error();
    co_return Result<void>();
}
