/*
 * Answers an administrator's request with a ZIP of one shop's records, built in two stages.
 * archive() opens a snapshot and has read() turn the tables into JSON and CSV texts, held in
 * memory, plus a list of statements that will fetch the stored bytes. After the size check, a
 * callback sends the texts first and then runs those statements one at a time while the reply goes
 * out. The callback shares ownership of the snapshot and the gathered contents, so both outlive
 * archive(). Path names are settled in read(), so the index in files.json and the archive's
 * entries agree.
 */
#include "shopexport.h"

#include "fields.h"
#include "rows.h"
#include "timeclock.h"
#include "zipwriter.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <QSqlRecord>
#include <QtDebug>

#include <cmath>
#include <memory>

namespace shopexport {

namespace {

// How a kind's columns become JSON beyond jsonCell: columns holding JSON text and 0/1 flags.
// Columns in whole cents always become dollars under the name without "_cents", as on the wire.
struct Shape {
    // Names here are the table's own column names. exportRow tests "_cents" first, then flags,
    // then json, so a column gets only the first treatment that fits.
    QStringList json;
    QStringList flags;
};

// Never exported: the database's own bookkeeping, and whatever could sign someone in.
bool hidden(const QString &column)
{
    // The four names must match exactly, while "password" and "token" match anywhere in a name:
    // "password_hash" and "reset_token" both stay out. The comparison is case-sensitive.
    static const QSet<QString> bookkeeping{QStringLiteral("shop_id"), QStringLiteral("change_seq"), QStringLiteral("tombstones_purged_seq"),
                                           QStringLiteral("email_key")};
    return bookkeeping.contains(column) || column.contains(QLatin1String("password")) || column.contains(QLatin1String("token"));
}

// Reads the row q stands on, so the caller must have called next() first. A QJsonObject keeps its
// keys sorted, so the table's column order is lost here and csvFile brings its own.
QJsonObject exportRow(const QSqlQuery &q, const Shape &shape)
{
    QJsonObject o;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        const QVariant v = q.value(i);
        // Stored bytes go into the archive as files of their own.
        if (hidden(name) || v.metaType().id() == QMetaType::QByteArray)
            continue;
        // "_cents" is six characters: a column "unit_cost_cents" comes out as "unit_cost", which
        // is the name the CSV column lists and later lookups must use. A null stays null, so an
        // amount never entered is not mistaken for zero.
        if (name.endsWith(QLatin1String("_cents"))) {
            o.insert(name.chopped(6), v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(toDollars(v.toLongLong())));
        } else if (shape.flags.contains(name)) {
            // Any number but 0 becomes true; null stays null, so "not set" and "no" remain
            // distinct.
            o.insert(name, v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toLongLong() != 0));
        } else if (shape.json.contains(name) && !v.isNull()) {
            // Text that is not JSON after all is kept as the text it is.
            const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
            // A failed parse gives a document that is neither object nor array, and so does a bare
            // value such as 5; both fall through to jsonCell.
            o.insert(name, doc.isObject() ? QJsonValue(doc.object()) : doc.isArray() ? QJsonValue(doc.array()) : jsonCell(v));
        } else {
            o.insert(name, jsonCell(v));
        }
    }
    return o;
}

// The rows of sql, which takes the shop's id as its one parameter.
std::optional<QJsonArray> readAll(Database &db, const QString &sql, qint64 shopId, const Shape &shape = {})
{
    // nullopt means the statement failed; a shop with no such rows gets an empty array instead.
    // Callers have to keep the two apart, since only the first is a fault.
    auto q = db.run(sql, {shopId});
    if (!q)
        return std::nullopt;
    QJsonArray out;
    while (q->next())
        out.append(exportRow(*q, shape));
    return out;
}

// Children rows by their parent's id (the parent column), in sql's order.
std::optional<QHash<qint64, QJsonArray>> readChildren(Database &db, const QString &sql, qint64 shopId, const QString &parent,
                                                      const Shape &shape = {})
{
    // Rows are grouped after exportRow has run, so parent must be a column that survives it under
    // its own name.
    const auto rows = readAll(db, sql, shopId, shape);
    if (!rows)
        return std::nullopt;
    QHash<qint64, QJsonArray> out;
    // Appending keeps sql's order inside each group, so a statement has to sort by position or the
    // like itself. A row whose parent column is null or missing would land under 0.
    for (const QJsonValue &row : *rows)
        out[row[parent].toInteger()].append(row);
    return out;
}

