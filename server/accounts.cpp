/*
 * Manages the employees of a shop, their passwords and their sessions. A sign-in passes the
 * throttle, then the password check, and ends in a session row whose token sessionFor later turns
 * back into a Session for each request. Employee changes are validated, take a number from
 * changes::next, are written with it and end with an audit entry. Queries about employees are
 * bound to one shop, except in login and sessionFor, which find the shop from the e-mail or the
 * token. Removed employees keep their row with deleted_at set, so queries for current staff must
 * filter on it.
 */
#include "accounts.h"

#include "audit.h"
#include "changes.h"
#include "clock.h"
#include "passwords.h"
#include "rows.h"

#include <QDateTime>
#include <QHostAddress>

namespace accounts {

// The values readEmployee accepts for a role. The name "admin" is also written out in adminCount,
// createShop, update and remove, so renaming it means changing those too.
const QStringList kRoles{QStringLiteral("admin"), QStringLiteral("service_writer"), QStringLiteral("technician")};

namespace {

// Failed sign-ins slow the address they come from instead of locking an account: anyone can
// fail with someone else's e-mail, so an account-wide lock would let a stranger keep an employee
// out. An address's first kFreeFailures failures in the window cost nothing (typos); after that
// each further try waits 1, 2, 4 ... seconds after that address's latest failure, up to the
// window. The account's own count (failures from every address) only weighs on addresses that
// have themselves failed for it: past kAccountCeiling such an address waits the whole window, so
// guesses spread over many addresses stay slow, while an address that has not failed always has
// its password checked.
constexpr int kFailureWindowSecs = 15 * 60;
constexpr int kFreeFailures = 5;
constexpr int kAccountCeiling = 100;
// Counted from a session's last use, not from the sign-in, so a session in regular use does not
// run out.
constexpr int kSessionDays = 30;
// The message in checkPassword spells this number out, so the two must change together.
constexpr int kMinPassword = 8;
constexpr int kMaxPassword = 1024;

// The password hash is left out on purpose of every answer: employeeJson copies the selected
// columns, so whatever is added here reaches the client. first_name and last_name must stay, as
// the composed name is read from them.
const QString kEmployeeColumns = QStringLiteral("id, first_name, last_name, email, role, created_at");

QString emailKey(const QString &email)
{
    return email.trimmed().toLower();
}

// Whom failures are counted against: an IPv4 address, or an IPv6 address's /64 network, since
// one IPv6 client usually holds a whole /64.
QString clientKey(const QString &address)
{
    // Text that is no IP address serves as its own key, so failures are still counted for it.
    QHostAddress a(address);
    if (a.isNull())
        return address;
    // An IPv4 address mapped into IPv6 also converts, so a client counts as the same one whichever
    // way its address is written.
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    Q_IPV6ADDR v6 = a.toIPv6Address();
    // The last 8 of the 16 bytes are cleared, which leaves the 64 bits of the network; all
    // addresses that share them get one key.
    for (int i = 8; i < 16; ++i)
        v6[i] = 0;
    return QHostAddress(v6).toString() + QStringLiteral("/64");
}

// The seconds an address waits after its latest failure once it has failed this often.
qint64 failureDelay(qint64 failures)
{
    // Failures 1 to 4 cost nothing. The 5th brings 1 second, the 8th 8 seconds, the 14th 512, and
    // from the 15th on it is the whole window of 900. Stopping at ten doublings also keeps the
    // shift within 64 bits however high the count goes.
    if (failures < kFreeFailures)
        return 0;
    const qint64 doublings = failures - kFreeFailures;
    return doublings >= 10 ? kFailureWindowSecs : qMin<qint64>(qint64(1) << doublings, kFailureWindowSecs);
}

// The seconds this address must still wait before its next try counts; 0 when it may try now.
Result<int> throttleWait(Database &db, const QString &key, const QString &client)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString windowStart = isoTime(now.addSecs(-kFailureWindowSecs));
    // One query gives all three figures for this address within the window: its failures for any
    // e-mail, the time of the latest, and how many of them were for this e-mail.
    auto q = db.run(QStringLiteral("SELECT COUNT(*), MAX(failed_at), SUM(CASE WHEN email_key = ? THEN 1 ELSE 0 END) "
                                   "FROM login_failures WHERE client_address = ? AND failed_at > ?"),
                    {key, client, windowStart});
    if (!q || !q->next())
        return storageFault();
    const qint64 fromHere = q->value(0).toLongLong();
    // Leaving here, before the account's count is looked at, is what lets an employee sign in from
    // an address without failures while others are failing on the same e-mail. It also means that
    // MAX and SUM, which are NULL without rows, are not read.
    if (fromHere == 0)
        return 0;
    qint64 delay = failureDelay(fromHere);
    // The account's total across all addresses matters only if this address has itself failed for
    // the e-mail. At 100 or more it replaces the address's own delay, even a delay of 0.
    if (q->value(2).toLongLong() > 0) {
        auto forAccount = db.scalar(QStringLiteral("SELECT COUNT(*) FROM login_failures WHERE email_key = ? AND failed_at > ?"),
                                    {key, windowStart});
        if (!forAccount)
            return storageFault();
        if (forAccount->toLongLong() >= kAccountCeiling)
            delay = kFailureWindowSecs;
    }
    if (delay == 0)
        return 0;
    const QDateTime latest = QDateTime::fromString(q->value(1).toString(), Qt::ISODateWithMs);
    // If the stored time cannot be read, the whole delay applies rather than none.
    if (!latest.isValid())
        return int(delay);
    const qint64 ms = now.msecsTo(latest.addSecs(delay));
    // Rounded up to whole seconds, so that a try made after the announced wait is not still too
    // early: 1 ms left gives 1 and 1500 ms gives 2. The upper bound holds even if the stored time
    // lies ahead of the clock.
    return ms <= 0 ? 0 : int(qBound<qint64>(1, (ms + 999) / 1000, qint64(kFailureWindowSecs)));
}

bool looksLikeEmail(const QString &email)
{
    // A rough test only: one @ with something on both sides, no space, at most 254 characters.
    // "a@b" passes, "@b" and "a@" do not. Callers pass the trimmed address, since a space at
    // either end would fail.
    const int at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at < email.size() - 1 && email.count(QLatin1Char('@')) == 1 && !email.contains(QLatin1Char(' '))
        && email.size() <= 254;
}

// No value means the password is acceptable. Length is counted in UTF-16 units, so a character
// outside the basic plane, such as most emoji, counts as two.
std::optional<Fault> checkPassword(const QString &password)
{
    if (password.size() < kMinPassword)
        return Fault{http::BadRequest, QStringLiteral("The password needs at least 8 characters.")};
    if (password.size() > kMaxPassword)
        return Fault{http::BadRequest, QStringLiteral("The password is too long.")};
    return std::nullopt;
}

QJsonObject employeeJson(const QSqlQuery &q)
{
    QJsonObject o = jsonRow(q);
    o.insert(QStringLiteral("name"), fullName(q.value(QStringLiteral("first_name")), q.value(QStringLiteral("last_name"))));
    return o;
}

// Finds current employees of this shop only, so an id from another shop looks like one that does
// not exist. A failed query also gives no value, and the caller chooses the fault to answer with.
std::optional<QJsonObject> fetch(Database &db, qint64 shopId, qint64 id)
{
    auto q = db.run(QStringLiteral("SELECT %1 FROM employees WHERE shop_id = ? AND id = ? AND deleted_at IS NULL").arg(kEmployeeColumns),
                    {shopId, id});
    if (!q || !q->next())
        return std::nullopt;
    return employeeJson(*q);
}

// Whether another current employee of the shop uses the address.
std::optional<bool> emailTaken(Database &db, qint64 shopId, const QString &email, qint64 exceptId)
{
    // The test covers one shop and its current staff: the same address may be used in another
    // shop, and a removed employee's address is free again. exceptId lets an employee keep their
    // own address during an update; addEmployee passes 0 to exclude nobody. No value means the
    // query failed, which must not be taken for "free".
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM employees WHERE shop_id = ? AND email_key = ? AND id <> ? AND deleted_at IS NULL"),
                       {shopId, emailKey(email), exceptId});
    if (!v)
        return std::nullopt;
    return v->toLongLong() > 0;
}

