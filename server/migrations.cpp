/*
 * Brings a SQLite or PostgreSQL database up to the newest schema by running numbered lists of SQL
 * statements in ascending order. The statements are written once, with placeholders in braces that
 * forDialect turns into the engine's own SQL just before each one runs. migrate takes the lock,
 * reads the highest version recorded in schema_version and applies only the later ones, each in
 * its own transaction together with its version row. A failure stops the run with the earlier
 * versions already committed, so the next run carries on from there.
 */
#include "migrations.h"

#include "clock.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtDebug>

namespace {

// {id}: the dialect's auto-numbered key; {blob}: its byte column type.
const char *const kVersion1[] = {
    R"(CREATE TABLE shops (
        id {id},
        name TEXT NOT NULL,
        address TEXT, city_state_zip TEXT, phone TEXT, email TEXT, website TEXT, tagline TEXT,
        setup_completed INTEGER NOT NULL DEFAULT 0,
        terms TEXT NOT NULL DEFAULT '[]',
        labor_rate DOUBLE PRECISION NOT NULL DEFAULT 0,
        next_order_number BIGINT NOT NULL DEFAULT 1001,
        logo {blob}, logo_mime TEXT,
        is_demo INTEGER NOT NULL DEFAULT 0,
        created_at TEXT NOT NULL))",
    R"(CREATE TABLE employees (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        first_name TEXT NOT NULL, last_name TEXT NOT NULL,
        email TEXT NOT NULL, email_key TEXT NOT NULL,
        role TEXT NOT NULL,
        password_hash TEXT NOT NULL,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
        deleted_at TEXT))",
    "CREATE UNIQUE INDEX employees_email ON employees(shop_id, email_key) WHERE deleted_at IS NULL",
    "CREATE INDEX employees_login ON employees(email_key)",
    R"(CREATE TABLE sessions (
        id {id},
        token_hash TEXT NOT NULL UNIQUE,
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        employee_id BIGINT NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
        created_at TEXT NOT NULL, last_used_at TEXT NOT NULL))",
    R"(CREATE TABLE login_failures (
        id {id},
        email_key TEXT NOT NULL,
        failed_at TEXT NOT NULL))",
    "CREATE INDEX login_failures_email ON login_failures(email_key, failed_at)",
    R"(CREATE TABLE customers (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        first_name TEXT NOT NULL DEFAULT '', last_name TEXT NOT NULL DEFAULT '',
        phone TEXT, email TEXT, address TEXT,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL))",
    "CREATE INDEX customers_shop ON customers(shop_id)",
    R"(CREATE TABLE vehicles (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        customer_id BIGINT REFERENCES customers(id) ON DELETE SET NULL,
        year BIGINT, make TEXT, model TEXT, vin TEXT, plate TEXT, mileage DOUBLE PRECISION,
        trim TEXT, series TEXT, body_class TEXT, drive_type TEXT, transmission_style TEXT,
        transmission_speeds TEXT, transmission_model TEXT, engine_model TEXT,
        displacement_liters TEXT, cylinders TEXT, fuel_type TEXT, engine_brake_hp TEXT,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL))",
    "CREATE INDEX vehicles_shop ON vehicles(shop_id)",
    R"(CREATE TABLE work_orders (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        order_number TEXT NOT NULL,
        vehicle_id BIGINT REFERENCES vehicles(id) ON DELETE SET NULL,
        employee_id BIGINT REFERENCES employees(id) ON DELETE SET NULL,
        status TEXT NOT NULL,
        complaint TEXT, diagnosis TEXT, repair TEXT,
        labor DOUBLE PRECISION NOT NULL DEFAULT 0,
        parts DOUBLE PRECISION NOT NULL DEFAULT 0,
        amount_paid DOUBLE PRECISION NOT NULL DEFAULT 0,
        advisor_notes TEXT, technician_notes TEXT,
        mileage DOUBLE PRECISION,
        year BIGINT, make TEXT, model TEXT, vin TEXT,
        customer_id BIGINT, customer_name TEXT, customer_phone TEXT, customer_email TEXT,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL))",
    "CREATE INDEX work_orders_shop ON work_orders(shop_id)",
    "CREATE UNIQUE INDEX work_orders_number ON work_orders(shop_id, order_number)",
    R"(CREATE TABLE work_order_lines (
        id {id},
        shop_id BIGINT NOT NULL,
        work_order_id BIGINT NOT NULL REFERENCES work_orders(id) ON DELETE CASCADE,
        position BIGINT NOT NULL,
        description TEXT NOT NULL,
        quantity DOUBLE PRECISION NOT NULL,
        unit_cost DOUBLE PRECISION NOT NULL,
        line_type TEXT NOT NULL))",
    "CREATE INDEX work_order_lines_order ON work_order_lines(work_order_id)",
    R"(CREATE TABLE inventory (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        part_number TEXT,
        description TEXT NOT NULL DEFAULT '',
        quantity_on_hand DOUBLE PRECISION NOT NULL DEFAULT 0,
        reorder_threshold DOUBLE PRECISION,
        unit_cost DOUBLE PRECISION NOT NULL DEFAULT 0,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL))",
    "CREATE INDEX inventory_shop ON inventory(shop_id)",
    R"(CREATE TABLE inspections (
        id {id},
        shop_id BIGINT NOT NULL,
        work_order_id BIGINT NOT NULL UNIQUE REFERENCES work_orders(id) ON DELETE CASCADE,
        technician_id BIGINT REFERENCES employees(id) ON DELETE SET NULL,
        status TEXT NOT NULL,
        notes TEXT,
        started_at TEXT, completed_at TEXT,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL))",
    R"(CREATE TABLE inspection_results (
        id {id},
        shop_id BIGINT NOT NULL,
        inspection_id BIGINT NOT NULL REFERENCES inspections(id) ON DELETE CASCADE,
        result_key TEXT NOT NULL,
        item_id BIGINT, category TEXT, name TEXT NOT NULL,
        condition TEXT, measurement TEXT, notes TEXT, recommendation TEXT,
        estimate DOUBLE PRECISION NOT NULL DEFAULT 0,
        decision TEXT NOT NULL,
        decided_by_name TEXT, decided_at TEXT,
        resolved_work_order_id BIGINT,
        sort_order DOUBLE PRECISION NOT NULL DEFAULT 0))",
    "CREATE UNIQUE INDEX inspection_results_key ON inspection_results(inspection_id, result_key)",
    R"(CREATE TABLE payments (
        id {id},
        shop_id BIGINT NOT NULL,
        work_order_id BIGINT NOT NULL REFERENCES work_orders(id) ON DELETE CASCADE,
        payment_key TEXT NOT NULL,
        position BIGINT NOT NULL,
        amount DOUBLE PRECISION NOT NULL,
        method TEXT NOT NULL,
        reference TEXT, notes TEXT, paid_at TEXT,
        created_at TEXT NOT NULL))",
    "CREATE UNIQUE INDEX payments_key ON payments(work_order_id, payment_key)",
    R"(CREATE TABLE jobs (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        category TEXT, vehicles TEXT, notes TEXT,
        labor_hours DOUBLE PRECISION NOT NULL DEFAULT 0,
        sort_order DOUBLE PRECISION NOT NULL DEFAULT 0,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL))",
    R"(CREATE TABLE job_parts (
        id {id},
        shop_id BIGINT NOT NULL,
        job_id BIGINT NOT NULL REFERENCES jobs(id) ON DELETE CASCADE,
        position BIGINT NOT NULL,
        inventory_id BIGINT,
        description TEXT NOT NULL,
        quantity DOUBLE PRECISION NOT NULL,
        unit_cost DOUBLE PRECISION NOT NULL))",
    "CREATE INDEX job_parts_job ON job_parts(job_id)",
    R"(CREATE TABLE inspection_items (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        category TEXT NOT NULL, name TEXT NOT NULL,
        measure_label TEXT,
        sort_order DOUBLE PRECISION NOT NULL DEFAULT 0,
        active INTEGER NOT NULL DEFAULT 1))",
    R"(CREATE TABLE audit_log (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        actor_id BIGINT, actor_name TEXT,
        action TEXT NOT NULL, entity_type TEXT, entity_id BIGINT, summary TEXT,
        created_at TEXT NOT NULL))",
    "CREATE INDEX audit_log_shop ON audit_log(shop_id, id)",
    R"(CREATE TABLE idempotency (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        employee_id BIGINT NOT NULL,
        idem_key TEXT NOT NULL,
        method TEXT NOT NULL, path TEXT NOT NULL,
        status BIGINT NOT NULL,
        content_type TEXT NOT NULL,
        body TEXT NOT NULL,
        created_at TEXT NOT NULL))",
    "CREATE UNIQUE INDEX idempotency_key ON idempotency(shop_id, employee_id, idem_key)",
    "CREATE INDEX idempotency_age ON idempotency(created_at)",
};

