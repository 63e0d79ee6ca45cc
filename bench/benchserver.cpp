// The server group: tavrel-server itself, over HTTP on loopback, with the same shop's records in
// its SQLite file. Every figure is set against a baseline taken in the same run.

#include "benchdata.h"
#include "benchhttp.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// createShop() registers these and signIn() uses them again; wrongPasswords() also aims at this
// e-mail with other passwords.
const QString kAdminEmail = QStringLiteral("dana.whitaker@shop.example");
const QString kAdminPassword = QStringLiteral("bench-admin-password-2024");
constexpr qint64 kShopId = 1; // the only shop of a new data folder

// How far /health may move under load and still count as unaffected.
constexpr double kHealthSlackMs = 5;

// TAVREL_SERVER wins when it is set and not empty; otherwise the path is taken from the bench
// program's own folder, not from the working directory.
QString serverProgram()
{
    const QString given = qEnvironmentVariable("TAVREL_SERVER");
    if (!given.isEmpty())
        return given;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../server/tavrel-server"));
}

// The tail of a log, for when the server did not do what it should.
QString tail(const QString& path, int lines = 15)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A log that ends in a newline yields an empty last element, which counts as one of the lines.
    // With 40 elements and 15 wanted the cut starts at 25; a shorter log starts at 0.
    const QList<QByteArray> all = file.readAll().split('\n');
    return QString::fromUtf8(all.mid(std::max<qsizetype>(0, all.size() - lines)).join('\n'));
}

// Ends the program with abort(), so callers go on without an error path of their own.
void fail(const QString& what, const QString& log = {})
{
    std::fprintf(stderr, "server bench: %s\n", qPrintable(what));
    if (!log.isEmpty())
        std::fprintf(stderr, "server log (last lines):\n%s\n", qPrintable(tail(log)));
    std::abort();
}

// Turns a null or absent JSON value into an empty QVariant, which is bound as SQL NULL.
QVariant sqlValue(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined() ? QVariant() : value.toVariant();
}

// Generated staff may share a name; the e-mail is made theirs alone.
QString employeeEmail(const QJsonObject& employee)
{
    const QString email = employee["email"].toString();
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return email.left(at) + QString::number(employee["id"].toInt()) + email.mid(at);
}

// Rounds instead of truncating, because 19.99 * 100 is slightly under 1999 in binary floating
// point and a plain cast would give 1998.
qint64 cents(double dollars)
{
    return std::llround(dollars * 100);
}

// What was really inserted. S2 compares the server's answer with these counts, so each is raised
// right after its row.
struct Seeded
{
    qint64 workOrders = 0;
    qint64 lines = 0;
    qint64 customers = 0;
    qint64 vehicles = 0;
    qint64 employees = 0;
};