// Each parent with its children under key (an empty list for none).
QJsonArray withChildren(const QJsonArray &parents, const QHash<qint64, QJsonArray> &children, const QString &key)
{
    // Matches on each parent's "id". The result follows the parents, so children whose parent is
    // not among them do not appear. insert() replaces a column that already goes by the name in
    // key.
    QJsonArray out;
    for (const QJsonValue &v : parents) {
        QJsonObject o = v.toObject();
        o.insert(key, children.value(o.value(QStringLiteral("id")).toInteger()));
        out.append(o);
    }
    return out;
}

// A JSON document holds an object or an array at the top. Any other value would come out as an
// empty array, since toArray() returns one for it.
QByteArray jsonFile(const QJsonValue &v)
{
    return v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented) : QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented);
}

// Numbers as numbers (a negative amount is no formula); text through the payroll sheet's cell rule.
QByteArray csvValue(const QJsonValue &v)
{
    // Gives the finished cell, quoting included where csvCell applies it; csvFile only joins the
    // cells with commas.
    switch (v.type()) {
    case QJsonValue::Null:
    // A key the row lacks arrives as Undefined, so a misspelt name in a column list shows up as an
    // empty column and not as an error.
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return v.toBool() ? "true" : "false";
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers are printed as integers, because 'g' with 15 digits would turn 1e15 into
        // "1e+15". Below 9e15 a double holds every whole number exactly, so the cast to qint64
        // loses nothing.
        if (std::trunc(d) == d && std::abs(d) < 9e15)
            return QByteArray::number(qint64(d));
        // Fifteen significant digits hide binary rounding: 0.30000000000000004 is written as 0.3.
        return QByteArray::number(d, 'g', 15);
    }
    case QJsonValue::String:
        return timeclock::csvCell(v.toString());
    case QJsonValue::Array:
        // Nested values go into one cell as compact JSON. They are full of commas and quotes, so
        // they need the cell rule as much as text does.
        return timeclock::csvCell(QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return timeclock::csvCell(QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
    }
    return {};
}

// A sheet with the given columns, named as in the JSON files; CRLF lines, as RFC 4180 has them.
QByteArray csvFile(const QJsonArray &rows, const QStringList &columns)
{
    // The byte-order mark makes spreadsheet programs read the text as UTF-8.
    QByteArray out = "\xEF\xBB\xBF";
    // The heading is written even when there are no rows, so an empty sheet still shows its
    // columns.
    QByteArrayList head;
    for (const QString &c : columns)
        head << timeclock::csvCell(c);
    out += head.join(',') + "\r\n";
    for (const QJsonValue &row : rows) {
        QByteArrayList cells;
        // Cells are looked up by name in the order of columns, which keeps them under their
        // headings whatever order the object holds its keys in.
        for (const QString &c : columns)
            cells << csvValue(row[c]);
        out += cells.join(',') + "\r\n";
    }
    return out;
}

// One part of a path in the archive: no separators, nothing a file system refuses, never "." or "..".
QString pathPart(const QString &text, const QString &fallback)
{
    // Works in three steps: replace, cut, trim. "A/C: rear." becomes "A_C_ rear." and then "A_C_
    // rear".
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("\\/:*?\"<>|").contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    // The cut comes before the trimming, because cutting can itself leave a space or a dot at the
    // end, which Windows does not accept in a name.
    out = out.left(80);
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front().isSpace()))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back().isSpace()))
        out.chop(1);
    // Text made only of dots and spaces, such as "..", is empty by now. The fallback is returned
    // as it stands, so callers must pass one that is already a valid name.
    return out.isEmpty() ? fallback : out;
}