// A declined recommendation done elsewhere, or never, is marked done without a work order too.
const char *const kVersion2[] = {
    "ALTER TABLE inspection_results ADD COLUMN resolved_at TEXT",
};

// An Idempotency-Key answers only the very request it was first used for.
const char *const kVersion3[] = {
    "ALTER TABLE idempotency ADD COLUMN request_hash TEXT",
};

// Part lines keep their identity across saves from several PCs, as payments and results do.
const char *const kVersion4[] = {
    "ALTER TABLE work_order_lines ADD COLUMN line_key TEXT",
    "UPDATE work_order_lines SET line_key = 'l' || CAST(id AS TEXT)",
    "CREATE UNIQUE INDEX work_order_lines_key ON work_order_lines(work_order_id, line_key)",
};

// Money in whole cents, so sums are exact. {cents X}: column X in dollars, rounded half away from zero.
const char *const kVersion5[] = {
    "ALTER TABLE shops ADD COLUMN labor_rate_cents BIGINT NOT NULL DEFAULT 0",
    "UPDATE shops SET labor_rate_cents = {cents labor_rate}",
    "ALTER TABLE shops DROP COLUMN labor_rate",
    "ALTER TABLE work_orders ADD COLUMN labor_cents BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE work_orders ADD COLUMN parts_cents BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE work_orders ADD COLUMN amount_paid_cents BIGINT NOT NULL DEFAULT 0",
    "UPDATE work_orders SET labor_cents = {cents labor}, parts_cents = {cents parts}, amount_paid_cents = {cents amount_paid}",
    "ALTER TABLE work_orders DROP COLUMN labor",
    "ALTER TABLE work_orders DROP COLUMN parts",
    "ALTER TABLE work_orders DROP COLUMN amount_paid",
    "ALTER TABLE work_order_lines ADD COLUMN unit_cost_cents BIGINT NOT NULL DEFAULT 0",
    "UPDATE work_order_lines SET unit_cost_cents = {cents unit_cost}",
    "ALTER TABLE work_order_lines DROP COLUMN unit_cost",
    "ALTER TABLE inventory ADD COLUMN unit_cost_cents BIGINT NOT NULL DEFAULT 0",
    "UPDATE inventory SET unit_cost_cents = {cents unit_cost}",
    "ALTER TABLE inventory DROP COLUMN unit_cost",
    "ALTER TABLE inspection_results ADD COLUMN estimate_cents BIGINT NOT NULL DEFAULT 0",
    "UPDATE inspection_results SET estimate_cents = {cents estimate}",
    "ALTER TABLE inspection_results DROP COLUMN estimate",
    "ALTER TABLE payments ADD COLUMN amount_cents BIGINT NOT NULL DEFAULT 0",
    "UPDATE payments SET amount_cents = {cents amount}",
    "ALTER TABLE payments DROP COLUMN amount",
    "ALTER TABLE job_parts ADD COLUMN unit_cost_cents BIGINT NOT NULL DEFAULT 0",
    "UPDATE job_parts SET unit_cost_cents = {cents unit_cost}",
    "ALTER TABLE job_parts DROP COLUMN unit_cost",
    // Stored money from before is recomputed the way the server now sums it.
    "UPDATE work_orders SET parts_cents = COALESCE((SELECT SUM({line cents}) FROM work_order_lines l "
    "WHERE l.work_order_id = work_orders.id AND l.line_type <> 'labor'), 0)",
    "UPDATE work_orders SET amount_paid_cents = COALESCE((SELECT SUM(p.amount_cents) FROM payments p "
    "WHERE p.work_order_id = work_orders.id), 0)",
};