std::optional<qint64> adminCount(Database &db, qint64 shopId)
{
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM employees WHERE shop_id = ? AND role = 'admin' AND deleted_at IS NULL"), {shopId});
    if (!v)
        return std::nullopt;
    return v->toLongLong();
}

// An employee's fields as readEmployee leaves them: trimmed and checked, but without the password,
// which create reads separately and update does not touch.
struct EmployeeInput {
    QString first, last, email, role;
};

std::optional<EmployeeInput> readEmployee(Fields &body)
{
    EmployeeInput in;
    in.first = body.requiredText(QStringLiteral("first_name"), QStringLiteral("First name"), limits::kName).trimmed();
    in.last = nonNull(body.textOr(QStringLiteral("last_name"), limits::kName).trimmed());
    in.email = body.requiredText(QStringLiteral("email"), QStringLiteral("Email"), limits::kEmail).trimmed();
    in.role = body.choice(QStringLiteral("role"), kRoles, QString());
    // The checks here and below run only while the body has no fault yet, so one found earlier is
    // the one that is answered.
    if (body.ok() && in.role.isEmpty())
        body.fail(QStringLiteral("Role is required."));
    if (body.ok() && !looksLikeEmail(in.email))
        body.fail(QStringLiteral("Enter a valid email address."));
    if (!body.ok())
        return std::nullopt;
    return in;
}

} // namespace