// Folder names for records, each told apart by the record's id when two would read the same.
class Folders {
public:
    // Returns the full path, parent included, and remembers it. The first record to ask keeps the
    // plain name, so the order of calls decides who gets the suffix: "Brakes" with id 4 stays
    // "Brakes", and "brakes" with id 9 then becomes "brakes-9".
    QString name(const QString &parent, const QString &wanted, qint64 id)
    {
        QString part = pathPart(wanted, QString::number(id));
        // The parent is part of the key, so the same name may occur in two different folders
        // without a suffix. The id is added after pathPart's cut, so it survives even when two
        // long names agree in their first 80 characters.
        if (m_taken.contains(parent + QLatin1Char('/') + part.toCaseFolded()))
            part += QLatin1Char('-') + QString::number(id);
        m_taken.insert(parent + QLatin1Char('/') + part.toCaseFolded());
        return parent + QLatin1Char('/') + part;
    }

private:
    QSet<QString> m_taken; // case-folded: a Windows or macOS disk holds one of "Brakes" and "brakes"
};

// Only the part before ";" counts, in any case: "image/JPEG; q=1" gives "jpg". An empty or
// unlisted type gives "bin", so stored text never becomes an extension itself.
QString extensionFor(const QString &mime)
{
    static const QHash<QString, QString> known{{QStringLiteral("image/jpeg"), QStringLiteral("jpg")}, {QStringLiteral("image/png"), QStringLiteral("png")},
                                               {QStringLiteral("image/webp"), QStringLiteral("webp")}, {QStringLiteral("image/gif"), QStringLiteral("gif")},
                                               {QStringLiteral("image/svg+xml"), QStringLiteral("svg")}, {QStringLiteral("application/pdf"), QStringLiteral("pdf")}};
    return known.value(mime.section(QLatin1Char(';'), 0, 0).trimmed().toLower(), QStringLiteral("bin"));
}

// Bytes read while the archive is sent: the statement (ours) with the shop's id and the row's id.
struct StoredFile {
    // Must select a single value, the bytes, because the sending callback reads it with scalar().
    QString sql;
    // In the order of the statement's placeholders: the shop's id alone for the logo, the shop's
    // id and then the row's id for the other files.
    QVariantList args;
    QString path;
};

// What read() hands to archive(). The texts are complete in memory, while files holds only where
// to find the bytes, so photos and documents need not all be loaded at once.
struct Contents {
    QList<QPair<QString, QByteArray>> texts; // written first, in this order
    QList<StoredFile> files;
    quint64 fileBytes = 0; // as recorded beside the bytes
};

// These lists fix which columns a sheet shows and in what order. They use the names exportRow
// gives, so an amount is listed without "_cents"; a new table column reaches the JSON file by
// itself but a sheet only when added here.
const QStringList kCustomerColumns{QStringLiteral("id"), QStringLiteral("first_name"), QStringLiteral("last_name"), QStringLiteral("phone"),
                                   QStringLiteral("email"), QStringLiteral("address"), QStringLiteral("created_at"), QStringLiteral("updated_at")};
const QStringList kVehicleColumns{QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("year"), QStringLiteral("make"),
                                  QStringLiteral("model"), QStringLiteral("trim"), QStringLiteral("vin"), QStringLiteral("plate"),
                                  QStringLiteral("mileage"), QStringLiteral("engine_model"), QStringLiteral("displacement_liters"),
                                  QStringLiteral("fuel_type"), QStringLiteral("created_at"), QStringLiteral("updated_at")};
// The sheet is filled from the orders without their lines, which have a sheet of their own.
const QStringList kOrderColumns{QStringLiteral("id"), QStringLiteral("order_number"), QStringLiteral("status"), QStringLiteral("created_at"),
                                QStringLiteral("updated_at"), QStringLiteral("customer_id"), QStringLiteral("customer_name"),
                                QStringLiteral("customer_phone"), QStringLiteral("customer_email"), QStringLiteral("vehicle_id"),
                                QStringLiteral("year"), QStringLiteral("make"), QStringLiteral("model"), QStringLiteral("vin"),
                                QStringLiteral("mileage"), QStringLiteral("employee_id"), QStringLiteral("complaint"),
                                QStringLiteral("diagnosis"), QStringLiteral("repair"), QStringLiteral("labor"), QStringLiteral("parts"),
                                QStringLiteral("amount_paid"), QStringLiteral("advisor_notes"), QStringLiteral("technician_notes")};
// Lines in a sheet of their own, one row each with its order's number: an order keeps one row in
// the orders sheet however many lines it has.
const QStringList kLineColumns{QStringLiteral("work_order_id"), QStringLiteral("order_number"), QStringLiteral("position"),
                               QStringLiteral("line_type"), QStringLiteral("description"), QStringLiteral("quantity"),
                               QStringLiteral("unit_cost")};