// Failed sign-ins are counted per client address as well as per e-mail. The rows from before
// carry no address and are at most 15 minutes' worth, so they are dropped.
const char *const kVersion6[] = {
    "DELETE FROM login_failures",
    "ALTER TABLE login_failures ADD COLUMN client_address TEXT NOT NULL DEFAULT ''",
    "CREATE INDEX login_failures_address ON login_failures(client_address, failed_at)",
    "CREATE INDEX login_failures_age ON login_failures(failed_at)",
};

// Change numbers for incremental list refreshes (see changes.h). Rows from before keep 0, which
// every cursor is at or above. {random id}: a new random text, so cursors of another database
// (or of this one before it was re-created) are told apart.
const char *const kVersion7[] = {
    "ALTER TABLE shops ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE shops ADD COLUMN tombstones_purged_seq BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE customers ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0",
    "CREATE INDEX customers_changes ON customers(shop_id, change_seq)",
    "ALTER TABLE vehicles ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0",
    "CREATE INDEX vehicles_changes ON vehicles(shop_id, change_seq)",
    "ALTER TABLE work_orders ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0",
    "CREATE INDEX work_orders_changes ON work_orders(shop_id, change_seq)",
    "ALTER TABLE employees ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0",
    "CREATE INDEX employees_changes ON employees(shop_id, change_seq)",
    "ALTER TABLE inventory ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0",
    "CREATE INDEX inventory_changes ON inventory(shop_id, change_seq)",
    R"(CREATE TABLE tombstones (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        kind TEXT NOT NULL,
        record_id BIGINT NOT NULL,
        change_seq BIGINT NOT NULL,
        deleted_at TEXT NOT NULL))",
    "CREATE INDEX tombstones_since ON tombstones(shop_id, kind, change_seq)",
    "CREATE INDEX tombstones_age ON tombstones(shop_id, deleted_at)",
    "CREATE TABLE sync_epoch (id BIGINT PRIMARY KEY CHECK (id = 1), epoch TEXT NOT NULL)",
    "INSERT INTO sync_epoch (id, epoch) VALUES (1, {random id})",
};