// Shared by createShop and create. The role is stored as given, so callers must pass one from
// kRoles. The address and the names are trimmed here because createShop hands them over as they
// came.
Result<qint64> addEmployee(Database &db, qint64 shopId, const QString &first, const QString &last,
                           const QString &email, const QString &role, const QString &password)
{
    if (auto f = checkPassword(password))
        return *f;
    if (!looksLikeEmail(email.trimmed()))
        return Fault{http::BadRequest, QStringLiteral("Enter a valid email address.")};
    const auto taken = emailTaken(db, shopId, email, 0);
    if (!taken)
        return storageFault();
    if (*taken)
        return Fault{http::Conflict, QStringLiteral("An employee with this email already exists.")};
    // Hashing comes after the cheaper refusals, and an empty hash means it failed; such a row must
    // not be stored.
    const QString hash = passwords::hash(password);
    if (hash.isEmpty())
        return storageFault();
    const QString now = nowIso();
    // The number is stored in the new row's change_seq, as update and remove do for theirs, so
    // that the change has its place in the shop's sequence.
    const auto seq = changes::next(db, shopId);
    if (!seq)
        return storageFault();
    auto id = db.insert(QStringLiteral("INSERT INTO employees (shop_id, first_name, last_name, email, email_key, role, password_hash, created_at, updated_at, "
                                       "change_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                        {shopId, first.trimmed(), nonNull(last.trimmed()), email.trimmed(), emailKey(email), role, hash, now, now, *seq});
    if (!id)
        return storageFault();
    return *id;
}

// Creates the shop, then its first administrator, then the audit entry. The shop must come first
// because the employee row needs its id. No transaction is opened here, so undoing the shop's row
// after a later fault is up to the caller.
Result<qint64> createShop(Database &db, const QString &shopName, const NewAdmin &admin, bool demo)
{
    if (shopName.trimmed().isEmpty())
        return Fault{http::BadRequest, QStringLiteral("The shop needs a name.")};
    if (admin.firstName.trimmed().isEmpty())
        return Fault{http::BadRequest, QStringLiteral("The administrator needs a name.")};
    // addEmployee checks the password again, but by then the shop's row is written; checking here
    // refuses a bad one before anything is stored.
    if (auto f = checkPassword(admin.password))
        return *f;
    auto shopId = db.insert(QStringLiteral("INSERT INTO shops (name, setup_completed, is_demo, created_at) VALUES (?, ?, ?, ?) RETURNING id"),
                            {shopName.trimmed(), demo ? 1 : 0, demo ? 1 : 0, nowIso()});
    if (!shopId)
        return storageFault();
    auto adminId = addEmployee(db, *shopId, admin.firstName, admin.lastName, admin.email, QStringLiteral("admin"), admin.password);
    if (!adminId.ok())
        return adminId.fault();
    Session system{*shopId, 0, QStringLiteral("admin"), QStringLiteral("System")};
    if (!audit(db, system, QStringLiteral("create"), QStringLiteral("shop"), *shopId, QStringLiteral("Shop %1 created").arg(shopName.trimmed())))
        return storageFault();
    return *shopId;
}

// The order matters: blank input is refused first, then the throttle decides, and only then is a
// password verified. Success creates a session and clears failures; anything else that reaches the
// end is recorded as one failure, however many accounts were tried.
Result<QJsonObject> login(Database &db, const QString &email, const QString &password, const QString &clientAddress)
{
    const QString key = emailKey(email);
    if (key.isEmpty() || password.isEmpty())
        return Fault{http::BadRequest, QStringLiteral("Enter your email and password.")};
    const QString client = clientKey(clientAddress);
    const QString now = nowIso();
    const QString windowStart = isoTime(QDateTime::currentDateTimeUtc().addSecs(-kFailureWindowSecs));
    // A throttled try is answered without looking at the password, so it tells nothing about it.
    const auto wait = throttleWait(db, key, client);
    if (!wait.ok())
        return wait.fault();
    // The remaining seconds go into the fault as a number too, beside the text meant for people.
    if (*wait > 0)
        return Fault{http::TooManyRequests,
                     *wait == 1 ? QStringLiteral("Too many failed sign-ins from here. Wait a second and try again.")
                                : QStringLiteral("Too many failed sign-ins from here. Wait %1 seconds and try again.").arg(*wait),
                     QString(), *wait};

    // An e-mail is unique only within a shop, so several employees may match. They are tried in
    // order of id, and the first whose password fits decides which shop is signed in to.
    auto q = db.run(QStringLiteral("SELECT id, shop_id, first_name, last_name, role, password_hash FROM employees "
                                   "WHERE email_key = ? AND deleted_at IS NULL ORDER BY id"),
                    {key});
    if (!q)
        return storageFault();
    bool tried = false;
    while (q->next()) {
        tried = true;
        if (!passwords::verify(q->value(5).toString(), password))
            continue;
        const qint64 employeeId = q->value(0).toLongLong();
        const qint64 shopId = q->value(1).toLongLong();
        const QString token = passwords::newToken();
        // Only the token's hash is stored. The token itself leaves once, in the answer below, and
        // cannot be read back from the table.
        if (!db.run(QStringLiteral("INSERT INTO sessions (token_hash, shop_id, employee_id, created_at, last_used_at) VALUES (?, ?, ?, ?, ?)"),
                    {passwords::tokenHash(token), shopId, employeeId, now, now}))
            return storageFault();
        // Clears this address's failures for this e-mail only. Its failures for other e-mails
        // still count, so signing in to one account does not reset the throttle for guesses at
        // others.
        db.run(QStringLiteral("DELETE FROM login_failures WHERE email_key = ? AND client_address = ?"), {key, client});
        const QJsonObject user{{QStringLiteral("id"), employeeId},
                               {QStringLiteral("name"), fullName(q->value(2), q->value(3))},
                               {QStringLiteral("role"), q->value(4).toString()},
                               {QStringLiteral("shop_id"), shopId}};
        return QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("user"), user}};
    }
    // An unknown e-mail spends the time of a verification too, so timing does not tell which
    // e-mails have accounts.
    if (!tried)
        passwords::verifyNothing(password);
    // Failures older than the window count for nothing: they go, so the table stays small.
    db.run(QStringLiteral("DELETE FROM login_failures WHERE failed_at <= ?"), {windowStart});
    // The failure counts from when it was known, after the verification: a slow one (a busy
    // server) must not use up the wait before the next try is even answered.
    if (!db.run(QStringLiteral("INSERT INTO login_failures (email_key, client_address, failed_at) VALUES (?, ?, ?)"),
                {key, client, nowIso()}))
        return storageFault();
    // An unknown e-mail and a wrong password get the same fault, so the text does not tell which
    // it was.
    return Fault{http::Unauthorized, QStringLiteral("Wrong email or password."), QStringLiteral("bad_credentials")};
}

