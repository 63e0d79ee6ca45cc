#pragma once

#include "database.h"
#include "session.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSqlQuery>

#include <functional>
#include <optional>

// Change numbers, so a client refreshes a list with only what changed since its last look.
// Every change of a listed record takes its shop's next number, in the change's own transaction,
// and stamps the record with it (change_seq); a deleted record leaves a tombstone with the number.
// A list asked `since` a cursor answers the records and tombstones numbered above it.
namespace changes {

// Tombstone kinds, one per list.
inline constexpr const char *kCustomer = "customer";
inline constexpr const char *kVehicle = "vehicle";
inline constexpr const char *kWorkOrder = "work_order";
inline constexpr const char *kEmployee = "employee";
inline constexpr const char *kInventory = "inventory";
inline constexpr const char *kChecklistItem = "inspection_item";

// The shop's next number. Changes run one at a time and this update holds the shop's row until
// commit, so a reader that sees a number also sees every change numbered up to it.
std::optional<qint64> next(Database &db, qint64 shopId);
// Sets change_seq = seq on the shop's rows of table that match where (table and where are ours,
// never input; the values are bound after seq and shop id).
bool stamp(Database &db, const char *table, qint64 shopId, qint64 seq, const QString &where, const QVariantList &args);
// Records a deletion, and drops the shop's tombstones older than the keeping time.
bool tombstone(Database &db, qint64 shopId, const char *kind, qint64 recordId, qint64 seq);

// What a `since` call answers, read inside the caller's snapshot.
struct Window {
    bool full = true; // every record, nothing deleted: the cursor can't be continued
    qint64 after = 0; // when not full: records numbered above this
    QString cursor; // the one to send back next time
};
// A cursor that is empty, malformed, from another database or shop, ahead of the shop's
// counter (a restored database) or older than the oldest dropped tombstone gets a full answer.
std::optional<Window> window(Database &db, qint64 shopId, const QString &cursor);
// Ids of the kind's tombstones numbered above after, ascending.
std::optional<QList<qint64>> deleted(Database &db, qint64 shopId, const char *kind, qint64 after);

// The shop's records of a list in id order: all of them, or those numbered above after. select
// is the statement up to its WHERE, alias the listed table's prefix in it ("" or "v."), filter
// more conditions ("AND ..."); all three are ours, never input.
Result<QJsonArray> rows(Database &db, qint64 shopId, std::optional<qint64> after, const QString &select, const QString &alias,
                        const QString &filter, QJsonObject (*convert)(const QSqlQuery &));

// A whole `since` answer for a list built as a document: rows(nullopt) gives every record,
// rows(n) those numbered above n, both in the list's order.
using Rows = std::function<Result<QJsonArray>(std::optional<qint64> after)>;
Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor, const char *kind, const Rows &rows);

// The JSON text around a streamed answer's records.
QByteArray head(const Window &w); // up to the opening of "changed"
QByteArray tail(const QList<qint64> &deleted); // from the close of "changed"

} // namespace changes