// A work order's photos, files and signatures, their bytes kept beside them (last in each row, so
// a list that reads the other columns leaves them alone); they go with their work order. The
// checklist joins the lists a client refreshes by change number.
const char *const kVersion8[] = {
    R"(CREATE TABLE work_order_photos (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        work_order_id BIGINT NOT NULL REFERENCES work_orders(id) ON DELETE CASCADE,
        caption TEXT,
        inspection_result_key TEXT,
        mime_type TEXT NOT NULL,
        size_bytes BIGINT NOT NULL,
        uploaded_by BIGINT,
        uploaded_by_name TEXT,
        created_at TEXT NOT NULL,
        data {blob} NOT NULL))",
    "CREATE INDEX work_order_photos_order ON work_order_photos(shop_id, work_order_id)",
    R"(CREATE TABLE work_order_files (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        work_order_id BIGINT NOT NULL REFERENCES work_orders(id) ON DELETE CASCADE,
        original_name TEXT NOT NULL,
        mime_type TEXT NOT NULL,
        size_bytes BIGINT NOT NULL,
        uploaded_by BIGINT,
        uploaded_by_name TEXT,
        created_at TEXT NOT NULL,
        data {blob} NOT NULL))",
    "CREATE INDEX work_order_files_order ON work_order_files(shop_id, work_order_id)",
    R"(CREATE TABLE work_order_signatures (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        work_order_id BIGINT NOT NULL REFERENCES work_orders(id) ON DELETE CASCADE,
        kind TEXT NOT NULL,
        signed_name TEXT,
        signed_at TEXT NOT NULL,
        mime_type TEXT NOT NULL,
        uploaded_by BIGINT,
        data {blob} NOT NULL))",
    "CREATE INDEX work_order_signatures_order ON work_order_signatures(shop_id, work_order_id, kind)",
    "ALTER TABLE inspection_items ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0",
    "CREATE INDEX inspection_items_changes ON inspection_items(shop_id, change_seq)",
};