const QStringList kInventoryColumns{QStringLiteral("id"), QStringLiteral("part_number"), QStringLiteral("description"),
                                    QStringLiteral("quantity_on_hand"), QStringLiteral("reorder_threshold"), QStringLiteral("unit_cost"),
                                    QStringLiteral("created_at"), QStringLiteral("updated_at")};

// Expects the caller to hold a snapshot, since its many statements must agree with each other. The
// first failure ends it with a storage fault; otherwise every record text is ready and every
// stored file has its path, but the uploaded files' bytes are still unread.
Result<Contents> read(Database &db, qint64 shopId)
{
    Contents c;
    auto text = [&c](const QString &name, const QByteArray &bytes) { c.texts.append({name, bytes}); };
    const QString id = QStringLiteral("id");

    auto shopRow = readAll(db, QStringLiteral("SELECT * FROM shops WHERE id = ?"), shopId,
                           Shape{{QStringLiteral("terms")}, {QStringLiteral("setup_completed"), QStringLiteral("is_demo")}});
    // A shop may have no settings row. That is not a fault and shows as null in shop.json.
    auto clockSettings = readAll(db, QStringLiteral("SELECT * FROM timeclock_settings WHERE shop_id = ?"), shopId);
    // Asked separately, because exportRow drops byte columns and the JSON row therefore cannot
    // tell whether there is a logo.
    auto hasLogo = db.scalar(QStringLiteral("SELECT CASE WHEN logo IS NULL THEN 0 ELSE 1 END FROM shops WHERE id = ?"), {shopId});
    if (!shopRow || shopRow->isEmpty() || !clockSettings || !hasLogo)
        return storageFault();
    QJsonObject shop = shopRow->first().toObject();
    shop.remove(QStringLiteral("logo")); // its bytes go as a file; an empty one shows as null
    shop.insert(QStringLiteral("timeclock_settings"), clockSettings->isEmpty() ? QJsonValue(QJsonValue::Null) : clockSettings->first());
    if (hasLogo->toInt() == 1) {
        const QString path = QStringLiteral("shop/logo.") + extensionFor(shop.value(QStringLiteral("logo_mime")).toString());
        shop.insert(QStringLiteral("logo_file"), path);
        c.files.append({QStringLiteral("SELECT logo FROM shops WHERE id = ?"), {shopId}, path});
    }
    // Written only now, after logo_file and timeclock_settings are in the object, since jsonFile
    // takes a copy of its state as text.
    text(QStringLiteral("shop.json"), jsonFile(shop));

    const auto customers = readAll(db, QStringLiteral("SELECT * FROM customers WHERE shop_id = ? ORDER BY id"), shopId);
    const auto vehicles = readAll(db, QStringLiteral("SELECT * FROM vehicles WHERE shop_id = ? ORDER BY id"), shopId);
    const auto orders = readAll(db, QStringLiteral("SELECT * FROM work_orders WHERE shop_id = ? ORDER BY id"), shopId,
                                Shape{{QStringLiteral("recall_check")}, {}});
    // Within one order, position decides and id settles ties, so repeated exports list the lines
    // alike. The leading work_order_id has no effect on the result, as readChildren groups by it.
    const auto lines = readChildren(db, QStringLiteral("SELECT * FROM work_order_lines WHERE shop_id = ? ORDER BY work_order_id, position, id"),
                                    shopId, QStringLiteral("work_order_id"));
    const auto inspections = readAll(db, QStringLiteral("SELECT * FROM inspections WHERE shop_id = ? ORDER BY id"), shopId);
    const auto results = readChildren(db, QStringLiteral("SELECT * FROM inspection_results WHERE shop_id = ? ORDER BY inspection_id, sort_order, id"),
                                      shopId, QStringLiteral("inspection_id"));
    const auto payments = readAll(db, QStringLiteral("SELECT * FROM payments WHERE shop_id = ? ORDER BY work_order_id, position, id"), shopId);
    const auto inventory = readAll(db, QStringLiteral("SELECT * FROM inventory WHERE shop_id = ? ORDER BY id"), shopId);
    const auto jobs = readAll(db, QStringLiteral("SELECT * FROM jobs WHERE shop_id = ? ORDER BY sort_order, id"), shopId);
    const auto jobParts = readChildren(db, QStringLiteral("SELECT * FROM job_parts WHERE shop_id = ? ORDER BY job_id, position, id"), shopId,
                                       QStringLiteral("job_id"));
    const auto checklist = readAll(db, QStringLiteral("SELECT * FROM inspection_items WHERE shop_id = ? ORDER BY sort_order, id"), shopId,
                                   Shape{{}, {QStringLiteral("active")}});
    // Named columns, not *: a column added to employees later stays out until someone decides it may go.
    const auto employees = readAll(db, QStringLiteral("SELECT id, first_name, last_name, email, role, created_at, updated_at, deleted_at "
                                                      "FROM employees WHERE shop_id = ? ORDER BY id"),
                                   shopId);
    const auto libraries = readAll(db, QStringLiteral("SELECT * FROM libraries WHERE shop_id = ? ORDER BY sort_order, id"), shopId,
                                   Shape{{QStringLiteral("template")}, {}});
    const auto entries = readChildren(db, QStringLiteral("SELECT * FROM library_entries WHERE shop_id = ? ORDER BY library_id, id"), shopId,
                                      QStringLiteral("library_id"), Shape{{QStringLiteral("data")}, {}});
    const auto transmissions = readAll(db, QStringLiteral("SELECT * FROM transmissions WHERE shop_id = ? ORDER BY id"), shopId);
    const auto specRows = readChildren(db, QStringLiteral("SELECT * FROM transmission_specs WHERE shop_id = ? ORDER BY transmission_id, section, id"),
                                       shopId, QStringLiteral("transmission_id"), Shape{{QStringLiteral("data")}, {}});
    const auto timeEntries = readAll(db, QStringLiteral("SELECT * FROM time_entries WHERE shop_id = ? ORDER BY clock_in, id"), shopId);
    // Both states are stored as JSON text and are parsed, so a reader of the export gets objects
    // and not strings with escaped quotes.
    const auto timeChanges = readChildren(db, QStringLiteral("SELECT * FROM time_entry_changes WHERE shop_id = ? ORDER BY entry_id, id"), shopId,
                                          QStringLiteral("entry_id"), Shape{{QStringLiteral("before_state"), QStringLiteral("after_state")}, {}});
    const auto payRates = readAll(db, QStringLiteral("SELECT * FROM pay_rates WHERE shop_id = ? ORDER BY employee_id"), shopId);
    const auto auditLog = readAll(db, QStringLiteral("SELECT * FROM audit_log WHERE shop_id = ? ORDER BY id"), shopId);
    // One check for all the reads above, before the first of them is dereferenced. A single failed
    // table gives up the whole export, so an archive never lacks a kind of record without notice.
    if (!customers || !vehicles || !orders || !lines || !inspections || !results || !payments || !inventory || !jobs || !jobParts || !checklist
        || !employees || !libraries || !entries || !transmissions || !specRows || !timeEntries || !timeChanges || !payRates
        || !auditLog)
        return storageFault();

    // Kept in a variable because it serves twice: for work_orders.json and, further down, for the
    // sheet of lines.
    const QJsonArray ordersWithLines = withChildren(*orders, *lines, QStringLiteral("lines"));
    const QJsonArray librariesWithEntries = withChildren(*libraries, *entries, QStringLiteral("entries"));
    text(QStringLiteral("customers.json"), jsonFile(*customers));
    text(QStringLiteral("vehicles.json"), jsonFile(*vehicles));
    text(QStringLiteral("work_orders.json"), jsonFile(ordersWithLines));
    text(QStringLiteral("inspections.json"), jsonFile(withChildren(*inspections, *results, QStringLiteral("results"))));
    text(QStringLiteral("payments.json"), jsonFile(*payments));
    text(QStringLiteral("inventory.json"), jsonFile(*inventory));
    text(QStringLiteral("jobs.json"), jsonFile(withChildren(*jobs, *jobParts, QStringLiteral("parts"))));
    text(QStringLiteral("checklist_items.json"), jsonFile(*checklist));
    text(QStringLiteral("employees.json"), jsonFile(*employees));
    text(QStringLiteral("libraries.json"), jsonFile(librariesWithEntries));
    text(QStringLiteral("transmissions.json"), jsonFile(withChildren(*transmissions, *specRows, QStringLiteral("spec_rows"))));
    text(QStringLiteral("time_entries.json"), jsonFile(withChildren(*timeEntries, *timeChanges, QStringLiteral("changes"))));
    text(QStringLiteral("pay_rates.json"), jsonFile(*payRates));
    text(QStringLiteral("audit_log.json"), jsonFile(*auditLog));

    // Flattens the orders again: an order with three lines gives three rows, and one with none
    // gives no row. The rows follow the orders' ids and then the lines' own order.
    QJsonArray lineRows;
    for (const QJsonValue &order : ordersWithLines) {
        for (const QJsonValue &line : order[QStringLiteral("lines")].toArray()) {
            QJsonObject row = line.toObject();
            row.insert(QStringLiteral("order_number"), order[QStringLiteral("order_number")]);
            lineRows.append(row);
        }
    }
    // The sheets come from the same arrays as the JSON files, so both show the same values.
    text(QStringLiteral("csv/customers.csv"), csvFile(*customers, kCustomerColumns));
    text(QStringLiteral("csv/vehicles.csv"), csvFile(*vehicles, kVehicleColumns));
    text(QStringLiteral("csv/work_orders.csv"), csvFile(*orders, kOrderColumns));
    text(QStringLiteral("csv/work_order_lines.csv"), csvFile(lineRows, kLineColumns));
    text(QStringLiteral("csv/inventory.csv"), csvFile(*inventory, kInventoryColumns));

    // The stored files, each in the folder of the record it belongs to.
    Folders folders;
    // Record id to folder path. Only records selected by the shop's id get in, so a missing key
    // later also means that a file's owner is not this shop's.
    QHash<qint64, QString> orderFolder, entryFolder;
    // An empty order number makes pathPart fall back to the record's id, so an order always has a
    // folder.
    for (const QJsonValue &o : *orders)
        orderFolder.insert(o[id].toInteger(), folders.name(QStringLiteral("files/work-orders"), o[QStringLiteral("order_number")].toString(), o[id].toInteger()));
    for (const QJsonValue &l : *libraries) {
        // The library's folder has to be named first, as it is the parent of its entries' folders.
        // Using the returned path keeps entries of two libraries with the same name apart.
        const QString library = folders.name(QStringLiteral("files/libraries"), l[QStringLiteral("name")].toString(), l[id].toInteger());
        for (const QJsonValue &e : entries->value(l[id].toInteger()))
            entryFolder.insert(e[id].toInteger(), folders.name(library, e[QStringLiteral("title")].toString(), e[id].toInteger()));
    }

    // Becomes files.json, the index that ties each path in the archive back to its record, type
    // and uploader.
    QJsonArray listed;
    // Describes one table of stored files, so that the loop below can treat all of them alike. A
    // new table needs an entry here and an owner column whose ids are in one of the two folder
    // maps.
    struct Kind {
        const char *kind;
        // Goes into the SQL text, as do the columns, because a placeholder can stand only for a
        // value. Both must therefore stay literals from this list and never come from a request.
        const char *table;
        // Has to include id, the owner column, size_bytes and whatever name reads. It leaves out
        // data itself, so listing the files does not load them.
        QString columns;
        const char *owner; // the column naming the record the file belongs to
        // Gives the path below the owner's folder. The row's id is part of it, which keeps two
        // files of the same name in one folder apart.
        QString (*name)(const QJsonObject &row);
    };
    const QList<Kind> kinds{
        {"work_order_photo", "work_order_photos",
         QStringLiteral("id, work_order_id, caption, inspection_result_key, mime_type, size_bytes, uploaded_by, uploaded_by_name, created_at"),
         "work_order_id",
         [](const QJsonObject &r) {
             return QStringLiteral("photos/photo-%1.%2").arg(r[QStringLiteral("id")].toInteger()).arg(extensionFor(r[QStringLiteral("mime_type")].toString()));
         }},
        {"work_order_file", "work_order_files",
         QStringLiteral("id, work_order_id, original_name, mime_type, size_bytes, uploaded_by, uploaded_by_name, created_at"), "work_order_id",
         [](const QJsonObject &r) {
             // The name is filled in last, so a "%1" inside it stays plain text. Row 8 with the
             // name ".." becomes "files/8-file".
             return QStringLiteral("files/%1-%2").arg(r[QStringLiteral("id")].toInteger()).arg(pathPart(r[QStringLiteral("original_name")].toString(), QStringLiteral("file")));
         }},
        {"work_order_signature", "work_order_signatures",
         QStringLiteral("id, work_order_id, kind, signed_name, signed_at, mime_type, uploaded_by, LENGTH(data) AS size_bytes"), "work_order_id",
         [](const QJsonObject &r) {
             // This table's size is computed with LENGTH in the column list, under the name
             // size_bytes that the loop below adds up.
             return QStringLiteral("signatures/signature-%1-%2.%3")
                 .arg(r[QStringLiteral("id")].toInteger())
                 .arg(pathPart(r[QStringLiteral("kind")].toString(), QStringLiteral("signature")))
                 .arg(extensionFor(r[QStringLiteral("mime_type")].toString()));
         }},
        {"library_file", "library_attachments",
         QStringLiteral("id, entry_id, original_name, mime_type, size_bytes, caption, uploaded_by, uploaded_by_name, created_at"), "entry_id",
         [](const QJsonObject &r) {
             // No subfolder here: an entry's folder holds only its attachments, whereas a work
             // order's is divided into photos, files and signatures.
             return QStringLiteral("%1-%2").arg(r[QStringLiteral("id")].toInteger()).arg(pathPart(r[QStringLiteral("original_name")].toString(), QStringLiteral("file")));
         }},
    };
    for (const Kind &k : kinds) {
        const QString table = QLatin1String(k.table);
        const auto rows = readAll(db, QStringLiteral("SELECT %1 FROM %2 WHERE shop_id = ? ORDER BY id").arg(k.columns, table), shopId);
        if (!rows)
            return storageFault();
        // The owner column decides which map holds the folder; the ids of entries and orders
        // overlap, so looking in the wrong one could find an unrelated record.
        const bool ofEntry = QLatin1String(k.owner) == QLatin1String("entry_id");
        for (const QJsonValue &v : *rows) {
            QJsonObject row = v.toObject();
            const qint64 owner = row[QLatin1String(k.owner)].toInteger();
            const QString folder = ofEntry ? entryFolder.value(owner) : orderFolder.value(owner);
            if (folder.isEmpty()) // its record is not the shop's: never expected, never exported
                continue;
            const QString path = folder + QLatin1Char('/') + k.name(row);
            row.insert(QStringLiteral("kind"), QLatin1String(k.kind));
            row.insert(QStringLiteral("path"), path);
            listed.append(row);
            // A negative size counts as 0. Converted directly, -1 would become
            // 18446744073709551615 and distort the total.
            c.fileBytes += quint64(qMax<qint64>(0, row[QStringLiteral("size_bytes")].toInteger()));
            c.files.append({QStringLiteral("SELECT data FROM %1 WHERE shop_id = ? AND id = ?").arg(table), {shopId, row[id].toInteger()}, path});
        }
    }
    // Added last because listed is complete only now, yet it is still sent ahead of the files, as
    // all texts are. The logo is not in it; shop.json names that one.
    text(QStringLiteral("files.json"), jsonFile(listed));
    return c;
}