void prepareLogin()
{
    passwords::verifyNothing(QString());
}

// Turns the token of a request into who is asking. A missing, overlong, unknown or outdated token
// and a removed employee all give the same "expired" fault; only a failed query gives another.
Result<Session> sessionFor(Database &db, const QString &token)
{
    const Fault expired{http::Unauthorized, QStringLiteral("Your session has expired. Please sign in again."), QStringLiteral("token_expired")};
    if (token.isEmpty() || token.size() > 200)
        return expired;
    const QString hash = passwords::tokenHash(token);
    // Role and name come from the employee's row at each call, not from the time of the sign-in,
    // so a changed role applies from the next request. The deleted_at test shuts out a removed
    // employee even if a session row is left.
    auto q = db.run(QStringLiteral("SELECT s.id, s.shop_id, s.employee_id, s.last_used_at, e.role, e.first_name, e.last_name "
                                   "FROM sessions s JOIN employees e ON e.id = s.employee_id "
                                   "WHERE s.token_hash = ? AND e.deleted_at IS NULL"),
                    {hash});
    if (!q)
        return storageFault();
    if (!q->next())
        return expired;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 sessionId = q->value(0).toLongLong();
    const QString lastUsed = q->value(3).toString();
    // The times are compared as text, which works only while isoTime writes a fixed-width form
    // that sorts by time. Changing the format would break expiry for the rows already stored.
    if (lastUsed < isoTime(now.addDays(-kSessionDays))) {
        db.run(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {sessionId});
        return expired;
    }
    // Sliding expiry; written at most once a minute to spare the disk.
    if (lastUsed < isoTime(now.addSecs(-60)))
        db.run(QStringLiteral("UPDATE sessions SET last_used_at = ? WHERE id = ?"), {isoTime(now), sessionId});
    Session s;
    s.shopId = q->value(1).toLongLong();
    s.employeeId = q->value(2).toLongLong();
    s.role = q->value(4).toString();
    s.name = fullName(q->value(5), q->value(6));
    return s;
}