// A work order's last recall check, as the JSON text it is answered with.
const char *const kVersion9[] = {
    "ALTER TABLE work_orders ADD COLUMN recall_check TEXT",
};

// The transmission library and the shop's own reference libraries. A spec row's and an entry's
// values are a JSON text: their columns come from a fixed list (spec rows) or from the library's
// template (entries), not from the schema. Entry files keep their bytes last, like work-order files.
const char *const kVersion10[] = {
    R"(CREATE TABLE transmissions (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        manufacturer TEXT, type TEXT, drive_type TEXT,
        year_start BIGINT, year_end BIGINT,
        aka TEXT, overview TEXT,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
        change_seq BIGINT NOT NULL DEFAULT 0))",
    "CREATE INDEX transmissions_changes ON transmissions(shop_id, change_seq)",
    R"(CREATE TABLE transmission_specs (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        transmission_id BIGINT NOT NULL REFERENCES transmissions(id) ON DELETE CASCADE,
        section TEXT NOT NULL,
        data TEXT NOT NULL,
        created_at TEXT NOT NULL))",
    "CREATE INDEX transmission_specs_section ON transmission_specs(shop_id, transmission_id, section)",
    R"(CREATE TABLE libraries (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        description TEXT, icon TEXT,
        sort_order DOUBLE PRECISION NOT NULL DEFAULT 0,
        template TEXT NOT NULL,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
        change_seq BIGINT NOT NULL DEFAULT 0))",
    "CREATE INDEX libraries_changes ON libraries(shop_id, change_seq)",
    R"(CREATE TABLE library_entries (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        library_id BIGINT NOT NULL REFERENCES libraries(id) ON DELETE CASCADE,
        title TEXT NOT NULL, subtitle TEXT,
        data TEXT NOT NULL,
        created_by BIGINT, created_by_name TEXT,
        updated_by BIGINT, updated_by_name TEXT,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
        change_seq BIGINT NOT NULL DEFAULT 0))",
    "CREATE INDEX library_entries_library ON library_entries(shop_id, library_id, change_seq)",
    R"(CREATE TABLE library_attachments (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        entry_id BIGINT NOT NULL REFERENCES library_entries(id) ON DELETE CASCADE,
        original_name TEXT NOT NULL,
        mime_type TEXT NOT NULL,
        size_bytes BIGINT NOT NULL,
        caption TEXT,
        uploaded_by BIGINT,
        uploaded_by_name TEXT,
        created_at TEXT NOT NULL,
        data {blob} NOT NULL))",
    "CREATE INDEX library_attachments_entry ON library_attachments(shop_id, entry_id)",
};

// The time clock. An employee has at most one open entry, whatever two requests try at once. A
// change's history keeps the entry's id as a plain number: it outlives a deleted entry.
const char *const kVersion11[] = {
    R"(CREATE TABLE time_entries (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        employee_id BIGINT NOT NULL REFERENCES employees(id),
        clock_in TEXT NOT NULL,
        clock_out TEXT,
        work_order_id BIGINT REFERENCES work_orders(id) ON DELETE SET NULL,
        note TEXT,
        source TEXT NOT NULL,
        edited_at TEXT,
        created_at TEXT NOT NULL))",
    "CREATE UNIQUE INDEX time_entries_open ON time_entries(shop_id, employee_id) WHERE clock_out IS NULL",
    "CREATE INDEX time_entries_span ON time_entries(shop_id, clock_in)",
    "CREATE INDEX time_entries_employee ON time_entries(shop_id, employee_id, clock_in)",
    R"(CREATE TABLE time_entry_changes (
        id {id},
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        entry_id BIGINT NOT NULL,
        employee_id BIGINT NOT NULL,
        action TEXT NOT NULL,
        changed_by BIGINT,
        changed_by_name TEXT NOT NULL,
        changed_at TEXT NOT NULL,
        reason TEXT NOT NULL,
        before_state TEXT,
        after_state TEXT))",
    "CREATE INDEX time_entry_changes_entry ON time_entry_changes(shop_id, entry_id)",
    R"(CREATE TABLE pay_rates (
        shop_id BIGINT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
        employee_id BIGINT NOT NULL REFERENCES employees(id),
        rate_cents BIGINT NOT NULL,
        updated_at TEXT NOT NULL,
        PRIMARY KEY (shop_id, employee_id)))",
    R"(CREATE TABLE timeclock_settings (
        shop_id BIGINT NOT NULL PRIMARY KEY REFERENCES shops(id) ON DELETE CASCADE,
        week_starts_on BIGINT NOT NULL,
        overtime_after_hours DOUBLE PRECISION NOT NULL,
        time_zone TEXT NOT NULL,
        updated_at TEXT NOT NULL))",
};