// What the archive takes at most: every byte stored as it is, plus the headers.
quint64 mostArchiveBytes(const Contents &c)
{
    // The 22 bytes are the record that ends a ZIP. Each entry adds a local header of 30 bytes and
    // a directory header of 46, and its path stands in both: "shop.json" with 100 bytes takes 100
    // + 76 + 18 = 194.
    quint64 total = c.fileBytes + 22;
    auto entry = [&total](const QString &path, quint64 bytes) { total += bytes + 30 + 46 + 2 * quint64(path.toUtf8().size()); };
    for (const auto &[path, bytes] : c.texts)
        entry(path, quint64(bytes.size()));
    // Zero bytes, because the recorded sizes came in with fileBytes at the start and would
    // otherwise count twice.
    for (const StoredFile &f : c.files)
        entry(f.path, 0);
    return total;
}

} // namespace

// Keeps a-z and 0-9 and turns each run of other characters into one hyphen: "Joe's Café & Sons"
// gives "joe-s-cafe-sons". A hyphen is never put first.
QString fileName(const QString &shopName, qint64 shopId, const QDate &day)
{
    QString slug;
    for (const QChar c : shopName.normalized(QString::NormalizationForm_KD).toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            slug += c;
        else if (c.category() == QChar::Mark_NonSpacing)
            continue; // the accent the normalization split from "é"
        else if (!slug.isEmpty() && !slug.endsWith(QLatin1Char('-')))
            slug += QLatin1Char('-');
    }
    // Cutting at 48 can end on a hyphen, as can a name that closes with a symbol, so the trimming
    // has to follow the cut.
    slug = slug.left(48);
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    // A name written wholly in another script leaves nothing behind; the shop's id then stands in,
    // as in "shop-17".
    if (slug.isEmpty())
        slug = QStringLiteral("shop-%1").arg(shopId);
    return slug + QStringLiteral("-export-") + day.toString(Qt::ISODate) + QStringLiteral(".zip");
}

