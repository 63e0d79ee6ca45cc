#pragma once

#include "database.h"
#include "reply.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonObject>

// A work order's recall check: the recalls found for its vehicle, who looked and when. It is kept
// on the work order and goes out with it, so a check travels to every PC like an edit does.
namespace recallchecks {

// What a check searches by, as the work order has it now.
struct Vehicle {
    int year = 0;
    QString make;
    QString model;
    QString vin; // empty when unknown
};

// 404 when the shop has no such work order; 400 when its vehicle lacks a year, make or model.
Result<Vehicle> vehicle(Database &db, const Session &who, qint64 workOrderId);
// Keeps the recalls found for vehicle as the work order's check, in place of any before, and
// answers the check.
Result<QJsonObject> save(Database &db, const Session &who, qint64 workOrderId, const Vehicle &vehicle, const QJsonArray &recalls);
// Removes the work order's check; nothing to remove is no fault.
Done clear(Database &db, const Session &who, qint64 workOrderId);

} // namespace recallchecks
