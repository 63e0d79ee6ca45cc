#pragma once

#include "database.h"
#include "fields.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

// The shop's transmission library: one record per transmission model, and under each the rows of
// fifteen fixed spec sections (fluids, clutch packs, torque values...). Every employee reads it;
// the routes let only administrators change it. Transmissions are a list clients keep (change
// numbers, tombstones); spec rows are fetched per transmission and carry none.
namespace transmissions {

// One column of a spec section.
struct Column {
    const char *key;
    bool required = false;
    bool numeric = false; // a number or null, never text
    bool longText = false; // notes and the like: the long text limit
};

struct SpecSection {
    const char *path; // the last step of the section's address, and what a row stores
    const char *title; // in messages and audit summaries
    QList<Column> columns;
};

// The fifteen sections, in display order.
const QList<SpecSection> &specSections();

// In id order.
Result<QJsonArray> list(Database &db, const Session &who);
// The transmissions changed and deleted since a cursor (see changes.h).
Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor);
Result<QJsonObject> create(Database &db, const Session &who, Fields &body);
Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body);
// With its spec rows.
Done remove(Database &db, const Session &who, qint64 id);

// One section's rows of a transmission, in the order they were added.
Result<QJsonArray> rows(Database &db, const Session &who, qint64 transmissionId, const SpecSection &section);
// Only the section's columns are kept; numeric ones must be numbers.
Result<QJsonObject> addRow(Database &db, const Session &who, qint64 transmissionId, const SpecSection &section, Fields &body);
// 404 unless the row is in this section of one of the shop's transmissions.
Done removeRow(Database &db, const Session &who, const SpecSection &section, qint64 rowId);

} // namespace transmissions