// One step of the schema's history. A step that has been applied to a database is not run on it
// again, so a later change to the schema belongs in a new step at the end. A database at version
// 11 would never see an edit to version 7, while a new one would get it, and the two schemas would
// drift apart.
struct Migration {
    // Recorded in schema_version once the statements have run. Numbers must be unique and rise
    // through the list: the version is that table's primary key, so a repeated number in one run
    // would fail on its second insert.
    int version;
    // Run one at a time, in this order, with their placeholders still in them. The order carries
    // meaning: version 5 adds each cents column, fills it from the dollar column and only then
    // drops that one, and its final sums read the line and payment cents filled earlier. A column
    // added as NOT NULL also carries a default, because the table may already hold rows.
    QStringList statements;
};

// Builds the full list anew on each call, so migrate and latestSchemaVersion work from the same
// steps. Adding a version takes a new array and a new entry at the end of the returned list; an
// array without an entry is never run.
QList<Migration> migrations()
{
    // Version 1 creates each table after the ones it references, shops first. PostgreSQL refuses a
    // REFERENCES to a table that does not exist yet, while SQLite accepts it, so a wrong order
    // would show up on only one of the two.
    QStringList v1;
    // The loop knows the array's length, so no end marker is needed. Each element is one
    // statement, and the commas between them matter: C++ joins neighbouring string literals, which
    // version 5 uses to spread one UPDATE over two lines, but a forgotten comma would glue two
    // statements into one.
    for (const char *s : kVersion1)
        v1 << QString::fromUtf8(s);
    QStringList v2;
    for (const char *s : kVersion2)
        v2 << QString::fromUtf8(s);
    // Generic because each array has a length of its own. The reference keeps that length in the
    // type; passed as a plain pointer, the array could not be looped over this way.
    auto list = [](const auto &statements) {
        QStringList out;
        for (const char *s : statements)
            out << QString::fromUtf8(s);
        return out;
    };
    // The number beside each array is what ties it to a version, and the order here is the order
    // of running. The last entry must be the highest, since latestSchemaVersion reads only that
    // one.
    return {{1, v1}, {2, v2}, {3, list(kVersion3)}, {4, list(kVersion4)}, {5, list(kVersion5)}, {6, list(kVersion6)},
            {7, list(kVersion7)}, {8, list(kVersion8)}, {9, list(kVersion9)}, {10, list(kVersion10)}, {11, list(kVersion11)}};
}

