#include "importer.h"

#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "fields.h"
#include "vin.h"

#include <QJsonArray>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace importer {

namespace {

// Vehicles go in several rows per statement; 10 values a row keeps a statement under the 999
// parameters older SQLite builds allow.
constexpr int kVehiclesPerStatement = 90;

struct Line {
    qint64 number = 0;
    QString first, last;
    QVariant phone, email, address;
    bool hasVehicle = false;
    QVariant year, make, model, vin, plate;
};

QJsonObject problem(qint64 line, const QString &code, const QString &message)
{
    return QJsonObject{{QStringLiteral("line"), line}, {QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
}

bool blank(const QVariant &v)
{
    return v.toString().trimmed().isEmpty();
}

// The line's fields, or the problems that keep it out.
std::optional<Line> read(const QJsonValue &value, qint64 fallbackNumber, QJsonArray &problems)
{
    const QJsonObject o = value.toObject();
    Fields f(o);
    Line line;
    const QVariant number = f.integer(QStringLiteral("line"), 1, qint64(Fields::kMaxNumber));
    line.number = number.isValid() ? number.toLongLong() : fallbackNumber;
    if (!value.isObject()) {
        problems.append(problem(line.number, QStringLiteral("invalid"), QStringLiteral("A line must be an object.")));
        return std::nullopt;
    }
    line.first = f.textOr(QStringLiteral("first_name"), limits::kName).trimmed();
    line.last = f.textOr(QStringLiteral("last_name"), limits::kName).trimmed();
    line.phone = f.text(QStringLiteral("phone"), limits::kPhone);
    line.email = f.text(QStringLiteral("email"), limits::kEmail);
    line.address = f.text(QStringLiteral("address"), limits::kLine);
    const QJsonValue vehicle = o.value(QStringLiteral("vehicle"));
    if (!vehicle.isUndefined() && !vehicle.isNull() && !vehicle.isObject())
        f.fail(QStringLiteral("vehicle must be an object."));
    Fields v(vehicle.toObject());
    line.year = v.integer(QStringLiteral("year"), limits::kFirstYear, limits::lastYear());
    line.make = v.text(QStringLiteral("make"), limits::kName);
    line.model = v.text(QStringLiteral("model"), limits::kName);
    line.vin = v.text(QStringLiteral("vin"), limits::kVin);
    line.plate = v.text(QStringLiteral("plate"), limits::kCode);
    const int before = problems.size();
    for (const Fields *fields : {&f, &v}) {
        if (!fields->ok())
            problems.append(problem(line.number, QStringLiteral("invalid"), fields->fault().message));
    }
    if (problems.size() > before)
        return std::nullopt;

    if (line.first.isEmpty() && line.last.isEmpty())
        problems.append(problem(line.number, QStringLiteral("missing_name"), QStringLiteral("The line has no name.")));
    if (blank(line.vin)) {
        line.vin = QVariant();
    } else {
        const auto checked = vin::decodeOffline(line.vin.toString(), vin::latestModelYear());
        if (checked.ok())
            line.vin = vin::normalized(line.vin.toString());
        else
            problems.append(problem(line.number, QStringLiteral("bad_vin"), checked.fault().message));
    }
    line.hasVehicle = line.year.isValid() || !blank(line.make) || !blank(line.model) || !blank(line.vin) || !blank(line.plate);
    if (problems.size() > before)
        return std::nullopt;
    return line;
}

// Phone and e-mail keys of the shop's customers.
bool knownKeys(Database &db, qint64 shopId, QSet<QString> &phones, QSet<QString> &emails)
{
    auto q = db.run(QStringLiteral("SELECT phone, email FROM customers WHERE shop_id = ?"), {shopId});
    if (!q)
        return false;
    while (q->next()) {
        if (const QString k = phoneKey(q->value(0).toString()); !k.isEmpty())
            phones.insert(k);
        if (const QString k = emailKey(q->value(1).toString()); !k.isEmpty())
            emails.insert(k);
    }
    return true;
}

bool failed(QSqlQuery &q)
{
    qWarning().noquote() << "SQL failed:" << q.lastError().text().section(QLatin1Char('\n'), 0, 0).trimmed() << "in: the import";
    return false;
}

// Each customer needs its own id back for its vehicle, so customers go one statement each, all
// through one prepared statement.
bool insertCustomers(Database &db, qint64 shopId, qint64 seq, const QString &now, const QList<Line> &lines, QList<qint64> &ids)
{
    QSqlQuery q(db.connection());
    if (!q.prepare(QStringLiteral("INSERT INTO customers (shop_id, first_name, last_name, phone, email, address, created_at, updated_at, "
                                  "change_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")))
        return failed(q);
    ids.reserve(lines.size());
    for (const Line &l : lines) {
        const QVariantList values{shopId, l.first, l.last, l.phone, l.email, l.address, now, now, seq};
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec() || !q.next())
            return failed(q);
        ids.append(q.value(0).toLongLong());
        q.finish();
    }
    return true;
}

bool insertVehicles(Database &db, qint64 shopId, qint64 seq, const QString &now, const QList<Line> &lines, const QList<qint64> &ids)
{
    QVariantList values;
    int rows = 0;
    auto flush = [&] {
        if (rows == 0)
            return true;
        QStringList tuples(rows, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const bool ok = db.run(QStringLiteral("INSERT INTO vehicles (shop_id, customer_id, year, make, model, vin, plate, created_at, "
                                              "updated_at, change_seq) VALUES ")
                                   + tuples.join(QStringLiteral(", ")),
                               values)
                            .has_value();
        values.clear();
        rows = 0;
        return ok;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const Line &l = lines.at(i);
        if (!l.hasVehicle)
            continue;
        values << shopId << ids.at(i) << l.year << l.make << l.model << l.vin << l.plate << now << now << seq;
        if (++rows == kVehiclesPerStatement && !flush())
            return false;
    }
    return flush();
}

} // namespace

QString phoneKey(const QString &phone)
{
    QString digits;
    for (const QChar c : phone) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('1')))
        digits.remove(0, 1);
    return digits;
}