// Everything that can be refused is checked before the streamed reply is made, because a reply
// that has begun to send can no longer change its status.
Reply archive(Database &db, const Session &who)
{
    if (!who.isAdmin())
        return Reply::error(http::Forbidden, QStringLiteral("Only an administrator can do this."));
    // One moment for every record and file: a work order saved meanwhile is either whole or absent.
    auto snapshot = std::make_shared<Snapshot>(db);
    if (!snapshot->isOpen())
        return Reply::from(storageFault());
    const auto shopName = db.scalar(QStringLiteral("SELECT name FROM shops WHERE id = ?"), {who.shopId});
    if (!shopName)
        return Reply::from(storageFault());
    // Runs inside the snapshot opened above; the callback's later reads use the same one, so the
    // files listed here are still there when their turn comes.
    auto contents = read(db, who.shopId);
    if (!contents.ok())
        return Reply::from(contents.fault());
    if (contents->texts.size() + contents->files.size() > ZipWriter::kMostFiles || mostArchiveBytes(*contents) > ZipWriter::kMostBytes)
        return Reply::error(http::TooLarge,
                            QStringLiteral("This shop's records and files are larger than one export archive can hold (4 GB)."),
                            QStringLiteral("export_too_large"));

    // Taken once for the entries' times and the file's name, so an export that runs past midnight
    // carries one day.
    const QDateTime stamp = QDateTime::currentDateTime();
    auto shared = std::make_shared<Contents>(std::move(*contents));
    // Runs after archive() has returned. The snapshot is captured only to keep it open until the
    // last file is read, and shopId is copied because who is a reference. db is captured by
    // reference, so it has to outlive the sending.
    Reply reply = Reply::streamed([&db, snapshot, shared, stamp, shopId = who.shopId](const Sink &sink) {
        ZipWriter zip(sink, stamp);
        // Returns false so that each caller can end the stream with the same statement that logs
        // the reason.
        auto failed = [&zip, shopId] {
            // Empty: the client went away, which is no fault of the archive.
            if (!zip.error().isEmpty())
                qWarning().noquote() << QStringLiteral("Export of shop %1 stopped: %2").arg(shopId).arg(zip.error());
            return false;
        };
        for (const auto &[path, bytes] : std::as_const(shared->texts)) {
            if (!zip.add(path, bytes))
                return failed();
        }
        for (const StoredFile &f : std::as_const(shared->files)) {
            // Only one file's bytes are in memory at a time; they are released before the next is
            // fetched.
            const auto data = db.scalar(f.sql, f.args);
            if (!data)
                return false;
            if (!zip.add(f.path, data->toByteArray()))
                return failed();
        }
        // finish() must come after the last add(), since a ZIP's directory stands at its end and
        // readers look for it there.
        return zip.finish() || failed();
    });
    reply.contentType = "application/zip";
    // fileName gives only letters, digits, hyphens and a dot, so toLatin1 loses nothing and no
    // quote can end the header's value early.
    const QString name = fileName(shopName->toString(), who.shopId, stamp.date());
    reply.headers.append({"Content-Disposition", "attachment; filename=\"" + name.toLatin1() + "\""});
    // Logged before the first byte is sent, so the line shows that an export began, not that it
    // was completed.
    qInfo().noquote() << QStringLiteral("Shop %1 export started by its administrator %2").arg(who.shopId).arg(who.employeeId);
    return reply;
}

} // namespace shopexport