// Plain text replacement on a copy of the statement; one without placeholders comes back
// unchanged, and a misspelt placeholder would reach the database as it is and fail there. {line
// cents} expands to an expression on the alias l and on unit_cost_cents, so it works only in a
// query that calls work_order_lines l, after that column exists. It rounds each line before the
// SUM: 1.5 pieces at 333 cents give 499.5, hence 500.
QString forDialect(QString sql, Dialect d)
{
    // SQLite's round() already goes half away from zero; rounding to 6 places first drops the
    // binary noise of a product such as 1.005 * 100. PostgreSQL rounds numeric (not double
    // precision) half away from zero.
    static const QRegularExpression cents(QStringLiteral("\\{cents (\\w+)\\}"));
    // The captured column name goes in at \1, so one UPDATE can hold several of these, as the one
    // on work_orders does. In SQLite 1.005 * 100 gives 100.49999999999999; rounding to 6 places
    // makes it 100.5 and the outer round makes it 101, where a single round would give 100.
    // PostgreSQL reaches 101 by multiplying as NUMERIC. The outer cast is there because rounding
    // alone does not yield an integer type.
    sql.replace(cents, d == Dialect::Sqlite ? QStringLiteral("CAST(ROUND(ROUND(\\1 * 100, 6)) AS INTEGER)")
                                            : QStringLiteral("CAST(ROUND(CAST(\\1 AS NUMERIC) * 100) AS BIGINT)"));
    // One line's amount in cents, as workorders.cpp computes it.
    sql.replace(QLatin1String("{line cents}"), d == Dialect::Sqlite ? QLatin1String("CAST(ROUND(ROUND(l.quantity * l.unit_cost_cents, 6)) AS INTEGER)")
                                                                    : QLatin1String("CAST(ROUND(CAST(l.quantity AS NUMERIC) * l.unit_cost_cents) AS BIGINT)"));
    // Replaced by an expression, not a value, so it stands unquoted in the INSERT and the database
    // works it out when the statement runs. Both forms give 32 lowercase hexadecimal digits:
    // SQLite from 16 random bytes, PostgreSQL from an md5, which needs no extension.
    sql.replace(QLatin1String("{random id}"), d == Dialect::Sqlite ? QLatin1String("lower(hex(randomblob(16)))")
                                                                   : QLatin1String("md5(random()::text || clock_timestamp()::text)"));
    // The key and byte column types have nothing in common between the two engines, so each gets
    // its own pair. Searching for {id} does not touch {random id}, which does not contain that
    // text.
    if (d == Dialect::Sqlite) {
        // SQLite numbers rows by itself only for a column declared exactly INTEGER PRIMARY KEY.
        // AUTOINCREMENT also keeps it from giving a deleted row's id to a new one. Tombstones and
        // the time clock's change history hold ids of rows that are gone, and a reused id would
        // make them point at a different record.
        sql.replace(QLatin1String("{id}"), QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
        sql.replace(QLatin1String("{blob}"), QLatin1String("BLOB"));
    } else {
        // BY DEFAULT lets an INSERT bring its own id, which GENERATED ALWAYS would refuse unless
        // overridden. Such an id does not move the sequence on, so a later automatic number can
        // collide with it. PRIMARY KEY has to be spelled out, because an identity column is not
        // unique by itself.
        sql.replace(QLatin1String("{id}"), QLatin1String("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
        sql.replace(QLatin1String("{blob}"), QLatin1String("BYTEA"));
    }
    return sql;
}

// Holds PostgreSQL's session-level advisory lock for a whole migration run, so servers starting
// together on one database upgrade it one after the other: the later ones wait, then find the
// schema current. SQLite needs none: each step's BEGIN IMMEDIATE already keeps other writers out.
class MigrationLock {
public:
    // Returns only once the lock is held or asking for it has failed, so building this object can
    // block for as long as another server's upgrade takes. It keeps a reference to db for the
    // unlock: PostgreSQL lets only the session that took an advisory lock release it, and db must
    // outlive this object.
    explicit MigrationLock(Database &db) : m_db(db)
    {
        if (db.dialect() != Dialect::Postgres) {
            // Counts as held so that migrate goes on, while m_locked stays false and the
            // destructor has nothing to release.
            m_held = true;
            return;
        }
        // Two 32-bit keys: a space of their own, apart from the one-key locks of shops' changes.
        const auto got = db.scalar(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"), {kClass, kMigrations});
        // Empty means the query failed, false that another session has the lock. Both go on to the
        // waiting call below, which settles the matter. The first, non-waiting try is there so
        // that the message about waiting is logged only when the lock was not free at once.
        if (got && got->toBool()) {
            m_held = m_locked = true;
            return;
        }
        qInfo("Waiting for another server to finish upgrading the database schema");
        // pg_advisory_lock waits until the lock is free and returns no useful value, so success is
        // judged by whether the query ran. If it fails, both flags stay false, migrate gives up
        // and nothing is unlocked.
        m_held = m_locked = db.run(QStringLiteral("SELECT pg_advisory_lock(?, ?)"), {kClass, kMigrations}).has_value();
    }
    ~MigrationLock()
    {
        // A session-level lock survives commits and rollbacks, so ending the migrations'
        // transactions does not free it. Without this call it would last as long as the
        // connection, and other servers starting up would wait all that time. The result is not
        // needed: PostgreSQL drops the lock anyway when the session ends.
        if (m_locked)
            m_db.run(QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), {kClass, kMigrations});
    }
    // A copy would unlock in its own destructor too, and so could let another server in while this
    // one is still upgrading.
    MigrationLock(const MigrationLock &) = delete;
    MigrationLock &operator=(const MigrationLock &) = delete;
    // Must be checked before the schema is touched, as the constructor has no other way to report
    // that it failed.
    bool held() const { return m_held; }

private:
    // Together with kMigrations this names the lock. Servers sharing a database exclude each other
    // only if they use the same pair, so changing either number would let a server with the old
    // pair and one with the new upgrade at the same time.
    static constexpr int kClass = 0x54617672; // "Tavr"
    static constexpr int kMigrations = 1;
    Database &m_db;
    // Whether the migration may go on. It differs from m_locked only on SQLite, where it is true
    // with no lock taken.
    bool m_held = false;
    // Whether there is a PostgreSQL lock to give back. Unlocking one that is not held would only
    // bring a warning from the server.
    bool m_locked = false;
};

} // namespace

// True when every known step is in place, including when there was nothing to do; false as soon as
// one query, transaction or the lock fails. With version 8 recorded it runs 9, 10 and 11. If 10
// fails, 9 stays and the next call starts at 10.
bool migrate(Database &db)
{
    // Taken before the version is read. Otherwise two servers on one PostgreSQL database could
    // both read 8 and both try to apply 9. As a local object it is released on every return path,
    // after the last step's transaction has ended.
    const MigrationLock lock(db);
    if (!lock.held())
        return false;
    // Not a numbered step, because the version has to be readable before any step is chosen. It
    // runs on every start and does nothing once the table exists.
    if (!db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT PRIMARY KEY, applied_at TEXT NOT NULL)")))
        return false;
    // MAX over an empty table is NULL, which COALESCE turns into 0, so a new database gets every
    // step from 1 on. An empty result is something else: the query failed. Taking that for 0 would
    // run version 1 against tables that may already exist.
    const auto current = db.scalar(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_version"));
    if (!current)
        return false;
    const int have = current->toInt();
    for (const Migration &m : migrations()) {
        if (m.version <= have)
            continue;
        // One transaction for each version, not for the whole run, so finished steps are kept when
        // a later one fails. Both engines can hold table changes in a transaction, so a step's
        // CREATE and ALTER statements take effect together or not at all. Declared inside the
        // loop, it ends before the next step opens its own.
        Transaction tx(db);
        if (!tx.isOpen())
            return false;
        for (const QString &s : m.statements) {
            // Translated at the last moment for the engine in use. A failure returns before the
            // commit and before the version row is written, so the step still counts as not
            // applied.
            if (!db.run(forDialect(s, db.dialect())))
                return false;
        }
        // Written in the same transaction as the statements it stands for. Recorded separately, a
        // crash in between would leave the tables without their version, and the next start would
        // run the step again and fail on the first thing that already exists.
        if (!db.run(QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)"), {m.version, nowIso()}))
            return false;
        // The commit itself can fail, and until it succeeds the step has not happened. The log
        // line and the next step therefore come after it.
        if (!tx.commit())
            return false;
        qInfo().noquote() << "Database schema upgraded to version" << m.version;
    }
    return true;
}

// The newest version this program knows, whatever the database has reached; migrate is what brings
// the two together. It builds the whole list to read one number, so it is better called once than
// in a loop.
int latestSchemaVersion()
{
    // Relies on the list being in ascending order and not empty: last() must not be called on an
    // empty list.
    return migrations().last().version;
}