namespace {

// The query behind both list, which passes no position, and since, which passes the one
// changes::since gives it, so both send employees in the same shape.
Result<QJsonArray> rows(Database &db, const Session &who, std::optional<qint64> after)
{
    return changes::rows(db, who.shopId, after, QStringLiteral("SELECT %1 FROM employees ").arg(kEmployeeColumns), QString(),
                         QStringLiteral("AND deleted_at IS NULL "), employeeJson);
}

} // namespace

Result<QJsonArray> list(Database &db, const Session &who)
{
    return rows(db, who, std::nullopt);
}

Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor)
{
    return changes::since(db, who, cursor, changes::kEmployee, [&](std::optional<qint64> after) { return rows(db, who, after); });
}

Result<QJsonObject> create(Database &db, const Session &who, Fields &body)
{
    const auto in = readEmployee(body);
    const QString password = body.textOr(QStringLiteral("password"), limits::kPassword);
    if (!in)
        return body.fault();
    auto id = addEmployee(db, who.shopId, in->first, in->last, in->email, in->role, password);
    if (!id.ok())
        return id.fault();
    // The answer is read back from the table, so it carries the id, the creation time and the
    // composed name as stored.
    auto e = fetch(db, who.shopId, *id);
    if (!e)
        return storageFault();
    if (!audit(db, who, QStringLiteral("create"), QStringLiteral("employee"), *id,
               QStringLiteral("Added %1 (%2)").arg(e->value(QStringLiteral("name")).toString(), in->role)))
        return storageFault();
    return *e;
}

Result<QJsonObject> update(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto before = fetch(db, who.shopId, id);
    if (!before)
        return Fault{http::NotFound, QStringLiteral("That employee does not exist.")};
    const auto in = readEmployee(body);
    if (!in)
        return body.fault();
    // The employee's own id is left out, so saving without changing the address is no conflict.
    const auto taken = emailTaken(db, who.shopId, in->email, id);
    if (!taken)
        return storageFault();
    if (*taken)
        return Fault{http::Conflict, QStringLiteral("An employee with this email already exists.")};
    // Only taking the admin role away needs the count. It still includes this employee, so 1 means
    // they are the last administrator.
    if (before->value(QStringLiteral("role")).toString() == QLatin1String("admin") && in->role != QLatin1String("admin")) {
        const auto admins = adminCount(db, who.shopId);
        if (!admins)
            return storageFault();
        if (*admins <= 1)
            return Fault{http::BadRequest, QStringLiteral("The shop needs at least one administrator.")};
    }
    const auto seq = changes::next(db, who.shopId);
    // The tests run left to right, so *seq is read only when a number was obtained. The same
    // number is used again below for the work orders.
    if (!seq
        || !db.run(QStringLiteral("UPDATE employees SET first_name = ?, last_name = ?, email = ?, email_key = ?, role = ?, updated_at = ?, "
                                  "change_seq = ? WHERE shop_id = ? AND id = ?"),
                   {in->first, in->last, in->email, emailKey(in->email), in->role, nowIso(), *seq, who.shopId, id}))
        return storageFault();
    auto e = fetch(db, who.shopId, id);
    if (!e)
        return storageFault();
    // Work orders show their technician's name, composed when listed.
    if (e->value(QStringLiteral("name")) != before->value(QStringLiteral("name"))
        && !changes::stamp(db, "work_orders", who.shopId, *seq, QStringLiteral("employee_id = ?"), {id}))
        return storageFault();
    if (!audit(db, who, QStringLiteral("update"), QStringLiteral("employee"), id,
               QStringLiteral("Edited %1").arg(e->value(QStringLiteral("name")).toString())))
        return storageFault();
    return *e;
}

