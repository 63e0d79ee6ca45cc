#include "recallchecks.h"
#include "recalllookup.h"
#include "routes.h"

#include <memory>

void addRecallRoutes(Router &router, RecallLookup &lookup)
{
    const QString pattern = QStringLiteral("/work-orders/{id}/recall-check");
    // Whoever may open a work order may check it or remove the check: it is advice for the
    // customer, not an edit, so a technician's edit right does not apply.
    // The work order is read first, so an incomplete vehicle or another shop's order never reaches
    // the service; the change that stores the answer runs only once it has come.
    router.addDeferred(QStringLiteral("POST"), pattern, [&lookup](Request &, Respond respond, const Workers &workers) {
        auto vehicle = std::make_shared<recallchecks::Vehicle>();
        workers.read(
            [vehicle](Request &r) {
                const auto found = recallchecks::vehicle(r.db, r.user, r.id());
                if (!found.ok())
                    return Reply::from(found.fault());
                *vehicle = *found;
                return Reply::none();
            },
            [&lookup, vehicle, respond, workers](const Reply &read) {
                if (!read.isSuccess()) {
                    respond(read);
                    return;
                }
                lookup.find(vehicle->year, vehicle->make, vehicle->model, [vehicle, respond, workers](const Result<QJsonArray> &recalls) {
                    // A failed lookup stores nothing: the check made before stays.
                    if (!recalls.ok()) {
                        respond(Reply::from(recalls.fault()));
                        return;
                    }
                    workers.change(
                        [vehicle, found = *recalls](Request &r) { return answer(recallchecks::save(r.db, r.user, r.id(), *vehicle, found)); },
                        respond);
                });
            });
    });
    router.add(QStringLiteral("DELETE"), pattern, [](Request &r) {
        const Done d = recallchecks::clear(r.db, r.user, r.id());
        return d.ok() ? Reply::none() : Reply::from(d.fault());
    });
}
