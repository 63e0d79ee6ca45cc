/*
 * Stores a shop's transmission library: the transmissions themselves and, for each, rows of
 * technical data grouped in sections. A transmission has fixed columns and a change number, which
 * lets since() send only what changed. A section row is a JSON object whose keys come from the
 * table in specSections(), so addRow() checks its input against that table instead of a database
 * schema. The queries on these tables are bound to the caller's shop, and each write also leaves
 * an audit entry.
 */
#include "transmissions.h"

#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "records.h"
#include "rows.h"

#include <QJsonDocument>
#include <QSet>

namespace transmissions {

namespace {

// remove() files tombstones under this name and since() passes the same one to changes::since(),
// so the two must stay equal.
const char *const kKind = "transmission";

// Years a transmission was built in; wide enough for units still announced.
constexpr qint64 kFirstYear = 1900;
// These bounds apply to a transmission's own years in read(). The year columns of a section row
// pass through addRow(), which takes them as plain numbers.
constexpr qint64 kLastYear = 2100;
// Rows of one section: a long rebuild procedure fits, a runaway import does not.
constexpr int kRowsPerSection = 500;

// Has no shop filter of its own, so each user must supply one. The trailing space lets fetch()
// append its WHERE clause.
const QString kSelect = QStringLiteral("SELECT id, name, manufacturer, type, drive_type, year_start, year_end, aka, overview, created_at, updated_at "
                                       "FROM transmissions ");

// Columns that hold measurements wherever they occur.
const QSet<QString> &numericColumns()
{
    // Matched by column name across all sections. A column missing from this set is stored as
    // text, as happens with part_number and failure_rate.
    static const QSet<QString> keys{
        "year_start", "year_end", "pan_capacity_qt", "total_capacity_qt", "steel_count", "friction_count", "clearance_min",
        "clearance_max", "turns_back", "initial_torque", "lock_torque", "torque_ftlb", "torque_inlb", "torque_nm",
        "spec_min", "spec_max", "resistance_ohms_min", "resistance_ohms_max", "step_order",
    };
    return keys;
}

const QSet<QString> &longTextColumns()
{
    // These columns get the larger length limit in addRow(), and other text columns get the limit
    // for a line. The set has no effect on a numeric column, because addRow() tests that first.
    static const QSet<QString> keys{"notes", "content", "description", "operation", "failure_symptoms", "remedy", "cause", "fix"};
    return keys;
}

// Fills in each column's flags from its name, so the table below only lists names. A required name
// that is not also among the columns has no effect.
SpecSection section(const char *path, const char *title, std::initializer_list<const char *> columns, std::initializer_list<const char *> required)
{
    SpecSection s{path, title, {}};
    const QSet<QString> needed = [&] {
        QSet<QString> out;
        for (const char *r : required)
            out.insert(QLatin1String(r));
        return out;
    }();
    for (const char *key : columns) {
        const QString k = QLatin1String(key);
        s.columns.append(Column{key, needed.contains(k), numericColumns().contains(k), longTextColumns().contains(k)});
    }
    return s;
}

QJsonObject toJson(const QSqlQuery &q)
{
    return jsonRow(q);
}

// Gives nullopt both when the query fails and when no row matches. create() and update() call it
// for a row they have just written, so they treat either case as a storage fault.
std::optional<QJsonObject> fetch(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(kSelect + QStringLiteral("WHERE shop_id = ? AND id = ?"), {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return toJson(*q);
}

// Checks a transmission's fields for both create() and update(). The values come back in the
// column order of their two statements, so a new field has to go into the same place here and in
// both. On nullopt the reason is held in body.
std::optional<QVariantList> read(Fields &body)
{
    const QString name = body.requiredText(QStringLiteral("name"), QStringLiteral("Name"), limits::kName).trimmed();
    QVariantList values{name,
                        body.text(QStringLiteral("manufacturer"), limits::kName),
                        body.text(QStringLiteral("type"), limits::kName),
                        body.text(QStringLiteral("drive_type"), limits::kCode),
                        body.integer(QStringLiteral("year_start"), kFirstYear, kLastYear),
                        body.integer(QStringLiteral("year_end"), kFirstYear, kLastYear),
                        body.text(QStringLiteral("aka"), limits::kLine),
                        body.text(QStringLiteral("overview"), limits::kLongText)};
    if (!body.ok())
        return std::nullopt;
    // Positions 4 and 5 are year_start and year_end. The check needs both; a single year or two
    // equal ones pass.
    if (values[4].isValid() && values[5].isValid() && values[5].toLongLong() < values[4].toLongLong()) {
        body.fail(QStringLiteral("The last year can't be before the first."));
        return std::nullopt;
    }
    for (QVariant &v : values)
        v = orNull(v);
    return values;
}

// With no value for after, it returns the whole library, as list() needs; since() has
// changes::since() supply the value.
Result<QJsonArray> listed(Database &db, const Session &who, std::optional<qint64> after)
{
    return changes::rows(db, who.shopId, after, kSelect, QString(), QString(), toJson);
}

// The transmission's name, for messages; nullopt when it is not the shop's.
Result<QString> nameOf(Database &db, const Session &who, qint64 id)
{
    // Also serves as the ownership check: remove(), rows() and addRow() call it before they touch
    // the spec table.
    auto q = db.run(QStringLiteral("SELECT name FROM transmissions WHERE shop_id = ? AND id = ?"), {who.shopId, id});
    if (!q)
        return storageFault();
    if (!q->next())
        return notFound(QStringLiteral("transmission"));
    return q->value(0).toString();
}

} // namespace

// The path of a section is both part of its address and the value stored in each of its rows, so
// changing one would leave existing rows unreachable. The routes keep references to these entries,
// which the static list makes possible.
const QList<SpecSection> &specSections()
{
    static const QList<SpecSection> all{
        section("identification", "Identification", {"id_type", "value", "image_url", "notes"}, {"id_type", "value"}),
        section("applications", "Applications", {"year_start", "year_end", "make", "model", "engine", "notes"}, {"year_start", "make", "model"}),
        section("fluid", "Fluid & Filter",
                {"fluid_type", "pan_capacity_qt", "total_capacity_qt", "filter_wix", "filter_napa", "filter_fram", "filter_acdelco", "filter_notes",
                 "drain_interval", "notes"},
                {"fluid_type"}),
        section("clutch-packs", "Clutch Packs",
                {"pack_name", "steel_count", "friction_count", "clearance_min", "clearance_max", "selective_snap_ring", "snap_ring_sizes", "notes"},
                {"pack_name"}),
        section("bands", "Bands", {"band_name", "adjuster_type", "servo_size", "turns_back", "initial_torque", "lock_torque", "notes"}, {"band_name"}),
        section("torque", "Torque Specs", {"category", "component", "torque_ftlb", "torque_inlb", "torque_nm", "sequence", "notes"}, {"component"}),
        section("clearances", "Clearances", {"component", "spec_min", "spec_max", "measure_method", "correction", "notes"}, {"component"}),
        section("solenoids", "Solenoids",
                {"solenoid_name", "solenoid_type", "resistance_ohms_min", "resistance_ohms_max", "location", "operation", "failure_symptoms", "notes"},
                {"solenoid_name"}),
        section("valve-body", "Valve Body", {"component", "spec", "common_issue", "fix", "sonnax_part", "notes"}, {"component"}),
        section("check-balls", "Check Balls", {"location", "ball_size", "function", "notes"}, {"location"}),
        section("failures", "Common Failures", {"symptom", "severity", "cause", "remedy", "tsb_number", "notes"}, {"symptom"}),
        section("rebuild-kits", "Rebuild Kits", {"kit_type", "brand", "part_number", "description", "notes"}, {"brand", "part_number"}),
        section("hard-parts", "Hard Parts", {"part_name", "part_number", "brand", "category", "failure_rate", "description", "notes"}, {"part_name"}),
        section("wiring", "Wiring", {"system", "image_url", "notes"}, {"system"}),
        section("procedures", "Procedures", {"procedure_name", "step_order", "content", "image_url", "notes"}, {"procedure_name", "content"}),
    };
    return all;
}

Result<QJsonArray> list(Database &db, const Session &who)
{
    return listed(db, who, std::nullopt);
}

Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor)
{
    return changes::since(db, who, cursor, kKind, [&](std::optional<qint64> after) { return listed(db, who, after); });
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    const auto values = read(body);
    if (!values)
        return body.fault();
    // Taken after the body is checked, so a rejected request uses up no change number.
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    const QString now = nowIso();
    QVariantList args{who.shopId};
    // The order follows the column list: shop, the eight values from read(), then created_at,
    // updated_at and change_seq. Both times come from one reading, so they are equal on a new
    // record.
    args << *values << now << now << *seq;
    const auto id = db.insert(QStringLiteral("INSERT INTO transmissions (shop_id, name, manufacturer, type, drive_type, year_start, year_end, aka, "
                                             "overview, created_at, updated_at, change_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                              args);
    if (!id)
        return storageFault();
    // Read back from the database, so the reply has the same form as an entry of list().
    const auto record = fetch(db, who.shopId, *id);
    if (!record || !audit(db, who, QStringLiteral("create"), QLatin1String(kKind), *id, QStringLiteral("New transmission %1").arg(values->at(0).toString())))
        return storageFault();
    return *record;
}

// Replaces all eight fields; one left out of the body does not keep its old value.
Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto values = read(body);
    if (!values)
        return body.fault();
    const auto seq = changes::next(db, who.shopId);
    if (!seq)
        return storageFault();
    QVariantList args = *values;
    // The first two finish the SET list, and the last two fill the WHERE clause.
    args << nowIso() << *seq << who.shopId << id;
    auto q = db.run(QStringLiteral("UPDATE transmissions SET name = ?, manufacturer = ?, type = ?, drive_type = ?, year_start = ?, year_end = ?, "
                                   "aka = ?, overview = ?, updated_at = ?, change_seq = ? WHERE shop_id = ? AND id = ?"),
                    args);
    if (!q)
        return storageFault();
    // The shop is part of the WHERE clause, so another shop's transmission is reported as not
    // found and stays unchanged.
    if (q->numRowsAffected() < 1)
        return notFound(QStringLiteral("transmission"));
    const auto record = fetch(db, who.shopId, id);
    if (!record || !audit(db, who, QStringLiteral("update"), QLatin1String(kKind), id, QStringLiteral("Edited transmission %1").arg(values->at(0).toString())))
        return storageFault();
    return *record;
}

Done remove(Database &db, const Session &who, qint64 id)
{
    // Read before the delete, because the audit text needs the name once the record is gone.
    const auto name = nameOf(db, who, id);
    if (!name.ok())
        return name.fault();
    const auto seq = changes::next(db, who.shopId);
    // The chain stops at the first step that fails. Spec rows go before the transmission they
    // refer to, and the tombstone carries the new change number so that since() can report a
    // record no longer in the table.
    if (!seq || !db.run(QStringLiteral("DELETE FROM transmission_specs WHERE shop_id = ? AND transmission_id = ?"), {who.shopId, id})
        || !db.run(QStringLiteral("DELETE FROM transmissions WHERE shop_id = ? AND id = ?"), {who.shopId, id})
        || !changes::tombstone(db, who.shopId, kKind, id, *seq)
        || !audit(db, who, QStringLiteral("delete"), QLatin1String(kKind), id, QStringLiteral("Deleted transmission %1 and its spec tables").arg(*name)))
        return storageFault();
    return done();
}

Result<QJsonArray> rows(Database &db, const Session &who, qint64 transmissionId, const SpecSection &section)
{
    const auto name = nameOf(db, who, transmissionId);
    if (!name.ok())
        return name.fault();
    // Ordering by id keeps the rows of a section in a stable sequence from one call to the next.
    auto q = db.run(QStringLiteral("SELECT id, data FROM transmission_specs WHERE shop_id = ? AND transmission_id = ? AND section = ? ORDER BY id"),
                    {who.shopId, transmissionId, QLatin1String(section.path)});
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next()) {
        // Stored text that does not parse gives an empty object, so such a row comes back with
        // only its id and can still be deleted.
        QJsonObject row = QJsonDocument::fromJson(q->value(1).toString().toUtf8()).object();
        row.insert(QStringLiteral("id"), q->value(0).toLongLong());
        out.append(row);
    }
    return out;
}

// Checks the body against the section's columns and stores the result as one JSON object. Neither
// this nor removeRow() calls changes::next(), so the transmission's own change number stays as it
// was.
Result<QJsonObject> addRow(Database &db, const Session &who, qint64 transmissionId, const SpecSection &section, Fields &body)
{
    const auto name = nameOf(db, who, transmissionId);
    if (!name.ok())
        return name.fault();
    // Every column is stored, null when not given, so each row reads the same; other keys go.
    QJsonObject row;
    for (const Column &c : section.columns) {
        const QString key = QLatin1String(c.key);
        QJsonValue value = QJsonValue::Null;
        if (c.numeric) {
            const QVariant n = body.number(key);
            if (n.isValid())
                value = n.toDouble();
        } else {
            const QVariant t = body.text(key, c.longText ? limits::kLongText : limits::kLine);
            // Text that is blank after trimming stays null, so it fails the required check below
            // just like a missing value.
            if (t.isValid() && !t.toString().trimmed().isEmpty())
                value = t.toString().trimmed();
        }
        // Tested for each column, so the reply names the first problem in column order and a badly
        // formed value is not reported as missing.
        if (!body.ok())
            return body.fault();
        if (c.required && value.isNull())
            return Fault{http::BadRequest, QStringLiteral("%1 is required.").arg(key)};
        row.insert(key, value);
    }
    const auto count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM transmission_specs WHERE shop_id = ? AND transmission_id = ? AND section = ?"),
                                 {who.shopId, transmissionId, QLatin1String(section.path)});
    if (!count)
        return storageFault();
    // With 499 rows one more is accepted, which makes 500; the next request is refused. The count
    // covers this section of this transmission only.
    if (count->toLongLong() >= kRowsPerSection)
        return Fault{http::BadRequest, QStringLiteral("%1 already has %2 rows, the most a section holds.").arg(QLatin1String(section.title)).arg(kRowsPerSection)};
    const auto id = db.insert(QStringLiteral("INSERT INTO transmission_specs (shop_id, transmission_id, section, data, created_at) "
                                             "VALUES (?, ?, ?, ?, ?) RETURNING id"),
                              {who.shopId, transmissionId, QLatin1String(section.path),
                               QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)), nowIso()});
    if (!id || !audit(db, who, QStringLiteral("create"), QStringLiteral("transmission_spec"), *id,
                      QStringLiteral("Added a %1 row to transmission %2").arg(QLatin1String(section.title), *name)))
        return storageFault();
    // Added only after the object has been stored, so the id lives in its own column and not in
    // the JSON. The reply then matches what rows() returns.
    row.insert(QStringLiteral("id"), *id);
    return row;
}

Done removeRow(Database &db, const Session &who, const SpecSection &section, qint64 rowId)
{
    // The row is the shop's only through a transmission of the shop.
    auto q = db.run(QStringLiteral("SELECT t.name FROM transmission_specs s JOIN transmissions t ON t.id = s.transmission_id "
                                   "WHERE s.id = ? AND s.section = ? AND s.shop_id = ? AND t.shop_id = ?"),
                    {rowId, QLatin1String(section.path), who.shopId, who.shopId});
    if (!q)
        return storageFault();
    // The section must match as well, so a row's id under another section's address is not found.
    if (!q->next())
        return notFound(QStringLiteral("row"));
    const QString name = q->value(0).toString();
    // The name was fetched together with the ownership check, so the audit text needs no further
    // query after the delete.
    if (!db.run(QStringLiteral("DELETE FROM transmission_specs WHERE shop_id = ? AND id = ?"), {who.shopId, rowId})
        || !audit(db, who, QStringLiteral("delete"), QStringLiteral("transmission_spec"), rowId,
                  QStringLiteral("Deleted a %1 row of transmission %2").arg(QLatin1String(section.title), name)))
        return storageFault();
    return done();
}

} // namespace transmissions