Done remove(Database &db, const Session &who, qint64 id)
{
    const auto e = fetch(db, who.shopId, id);
    if (!e)
        return Fault{http::NotFound, QStringLiteral("That employee does not exist.")};
    // Comes before the writes below, which would also end the caller's own sessions.
    if (id == who.employeeId)
        return Fault{http::BadRequest, QStringLiteral("You can't delete your own account.")};
    if (e->value(QStringLiteral("role")).toString() == QLatin1String("admin")) {
        const auto admins = adminCount(db, who.shopId);
        if (!admins)
            return storageFault();
        if (*admins <= 1)
            return Fault{http::BadRequest, QStringLiteral("The shop needs at least one administrator.")};
    }
    // Kept as a former employee so work orders and logs still show the name; the list drops it.
    const auto seq = changes::next(db, who.shopId);
    // Each step runs only if the one before succeeded. The row and the tombstone carry the same
    // change number, and deleting the sessions signs the employee out everywhere.
    if (!seq
        || !db.run(QStringLiteral("UPDATE employees SET deleted_at = ?, updated_at = ?, change_seq = ? WHERE shop_id = ? AND id = ?"),
                   {nowIso(), nowIso(), *seq, who.shopId, id})
        || !changes::tombstone(db, who.shopId, changes::kEmployee, id, *seq)
        || !db.run(QStringLiteral("DELETE FROM sessions WHERE employee_id = ? AND shop_id = ?"), {id, who.shopId}))
        return storageFault();
    if (!audit(db, who, QStringLiteral("delete"), QStringLiteral("employee"), id,
               QStringLiteral("Removed %1").arg(e->value(QStringLiteral("name")).toString())))
        return storageFault();
    return done();
}

// Sets a new password without asking for the old one; the route lets only administrators in.
Done resetPassword(Database &db, const Session &who, qint64 id, Fields &body)
{
    const auto e = fetch(db, who.shopId, id);
    if (!e)
        return Fault{http::NotFound, QStringLiteral("That employee does not exist.")};
    const QString password = body.textOr(QStringLiteral("password"), limits::kPassword);
    if (!body.ok())
        return body.fault();
    if (auto f = checkPassword(password))
        return *f;
    const QString hash = passwords::hash(password);
    if (hash.isEmpty())
        return storageFault();
    // No change number is taken, unlike in update, because none of the columns sent to clients
    // changes. An administrator who resets their own password keeps their sessions, including the
    // one in use.
    if (!db.run(QStringLiteral("UPDATE employees SET password_hash = ?, updated_at = ? WHERE shop_id = ? AND id = ?"),
                {hash, nowIso(), who.shopId, id}))
        return storageFault();
    // A reset is for a lost or leaked password: whoever still holds a session of it is signed out.
    if (id != who.employeeId && !db.run(QStringLiteral("DELETE FROM sessions WHERE employee_id = ? AND shop_id = ?"), {id, who.shopId}))
        return storageFault();
    if (!audit(db, who, QStringLiteral("reset_password"), QStringLiteral("employee"), id,
               QStringLiteral("Reset the password of %1").arg(e->value(QStringLiteral("name")).toString())))
        return storageFault();
    return done();
}

// Unlike fetch, this does not filter on deleted_at, so a removed employee still has a name. An
// empty QVariant stands for no employee, an unknown id or a failed query.
QVariant employeeName(Database &db, qint64 shopId, const QVariant &employeeId)
{
    if (!employeeId.isValid() || employeeId.isNull())
        return QVariant();
    auto q = db.run(QStringLiteral("SELECT first_name, last_name FROM employees WHERE shop_id = ? AND id = ?"), {shopId, employeeId});
    if (!q || !q->next())
        return QVariant();
    return fullName(q->value(0), q->value(1));
}

// True only for current staff of the shop. A failed query also gives false, so an id that could
// not be checked is not accepted.
bool isEmployee(Database &db, qint64 shopId, qint64 employeeId)
{
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM employees WHERE shop_id = ? AND id = ? AND deleted_at IS NULL"), {shopId, employeeId});
    return v && v->toLongLong() > 0;
}

} // namespace accounts