// One INSERT prepared once and run for many rows, which spares parsing the SQL again each time.
// Values are bound by position, so a row must list them in the order of the columns given to the
// constructor. A failure ends the program.
class Inserter
{
public:
    Inserter(QSqlDatabase& db, const QString& table, const QStringList& columns) : m_query(db)
    {
        // Three columns give "?, ?, ?". The table and column names go into the text itself, since
        // a placeholder can only stand for a value.
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        if (!m_query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")), marks)))
            fail(QStringLiteral("cannot prepare the %1 insert: %2").arg(table, m_query.lastError().text()));
    }
    void row(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            fail(QStringLiteral("insert failed: %1").arg(m_query.lastError().text()));
    }

private:
    QSqlQuery m_query;
};

// The shop's records written straight into the server's SQLite file, in one transaction, with
// the columns the server's schema has (money in whole cents). Employees get the administrator's
// password hash, so a wrong password for any of them costs a real verification.
Seeded seedShop(const QString& file, const ShopData& data)
{
    Seeded counts;
    {
        // The connection and its queries live in this inner block because removeDatabase() below
        // needs them gone first; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-seed"));
        db.setDatabaseName(file);
        if (!db.open())
            fail(QStringLiteral("cannot open %1: %2").arg(file, db.lastError().text()));
        QSqlQuery q(db);
        // Relies on createShop() having run: it made the schema and employee 1, whose hash is
        // copied to the generated staff.
        if (!q.exec(QStringLiteral("SELECT password_hash FROM employees WHERE id = 1")) || !q.next())
            fail(QStringLiteral("the new shop has no administrator"));
        const QString hash = q.value(0).toString();
        q.finish();
        // Without a transaction SQLite would commit after each insert, and the seeding would take
        // far longer.
        db.transaction();

        // The next number follows the seeded orders: with 20,000 of them it becomes 21001.
        q.exec(QStringLiteral("UPDATE shops SET address = '4810 Burnet Rd', city_state_zip = 'Austin, TX 78756', "
                              "phone = '(512) 555-0148', labor_rate_cents = 13500, next_order_number = %1 WHERE id = %2")
                   .arg(1001 + data.workOrders.size())
                   .arg(kShopId));

        // The admin who created the shop is employee 1; the generated staff follow.
        Inserter employees(db, QStringLiteral("employees"),
                           {"id", "shop_id", "first_name", "last_name", "email", "email_key", "role", "password_hash",
                            "created_at", "updated_at"});
        for (const QJsonValue& value : data.employees) {
            const QJsonObject e = value.toObject();
            const QString name = e["name"].toString();
            // Splits at the first space, so "Ana Maria Lopez" gives "Ana" and "Maria Lopez". With
            // no space the index is -1 and both calls return the whole name.
            const qsizetype space = name.indexOf(QLatin1Char(' '));
            const QString email = employeeEmail(e);
            // Ids move up by one because employee 1 is taken: generated employee 1 is stored as 2.
            // The orders below shift their employee_id in the same way, and the two must stay in
            // step.
            employees.row({e["id"].toInt() + 1, kShopId, name.left(space), name.mid(space + 1), email, email.toLower(),
                           e["role"], hash, e["created_at"], e["created_at"]});
            ++counts.employees;
        }

        Inserter customers(db, QStringLiteral("customers"),
                           {"id", "shop_id", "first_name", "last_name", "phone", "email", "address", "created_at", "updated_at"});
        for (const QJsonValue& value : data.customers) {
            const QJsonObject c = value.toObject();
            customers.row({c["id"].toInt(), kShopId, c["first_name"], c["last_name"], c["phone"], sqlValue(c["email"]),
                           sqlValue(c["address"]), c["created_at"], c["updated_at"]});
            ++counts.customers;
        }

        // This list names the columns and also serves as the JSON keys in the loop below, so a
        // column between the first two and the last must be spelled as in the vehicle's JSON.
        const QStringList vehicleColumns = {"id", "shop_id", "customer_id", "year", "make", "model", "vin", "plate", "mileage",
                                            "trim", "series", "body_class", "drive_type", "transmission_style",
                                            "transmission_speeds", "transmission_model", "engine_model",
                                            "displacement_liters", "cylinders", "fuel_type", "engine_brake_hp",
                                            "created_at", "updated_at"};
        Inserter vehicles(db, QStringLiteral("vehicles"), vehicleColumns);
        for (const QJsonValue& value : data.vehicles) {
            const QJsonObject v = value.toObject();
            QVariantList row{v["id"].toInt(), kShopId};
            // Starts after id and shop_id, which are already in the row, and stops before
            // updated_at, which gets the creation time instead.
            for (qsizetype i = 2; i < vehicleColumns.size() - 1; ++i)
                row << sqlValue(v[vehicleColumns.at(i)]);
            row << v["created_at"];
            vehicles.row(row);
            ++counts.vehicles;
        }

        Inserter orders(db, QStringLiteral("work_orders"),
                        {"id", "shop_id", "order_number", "vehicle_id", "employee_id", "status", "complaint", "diagnosis",
                         "repair", "labor_cents", "parts_cents", "amount_paid_cents", "advisor_notes", "technician_notes",
                         "mileage", "year", "make", "model", "vin", "customer_id", "customer_name", "customer_phone",
                         "customer_email", "created_at", "updated_at"});
        Inserter lines(db, QStringLiteral("work_order_lines"),
                       {"shop_id", "work_order_id", "position", "description", "quantity", "unit_cost_cents", "line_type",
                        "line_key"});
        for (const QJsonValue& value : data.workOrders) {
            const QJsonObject w = value.toObject();
            const qint64 id = w["id"].toInteger();
            // Parts are summed per line in cents, as the server sums them.
            qint64 parts = 0;
            // Restarts at 0 for each order; workOrdersSql() sorts an order's lines by it.
            qint64 position = 0;
            for (const QJsonValue& lineValue : w["parts_lines"].toArray()) {
                const QJsonObject line = lineValue.toObject();
                // The unit price is rounded to cents before it is multiplied: 2.5 at 19.99 is 2.5
                // * 1999 = 4997.5, stored as 4998. Labor lines are inserted too but stay out of
                // the parts sum.
                const qint64 unit = cents(line["unit_cost"].toDouble());
                if (line["line_type"].toString() != QLatin1String("labor"))
                    parts += std::llround(line["quantity"].toDouble() * double(unit));
                // The running line count, padded to 12 digits, makes the key unique over the whole
                // shop, as it does not restart with each order.
                lines.row({kShopId, id, position++, line["description"], line["quantity"], unit, line["line_type"],
                           QStringLiteral("5a1e0c3b-0000-4000-8000-%1").arg(counts.lines, 12, 10, QLatin1Char('0'))});
                ++counts.lines;
            }
            const qint64 labor = cents(w["labor"].toDouble());
            // Any amount above zero is stored as payment in full of the total computed here, so
            // rounding cannot leave a paid order a cent short. Otherwise 0 is stored.
            const bool paid = w["amount_paid"].toDouble() > 0;
            // An order without an employee reads as 0 and so goes to employee 1, the
            // administrator.
            orders.row({id, kShopId, w["order_number"], w["vehicle_id"], w["employee_id"].toInt() + 1, w["status"],
                        w["complaint"], sqlValue(w["diagnosis"]), sqlValue(w["repair"]), labor, parts,
                        paid ? labor + parts : 0, sqlValue(w["advisor_notes"]), sqlValue(w["technician_notes"]),
                        w["mileage"], w["year"], w["make"], w["model"], w["vin"], w["customer_id"], w["customer_name"],
                        w["customer_phone"], sqlValue(w["customer_email"]), w["created_at"], w["updated_at"]});
            ++counts.workOrders;
        }
        if (!db.commit())
            fail(QStringLiteral("the seed did not commit: %1").arg(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-seed"));
    return counts;
}

// The server in a process of its own, on a port nobody else holds.
class ServerProcess
{
public:
    // Only notes the paths; createShop() must have finished before serve() is called, as both work
    // on the same data folder.
    explicit ServerProcess(const QString& dataDir) : m_dataDir(dataDir), m_log(QDir(dataDir).filePath("server.log")) {}
    ~ServerProcess() { stop(); }

    QString log() const { return m_log; }

    void createShop()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVREL_ADMIN_PASSWORD"), kAdminPassword);
        process.setProcessEnvironment(env);
        process.setStandardErrorFile(m_log);
        process.start(serverProgram(), {"create-shop", "--data-dir", m_dataDir, "--name", "Hill Country Auto Repair",
                                        "--admin-name", "Dana Whitaker", "--admin-email", kAdminEmail});
        // The exit code means something only after a normal exit, so a timeout and a crash are
        // ruled out first.
        if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            fail(QStringLiteral("tavrel-server create-shop failed"), m_log);
    }

    HttpTarget serve()
    {
        // A port that was free a moment ago; the server's own bind tells if it was taken since.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            fail(QStringLiteral("no free port on loopback"));
        m_target.port = probe.serverPort();
        // The port must be let go before the server starts, or the server's own bind would fail.
        probe.close();

        // Appends, so that what create-shop wrote to the same log is kept.
        m_process.setStandardErrorFile(m_log, QIODevice::Append);
        // Nothing here reads the server's standard output, and a full pipe would block it.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(serverProgram(), {"serve", "--data-dir", m_dataDir, "--listen",
                                          QStringLiteral("127.0.0.1:%1").arg(m_target.port)});
        if (!m_process.waitForStarted(30'000))
            fail(QStringLiteral("tavrel-server did not start: %1").arg(m_process.errorString()));
        QElapsedTimer waited;
        waited.start();
        const QByteArray health = httpRequest(m_target, "GET", "/health");
        // Started does not yet mean listening, so /health is asked again, with 50 ms between
        // tries, until it answers 200 or two minutes have passed.
        while (waited.elapsed() < 120'000) {
            if (m_process.state() != QProcess::Running)
                fail(QStringLiteral("tavrel-server stopped while starting"), m_log);
            const HttpExchange answer = httpExchange(m_target, health, false, 5'000);
            if (answer.ok && answer.status == 200)
                return m_target;
            QThread::msleep(50);
        }
        fail(QStringLiteral("tavrel-server never answered /health"), m_log);
        // Not reached, since fail() aborts; it is here because fail() is not declared as not
        // returning.
        return m_target;
    }

    // Asks for a normal end first and kills only after ten seconds. A second call returns at once,
    // so the destructor may follow an explicit stop.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }

private:
    QString m_dataDir;
    QString m_log;
    QProcess m_process;
    HttpTarget m_target;
};

struct Latency
{
    QList<double> ms; // sorted
    int failed = 0;

    double at(double fraction) const
    {
        if (ms.isEmpty())
            return 0;
        // Nearest rank: with 300 samples the median is rank 150, index 149, and p99 is rank 297,
        // index 296. The clamp keeps a fraction of 0 at the first sample.
        const qsizetype rank = qsizetype(std::ceil(fraction * double(ms.size())));
        return ms.at(std::clamp<qsizetype>(rank - 1, 0, ms.size() - 1));
    }
    double median() const { return at(0.5); }
    double p99() const { return at(0.99); }
};

// GET /health one after another with a short pause, each on a new connection, until `samples`
// answers (and whatever `more` still wants) or `seconds` have passed.
Latency probeHealth(const HttpTarget& target, int samples, double seconds, const std::function<bool()>& more = {})
{
    const QByteArray request = httpRequest(target, "GET", "/health");
    Latency out;
    QElapsedTimer clock;
    clock.start();
    // Failed answers do not count towards the samples, so a server that keeps failing holds the
    // loop until the time is up. With the 20 ms pause, 300 samples take at least six seconds.
    while ((out.ms.size() < samples || (more && more())) && double(clock.elapsed()) < seconds * 1000) {
        const HttpExchange answer = httpExchange(target, request, false, 60'000);
        if (answer.ok && answer.status == 200)
            out.ms.append(answer.lastByteMs);
        else
            ++out.failed;
        QThread::msleep(20);
    }
    // Latency::at() picks by rank and depends on this order.
    std::sort(out.ms.begin(), out.ms.end());
    return out;
}

void healthFigures(BaselineTable& table, const QString& under, const Latency& loaded, const Latency& idle)
{
    // The goal is a fixed distance, not a ratio, because idle times can be so small that a
    // millisecond of noise would double them. An idle median of 1.2 ms passes up to 6.2 ms.
    const QString goal = QStringLiteral("near 1: <= %1 ms over idle").arg(kHealthSlackMs);
    table.figure(QStringLiteral("/health median ms (%1)").arg(under), loaded.median(), idle.median(), goal,
                 loaded.median() <= idle.median() + kHealthSlackMs);
    table.figure(QStringLiteral("/health p99 ms (%1)").arg(under), loaded.p99(), idle.p99(), goal,
                 loaded.p99() <= idle.p99() + kHealthSlackMs);
    table.note(QStringLiteral("   /health answers timed / failed"), QStringLiteral("%1 / %2").arg(loaded.ms.size()).arg(loaded.failed));
}

QByteArray signInBody(const QString& email, const QString& password)
{
    return QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(QJsonDocument::Compact);
}

// Wrong passwords from 16 clients, 16 tries a second in all. The e-mails rotate over the admin,
// three other employees and two addresses nobody has, so both a stored hash and the stand-in
// verification for unknown e-mails are exercised.
std::unique_ptr<HttpLoad> wrongPasswords(const HttpTarget& target, const ShopData& data,
                                         const std::function<QHostAddress(qint64 n, int client)>& from)
{
    QStringList emails{kAdminEmail};
    // Takes the employees at index 20 to 22, so the data must hold at least 23.
    for (int i = 20; i < 23; ++i)
        emails << employeeEmail(data.employees.at(i).toObject());
    emails << QStringLiteral("frontdesk@shop.example") << QStringLiteral("owner@gmail.example");
    // The list and the address function are captured by value, because the load goes on calling
    // this after the function has returned.
    return HttpLoad::atRate(target, 16, 16, [target, emails, from](qint64 n, int client) {
        // Six e-mails in turn: try 0 takes the administrator, try 7 the second entry again. The
        // password carries the try's number, so no two tries send the same one.
        const QString email = emails.at(int(n % emails.size()));
        return HttpLoad::Attempt{
            httpRequest(target, "POST", "/employees/login", {}, signInBody(email, QStringLiteral("guess-%1").arg(n))),
            from(n, client)};
    });
}

QString signIn(const HttpTarget& target, const QString& log)
{
    const HttpExchange answer =
        httpExchange(target, httpRequest(target, "POST", "/employees/login", {}, signInBody(kAdminEmail, kAdminPassword)), true);
    // A body that is not the expected JSON yields an empty token here, and the check below turns
    // that into a failure.
    const QString token = QJsonDocument::fromJson(answer.body).object().value("token").toString();
    if (!answer.ok || answer.status != 200 || token.isEmpty())
        fail(QStringLiteral("the administrator could not sign in (HTTP %1)").arg(answer.status), log);
    return token;
}

// sqlite3 -json on the rows /work-orders carries: the orders with the answer's columns, newest
// first, then their lines.
QString workOrdersSql()
{
    // The vehicle's and customer's current rows win over the copies kept on the order, which are
    // used only when the joined row is gone. The customer is found through the vehicle when there
    // is one. Dividing by 100.0 and not 100 forces a real result, so 13550 cents give 135.5 and
    // not 135. One arg() call fills both places marked %1.
    return QStringLiteral(
               "SELECT w.id, w.order_number, w.vehicle_id, w.employee_id, w.status, w.complaint, w.diagnosis, w.repair, "
               "w.labor_cents / 100.0 AS labor, w.parts_cents / 100.0 AS parts, w.amount_paid_cents / 100.0 AS amount_paid, "
               "(w.labor_cents + w.parts_cents) / 100.0 AS total, w.advisor_notes, w.technician_notes, w.mileage, "
               "w.created_at, w.updated_at, "
               "CASE WHEN v.id IS NULL THEN w.year ELSE v.year END AS year, "
               "CASE WHEN v.id IS NULL THEN w.make ELSE v.make END AS make, "
               "CASE WHEN v.id IS NULL THEN w.model ELSE v.model END AS model, "
               "CASE WHEN v.id IS NULL THEN w.vin ELSE v.vin END AS vin, "
               "CASE WHEN v.id IS NULL THEN w.customer_id ELSE v.customer_id END AS customer_id, "
               "CASE WHEN c.id IS NULL THEN w.customer_name ELSE trim(c.first_name || ' ' || c.last_name) END AS customer_name, "
               "CASE WHEN c.id IS NULL THEN w.customer_phone ELSE c.phone END AS customer_phone, "
               "CASE WHEN c.id IS NULL THEN w.customer_email ELSE c.email END AS customer_email, "
               "trim(e.first_name || ' ' || e.last_name) AS technician_name, NULL AS recall_check "
               "FROM work_orders w "
               "LEFT JOIN vehicles v ON v.id = w.vehicle_id "
               "LEFT JOIN customers c ON c.id = (CASE WHEN v.id IS NULL THEN w.customer_id ELSE v.customer_id END) "
               "LEFT JOIN employees e ON e.id = w.employee_id "
               "WHERE w.shop_id = %1 ORDER BY w.id DESC; "
               "SELECT id, work_order_id, line_key, description, quantity, unit_cost_cents / 100.0 AS unit_cost, line_type "
               "FROM work_order_lines WHERE shop_id = %1 ORDER BY work_order_id, position;")
        .arg(kShopId);
}

// Wall time of one sqlite3 run, start to exit.
double timeSqlite(const QString& program, const QString& file, const QString& output)
{
    QProcess process;
    // Output goes straight to a file or the null device, so the time does not include passing it
    // through this process.
    process.setStandardOutputFile(output);
    QElapsedTimer clock;
    // Started before the process, so launching sqlite3 is part of the figure.
    clock.start();
    process.start(program, {"-readonly", "-json", file, workOrdersSql()});
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("sqlite3 failed: %1").arg(QString::fromUtf8(process.readAllStandardError())));
    return double(clock.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's list keeps its order. With an even count it takes the upper
// of the two middle values, index 2 of four.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

// Returns false when there is no server program to run, unless the group was required, in which
// case the bench exits with status 1. The order of set-up matters: create the shop, seed its file,
// start the server, sign in.
bool runServerSteps(BaselineTable& table, const ShopData& data, bool required)
{
    if (!QFileInfo(serverProgram()).isExecutable()) {
        std::fprintf(stderr, "server bench: no tavrel-server at %s (build the tavrel-server target, or set TAVREL_SERVER)\n",
                     qPrintable(serverProgram()));
        if (required)
            std::exit(1);
        return false;
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString file = folder.filePath(QStringLiteral("tavrel.sqlite"));
    // Declared after the folder and therefore destroyed before it, so the server has been stopped
    // when its files are removed.
    ServerProcess server(folder.path());

    QElapsedTimer clock;
    clock.start();
    server.createShop();
    // Seeding needs the schema create-shop made, and comes before serve() so that two processes do
    // not write to the file at once.
    const Seeded seeded = seedShop(file, data);
    std::fprintf(stderr, "seeded %lld work orders with %lld lines, %lld customers, %lld vehicles, %lld employees in %lld ms\n",
                 seeded.workOrders, seeded.lines, seeded.customers, seeded.vehicles, seeded.employees,
                 qlonglong(clock.elapsed()));
    const HttpTarget target = server.serve();
    const QString token = signIn(target, server.log());

    table.section(QStringLiteral("S1. /health while wrong passwords arrive (16 clients, 16 sign-ins/s in all)"));
    // A warm-up whose result is dropped, so that first-request costs stay out of the idle figures.
    probeHealth(target, 20, 5);
    // The idle baseline for both S1 and S3.
    const Latency idle = probeHealth(target, 300, 30);
    table.note(QStringLiteral("/health idle, answers timed"), QString::number(idle.ms.size()));
    // A named way of choosing the source address for try n of a given client.
    struct Load
    {
        QString name;
        std::function<QHostAddress(qint64, int)> from;
    };
    const QList<Load> loads{
        // What one shop's PCs or one attacker do: each client keeps its address and is slowed
        // down by the throttle after a few failures, so most tries are answered 429 at once.
        {QStringLiteral("one address per client"),
         [](qint64, int client) { return QHostAddress(QStringLiteral("127.0.1.%1").arg(client + 1)); }},
        // Many addresses (a botnet, or a proxy's many exits): the throttle never starts, every
        // try costs a password verification.
        {QStringLiteral("a new address each"),
         [](qint64 n, int) {
             return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(2 + n / 62'500).arg(n / 250 % 250).arg(n % 250 + 1));
         }},
    };
    for (const Load& load : loads) {
        std::unique_ptr<HttpLoad> signIns = wrongPasswords(target, data, load.from);
        signIns->start();
        // At 16 tries a second, about 16 have gone out before timing starts, so the samples fall
        // under load.
        QThread::msleep(1000);
        const Latency loaded = probeHealth(target, 300, 30);
        // The tries still queued are let through, so the next figure starts on an idle server.
        const HttpLoad::Counts counts = signIns->stop(120'000);
        healthFigures(table, QStringLiteral("sign-ins from %1").arg(load.name), loaded, idle);
        table.note(QStringLiteral("   sign-ins sent / per second"),
                   QStringLiteral("%1 / %2").arg(counts.sent).arg(double(counts.sent) / counts.seconds, 0, 'f', 1));
        table.note(QStringLiteral("   answered 401 (password checked) / 429 (throttled)"),
                   QStringLiteral("%1 / %2").arg(counts.byStatus.value(401)).arg(counts.byStatus.value(429)));
        // What is left of the answers after 401 and 429, then the tries that got none: 480 sent
        // and 478 answered would show 2 for the second.
        table.note(QStringLiteral("   other answers / no answer"),
                   QStringLiteral("%1 / %2").arg(counts.answered - counts.byStatus.value(401) - counts.byStatus.value(429))
                       .arg(counts.sent - counts.answered));
        table.note(QStringLiteral("   waiting for an answer when sending stopped / s to drain"),
                   QStringLiteral("%1 / %2").arg(counts.unansweredAtStop).arg(counts.drainSeconds, 0, 'f', 1));
    }

    table.section(QStringLiteral("S2. GET /work-orders of ten years (%1 orders, %2 lines) vs sqlite3 -json")
                      .arg(QLocale(QLocale::English).toString(seeded.workOrders), QLocale(QLocale::English).toString(seeded.lines)));
    const QByteArray list = httpRequest(target, "GET", "/work-orders", token.toLatin1());
    {
        // One untimed read that is checked whole: the list must be all of it.
        const HttpExchange answer = httpExchange(target, list, true);
        if (!answer.ok || answer.status != 200)
            fail(QStringLiteral("GET /work-orders failed (HTTP %1)").arg(answer.status), server.log());
        const QJsonArray orders = QJsonDocument::fromJson(answer.body).array();
        qint64 lines = 0;
        for (const QJsonValue& order : orders)
            lines += order["parts_lines"].toArray().size();
        // Guards the timings below: a truncated or filtered list would be quicker to send and make
        // the comparison with sqlite3 meaningless.
        require(orders.size() == seeded.workOrders && lines == seeded.lines, "/work-orders carries every order and line");
        table.note(QStringLiteral("/work-orders answer size (MB)"), QString::number(double(answer.bodyBytes) / 1e6, 'f', 1));
    }
    QList<double> firstByte;
    QList<double> lastByte;
    // Only the status and the times are used from here on; the content was checked once above.
    for (int run = 0; run < BenchTable::kRuns; ++run) {
        const HttpExchange answer = httpExchange(target, list, false);
        require(answer.ok && answer.status == 200, "GET /work-orders answered");
        firstByte << answer.firstByteMs;
        lastByte << answer.lastByteMs;
    }
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // Stays 0 when sqlite3 is not installed, which the figure below takes as no baseline.
    double baseline = 0;
    if (sqlite.isEmpty()) {
        table.note(QStringLiteral("sqlite3 baseline"), QStringLiteral("no sqlite3 (Debian package sqlite3)"));
    } else {
        const QString sample = folder.filePath(QStringLiteral("sqlite3.json"));
        // This run supplies the output size and brings the file into the system's cache; its time
        // is not used.
        timeSqlite(sqlite, file, sample);
        table.note(QStringLiteral("sqlite3 -json output size (MB)"), QString::number(double(QFileInfo(sample).size()) / 1e6, 'f', 1));
        QList<double> times;
        // The output is thrown away, so writing it to disk does not add to the baseline.
        for (int run = 0; run < BenchTable::kRuns; ++run)
            times << timeSqlite(sqlite, file, QProcess::nullDevice());
        baseline = median(times);
    }
    // A baseline of 400 ms allows up to 600 ms. Without one there is no verdict, neither passed
    // nor failed.
    table.figure(QStringLiteral("GET /work-orders ms to last byte (base: sqlite3 -json)"), median(lastByte), baseline,
                 QStringLiteral("ratio <= 1.5"), baseline > 0 ? std::optional(median(lastByte) <= 1.5 * baseline) : std::nullopt);
    table.figure(QStringLiteral("GET /work-orders ms to first byte"), median(firstByte), 0);

    table.section(QStringLiteral("S3. /health while 4 clients download /work-orders back to back"));
    {
        // The request is copied into the callback; the default-constructed address names no
        // particular source, unlike in S1.
        std::unique_ptr<HttpLoad> downloads = HttpLoad::backToBack(target, 4, [list](qint64, int) {
            return HttpLoad::Attempt{list, QHostAddress()};
        });
        downloads->start();
        QThread::msleep(500);
        // Long enough for every client to have had a whole list at least once.
        const HttpLoad* load = downloads.get();
        // Goes on past 300 samples while fewer than four downloads in all have been answered, up
        // to 120 seconds. The load is read through a plain pointer, so it must outlive this call.
        const Latency loaded = probeHealth(target, 300, 120, [load] { return load->answered() < 4; });
        const HttpLoad::Counts counts = downloads->stop();
        healthFigures(table, QStringLiteral("4 /work-orders downloads"), loaded, idle);
        // Lists are counted by status 200, and the rate is in millions of bytes over the seconds
        // the load ran.
        table.note(QStringLiteral("   lists downloaded whole / MB/s in all"),
                   QStringLiteral("%1 / %2").arg(counts.byStatus.value(200)).arg(double(counts.bodyBytes) / 1e6 / counts.seconds, 0, 'f', 1));
    }
    server.stop();
    return true;
}
