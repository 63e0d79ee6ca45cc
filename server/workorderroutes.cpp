#include "declined.h"
#include "inspections.h"
#include "payments.h"
#include "routes.h"
#include "workorders.h"

void addWorkOrderRoutes(Router &router)
{
    const QString get = QStringLiteral("GET"), post = QStringLiteral("POST"), put = QStringLiteral("PUT"), del = QStringLiteral("DELETE");

    auto list = [](bool mineOnly) {
        return [mineOnly](Request &r) {
            const auto producer = workorders::stream(r.db, r.user, mineOnly, sinceCursor(r));
            return producer.ok() ? Reply::streamed(*producer) : Reply::from(producer.fault());
        };
    };
    router.add(get, QStringLiteral("/work-orders"), list(false));
    router.add(get, QStringLiteral("/work-orders/mine"), list(true));
    router.add(post, QStringLiteral("/work-orders"), managersOnly([](Request &r) {
        Fields f(r.body.toObject());
        return answer(workorders::create(r.db, r.user, f), 201);
    }));
    // Technicians reach the store, which lets them edit only their own work orders.
    router.add(put, QStringLiteral("/work-orders/{id}"), [](Request &r) {
        Fields f(r.body.toObject());
        return answerSaved(workorders::update(r.db, r.user, r.id(), f));
    });
    router.add(del, QStringLiteral("/work-orders/{id}"), managersOnly([](Request &r) {
        const Done d = workorders::remove(r.db, r.user, r.id());
        return d.ok() ? Reply::none() : Reply::from(d.fault());
    }));

    router.add(get, QStringLiteral("/work-orders/{id}/inspection"), [](Request &r) { return answer(inspections::get(r.db, r.user, r.id())); });
    router.add(put, QStringLiteral("/work-orders/{id}/inspection"), [](Request &r) {
        Fields f(r.body.toObject());
        return answerSaved(inspections::put(r.db, r.user, r.id(), f));
    });

    router.add(get, QStringLiteral("/inspections/declined"), [](Request &r) {
        QVariant vehicleId;
        if (r.query.hasQueryItem(QStringLiteral("vehicle_id"))) {
            bool ok = false;
            const qint64 id = r.query.queryItemValue(QStringLiteral("vehicle_id")).toLongLong(&ok);
            if (!ok || id <= 0)
                return Reply::error(http::BadRequest, QStringLiteral("vehicle_id must be a vehicle's id."));
            vehicleId = id;
        }
        return answer(declined::list(r.db, r.user, vehicleId));
    });
    // Following up declined work is the service writers' job, as deciding on it is.
    router.add(post, QStringLiteral("/inspections/results/{id}/resolve"), managersOnly([](Request &r) {
        Fields f(r.body.toObject());
        const Done d = declined::resolve(r.db, r.user, r.id(), f);
        return d.ok() ? Reply::none() : Reply::from(d.fault());
    }));

    router.add(get, QStringLiteral("/work-orders/{id}/payments"), [](Request &r) { return answer(payments::list(r.db, r.user, r.id())); });
    router.add(put, QStringLiteral("/work-orders/{id}/payments"), [](Request &r) {
        Fields f(r.body.toObject());
        return answerSaved(payments::put(r.db, r.user, r.id(), f));
    });
}