QString emailKey(const QString &email)
{
    return email.trimmed().toLower();
}

Result<QJsonObject> customers(Database &db, const Session &who, const QJsonObject &body)
{
    if (!who.isAdmin())
        return Fault{http::Forbidden, QStringLiteral("Only an administrator can do this.")};
    Fields f(body);
    const QJsonArray items = f.list(QStringLiteral("lines"), kMaxLines);
    if (!f.ok())
        return f.fault();

    QSet<QString> knownPhones, knownEmails;
    if (!knownKeys(db, who.shopId, knownPhones, knownEmails))
        return storageFault();

    QJsonArray problems;
    QList<Line> accepted;
    QSet<QString> filePhones, fileEmails;
    int skipped = 0;
    for (int i = 0; i < items.size(); ++i) {
        std::optional<Line> line = read(items.at(i), i + 1, problems);
        if (!line) {
            ++skipped;
            continue;
        }
        const QString phone = phoneKey(line->phone.toString());
        const QString email = emailKey(line->email.toString());
        const bool known = (!phone.isEmpty() && knownPhones.contains(phone)) || (!email.isEmpty() && knownEmails.contains(email));
        const bool repeated = (!phone.isEmpty() && filePhones.contains(phone)) || (!email.isEmpty() && fileEmails.contains(email));
        if (!phone.isEmpty())
            filePhones.insert(phone);
        if (!email.isEmpty())
            fileEmails.insert(email);
        if (known || repeated) {
            problems.append(known ? problem(line->number, QStringLiteral("duplicate"),
                                            QStringLiteral("A customer with this phone or e-mail is already on file."))
                                  : problem(line->number, QStringLiteral("duplicate_in_file"),
                                            QStringLiteral("An earlier line has the same phone or e-mail.")));
            ++skipped;
            continue;
        }
        accepted.append(*line);
    }

    int vehicles = 0;
    if (!accepted.isEmpty()) {
        const auto seq = changes::next(db, who.shopId);
        if (!seq)
            return storageFault();
        const QString now = nowIso();
        QList<qint64> ids;
        if (!insertCustomers(db, who.shopId, *seq, now, accepted, ids) || !insertVehicles(db, who.shopId, *seq, now, accepted, ids))
            return storageFault();
        for (const Line &l : std::as_const(accepted))
            vehicles += l.hasVehicle ? 1 : 0;
    }
    auto count = [](qsizetype n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    const QString summary = QStringLiteral("Imported %1 and %2 from a file; %3 skipped")
                                .arg(count(accepted.size(), "customer", "customers"), count(vehicles, "vehicle", "vehicles"),
                                     count(skipped, "line", "lines"));
    if (!audit(db, who, QStringLiteral("import"), QStringLiteral("customer"), QVariant(), summary))
        return storageFault();
    return QJsonObject{{QStringLiteral("added"), accepted.size()},
                       {QStringLiteral("vehicles"), vehicles},
                       {QStringLiteral("skipped"), skipped},
                       {QStringLiteral("problems"), problems}};
}

} // namespace importer
