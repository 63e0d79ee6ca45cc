// HTTP-level tests of tavrel-server: each run starts the real binary on a free loopback port over
// a fresh database (SQLite file or a new PostgreSQL database) and talks to it as the client does.

#include "serverfixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace {

// The server's limit for the recalls service in this suite.
constexpr int kRecallsTimeoutMs = 1500;

using serverfixture::Answer;
using serverfixture::CliResult;

// Answers the first record with this id, or an empty object when there is none, so callers test
// isEmpty() for "not listed". A record without a numeric id reads as id 0; the tests therefore
// check that a created id is above 0 before they look for it here.
QJsonObject findById(const QJsonArray &list, qint64 id)
{
    for (const QJsonValue &v : list) {
        if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
            return v.toObject();
    }
    return {};
}

// The same search by a text field such as result_key or payment_key. The first match wins, and a
// record that lacks the field reads as an empty text, so it would match an empty key; an empty
// object again means "not found".
QJsonObject findByKey(const QJsonArray &list, const QString &field, const QString &key)
{
    for (const QJsonValue &v : list) {
        if (v.toObject().value(field).toString() == key)
            return v.toObject();
    }
    return {};
}

// Keeps the order of the list, so comparing the result with an expected list checks order as well
// as membership. A record without the field adds an empty text instead of being passed over, which
// makes such a comparison fail instead of hiding it.
QStringList keysOf(const QJsonArray &list, const QString &field)
{
    QStringList keys;
    for (const QJsonValue &v : list)
        keys << v.toObject().value(field).toString();
    return keys;
}

// Works on its own copy, so one base record can serve several variants. A value already there is
// replaced, and a change to QJsonValue::Undefined takes the key out of the object:
// sinceBringsIndirectChanges uses that to send an employee edit without the password.
QJsonObject withChanges(QJsonObject o, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Adds the record as the sender last saw it, under "base". The merge tests build both from the
// same object: a field whose value equals the one in base counts as untouched by this sender, and
// one that differs as the sender's edit.
QJsonObject withBase(QJsonObject body, const QJsonObject &base)
{
    body.insert(QStringLiteral("base"), base);
    return body;
}

// A work order as a client sends it back: its editable fields and its lines with their keys.
QJsonObject orderBody(const QJsonObject &o)
{
    // Built field by field instead of by copying the record: what the server derives
    // (order_number, total, the customer's and vehicle's copied fields) must not go back as if the
    // client had edited it.
    QJsonObject b;
    // A field the record lacks stays out of the body too, because inserting an undefined value
    // adds nothing. A field that is null is sent as null, so the body can tell "empty" from "not
    // there".
    for (const char *k : {"vehicle_id", "employee_id", "status", "complaint", "diagnosis", "repair", "labor", "advisor_notes", "technician_notes",
                          "mileage"})
        b.insert(QLatin1String(k), o.value(QLatin1String(k)));
    QJsonArray lines;
    // Lines are matched by line_key when a work order is saved, so the row id is dropped and the
    // key is kept. Losing the key here would turn each resent line into a new one and break the
    // merge tests that compare keys.
    for (const QJsonValue &v : o.value(QStringLiteral("parts_lines")).toArray()) {
        QJsonObject line = v.toObject();
        line.remove(QStringLiteral("id"));
        lines.append(line);
    }
    b.insert(QStringLiteral("parts_lines"), lines);
    return b;
}

// Makes one part line. An empty key sends no line_key at all, and workOrderLinesMergeByKey uses
// that to have the server name the line itself; line("a", 1, 10) gives key "a", description "Part
// a" and a price of 1 x 10.
QJsonObject line(const char *key, double quantity, double unitCost)
{
    QJsonObject l{{"description", QStringLiteral("Part %1").arg(QLatin1String(key))}, {"quantity", quantity}, {"unit_cost", unitCost},
                  {"line_type", "part"}};
    // Looks at the first character, so the empty text counts as "no key". The pointer itself must
    // not be null.
    if (*key)
        l.insert("line_key", QLatin1String(key));
    return l;
}

// Two calls with the same key and amount give equal objects, the fixed paid_at included.
// paymentsFromTwoPcs needs this: it sends a newly built payment as part of its base and expects it
// to match the one stored before.
QJsonObject payment(const char *key, double amount)
{
    return QJsonObject{{"payment_key", key}, {"amount", amount}, {"method", "cash"}, {"reference", QJsonValue::Null},
                       {"notes", QJsonValue::Null}, {"paid_at", "2024-05-01T15:00:00.000Z"}};
}

// An image encoded as the client encodes photos (JPEG) and signatures (PNG); the colour tells
// one upload from another.
QByteArray encoded(const char *format, QColor colour, int width = 64, int height = 48)
{
    // The pixels need not mean anything, but the result has to be a picture a decoder accepts,
    // because uploads are checked for being real images. The encoder is chosen by the format's
    // name.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    // The temporary painter is gone at the end of this statement, so it has finished with the
    // image before save() reads it. A 64 x 48 image gets a black 32 x 24 corner, so it is not one
    // flat colour.
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::black);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// Builds the text form in which uploads travel: "oil" as text/plain becomes
// data:text/plain;base64,b2ls. The type is a mere claim and need not fit the bytes; tests send PNG
// bytes as image/jpeg to see which of the two the server believes.
QString dataAddress(const char *mime, const QByteArray &bytes)
{
    return QStringLiteral("data:%1;base64,").arg(QLatin1String(mime)) + QString::fromLatin1(bytes.toBase64());
}

// Compared with a full list of names, this catches a field too many as well as one missing.
// Sorting here keeps the comparison independent of the order in which the object lists its keys.
QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// A stand-in for an outside service on a loopback port (a vPIC "DecodeVinValues" decoder, a
// recalls-by-vehicle service): answers each request as told for what it asks about (its key),
// badly, late or not at all, and records what it was asked.
class FakeService : public QObject {
public:
    // Answer and Garbage both come with status 200, so just the body tells them apart; Fail is a
    // 500, HangUp drops the connection without a byte, Silent leaves it open without a byte, and
    // Late sends a good answer after the time set with setLateBy().
    enum class Mode { Answer, Fail, Garbage, HangUp, Silent, Late };
    using KeyOf = QString (*)(const QUrl &target);

    // keyOf picks out of a request target the text under which set() stores an answer, which lets
    // one class stand in for both services: the VIN is the last part of the path, the model is a
    // query parameter.
    FakeService(const char *path, KeyOf keyOf) : m_path(QString::fromLatin1(path)), m_keyOf(keyOf) {}

    // Begins to listen and must run before base() is used, as the port is known only afterwards.
    // The service lives in the test's own thread, so it replies while the test runs an event loop,
    // as QTRY_ macros and QSignalSpy::wait() do.
    bool start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so they are
            // taken until none is left. Each socket deletes itself once it is disconnected.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port, so runs side by side do not collide; base()
        // reads back which one it was.
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + m_path); }
    // A later call for the same key replaces the earlier one, so a test can make the service fail
    // first and answer afterwards, as recallCheck does. A key that was not set gets Fail. Keys are
    // compared exactly, upper and lower case included.
    void set(const QString &key, Mode mode, const QByteArray &answer = {}) { m_modes.insert(key, {mode, answer}); }
    void setLateBy(int ms) { m_lateMs = ms; }

    // The evidence for "the service was asked" or "the answer was reused". A request is noted
    // before its mode is applied, so one that is dropped or left without an answer counts as well;
    // tests clear the list just before the step they measure.
    QStringList asked; // request targets, path and query

private:
    // Runs once per arrival of data. The request may come in pieces, so what has come so far is
    // kept on the socket itself and nothing is answered until the blank line that ends the headers
    // is there; these requests have no body to wait for.
    void serve(QTcpSocket *s)
    {
        QByteArray request = s->property("request").toByteArray() + s->readAll();
        s->setProperty("request", request);
        if (!request.contains("\r\n\r\n"))
            return;
        // From "GET /recalls/recallsByVehicle?make=x HTTP/1.1" this takes the middle part.
        // value(1) gives an empty target for a line without spaces instead of going past the end
        // of the list.
        const QByteArray target = request.left(request.indexOf("\r\n")).split(' ').value(1);
        asked.append(QString::fromLatin1(target));
        // A key without a prepared answer is treated as a failing service, so a test that asks for
        // something unexpected gets a quick 500 and not a wait for a time limit.
        const auto [mode, answer] = m_modes.value(m_keyOf(QUrl(QString::fromLatin1(target))), {Mode::Fail, QByteArray()});
        switch (mode) {
        case Mode::Answer: reply(s, "200 OK", answer); break;
        case Mode::Fail: reply(s, "500 Internal Server Error", R"({"Message":"failed"})"); break;
        case Mode::Garbage: reply(s, "200 OK", "<html>Service Unavailable</html>"); break;
        // Closes at once and discards what is unsent: the asking side sees a lost connection, not
        // an HTTP error, which is a different path from Fail.
        case Mode::HangUp: s->abort(); break;
        case Mode::Silent: break;
        case Mode::Late:
            // The socket is the timer's context, so the function is not run once the socket is
            // deleted. The state check covers the moment in between, when the other side has gone
            // but the socket still exists, which is the usual case once the server's limit has
            // passed.
            QTimer::singleShot(m_lateMs, s, [s, answer] {
                if (s->state() == QAbstractSocket::ConnectedState)
                    reply(s, "200 OK", answer);
            });
            break;
        }
    }
    // Writes a whole HTTP answer with its exact length, for example Content-Length: 20 for the
    // body of Fail. disconnectFromHost() waits until the written bytes are out before it closes,
    // so the body is not cut off.
    static void reply(QTcpSocket *s, const QByteArray &status, const QByteArray &body)
    {
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QString m_path;
    KeyOf m_keyOf;
    int m_lateMs = 0;
    QTcpServer m_server;
    // Answers by key, each with its body; Fail, Garbage, HangUp and Silent ignore the body given.
    QHash<QString, std::pair<Mode, QByteArray>> m_modes;
};

// The path of /api/vehicles/DecodeVinValues/X?format=json ends in X, since QUrl::path() leaves the
// query out. The server asks in capitals, so answers must be set under the upper-case VIN.
QString vinAsked(const QUrl &target)
{
    return target.path().section(QLatin1Char('/'), -1);
}

// Decoded fully, so a model with spaces, sent as "Civic%20Si", matches the plain "Civic Si" given
// to set(). Year and make are not looked at: two vehicles of one model share one prepared answer.
QString modelAsked(const QUrl &target)
{
    return QUrlQuery(target).queryItemValue(QStringLiteral("model"), QUrl::FullyDecoded);
}

} // namespace

// One server process and one database serve the whole class, and Qt Test runs the slots in the
// order they are declared, with a _data slot giving the rows of the test after it. Records pile up
// from test to test, so a test compares with a count or a list it took itself, or makes its own
// customer, vehicle or shop. Moving a slot is safe only where no later one leans on the state it
// leaves; the notes below name such places.
class TestServer : public QObject {
    Q_OBJECT

private slots:
    // Creates both shops by the command line, starts the server and makes the records, sessions
    // and ids the members below hold. The other tests read those members without checking them
    // again.
    void initTestCase();
    void cleanupTestCase();

    void createShopNeedsLongPassword();
    void createShopWithOneWordAdminName();
    void health();
    void databaseTroubleIsTemporary();
    void answersAreNotCached();
    void login_data();
    void login();
    void loginThrottle();
    void loginUnderAttack_data();
    void loginUnderAttack();
    void loginUnknownEmailLikeWrongPassword();
    void tokenRejected_data();
    void tokenRejected();
    void roleRefused_data();
    void roleRefused();
    void technicianEditsOwnWorkOrder();
    void otherShopInvisible_data();
    void otherShopInvisible();
    // Expects shop B to have no vehicles and no work orders at all, so it has to run before the
    // first test that creates one there.
    void otherShopReferencesRefused();
    void recordLifecycle_data();
    void recordLifecycle();
    // Also creates shop B's first work orders and expects the numbers 1001 and 1002, so a test
    // that adds a work order to shop B belongs after it.
    void workOrderDerivedFields();
    void workOrderKeepsCopiesWhenVehicleGoes();
    void workOrderDropsCopiesWhenVehicleTakenOff();
    void workOrderOfFormerEmployee();
    void inspectionReplacedByKey();
    void technicianOmitsResult_data();
    void technicianOmitsResult();
    void paymentsReplacedByKey();
    void idempotentRetry();
    void idempotencyKeyChecksBody();
    void errorCodes_data();
    void errorCodes();
    void paymentsFromTwoPcs();
    void workOrderMerge_data();
    void workOrderMerge();
    void workOrderLinesMergeByKey();
    void inspectionResultsFromTwoPcs();
    void recordMerge_data();
    void recordMerge();
    void moneyIsExact_data();
    void moneyIsExact();
    void badInput_data();
    void badInput();
    void failedChangeLeavesNothing();
    void missingOrNullText_data();
    void missingOrNullText();
    void numberRange_data();
    void numberRange();
    void refreshAnswers_data();
    void refreshAnswers();
    void listedWorkOrderReadsLikeTheSavedOne();
    void sinceBringsOnlyChanges_data();
    void sinceBringsOnlyChanges();
    void sinceBringsIndirectChanges_data();
    void sinceBringsIndirectChanges();
    void sinceFallsBackToFull_data();
    void sinceFallsBackToFull();
    void sinceOnMineDropsReassigned();
    void sinceAfterTombstonesPurged();
    // Expects shop A as it was created: no logo yet and the setup not completed. Tests that change
    // either belong after it.
    void shopWrites();
    void auditLogRecordsChanges();
    void auditLogLimit_data();
    void auditLogLimit();
    void inspectionSummary_data();
    void inspectionSummary();
    void inspectionSummaryPeriod_data();
    void inspectionSummaryPeriod();
    void serverStorage();
    // Resets the service writer's password, which ends the session in m_writerA, and then stores a
    // new token there. If it stops halfway, the tests after it that act as the writer are refused.
    void employeeRules();
    void decodeVin_data();
    void decodeVin();
    void decodeVinHoldsUpNoOne();
    void recallCheck_data();
    void recallCheck();
    void recallAnswersReused_data();
    void recallAnswersReused();
    void recallCheckRefused_data();
    void recallCheckRefused();
    void recallCheckTravelsWithWorkOrder();
    void recallCheckHoldsUpNoOne();
    void declinedWork();
    void resolveDeclinedWork();
    void fieldLimits_data();
    void fieldLimits();
    void rawBody_data();
    void rawBody();
    void technicianOfTheShop_data();
    void technicianOfTheShop();
    void overlongSignInEmail_data();
    void overlongSignInEmail();
    void attachmentsOfAnotherShop_data();
    void attachmentsOfAnotherShop();
    void uploadRefused_data();
    void uploadRefused();
    void fileDownload_data();
    void fileDownload();
    void largestFileGoesThrough();
    void photosKeepTheirFinding();
    void signaturesNewestOfKind();
    void attachmentChangesAudited();
    void deletedWorkOrderTakesAttachments();
    void checklistOrder();
    void deletedChecklistItemLeavesInspections();
    // Uses the doomed shop while it still exists, so it has to stay before
    // deleteShopTakesOnlyItsOwn, which removes that shop for good.
    void deleteShopRefused_data();
    void deleteShopRefused();
    void deleteShopTakesOnlyItsOwn();
    // Stops the server: last.
    void sigtermExitsCleanly();


private:
    // Runs the server binary for one command and waits for it. The password goes in through the
    // environment, or through standard input when passwordOnStdin is set, and is not among the
    // arguments.
    CliResult cli(const QStringList &args, const QByteArray &password, bool passwordOnStdin = false);
    QStringList dbArgs() const;
    // For bodies that are valid JSON; the default, an undefined value, is for requests such as GET
    // and DELETE that carry none. Extra headers are sent along, an Idempotency-Key for example.
    Answer call(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body = QJsonValue::Undefined,
                const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // Sends the bytes as they are, which is the way to send broken JSON, repeated keys or another
    // content type. call() ends up here too.
    Answer callRaw(const QByteArray &method, const QString &path, const QString &token, const QByteArray &raw,
                   const QList<QPair<QByteArray, QByteArray>> &headers = {});
    QString loginAs(const QString &email, const QString &password);
    qint64 makeCustomer(const QString &first, const QString &last);
    qint64 makeVehicle(qint64 customerId);
    qint64 makeWorkOrder(qint64 vehicleId, const QJsonValue &employeeId);
    // A work order on a new vehicle of m_customer with these fields; none for an empty object.
    qint64 orderForVehicle(const QJsonObject &vehicle);
    // A work order on the vehicle with an inspection whose results have the given decisions,
    // keyed by decision; answers the results' ids by key.
    QHash<QString, qint64> inspectWithDecisions(qint64 vehicleId, const QStringList &decisions, const QString &token);
    // Fills in {customer}, {order} and the like. Data rows hold the placeholders, so the table
    // reads the same in every run while the ids come from the members when the row is run.
    QString substitute(QString path) const;
    // GET path?since=cursor; and the cursor such a call gives now.
    Answer since(const QString &path, const QString &cursor, const QString &token);
    // Asks with an empty cursor, which the server answers with the full list and a cursor that can
    // be continued from this moment.
    QString cursorOf(const QString &path, const QString &token);
    // Runs a statement on the server's database behind its back.
    bool onServerDatabase(const QString &sql);
    // The first value a query on the server's database answers; nullopt when it fails.
    std::optional<QVariant> valueOnServerDatabase(const QString &sql);
    // A photo, a file and a signature on m_order, made once, for the tests that only address them.
    bool ensureAttachments();

    // A shop of its own with an administrator and a technician signed in, and rows in every table
    // that holds a shop's records.
    struct FilledShop {
        // Stays 0 until the shop is complete, which is how ensureDeletionShops() tells a shop that
        // still has to be made.
        qint64 id = 0;
        // Sessions of the shop's administrator and of its technician. The deletion tests need
        // both: one who may delete the shop and one who may not.
        QString admin, tech; // tokens
        QString adminEmail;
    };
    // slug goes into the e-mail addresses and the Idempotency-Key, so it has to differ between
    // shops; name is what GET /shop answers later. Returns a shop with id 0 when a step failed.
    FilledShop fillShop(const QString &name, const QString &slug);
    // Two such shops for the deletion tests, made once: one to delete, one that must stay whole.
    bool ensureDeletionShops();
    // The tables of the server's schema that have a shop_id column, by name.
    QStringList shopTables();
    // How many rows the shop has in each of those tables, and in shops; -1 where counting failed.
    QMap<QString, qint64> rowsOfShop(qint64 shopId);
    // The id of the shop's newest audit entry; 0 when there is none. The log answers at most 500
    // entries, so counting them shows nothing once a shop has more.
    qint64 newestAuditId(const QString &token);

    // A shop of its own for the inspection summary, made once: two technicians and inspections of
    // known dates and results (see ensureSummaryShop).
    struct SummaryShop {
        // The session with which the summary is read and the inspections are saved. It also marks
        // the shop as made: ensureSummaryShop() does nothing more once it is set.
        QString admin;
        qint64 abe = 0, tina = 0;
    };
    bool ensureSummaryShop();
    // An inspection by the technician (null: none) on a new work order of the summary shop,
    // then dated behind the server's back; an invalid completed leaves completed_at as saved.
    bool summaryInspection(const QJsonValue &technician, const QString &status, const QJsonArray &results, const QDateTime &started,
                           const QDateTime &completed);

    // Data directory of the server and of the command line; in a SQLite run the database file is
    // in it as well. It is removed with its contents when the test object goes.
    QTemporaryDir m_dir;
    QString m_bin;
    serverfixture::ThrowawayPostgres m_pg; // for the PostgreSQL run
    // Empty for a SQLite run. dbArgs(), shopTables(), databaseTroubleIsTemporary() and
    // serverStorage() choose their branch by this, so it has to be set before the first command is
    // run.
    QString m_dbUrl;
    // Runs from initTestCase() until sigtermExitsCleanly() ends it; cleanupTestCase() stops it in
    // runs that do not get that far.
    QProcess m_server;
    // Address with the port the server really got, read from the line it prints when it listens,
    // since it is started on port 0.
    QUrl m_base;
    QNetworkAccessManager m_nam;
    // Created with the object but listening only after start(). The path given here is part of the
    // URL the server is told, so the requests it makes begin with it.
    FakeService m_decoder{"/api/vehicles", vinAsked};
    FakeService m_recalls{"/recalls/recallsByVehicle", modelAsked};

    // Tokens of shop A's administrator, service writer and technician, and of shop B's
    // administrator. The tests about roles and shops are built on these four.
    QString m_adminA, m_writerA, m_techA, m_adminB;
    // Employee ids that belong to the three tokens of shop A.
    qint64 m_techId = 0, m_writerId = 0, m_adminAId = 0;
    // Shared records of shop A. m_order is assigned to no one and m_myOrder to the technician, so
    // one shows what a technician may not edit and the other what they may.
    qint64 m_customer = 0, m_vehicle = 0, m_order = 0, m_myOrder = 0;
    // m_photo and m_file stay 0 until ensureAttachments() has run; m_item is made in
    // initTestCase().
    qint64 m_photo = 0, m_file = 0, m_item = 0;
    // Both shops are filled alike, so the one that stays shows for each table that the deletion
    // took the other shop's rows alone.
    FilledShop m_doomed, m_kept;
    SummaryShop m_summary;
};

// ---------------------------------------------------------------- fixture

CliResult TestServer::cli(const QStringList &args, const QByteArray &password, bool passwordOnStdin)
{
    using serverfixture::PasswordVia;
    // Both ways of passing the password lead through here, and initTestCase() uses one for each of
    // its two shops, so both are exercised in a full run.
    return serverfixture::runCommand(m_bin, args, password, passwordOnStdin ? PasswordVia::Stdin : PasswordVia::Environment);
}

// Shared by create-shop and serve, so the command line and the server work on the same database.
// Without --database the data directory alone decides.
QStringList TestServer::dbArgs() const
{
    QStringList a{QStringLiteral("--data-dir"), m_dir.path()};
    if (!m_dbUrl.isEmpty())
        a << QStringLiteral("--database") << m_dbUrl;
    return a;
}

// Sends one request and waits for its answer, so a test reads as a straight sequence of steps.
// Requests that must overlap, as in recallCheckHoldsUpNoOne, go through m_nam directly.
Answer TestServer::callRaw(const QByteArray &method, const QString &path, const QString &token, const QByteArray &raw,
                           const QList<QPair<QByteArray, QByteArray>> &headers)
{
    return serverfixture::read(serverfixture::send(m_nam, m_base, method, path, token, raw, headers));
}

// Differs from callRaw() only in turning the value into bytes first, so a test with a well-formed
// body and one with a broken body go through the same sending code.
Answer TestServer::call(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body,
                        const QList<QPair<QByteArray, QByteArray>> &headers)
{
    return callRaw(method, path, token, serverfixture::jsonBytes(body), headers);
}

// An empty result means the sign-in was refused, for whatever reason; the callers check for that.
// A refusal here counts against the test's usual loopback address, which is why tests that fail
// sign-ins on purpose mostly use loginFrom().
QString TestServer::loginAs(const QString &email, const QString &password)
{
    const Answer a = call("POST", QStringLiteral("/employees/login"), QString(),
                          QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    return a.status == 200 ? a.obj().value(QStringLiteral("token")).toString() : QString();
}

qint64 TestServer::makeCustomer(const QString &first, const QString &last)
{
    return call("POST", QStringLiteral("/customers"), m_adminA,
                QJsonObject{{"first_name", first}, {"last_name", last}, {"phone", "555-0100"}, {"email", "c@example.com"}})
        .id();
}

// The year, make, model and VIN set here are what the work-order and declined-work tests expect to
// find copied, for example 2016 as the year.
qint64 TestServer::makeVehicle(qint64 customerId)
{
    return call("POST", QStringLiteral("/vehicles"), m_adminA,
                QJsonObject{{"customer_id", customerId}, {"year", 2016}, {"make", "Nissan"}, {"model", "Altima"}, {"vin", "1N4AL3AP5GC123456"}})
        .id();
}

// Created by the service writer, as a technician may not create work orders. employeeId is a JSON
// value so that null can mean "assigned to no one". The labor of 100 is what the merge test's
// "less than a cent" row compares with.
qint64 TestServer::makeWorkOrder(qint64 vehicleId, const QJsonValue &employeeId)
{
    return call("POST", QStringLiteral("/work-orders"), m_writerA,
                QJsonObject{{"vehicle_id", vehicleId}, {"employee_id", employeeId}, {"status", "open"}, {"labor", 100}})
        .id();
}

qint64 TestServer::orderForVehicle(const QJsonObject &vehicle)
{
    // Stays null for an empty object, so recallCheckRefused can check a work order that has no
    // vehicle at all.
    QJsonValue vehicleId = QJsonValue::Null;
    if (!vehicle.isEmpty())
        vehicleId = call("POST", QStringLiteral("/vehicles"), m_adminA, withChanges(vehicle, {{"customer_id", m_customer}})).id();
    // The body names no technician, so the work order belongs to no one and a technician's recall
    // check on it shows that checking does not need the right to edit.
    return call("POST", QStringLiteral("/work-orders"), m_writerA, QJsonObject{{"vehicle_id", vehicleId}, {"status", "open"}}).id();
}

QHash<QString, qint64> TestServer::inspectWithDecisions(qint64 vehicleId, const QStringList &decisions, const QString &token)
{
    // Each call makes a work order of its own, so two calls for one vehicle give two separate
    // inspections, which resolveDeclinedWork uses.
    const qint64 order = makeWorkOrder(vehicleId, QJsonValue::Null);
    QJsonArray results;
    // The decision doubles as the result's key, so the caller can ask the returned hash for
    // "declined". Decisions in one call must therefore differ, as two results may not share a key.
    for (const QString &d : decisions)
        results.append(QJsonObject{{"result_key", d}, {"category", "Brakes"}, {"name", "Front pads " + d}, {"condition", "red"},
                                   {"recommendation", "Replace pads"}, {"estimate", 180.5}, {"decision", d}});
    // The token has to be one that may decide: from a technician, a new result is stored as
    // pending whatever decision it carries.
    const Answer a = call("PUT", QStringLiteral("/work-orders/%1/inspection").arg(order), token,
                          QJsonObject{{"status", "completed"}, {"results", results}});
    QHash<QString, qint64> ids;
    for (const QJsonValue &r : a.obj().value("results").toArray())
        ids.insert(r.toObject().value("result_key").toString(), r.toObject().value("id").toInteger());
    // The work order's id travels in the same hash under a name that is no decision, which spares
    // a second return value.
    ids.insert(QStringLiteral("work_order"), order);
    return ids;
}

// The path comes as a copy and all placeholders are tried, whichever it holds. {photo} and {file}
// turn into 0 until ensureAttachments() has made them, so a test using them calls that first.
QString TestServer::substitute(QString path) const
{
    path.replace(QLatin1String("{customer}"), QString::number(m_customer));
    path.replace(QLatin1String("{vehicle}"), QString::number(m_vehicle));
    path.replace(QLatin1String("{order}"), QString::number(m_order));
    path.replace(QLatin1String("{mine}"), QString::number(m_myOrder));
    path.replace(QLatin1String("{tech}"), QString::number(m_techId));
    path.replace(QLatin1String("{photo}"), QString::number(m_photo));
    path.replace(QLatin1String("{file}"), QString::number(m_file));
    path.replace(QLatin1String("{item}"), QString::number(m_item));
    return path;
}

// The cursor is percent-encoded because it is foreign text in a query: the tests also send values
// with spaces. An empty one gives "?since=", which is how a client without a cursor asks.
Answer TestServer::since(const QString &path, const QString &cursor, const QString &token)
{
    return call("GET", path + QStringLiteral("?since=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor)), token);
}

// An empty result means the server gave no cursor. Tests take the cursor just before the change
// they want to see, since anything before it does not come back.
QString TestServer::cursorOf(const QString &path, const QString &token)
{
    return since(path, QString(), token).obj().value("cursor").toString();
}

// Success means the statement ran, whether or not it returned rows, so an UPDATE and an INSERT
// count as done. How many rows they touched is not told.
bool TestServer::onServerDatabase(const QString &sql)
{
    return valueOnServerDatabase(sql).has_value();
}

// Three outcomes are kept apart: nullopt when the statement failed, an empty QVariant when it ran
// without a row, and the first column of the first row otherwise.
std::optional<QVariant> TestServer::valueOnServerDatabase(const QString &sql)
{
    const std::optional<QVariantList> rows = serverfixture::firstColumn(m_dir.path(), m_dbUrl, sql);
    if (!rows)
        return std::nullopt;
    // Without this distinction onServerDatabase() would take every UPDATE for a failure, as an
    // UPDATE brings no row.
    return rows->isEmpty() ? QVariant() : rows->first();
}

bool TestServer::ensureAttachments()
{
    // The photo is the first thing made, so its id tells whether this has run. The tests need the
    // three attachments to stay, so they are not made again for each row.
    if (m_photo > 0)
        return true;
    // They hang on m_order and not on m_myOrder: attachmentsOfAnotherShop expects the latter to
    // have no photos.
    const QString base = QStringLiteral("/work-orders/%1").arg(m_order);
    m_photo = call("POST", base + "/photos", m_techA, QJsonObject{{"image", dataAddress("image/jpeg", encoded("JPEG", Qt::red))}, {"caption", QJsonValue::Null}}).id();
    m_file = call("POST", base + "/files", m_techA,
                  QJsonObject{{"file", dataAddress("application/octet-stream", "%PDF-1.4\n%%EOF\n")}, {"name", "scan.pdf"}}).id();
    // The signature is asked for by its kind and not by an id, so its status is checked here
    // instead of keeping a number.
    const Answer signature = call("POST", base + "/signatures", m_writerA,
                                  QJsonObject{{"kind", "total_due"}, {"image", dataAddress("image/png", encoded("PNG", Qt::blue))}, {"signed_name", "Maria"}});
    return m_photo > 0 && m_file > 0 && signature.status == 201;
}

// The deletion tests' passwords, the same in both of their shops.
const char *const kShopAdminPassword = "owner-password";
// Also sent with the administrator's token by deleteShopRefused, to show that the password of
// another employee of the same shop does not confirm a deletion.
const char *const kShopTechPassword = "wrench-password";

// Walks through the API as a shop would, in an order the references force: staff before the work
// order assigned to them, the part before the job that uses it, the library before its entry and
// the entry before its file. A new table with a shop_id needs a row made here, otherwise
// deleteShopTakesOnlyItsOwn reports it as left empty.
TestServer::FilledShop TestServer::fillShop(const QString &name, const QString &slug)
{
    FilledShop shop;
    shop.adminEmail = QStringLiteral("owner@%1.test").arg(slug);
    const CliResult made = cli(QStringList{QStringLiteral("create-shop")} + dbArgs()
                                   + QStringList{"--name", name, "--admin-name", "Olga Owner", "--admin-email", shop.adminEmail},
                               kShopAdminPassword);
    // Without the shop there is no session, and the steps below would only fail one after another.
    if (made.exitCode != 0)
        return {};
    // The command prints nothing but the id, so its output can be read as a number directly.
    shop.id = made.out.trimmed().toLongLong();
    shop.admin = loginAs(shop.adminEmail, QLatin1String(kShopAdminPassword));
    const QString techEmail = QStringLiteral("wrench@%1.test").arg(slug);
    const qint64 techId = call("POST", "/employees", shop.admin,
                               QJsonObject{{"first_name", "Walt"}, {"last_name", "Wrench"}, {"email", techEmail}, {"role", "technician"},
                                           {"password", kShopTechPassword}})
                              .id();
    shop.tech = loginAs(techEmail, QLatin1String(kShopTechPassword));

    // Sent with a key, so an idempotency answer is kept too.
    const qint64 customer = call("POST", "/customers", shop.admin, QJsonObject{{"first_name", "Carla"}, {"last_name", name}},
                                 {{"Idempotency-Key", slug.toUtf8() + "-customer"}})
                                .id();
    // A deleted one leaves a tombstone.
    const qint64 gone = call("POST", "/customers", shop.admin, QJsonObject{{"first_name", "Gone"}, {"last_name", "Soon"}}).id();
    // The customer is made only to be deleted: the record of a deletion is a row of the shop too,
    // and it must go with the shop.
    const bool tombstone = call("DELETE", QStringLiteral("/customers/%1").arg(gone), shop.admin).status == 204;
    const qint64 vehicle = call("POST", "/vehicles", shop.admin,
                                QJsonObject{{"customer_id", customer}, {"year", 2012}, {"make", "Honda"}, {"model", "Civic"}})
                               .id();
    const qint64 part = call("POST", "/inventory", shop.admin, QJsonObject{{"description", "Oil filter"}, {"unit_cost", 6.5}}).id();
    const qint64 job = call("POST", "/jobs", shop.admin,
                            QJsonObject{{"name", "Oil change"}, {"labor_hours", 0.5},
                                        {"parts", QJsonArray{QJsonObject{{"description", "Oil filter"}, {"inventory_id", part}}}}})
                           .id();
    const qint64 item = call("POST", "/inspection-items", shop.admin, QJsonObject{{"category", "Fluids"}, {"name", "Oil level"}}).id();
    // Assigned to the technician, because the inspection below is saved with the technician's
    // token and a technician may not inspect someone else's work order.
    const qint64 order = call("POST", "/work-orders", shop.admin,
                              QJsonObject{{"vehicle_id", vehicle}, {"employee_id", techId}, {"status", "open"},
                                          {"parts_lines", QJsonArray{line("a", 1, 6.5)}}})
                             .id();
    const QString base = QStringLiteral("/work-orders/%1").arg(order);
    // Pays exactly the one line of the order, 1 x 6.5.
    const bool paid = call("PUT", base + "/payments", shop.admin, QJsonObject{{"payments", QJsonArray{payment("p1", 6.5)}}}).status == 200;
    const bool inspected =
        call("PUT", base + "/inspection", shop.tech,
             QJsonObject{{"status", "completed"},
                         {"results", QJsonArray{QJsonObject{{"result_key", "r1"}, {"item_id", item}, {"category", "Fluids"}, {"name", "Oil level"},
                                                            {"condition", "green"}}}}})
            .status == 200;
    // Attachments go in through the technician and the signature through the administrator; the
    // rows count for the shop either way.
    const bool photo = call("POST", base + "/photos", shop.tech, QJsonObject{{"image", dataAddress("image/jpeg", encoded("JPEG", Qt::green))}})
                           .status == 201;
    const bool file = call("POST", base + "/files", shop.tech,
                           QJsonObject{{"file", dataAddress("application/pdf", "%PDF-1.4\n%%EOF\n")}, {"name", "estimate.pdf"}})
                          .status == 201;
    const bool signature = call("POST", base + "/signatures", shop.admin,
                                QJsonObject{{"kind", "total_due"}, {"image", dataAddress("image/png", encoded("PNG", Qt::blue))}})
                               .status == 201;
    // The time clock: a punch, a fixed entry with its history, a pay rate and the shop's settings.
    const bool punched = call("POST", "/timeclock/in", shop.tech, QJsonObject{{"work_order_id", order}}).status == 201;
    const bool timeAdded = call("POST", "/timeclock/entries", shop.admin,
                                QJsonObject{{"employee_id", techId}, {"clock_in", "2024-01-02T14:00:00Z"}, {"clock_out", "2024-01-02T18:00:00Z"},
                                            {"reason", "Paper time card"}})
                               .status == 201;
    // The rate is addressed by employee, so the technician has to exist by now.
    const bool rated = call("PUT", QStringLiteral("/timeclock/pay-rates/%1").arg(techId), shop.admin, QJsonObject{{"hourly_rate", 21.5}}).status == 200;
    const bool clockSet = call("PUT", "/timeclock/settings", shop.admin, QJsonObject{{"week_starts_on", 1}}).status == 200;
    // The libraries: a transmission with a spec row, a library with an entry and its file.
    const qint64 transmission = call("POST", "/transmissions", shop.admin, QJsonObject{{"name", "4T-65D"}}).id();
    const bool specRow = call("POST", QStringLiteral("/transmissions/%1/bands").arg(transmission), shop.admin, QJsonObject{{"band_name", "2-1"}})
                             .status == 201;
    const qint64 library = call("POST", "/libraries", shop.admin, QJsonObject{{"name", "Paint Codes"}}).id();
    const qint64 entry = call("POST", QStringLiteral("/libraries/%1/entries").arg(library), shop.admin, QJsonObject{{"title", "White"}}).id();
    const bool entryFile = call("POST", QStringLiteral("/library-entries/%1/attachments").arg(entry), shop.admin,
                                QJsonObject{{"file", dataAddress("application/pdf", "%PDF-1.4\n%%EOF\n")}, {"name", "chart.pdf"}})
                               .status == 201;
    // Everything is judged at the end. One failed step gives back an empty shop, so a deletion
    // test stops at its first check and does not go on to count rows in a half-filled shop.
    if (shop.admin.isEmpty() || shop.tech.isEmpty() || customer <= 0 || !tombstone || vehicle <= 0 || part <= 0 || job <= 0 || item <= 0
        || order <= 0 || !paid || !inspected || !photo || !file || !signature || transmission <= 0 || !specRow || entry <= 0 || !entryFile
        || !punched || !timeAdded || !rated || !clockSet)
        return {};
    return shop;
}

// The two shops are made separately, so a failure with the second does not make the first again,
// which would fail on the e-mail already taken. After the deletion m_doomed keeps its id, so
// calling this again does not bring the shop back.
bool TestServer::ensureDeletionShops()
{
    if (m_doomed.id == 0)
        m_doomed = fillShop(QStringLiteral("Doomed Auto"), QStringLiteral("doomed"));
    if (m_kept.id == 0)
        m_kept = fillShop(QStringLiteral("Kept Auto"), QStringLiteral("kept"));
    return m_doomed.id > 0 && m_kept.id > 0;
}

// Reads the tables from the database's own schema, so a table added later is covered without a
// change here. The names are joined into one text because valueOnServerDatabase() gives just one
// value. A failed query gives an empty list.
QStringList TestServer::shopTables()
{
    // SQLite has no information_schema, so the first query looks for the column in each table's
    // description; the second asks PostgreSQL's catalogue for the tables of the current schema.
    // Both sort by name.
    const auto names = valueOnServerDatabase(
        m_dbUrl.isEmpty() ? QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT m.name FROM sqlite_master m WHERE m.type = 'table' "
                                           "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'shop_id') ORDER BY m.name)")
                          : QStringLiteral("SELECT string_agg(CAST(table_name AS TEXT), ',' ORDER BY table_name) FROM information_schema.columns "
                                           "WHERE table_schema = current_schema() AND column_name = 'shop_id'"));
    return names ? names->toString().split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
}

// A count per table, so two calls can be compared as a whole before and after a request. A table
// that gains or loses a row shows up by its name.
QMap<QString, qint64> TestServer::rowsOfShop(qint64 shopId)
{
    QMap<QString, qint64> rows;
    auto count = [&](const QString &table, const char *column) {
        // Table names come from the schema itself, the id is a number.
        const auto n = valueOnServerDatabase(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(table, QLatin1String(column)).arg(shopId));
        // -1 equals no real count, so a query that failed cannot pass for "no rows left" in a
        // comparison.
        rows.insert(table, n ? n->toLongLong() : -1);
    };
    for (const QString &table : shopTables())
        count(table, "shop_id");
    // The shop's own row is found by id, as that table is not among those with a shop_id; it is 1
    // for a living shop and 0 for a deleted one.
    count(QStringLiteral("shops"), "id");
    return rows;
}

// Taken before and after a refused request, it shows that nothing was logged: one new entry would
// raise it. It reads the log with an administrator's token, as others may not.
qint64 TestServer::newestAuditId(const QString &token)
{
    return call("GET", "/audit-log?limit=1", token).arr().at(0).toObject().value("id").toInteger();
}

// Saves one inspection through the API, then moves its dates in the database. Returns false if
// either part failed. The caller passes now, or a date some months back, so the summary's period
// can be tested without waiting.
bool TestServer::summaryInspection(const QJsonValue &technician, const QString &status, const QJsonArray &results, const QDateTime &started,
                                   const QDateTime &completed)
{
    // The work order needs no vehicle: the summary goes by technician and by the inspection's
    // dates.
    const qint64 order = call("POST", "/work-orders", m_summary.admin, QJsonObject{{"vehicle_id", QJsonValue::Null}, {"status", "open"}}).id();
    const Answer a = call("PUT", QStringLiteral("/work-orders/%1/inspection").arg(order), m_summary.admin,
                          QJsonObject{{"technician_id", technician}, {"status", status}, {"results", results}});
    if (order <= 0 || a.status != 200)
        return false;
    // UTC with milliseconds and a final Z, the form of the times elsewhere in these tests, so the
    // moved date looks like one the server wrote itself.
    const auto iso = [](const QDateTime &t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")); };
    QString sql = QStringLiteral("UPDATE inspections SET started_at = '%1'").arg(iso(started));
    // Left out for an inspection that is still open, and for one completed today, where the time
    // the server stored at the save is good enough.
    if (completed.isValid())
        sql += QStringLiteral(", completed_at = '%1'").arg(iso(completed));
    // Narrowed to the inspection just saved by the id in its answer; without it every inspection
    // in the database would be moved.
    return onServerDatabase(sql + QStringLiteral(" WHERE id = %1").arg(a.id()));
}

namespace {

// recommendation is a JSON value so that null can be given; an estimate of 0 stands for "no
// price". The two together decide whether a green item counts as a recommendation.
QJsonObject summaryResult(const char *key, const char *condition, const QJsonValue &recommendation, double estimate, const char *decision)
{
    return QJsonObject{{"result_key", key}, {"category", "General"}, {"name", QStringLiteral("Item %1").arg(QLatin1String(key))},
                       {"condition", condition}, {"recommendation", recommendation}, {"estimate", estimate}, {"decision", decision}};
}

} // namespace

// Abe has one completed inspection and one still open, both of today; Tina one of today, one
// from 8 months ago and one started 7 months ago but completed 4 months ago; one of today has no
// technician. Shop A's many inspections must not show.
bool TestServer::ensureSummaryShop()
{
    // Made by the first row that needs it and reused by the others, so the expected figures must
    // hold for the whole set of inspections.
    if (!m_summary.admin.isEmpty())
        return true;
    // A shop of its own keeps the figures fixed: shop A gathers inspections from many tests, and
    // their number depends on which ran before.
    const CliResult made = cli(QStringList{QStringLiteral("create-shop")} + dbArgs()
                                   + QStringList{"--name", "Summary Garage", "--admin-name", "Sam Summary", "--admin-email", "sam@summary.test"},
                               "summary-password");
    if (made.exitCode != 0)
        return false;
    m_summary.admin = loginAs(QStringLiteral("sam@summary.test"), QStringLiteral("summary-password"));
    auto technician = [this](const char *first, const char *last, const char *email) {
        return call("POST", "/employees", m_summary.admin,
                    QJsonObject{{"first_name", first}, {"last_name", last}, {"email", email}, {"role", "technician"}, {"password", "12345678"}})
            .id();
    };
    // Made in the other order than they are listed.
    m_summary.tina = technician("Tina", "Torque", "tina@summary.test");
    m_summary.abe = technician("Abe", "Axle", "abe@summary.test");
    if (m_summary.tina <= 0 || m_summary.abe <= 0)
        return false;

    // One instant for all of them, so the distances in months are exact to each other.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonValue none = QJsonValue::Null;
    // Of the five counted recommendations of this technician four are here: a, b, d and e. Their
    // estimates give 180.5 + 40 + 25 = 245.5, approved are a and e with 205.5, declined is b with
    // 40. c and f recommend nothing, so f's decline is not counted.
    const bool made1 = summaryInspection(
        m_summary.abe, "completed",
        QJsonArray{summaryResult("a", "red", "Replace pads", 180.5, "approved"), summaryResult("b", "yellow", none, 40, "declined"),
                   summaryResult("c", "green", none, 0, "pending"),
                   // Recommended by its text alone, and by its estimate alone.
                   summaryResult("d", "green", "Rotate tires", 0, "pending"), summaryResult("e", "na", none, 25, "approved"),
                   // Decided, but it recommends nothing: counts nowhere.
                   summaryResult("f", "green", none, 0, "declined")},
        now, {});
    // Still open, so it raises the total number to 2 but not the completed one. Its item has
    // neither text nor price and yet is the fifth recommendation and the second red item: a red
    // condition counts by itself.
    const bool made2 = summaryInspection(m_summary.abe, "in_progress", QJsonArray{summaryResult("g", "red", none, 0, "pending")}, now, {});
    const bool made3 = summaryInspection(
        m_summary.tina, "completed",
        QJsonArray{summaryResult("h", "yellow", "Flush coolant", 99.99, "approved"), summaryResult("i", "green", none, 0, "pending")}, now, {});
    // Outside the periods of 3 and 6 months by both dates, so its 500 appears in the 12-month row
    // alone.
    const bool made4 = summaryInspection(m_summary.tina, "completed", QJsonArray{summaryResult("j", "red", "Replace rotors", 500, "approved")},
                                         now.addMonths(-8), now.addMonths(-8));
    // Started outside the 6 months and completed inside them, which shows that the completion
    // decides. It adds 60 to the recommended sum from the 6-month row on, 99.99 + 60 = 159.99.
    const bool made5 = summaryInspection(m_summary.tina, "completed", QJsonArray{summaryResult("k", "yellow", none, 60, "declined")},
                                         now.addMonths(-7), now.addMonths(-4));
    // Saved without a technician, so it has to come out in the row for the unassigned: two
    // recommendations worth 10 together, as the red one has no price.
    const bool made6 = summaryInspection(
        none, "completed",
        QJsonArray{summaryResult("l", "yellow", none, 10, "declined"), summaryResult("m", "red", "Replace belt", 0, "pending")}, now, {});
    return made1 && made2 && made3 && made4 && made5 && made6;
}

void TestServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_bin = serverfixture::serverBinary();
    QVERIFY2(QFile::exists(m_bin), qPrintable(m_bin));

    // Decides once for the whole run which database is used. Without it m_dbUrl stays empty and
    // the server keeps its SQLite file in m_dir.
    if (serverfixture::postgresRequested()) {
        const QString adminUrl = qEnvironmentVariable("TAVREL_TEST_PG_URL");
        // Skipping here skips the whole class: a PostgreSQL run without a server to connect to is
        // not reported as a failure.
        if (adminUrl.isEmpty())
            QSKIP(serverfixture::kNoPostgres);
        QString why;
        QVERIFY2(m_pg.open(adminUrl, &why), qPrintable(why));
        m_dbUrl = m_pg.create(QStringLiteral("tavrel_test_"), &why);
        QVERIFY2(!m_dbUrl.isEmpty(), qPrintable(why));
    }

    // The database is still empty at this point, so this also shows that create-shop prepares it
    // without a server having run.
    const CliResult a = cli(QStringList{QStringLiteral("create-shop")} + dbArgs()
                                + QStringList{"--name", "Alpha Garage", "--admin-name", "Ann Admin", "--admin-email", "ann@alpha.test"},
                            "alpha-password");
    QCOMPARE(a.exitCode, 0);
    // The id 1 matters beyond this check: shop 1 is the operator's shop, the one whose
    // administrator reads the server's storage and which cannot be deleted.
    QCOMPARE(a.out.trimmed(), QByteArray("1")); // the first shop gets id 1, and only the id is printed
    // The second shop gets its password by standard input, the first by the environment, so both
    // ways are shown to lead to a working sign-in further down.
    const CliResult b = cli(QStringList{QStringLiteral("create-shop")} + dbArgs()
                                + QStringList{"--name", "Bravo Motors", "--admin-name", "Bob Boss", "--admin-email", "bob@bravo.test"},
                            "bravo-password", true);
    QCOMPARE(b.exitCode, 0);
    QCOMPARE(b.out.trimmed(), QByteArray("2"));

    // Both must listen before the server is started, because base() would give port 0 until then.
    QVERIFY(m_decoder.start());
    QVERIFY(m_recalls.start());
    // The recalls limit is cut from 10 s so a late answer takes a moment, not a minute.
    m_recalls.setLateBy(kRecallsTimeoutMs + 1000);
    // What the server reports on standard error appears in the test's output, while standard
    // output stays with the process object, where the listening line is read from.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(m_bin, QStringList{QStringLiteral("serve")} + dbArgs()
                              + QStringList{"--listen", "127.0.0.1:0", "--vin-decoder", m_decoder.base().toString(), "--recalls-url",
                                            m_recalls.base().toString(), "--recalls-timeout-ms", QString::number(kRecallsTimeoutMs)});
    QString line;
    // Waits for the line with which the server says it is ready and takes the port from it;
    // sending requests earlier would meet a closed port.
    QVERIFY2(serverfixture::awaitListening(m_server, &m_base, &line), qPrintable(line));
    QVERIFY2(line.contains(QLatin1String("plain HTTP")), qPrintable(line));
    QVERIFY(m_base.port() > 0);

    m_adminA = loginAs(QStringLiteral("ann@alpha.test"), QStringLiteral("alpha-password"));
    m_adminB = loginAs(QStringLiteral("bob@bravo.test"), QStringLiteral("bravo-password"));
    QVERIFY(!m_adminA.isEmpty() && !m_adminB.isEmpty());
    // Just one employee exists at this moment, the administrator created with the shop, so the
    // first entry is the right one.
    m_adminAId = call("GET", "/employees", m_adminA).arr().at(0).toObject().value("id").toInteger();

    // Writer and technician are created through the API by the administrator, so a fault in adding
    // employees shows here and not as a refusal in some later test.
    const Answer writer = call("POST", "/employees", m_adminA,
                               QJsonObject{{"first_name", "Wendy"}, {"last_name", "Writer"}, {"email", "wendy@alpha.test"},
                                           {"role", "service_writer"}, {"password", "writer-password"}});
    QCOMPARE(writer.status, 201);
    m_writerId = writer.id();
    const Answer tech = call("POST", "/employees", m_adminA,
                             QJsonObject{{"first_name", "Ted"}, {"last_name", "Tech"}, {"email", "ted@alpha.test"},
                                         {"role", "technician"}, {"password", "tech-password"}});
    QCOMPARE(tech.status, 201);
    m_techId = tech.id();
    // Each signs in with the password just given, which gives the tokens used for the role tests.
    m_writerA = loginAs(QStringLiteral("wendy@alpha.test"), QStringLiteral("writer-password"));
    m_techA = loginAs(QStringLiteral("ted@alpha.test"), QStringLiteral("tech-password"));
    QVERIFY(!m_writerA.isEmpty() && !m_techA.isEmpty());

    m_customer = makeCustomer(QStringLiteral("Maria"), QStringLiteral("Lopez"));
    m_vehicle = makeVehicle(m_customer);
    m_order = makeWorkOrder(m_vehicle, QJsonValue::Null);
    // Assigned to the technician; together with m_order it gives a pair that differs in the
    // assignment alone.
    m_myOrder = makeWorkOrder(m_vehicle, m_techId);
    QVERIFY(m_customer > 0 && m_vehicle > 0 && m_order > 0 && m_myOrder > 0);
    m_item = call("POST", "/inspection-items", m_adminA, QJsonObject{{"category", "Fluids"}, {"name", "Oil level"}}).id();
    QVERIFY(m_item > 0);
}

// The server goes first: PostgreSQL does not drop a database that still has connections.
void TestServer::cleanupTestCase()
{
    serverfixture::stopServer(m_server, false);
    m_pg.dropAll();
}

// ---------------------------------------------------------------- command line, sign-in

void TestServer::createShopNeedsLongPassword()
{
    // "seven77" has 7 characters, one short of the least allowed; employees created elsewhere with
    // 8-character passwords are accepted.
    const CliResult r = cli(QStringList{QStringLiteral("create-shop")} + dbArgs()
                                + QStringList{"--name", "Short", "--admin-name", "Sh Ort", "--admin-email", "s@short.test"},
                            "seven77");
    QVERIFY(r.exitCode != 0);
    // Standard output carries the new id on success, so a script reading it must find nothing
    // there after a failure.
    QVERIFY(r.out.isEmpty());
    // The refused command must not have left the account behind either: its address and password
    // do not sign in.
    QCOMPARE(call("POST", "/employees/login", {}, QJsonObject{{"email", "s@short.test"}, {"password", "seven77"}}).status, 401);
}

// The command takes one name for the administrator while employees have a first and a last name. A
// single word leaves nothing for the second, and the shop must still be created with an account
// that works.
void TestServer::createShopWithOneWordAdminName()
{
    const CliResult r = cli(QStringList{QStringLiteral("create-shop")} + dbArgs()
                                + QStringList{"--name", "Solo Shop", "--admin-name", "Cher", "--admin-email", "cher@solo.test"},
                            "solo-password");
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!loginAs(QStringLiteral("cher@solo.test"), QStringLiteral("solo-password")).isEmpty());
}

void TestServer::health()
{
    // Asked without a token, as a monitoring service would. The whole object is compared, so an
    // extra field in this public answer is noticed.
    const Answer a = call("GET", "/health", QString());
    QCOMPARE(a.status, 200);
    QCOMPARE(a.obj(), (QJsonObject{{"ok", true}}));
}

// A lost PostgreSQL connection is opened again and the request still answered; a SQLite file
// held by another writer gives 503 with Retry-After, never 500, and works again once freed.
void TestServer::databaseTroubleIsTemporary()
{
    // The two databases fail in different ways, so each run provokes its own kind of trouble; the
    // request after the branch is the same for both.
    if (m_dbUrl.isEmpty()) {
        // A second connection from the test's own process to the server's file, under its own name
        // so that it does not disturb other connections.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock-holder"));
        other.setDatabaseName(QDir(m_dir.path()).filePath(QStringLiteral("tavrel.sqlite")));
        QVERIFY(other.open());
        {
            // The block ends the query's life before the connection is removed; Qt warns about a
            // connection still in use otherwise.
            QSqlQuery hold(other);
            // Takes SQLite's write lock at once and not at the first write, so the server's change
            // is sure to find the file locked.
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
            const Answer busy = call("POST", "/customers", m_writerA, QJsonObject{{"first_name", "Lock"}, {"last_name", "Held"}});
            QCOMPARE(busy.status, 503);
            QCOMPARE(busy.code(), QStringLiteral("unavailable"));
            // Tells the client when to try again; a wait of 0 or a missing header would fail here.
            QVERIFY(busy.retryAfter.toInt() > 0);
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        }
        other.close();
        // Gives up the last handle on the connection, which has to happen before removeDatabase()
        // below.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("lock-holder"));
    } else {
        // Every connection of the server to its database is cut, as a database restart does.
        QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("pgadmin"));
        // This connection was opened by the fixture for creating databases, so it is another than
        // the ones being cut.
        QVERIFY(admin.isOpen());
        QSqlQuery cut(admin);
        // Ends the backend processes serving the suite's database, all but the one running this
        // statement. The server learns of it only when it next uses one of its connections.
        QVERIFY(cut.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                        "WHERE datname = '%1' AND pid <> pg_backend_pid()").arg(m_pg.firstName())));
    }
    // Sent once and not repeated by the test, so success means the server itself found a working
    // connection again, or that the lock left nothing behind.
    const Answer after = call("POST", "/customers", m_writerA, QJsonObject{{"first_name", "Back"}, {"last_name", "Again"}});
    QCOMPARE(after.status, 201);
    QCOMPARE(call("GET", "/health", QString()).status, 200);
}

// Tokens and records stay out of caches, whatever the answer; the bearer scheme is read in
// any case, as HTTP has it.
void TestServer::answersAreNotCached()
{
    // A session of its own, so the test does not depend on what was done with m_adminA.
    const QString token = loginAs(QStringLiteral("ann@alpha.test"), QStringLiteral("alpha-password"));
    // Four kinds of answer: a fresh token, a list, a refusal with 404 and an empty 204. The second
    // sends its token under a lower-case scheme instead of the usual header.
    const QList<Answer> answers{
        callRaw("POST", "/employees/login", QString(), R"({"email":"ann@alpha.test","password":"alpha-password"})"),
        call("GET", "/customers", QString(), QJsonValue::Undefined, {{"Authorization", "bearer " + token.toUtf8()}}),
        call("GET", "/customers/999999", token),
        call("DELETE", QStringLiteral("/customers/%1").arg(makeCustomer("Gone", "Soon")), token),
    };
    // Only this status is checked: it shows the lower-case scheme was accepted, where a refusal
    // would carry the same cache headers and go unnoticed.
    QCOMPARE(answers[1].status, 200);
    for (const Answer &a : answers) {
        QCOMPARE(a.cacheControl, QByteArray("no-store"));
        QCOMPARE(a.noSniff, QByteArray("nosniff"));
    }
}

// 401 stands for a well-formed request with wrong credentials and 400 for a request that is not a
// sign-in at all, such as a password given as a number. The address is compared without
// surrounding spaces and without regard to case.
void TestServer::login_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("right password") << QByteArray(R"({"email":"ann@alpha.test","password":"alpha-password"})") << 200;
    QTest::newRow("e-mail in other case and spaces") << QByteArray(R"({"email":"  ANN@alpha.test ","password":"alpha-password"})") << 200;
    QTest::newRow("wrong password") << QByteArray(R"({"email":"ann@alpha.test","password":"alpha-passwort"})") << 401;
    QTest::newRow("unknown e-mail") << QByteArray(R"({"email":"nobody@alpha.test","password":"alpha-password"})") << 401;
    QTest::newRow("other shop's password") << QByteArray(R"({"email":"ann@alpha.test","password":"bravo-password"})") << 401;
    QTest::newRow("no password") << QByteArray(R"({"email":"ann@alpha.test"})") << 400;
    QTest::newRow("password not text") << QByteArray(R"({"email":"ann@alpha.test","password":12345678})") << 400;
    QTest::newRow("not JSON") << QByteArray("email=ann") << 400;
}

// Sends the row's bytes unchanged, so broken JSON reaches the server as written, and then checks
// the answer for a success or a refusal.
void TestServer::login()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const Answer a = callRaw("POST", "/employees/login", QString(), body);
    QCOMPARE(a.status, status);
    if (status == 200) {
        const QString token = a.obj().value("token").toString();
        // The token has to be URL-safe Base64 of 32 bytes, so a shorter token would fail here even
        // though it signs in.
        QCOMPARE(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
        const QJsonObject user = a.obj().value("user").toObject();
        QCOMPARE(user.value("name").toString(), QStringLiteral("Ann Admin"));
        QCOMPARE(user.value("role").toString(), QStringLiteral("admin"));
        QVERIFY(user.value("id").toInteger() > 0);
        // A token that merely looks right is not enough: it must open a list.
        QCOMPARE(call("GET", "/customers", token).status, 200);
    } else {
        QVERIFY(!a.error().isEmpty());
    }
}

// Sign-in failures are counted per client address. The whole of 127.0.0.0/8 is loopback, so a
// socket bound to another of its addresses reaches the server as another client.
static QString freshAddress()
{
    static int next = 0;
    const int n = next++;
    return QStringLiteral("127.0.%1.%2").arg(1 + n / 250).arg(2 + n % 250);
}

// Signs in from a chosen source address. A plain socket is used because QNetworkAccessManager does
// not let the caller pick one, so the request is written and the answer taken apart by hand. An
// Answer left at its defaults means that no usable reply came.
static Answer loginFrom(const QUrl &server, const QString &from, const QString &email, const QString &password)
{
    QTcpSocket s;
    // Has to come before the connection is made: the address bound here is the one the server sees
    // as the client's.
    if (!s.bind(QHostAddress(from)))
        return {};
    s.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    if (!s.waitForConnected(10000))
        return {};
    // Compact JSON; its size in bytes goes into Content-Length below, which is why the body is
    // built first.
    const QByteArray body = QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(QJsonDocument::Compact);
    s.write("POST /employees/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n"
            "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray in;
    QElapsedTimer clock;
    clock.start();
    qsizetype headEnd = -1;
    qsizetype length = -1;
    // At most a minute for the whole answer. Password checks are slow on purpose in many servers,
    // and a busy test machine adds to it, so a short limit would make the tests unsteady.
    while (clock.elapsed() < 60000) {
        // A wait that merely ran out goes round again while the connection stands. Only when
        // nothing came and the other side has closed is the rest taken and the loop left.
        if (!s.waitForReadyRead(1000) && s.state() != QAbstractSocket::ConnectedState) {
            in += s.readAll();
            break;
        }
        in += s.readAll();
        // Looks for the blank line until it has been found once; from then on headEnd marks where
        // the headers stop. The answer may arrive in several pieces, cut anywhere.
        if (headEnd < 0 && (headEnd = in.indexOf("\r\n\r\n")) >= 0) {
            for (const QByteArray &h : in.left(headEnd).split('\n')) {
                // The name is compared in lower case because HTTP header names have no fixed case.
                // "content-length:" is 15 characters long, hence mid(15); trimming removes the
                // space and the carriage return.
                if (h.toLower().startsWith("content-length:"))
                    length = h.mid(15).trimmed().toLongLong();
            }
        }
        // Complete once the headers, the 4 bytes of the blank line and the announced body are in:
        // with headers of 120 bytes and a length of 40 that is 164. This spares waiting for the
        // connection to close.
        if (headEnd >= 0 && length >= 0 && in.size() >= headEnd + 4 + length)
            break;
    }
    if (headEnd < 0)
        return {};
    Answer a;
    const QList<QByteArray> head = in.left(headEnd).split('\n');
    // "HTTP/1.1 429 Too Many Requests" split at the spaces has the number in second place; a
    // malformed line gives 0.
    a.status = head.value(0).split(' ').value(1).toInt();
    // Takes over just the headers the sign-in tests look at.
    for (const QByteArray &line : head.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "retry-after")
            a.retryAfter = line.mid(colon + 1).trimmed();
        else if (name == "content-type")
            a.contentType = line.mid(colon + 1).trimmed();
    }
    a.body = in.mid(headEnd + 4);
    // Parsed for JSON answers alone, so code() and error() work on this Answer as on one that came
    // through the fixture.
    if (a.contentType.startsWith("application/json"))
        a.json = QJsonDocument::fromJson(a.body).object();
    return a;
}

// Goes through the waiting times step by step from one new address: five free failures, a wait of
// 1 second, one more failure, a wait of 2 seconds, and a success that resets the count. The sleeps
// follow the announced waits closely, so the steps cannot be reordered.
void TestServer::loginThrottle()
{
    const Answer made = call("POST", "/employees", m_adminA,
                             QJsonObject{{"first_name", "Tia"}, {"last_name", "Throttle"}, {"email", "tia@alpha.test"}, {"role", "technician"},
                                         {"password", "tia-password"}});
    // An account left from an earlier pass of this test is as good as a new one, so "already
    // there" is accepted.
    QVERIFY(made.status == 201 || made.status == 409);
    const QString here = freshAddress();
    // All tries share one address, since the count under test is kept per address.
    auto attempt = [&](const char *password) { return loginFrom(m_base, here, QStringLiteral("tia@alpha.test"), QLatin1String(password)); };

    // A few typos cost nothing.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(attempt("not-her-password").status, 401);
    // Then each try waits longer after the latest failure; a throttled try is refused whatever its password.
    const Answer first = attempt("not-her-password");
    // The sixth try comes right after the fifth failure and is refused without a look at the
    // password. The wait announced is the first step, 1 second.
    QCOMPARE(first.status, 429);
    QCOMPARE(first.code(), QStringLiteral("throttled"));
    QVERIFY(!first.error().isEmpty());
    QCOMPARE(first.retryAfter, QByteArray("1"));
    // Letting the right password through here would tell someone guessing that they had found it,
    // so it is refused like the rest.
    QCOMPARE(attempt("tia-password").status, 429);

    // A little over the announced second, so the next try is judged again. That it gives 401 and
    // not 429 shows the two refused tries did not extend the wait.
    QTest::qWait(1100);
    QCOMPARE(attempt("not-her-password").status, 401);
    const Answer second = attempt("not-her-password");
    QCOMPARE(second.status, 429);
    // One real failure more and the wait has doubled from 1 to 2; the refused tries in between did
    // not count as failures, or it would be longer.
    QCOMPARE(second.retryAfter, QByteArray("2"));

    // Once the wait is over the right password gets in, and that clears this address's count.
    QTest::qWait(2100);
    // Signs in after the 2 seconds, which resets the count. The next two lines prove it: a wrong
    // password followed at once by the right one, where the old count would have answered 429.
    QCOMPARE(attempt("tia-password").status, 200);
    QCOMPARE(attempt("not-her-password").status, 401);
    QCOMPARE(attempt("tia-password").status, 200);
}

// The rows tell two counts apart, failures of an address and failures on an account. One address
// with eleven failures is held up for every account, while the attacked employee still gets in
// from elsewhere. Spread out, 34 x 3 = 102 failures hit one account with only 3 from each address:
// an address that took part is refused for that account, yet may sign in to another.
void TestServer::loginUnderAttack_data()
{
    QTest::addColumn<int>("attackers");      // addresses the wrong passwords come from
    QTest::addColumn<int>("failuresEach");   // wrong passwords sent from each
    QTest::addColumn<bool>("fromAttacker");  // the probe comes from one of them, else from a new address
    QTest::addColumn<bool>("victim");        // the probe signs in as the attacked employee, else as Ann
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("status");
    // One address sending eleven wrong passwords.
    QTest::newRow("right password from elsewhere") << 1 << 11 << false << true << true << 200;
    QTest::newRow("wrong password from elsewhere") << 1 << 11 << false << true << false << 401;
    QTest::newRow("right password from the attacker") << 1 << 11 << true << true << true << 429;
    QTest::newRow("other account from the attacker") << 1 << 11 << true << false << true << 429;
    // Guesses spread thin over many addresses, few enough from each to pass unslowed.
    QTest::newRow("spread: right password from elsewhere") << 34 << 3 << false << true << true << 200;
    QTest::newRow("spread: right password from an attacker") << 34 << 3 << true << true << true << 429;
    QTest::newRow("spread: other account from an attacker") << 34 << 3 << true << false << true << 200;
}

// Plays the attack, then sends one sign-in as the probe, and the row says how that one must end.
void TestServer::loginUnderAttack()
{
    QFETCH(int, attackers);
    QFETCH(int, failuresEach);
    QFETCH(bool, fromAttacker);
    QFETCH(bool, victim);
    QFETCH(bool, rightPassword);
    QFETCH(int, status);

    // A random address for each row gives each attack a victim of its own, so the failures counted
    // for one row do not weigh on the next.
    const QString email = QStringLiteral("victim.%1@alpha.test").arg(QRandomGenerator::global()->generate());
    const Answer made = call("POST", "/employees", m_adminA,
                             QJsonObject{{"first_name", "Vic"}, {"last_name", "Tim"}, {"email", email}, {"role", "technician"},
                                         {"password", "victim-password"}});
    QCOMPARE(made.status, 201);
    QStringList from;
    // The addresses are new ones too and are kept, because the probe may have to come from one of
    // them.
    for (int a = 0; a < attackers; ++a) {
        from << freshAddress();
        for (int i = 0; i < failuresEach; ++i) {
            const int got = loginFrom(m_base, from.last(), email, QStringLiteral("guess-%1").arg(i)).status;
            // With eleven tries from one address the first five are judged and give 401, the rest
            // come too soon and give 429. Another status would mean the attack did not happen as
            // intended.
            QVERIFY2(got == 401 || got == 429, qPrintable(QString::number(got)));
        }
    }

    // The last attacker is as good as any, since all sent the same number of wrong passwords.
    const QString probe = fromAttacker ? from.last() : freshAddress();
    // Either the attacked account or shop A's administrator, who has no part in it; the second
    // tells whether the address as a whole is held up or only this pairing.
    const Answer a = victim ? loginFrom(m_base, probe, email, rightPassword ? QStringLiteral("victim-password") : QStringLiteral("guess-0"))
                            : loginFrom(m_base, probe, QStringLiteral("ann@alpha.test"),
                                        rightPassword ? QStringLiteral("alpha-password") : QStringLiteral("guess-0"));
    QCOMPARE(a.status, status);
    if (status == 429) {
        QCOMPARE(a.code(), QStringLiteral("throttled"));
        // The wait stays between 1 second and 15 minutes, so even a heavy attack does not lock
        // anyone out for hours.
        QVERIFY2(a.retryAfter.toInt() >= 1 && a.retryAfter.toInt() <= 900, a.retryAfter.constData());
    }
    // Takes the row's employee off again, which keeps the staff list from growing with each row.
    QCOMPARE(call("DELETE", QStringLiteral("/employees/%1").arg(made.id()), m_adminA).status, 204);
}

void TestServer::loginUnknownEmailLikeWrongPassword()
{
    // From two new addresses, three tries each: under the count at which an address is slowed.
    const QString known = freshAddress();
    // Two addresses, so the failures of one kind do not slow the other, which would spoil the
    // comparison of times.
    const QString unknown = freshAddress();
    QList<qint64> knownMs, unknownMs;
    Answer wrong, nobody;
    // The two kinds take turns, so a slow moment of the machine touches both. Each unknown address
    // is used once, so no count on an account builds up for it.
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        wrong = loginFrom(m_base, known, QStringLiteral("ann@alpha.test"), QStringLiteral("alpha-passwort"));
        knownMs << t.restart();
        nobody = loginFrom(m_base, unknown, QStringLiteral("nobody.%1@alpha.test").arg(i), QStringLiteral("alpha-passwort"));
        unknownMs << t.elapsed();
    }
    QCOMPARE(wrong.status, 401);
    QCOMPARE(nobody.status, wrong.status);
    // The same bytes for both: a different text would tell whether an address belongs to an
    // employee.
    QCOMPARE(nobody.body, wrong.body);
    QCOMPARE(nobody.retryAfter, wrong.retryAfter);
    // An unknown e-mail spends a password verification too. A missing one shows as a reply many
    // times faster; half is far from both.
    std::sort(knownMs.begin(), knownMs.end());
    // After sorting, the middle one of three is used, so one stray slow or fast reply does not
    // decide the test.
    std::sort(unknownMs.begin(), unknownMs.end());
    // With 80 ms for a known address an unknown one may take 40 ms or more; a reply after 2 ms,
    // without a password check, fails.
    QVERIFY2(unknownMs[1] * 2 >= knownMs[1], qPrintable(QStringLiteral("unknown %1 ms, known %2 ms").arg(unknownMs[1]).arg(knownMs[1])));
}

// A row without a header and without a removed employee sends no Authorization at all. The last
// row leaves the header empty as well, because its token has to be obtained while the test runs.
void TestServer::tokenRejected_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<bool>("removedEmployee");
    QTest::newRow("no header") << QByteArray() << false;
    QTest::newRow("not a bearer") << QByteArray("Basic YW5uOmFscGhh") << false;
    QTest::newRow("unknown token") << QByteArray("Bearer 8fJ2l0c1ZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmY") << false;
    QTest::newRow("empty token") << QByteArray("Bearer ") << false;
    QTest::newRow("employee removed") << QByteArray() << true;
}

// Each header is tried on a read and on a change, so an unprotected path of either kind would
// show.
void TestServer::tokenRejected()
{
    QFETCH(QByteArray, authorization);
    QFETCH(bool, removedEmployee);
    // First the token is shown to work, then the employee is deleted; the later 401 therefore
    // comes from the removal and not from a token that was bad from the start.
    if (removedEmployee) {
        const Answer e = call("POST", "/employees", m_adminA,
                              QJsonObject{{"first_name", "Gone"}, {"last_name", "Soon"}, {"email", "gone@alpha.test"}, {"role", "technician"},
                                          {"password", "gone-password"}});
        QCOMPARE(e.status, 201);
        const QString token = loginAs(QStringLiteral("gone@alpha.test"), QStringLiteral("gone-password"));
        QCOMPARE(call("GET", "/work-orders", token).status, 200);
        QCOMPARE(call("DELETE", QStringLiteral("/employees/%1").arg(e.id()), m_adminA).status, 204);
        authorization = "Bearer " + token.toUtf8();
    }
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!authorization.isEmpty())
        headers.append({"Authorization", authorization});
    // The token argument is empty because the header is given whole in headers, including forms no
    // client would send.
    const Answer a = callRaw("GET", "/work-orders", QString(), QByteArray(), headers);
    QCOMPARE(a.status, 401);
    QVERIFY(!a.error().isEmpty());
    // The body is acceptable by itself, as a customer without names may be created, so the refusal
    // can only come from the missing sign-in.
    QCOMPARE(callRaw("POST", "/customers", QString(), "{}", headers).status, 401);
}

// ---------------------------------------------------------------- roles and tenancy

void TestServer::roleRefused_data()
{
    // The bodies are valid apart from who sends them, so that 403 speaks about the role. The paths
    // carry placeholders that roleRefused() fills in.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // Names no technician. For a technician's own work order this would mean giving it away, which
    // is the reason it serves for the row about reassigning.
    const QByteArray order = R"({"vehicle_id":null,"status":"open"})";
    QTest::newRow("technician creates a work order") << "tech" << QByteArray("POST") << "/work-orders" << order;
    QTest::newRow("technician deletes a work order") << "tech" << QByteArray("DELETE") << "/work-orders/{mine}" << QByteArray();
    QTest::newRow("technician edits another's work order") << "tech" << QByteArray("PUT") << "/work-orders/{order}" << order;
    // The technician may edit this work order, as technicianEditsOwnWorkOrder shows, but the
    // missing employee_id would take it off them, and that is refused.
    QTest::newRow("technician reassigns own work order") << "tech" << QByteArray("PUT") << "/work-orders/{mine}" << order;
    QTest::newRow("technician inspects another's work order") << "tech" << QByteArray("PUT") << "/work-orders/{order}/inspection"
                                                              << QByteArray(R"({"status":"in_progress","results":[]})");
    QTest::newRow("technician records payments") << "tech" << QByteArray("PUT") << "/work-orders/{mine}/payments"
                                                 << QByteArray(R"({"payments":[]})");
    QTest::newRow("technician deletes a customer") << "tech" << QByteArray("DELETE") << "/customers/{customer}" << QByteArray();
    QTest::newRow("technician edits a customer") << "tech" << QByteArray("PUT") << "/customers/{customer}"
                                                 << QByteArray(R"({"first_name":"Renamed","last_name":"By Tech"})");
    QTest::newRow("technician edits a vehicle") << "tech" << QByteArray("PUT") << "/vehicles/{vehicle}" << QByteArray(R"({"make":"Changed"})");
    QTest::newRow("writer deletes a vehicle") << "writer" << QByteArray("DELETE") << "/vehicles/{vehicle}" << QByteArray();
    QTest::newRow("writer adds an employee") << "writer" << QByteArray("POST") << "/employees"
                                             << QByteArray(R"({"first_name":"X","last_name":"Y","email":"x@y.test","role":"admin","password":"12345678"})");
    QTest::newRow("writer resets a password") << "writer" << QByteArray("POST") << "/employees/{tech}/reset-password"
                                              << QByteArray(R"({"password":"12345678"})");
    QTest::newRow("writer reads the audit log") << "writer" << QByteArray("GET") << "/audit-log?limit=500" << QByteArray();
    QTest::newRow("writer reads inventory") << "writer" << QByteArray("GET") << "/inventory" << QByteArray();
    QTest::newRow("writer adds a job") << "writer" << QByteArray("POST") << "/jobs" << QByteArray(R"({"name":"J"})");
    QTest::newRow("writer sets the labor rate") << "writer" << QByteArray("PUT") << "/shop-settings" << QByteArray(R"({"labor_rate":1})");
    QTest::newRow("writer edits the shop") << "writer" << QByteArray("PUT") << "/shop" << QByteArray(R"({"name":"Mine now"})");
    QTest::newRow("technician adds a checklist item") << "tech" << QByteArray("POST") << "/inspection-items"
                                                      << QByteArray(R"({"category":"A","name":"B"})");
    QTest::newRow("writer edits a checklist item") << "writer" << QByteArray("PUT") << "/inspection-items/{item}"
                                                   << QByteArray(R"({"category":"A","name":"B"})");
    QTest::newRow("technician deletes a checklist item") << "tech" << QByteArray("DELETE") << "/inspection-items/{item}" << QByteArray();
    QTest::newRow("writer reads the inspection summary") << "writer" << QByteArray("GET") << "/inspections/summary?months=6" << QByteArray();
    QTest::newRow("technician reads the inspection summary") << "tech" << QByteArray("GET") << "/inspections/summary?months=6" << QByteArray();
    // The server's disk is for the administrator of shop 1 alone.
    QTest::newRow("technician of shop 1 reads the storage") << "tech" << QByteArray("GET") << "/server-storage" << QByteArray();
    // Shop 1's writer is refused because of the role and shop 2's administrator because of the
    // shop, so the rows show both conditions separately.
    QTest::newRow("writer of shop 1 reads the storage") << "writer" << QByteArray("GET") << "/server-storage" << QByteArray();
    QTest::newRow("administrator of shop 2 reads the storage") << "adminB" << QByteArray("GET") << "/server-storage" << QByteArray();
}

// Sends the request and checks the refusal, its code and that the log has not grown.
void TestServer::roleRefused()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    // Any name other than "tech" and "adminB" means the service writer, so a misspelt row would
    // run as the writer.
    const QString token = who == QLatin1String("tech") ? m_techA : who == QLatin1String("adminB") ? m_adminB : m_writerA;
    const qint64 before = newestAuditId(m_adminA);
    const Answer a = callRaw(method, substitute(path), token, body);
    QCOMPARE(a.status, 403);
    QCOMPARE(a.code(), QStringLiteral("forbidden"));
    QVERIFY(!a.error().isEmpty());
    // A refusal must not read as an expired sign-in to the client.
    QVERIFY(!a.error().contains(QLatin1String("token"), Qt::CaseInsensitive));
    // The newest entry is still the same one: neither the change nor the attempt left a trace in
    // the log of shop A.
    QCOMPARE(newestAuditId(m_adminA), before);
}

void TestServer::technicianEditsOwnWorkOrder()
{
    // Repeats the vehicle, the technician and the labor of 100 as makeWorkOrder() stored them, so
    // only the status and the notes change. Leaving out employee_id would be read as handing the
    // work order over.
    const QJsonObject body{{"vehicle_id", m_vehicle}, {"employee_id", m_techId}, {"status", "in_progress"}, {"labor", 100},
                           {"technician_notes", "Fluid is burnt."}};
    const Answer a = call("PUT", QStringLiteral("/work-orders/%1").arg(m_myOrder), m_techA, body);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.obj().value("status").toString(), QStringLiteral("in_progress"));
    QCOMPARE(a.obj().value("technician_notes").toString(), QStringLiteral("Fluid is burnt."));
    QCOMPARE(a.obj().value("technician_name").toString(), QStringLiteral("Ted Tech"));

    const Answer mine = call("GET", "/work-orders/mine", m_techA);
    QCOMPARE(mine.status, 200);
    QVERIFY(!findById(mine.arr(), m_myOrder).isEmpty());
    // m_order is assigned to no one, so it must not be among the technician's own.
    QVERIFY(findById(mine.arr(), m_order).isEmpty());

    // From a work order a technician adds a new customer and vehicle, but edits neither afterwards.
    const Answer customer = call("POST", "/customers", m_techA, QJsonObject{{"first_name", "Walk"}, {"last_name", "In"}});
    QCOMPARE(customer.status, 201);
    const Answer vehicle = call("POST", "/vehicles", m_techA, QJsonObject{{"customer_id", customer.id()}, {"make", "Kia"}});
    QCOMPARE(vehicle.status, 201);
    // Having added the vehicle gives the technician no right to it afterwards.
    QCOMPARE(call("PUT", QStringLiteral("/vehicles/%1").arg(vehicle.id()), m_techA, QJsonObject{{"make", "Ford"}}).status, 403);
    // The same change by the service writer goes through, which shows the refusal above was about
    // the role and not about the data.
    QCOMPARE(call("PUT", QStringLiteral("/vehicles/%1").arg(vehicle.id()), m_writerA,
                  QJsonObject{{"customer_id", customer.id()}, {"make", "Ford"}})
                 .obj()
                 .value("make")
                 .toString(),
             QStringLiteral("Ford"));
    QCOMPARE(call("PUT", QStringLiteral("/customers/%1").arg(customer.id()), m_writerA, QJsonObject{{"first_name", "Walter"}}).status, 200);
}

// The answer wanted is 404 and not 403: a 403 would tell shop B that a record with this id exists
// elsewhere. Each row is a request that would work with shop A's own administrator.
void TestServer::otherShopInvisible_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("edit customer") << QByteArray("PUT") << "/customers/{customer}" << QByteArray(R"({"first_name":"Stolen"})");
    QTest::newRow("delete customer") << QByteArray("DELETE") << "/customers/{customer}" << QByteArray();
    QTest::newRow("edit vehicle") << QByteArray("PUT") << "/vehicles/{vehicle}" << QByteArray(R"({"make":"X"})");
    QTest::newRow("edit work order") << QByteArray("PUT") << "/work-orders/{order}" << QByteArray(R"({"status":"open"})");
    QTest::newRow("delete work order") << QByteArray("DELETE") << "/work-orders/{order}" << QByteArray();
    QTest::newRow("read inspection") << QByteArray("GET") << "/work-orders/{order}/inspection" << QByteArray();
    QTest::newRow("read payments") << QByteArray("GET") << "/work-orders/{order}/payments" << QByteArray();
    QTest::newRow("replace payments") << QByteArray("PUT") << "/work-orders/{order}/payments" << QByteArray(R"({"payments":[]})");
    QTest::newRow("edit employee") << QByteArray("PUT") << "/employees/{tech}"
                                   << QByteArray(R"({"first_name":"T","last_name":"T","email":"t@t.test","role":"admin"})");
    QTest::newRow("reset password") << QByteArray("POST") << "/employees/{tech}/reset-password" << QByteArray(R"({"password":"taken-over"})");
}

// After each row shop A's records are read back and shop B's lists are searched, so a request that
// answered 404 but took effect all the same is caught.
void TestServer::otherShopInvisible()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    const Answer a = callRaw(method, substitute(path), m_adminB, body);
    QCOMPARE(a.status, 404);
    QVERIFY(!a.error().isEmpty());
    // Shop A's records are untouched and never listed for shop B.
    QCOMPARE(findById(call("GET", "/customers", m_adminA).arr(), m_customer).value("first_name").toString(), QStringLiteral("Maria"));
    QVERIFY(!findById(call("GET", "/work-orders", m_adminA).arr(), m_order).isEmpty());
    QVERIFY(findById(call("GET", "/customers", m_adminB).arr(), m_customer).isEmpty());
    QVERIFY(findById(call("GET", "/work-orders", m_adminB).arr(), m_order).isEmpty());
    QVERIFY(findById(call("GET", "/employees", m_adminB).arr(), m_techId).isEmpty());
}

// Here the foreign id is in the body and not in the path, so the answer is 400: the request names
// a record shop B does not have. Accepting it would show shop A's customer data through shop B's
// vehicle or work order.
void TestServer::otherShopReferencesRefused()
{
    const Answer v = call("POST", "/vehicles", m_adminB, QJsonObject{{"customer_id", m_customer}, {"make", "Ford"}});
    QCOMPARE(v.status, 400);
    const Answer w = call("POST", "/work-orders", m_adminB, QJsonObject{{"vehicle_id", m_vehicle}, {"status", "open"}});
    QCOMPARE(w.status, 400);
    const Answer t = call("POST", "/work-orders", m_adminB, QJsonObject{{"employee_id", m_techId}, {"status", "open"}});
    QCOMPARE(t.status, 400);
    // Nothing was stored along the way. The comparison with 0 works because shop B has had no
    // vehicle or work order so far.
    QCOMPARE(call("GET", "/vehicles", m_adminB).arr().size(), 0);
    QCOMPARE(call("GET", "/work-orders", m_adminB).arr().size(), 0);
}

// ---------------------------------------------------------------- records

void TestServer::recordLifecycle_data()
{
    // "changed" is the whole record as an edit sends it, not a difference. "field" is the one
    // looked at before and after; for employees it is the name, which no body contains, because it
    // is put together from first and last name.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("created");
    QTest::addColumn<QJsonObject>("changed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("afterCreate");
    QTest::addColumn<QJsonValue>("afterChange");
    QTest::newRow("customer") << "/customers" << QJsonObject{{"first_name", "Ada"}, {"last_name", "Byron"}}
                              << QJsonObject{{"first_name", "Ada"}, {"last_name", "Lovelace"}, {"phone", "555"}} << "last_name"
                              << QJsonValue("Byron") << QJsonValue("Lovelace");
    QTest::newRow("vehicle") << "/vehicles" << QJsonObject{{"year", 2001}, {"make", "Saab"}, {"model", "9-3"}, {"mileage", 190000.5}}
                             << QJsonObject{{"year", 2001}, {"make", "Saab"}, {"model", "9-5"}, {"trim", "Aero"}} << "model"
                             << QJsonValue("9-3") << QJsonValue("9-5");
    QTest::newRow("inventory part") << "/inventory"
                                    << QJsonObject{{"part_number", "F-1"}, {"description", "Filter"}, {"quantity_on_hand", 3}, {"unit_cost", 4.25}}
                                    << QJsonObject{{"description", "Filter"}, {"quantity_on_hand", 2.5}, {"reorder_threshold", 1}, {"unit_cost", 4.25}}
                                    << "quantity_on_hand" << QJsonValue(3) << QJsonValue(2.5);
    QTest::newRow("job") << "/jobs" << QJsonObject{{"name", "Flush"}, {"labor_hours", 1.5}, {"parts", QJsonArray{QJsonObject{{"description", "Fluid"}}}}}
                         << QJsonObject{{"name", "Full flush"}, {"labor_hours", 2}} << "name" << QJsonValue("Flush") << QJsonValue("Full flush");
    // "active" is not in the created record and has to come out as true, so a new item is in use
    // unless said otherwise.
    QTest::newRow("checklist item") << "/inspection-items" << QJsonObject{{"category", "Tires"}, {"name", "Tread"}, {"measure_label", "32nds"}}
                                    << QJsonObject{{"category", "Tires"}, {"name", "Tread"}, {"active", false}} << "active" << QJsonValue(true)
                                    << QJsonValue(false);
    QTest::newRow("employee") << "/employees"
                              << QJsonObject{{"first_name", "Mary"}, {"last_name", "Ann Smith"}, {"email", "mary@alpha.test"}, {"role", "technician"},
                                             {"password", "mary-password"}}
                              << QJsonObject{{"first_name", "Mary"}, {"last_name", "Jones"}, {"email", "mary@alpha.test"}, {"role", "service_writer"}}
                              << "name" << QJsonValue("Mary Ann Smith") << QJsonValue("Mary Jones");
}

// Takes one record of each kind through its whole life. Every step is checked in its own answer
// and in the list, so an answer that claims more than was stored is found.
void TestServer::recordLifecycle()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, created);
    QFETCH(QJsonObject, changed);
    QFETCH(QString, field);
    QFETCH(QJsonValue, afterCreate);
    QFETCH(QJsonValue, afterChange);

    const Answer c = call("POST", path, m_adminA, created);
    QCOMPARE(c.status, 201);
    const qint64 id = c.id();
    QVERIFY(id > 0);
    QCOMPARE(c.obj().value(field), afterCreate);
    QCOMPARE(findById(call("GET", path, m_adminA).arr(), id).value(field), afterCreate);

    const QString item = QStringLiteral("%1/%2").arg(path).arg(id);
    const Answer u = call("PUT", item, m_adminA, changed);
    QCOMPARE(u.status, 200);
    QCOMPARE(u.obj().value(field), afterChange);
    QCOMPARE(findById(call("GET", path, m_adminA).arr(), id).value(field), afterChange);

    QCOMPARE(call("DELETE", item, m_adminA).status, 204);
    QVERIFY(findById(call("GET", path, m_adminA).arr(), id).isEmpty());
    // A second delete and an edit both find nothing. The edit must not bring the record back.
    QCOMPARE(call("DELETE", item, m_adminA).status, 404); // already gone
    QCOMPARE(call("PUT", item, m_adminA, changed).status, 404);
}

// Follows the figures and copied fields of a work order from its creation through a change of the
// customer and a change of its lines.
void TestServer::workOrderDerivedFields()
{
    const qint64 customer = makeCustomer(QStringLiteral("Derek"), QStringLiteral("Rived"));
    const qint64 vehicle = makeVehicle(customer);
    // Only lines of the type part go into "parts": 2 x 5.5 + 3 x 10 = 41. The labor line of 1.5 x
    // 120 is stored but not added, since labor has its own field.
    const QJsonArray lines{QJsonObject{{"description", "Filter"}, {"quantity", 2}, {"unit_cost", 5.5}, {"line_type", "part"}},
                           QJsonObject{{"description", "Labor line"}, {"quantity", 1.5}, {"unit_cost", 120}, {"line_type", "labor"}},
                           QJsonObject{{"description", "Fluid"}, {"quantity", 3}, {"unit_cost", 10}, {"line_type", "part"}}};
    const QJsonObject body{{"vehicle_id", vehicle}, {"employee_id", m_techId}, {"status", "open"}, {"complaint", "Noise"},
                           {"labor", 180}, {"mileage", 84210}, {"parts_lines", lines}};
    const Answer first = call("POST", "/work-orders", m_writerA, body);
    QCOMPARE(first.status, 201);
    const Answer second = call("POST", "/work-orders", m_writerA, body);
    QCOMPARE(second.status, 201);
    const QJsonObject o = first.obj();
    // The second work order directly follows the first in number; this needs no other work order
    // of shop A to be created in between.
    QCOMPARE(second.obj().value("order_number").toString().toLongLong(), o.value("order_number").toString().toLongLong() + 1);

    QCOMPARE(o.value("parts").toDouble(), 41.0);
    // The labor field and the parts, 180 + 41. Counting the labor line as well would give 401.
    QCOMPARE(o.value("total").toDouble(), 221.0);
    QCOMPARE(o.value("amount_paid").toDouble(), 0.0);
    QCOMPARE(o.value("year").toInteger(), 2016);
    QCOMPARE(o.value("make").toString(), QStringLiteral("Nissan"));
    QCOMPARE(o.value("model").toString(), QStringLiteral("Altima"));
    QCOMPARE(o.value("vin").toString(), QStringLiteral("1N4AL3AP5GC123456"));
    QCOMPARE(o.value("customer_id").toInteger(), customer);
    QCOMPARE(o.value("customer_name").toString(), QStringLiteral("Derek Rived"));
    QCOMPARE(o.value("customer_phone").toString(), QStringLiteral("555-0100"));
    QCOMPARE(o.value("customer_email").toString(), QStringLiteral("c@example.com"));
    QCOMPARE(o.value("technician_name").toString(), QStringLiteral("Ted Tech"));
    QCOMPARE(o.value("mileage").toDouble(), 84210.0);
    for (const char *t : {"created_at", "updated_at"}) {
        // The text has to be readable as an ISO time with milliseconds and be marked as UTC,
        // otherwise clients in other time zones would show another hour.
        const QDateTime when = QDateTime::fromString(o.value(QLatin1String(t)).toString(), Qt::ISODateWithMs);
        QVERIFY(when.isValid());
        QCOMPARE(when.timeSpec(), Qt::UTC);
    }
    const QJsonArray stored = o.value("parts_lines").toArray();
    QCOMPARE(stored.size(), 3);
    // The lines come back in the order they were sent.
    QCOMPARE(stored.at(1).toObject().value("line_type").toString(), QStringLiteral("labor"));
    QCOMPARE(stored.at(2).toObject().value("description").toString(), QStringLiteral("Fluid"));

    // The list answers the same full record, and the technician finds it among theirs.
    QCOMPARE(findById(call("GET", "/work-orders", m_adminA).arr(), first.id()).value("parts_lines").toArray().size(), 3);
    QVERIFY(!findById(call("GET", "/work-orders/mine", m_techA).arr(), first.id()).isEmpty());
    // "Mine" goes by the assigned technician, not by who created the work order: the writer
    // created it and does not find it there.
    QVERIFY(findById(call("GET", "/work-orders/mine", m_writerA).arr(), first.id()).isEmpty());

    // Copied customer fields follow the customer; an update keeps the number and recomputes parts.
    QCOMPARE(call("PUT", QStringLiteral("/customers/%1").arg(customer), m_adminA,
                  QJsonObject{{"first_name", "Derek"}, {"last_name", "Rived"}, {"phone", "555-0199"}})
                 .status,
             200);
    QJsonObject changed = body;
    // With the first line alone the parts are 2 x 5.5 = 11 and the total 180 + 11 = 191, so the
    // sum is made anew from the lines sent.
    changed.insert("parts_lines", QJsonArray{lines.at(0)});
    const Answer u = call("PUT", QStringLiteral("/work-orders/%1").arg(first.id()), m_writerA, changed);
    QCOMPARE(u.status, 200);
    QCOMPARE(u.obj().value("order_number"), o.value("order_number"));
    QCOMPARE(u.obj().value("parts").toDouble(), 11.0);
    QCOMPARE(u.obj().value("total").toDouble(), 191.0);
    QCOMPARE(u.obj().value("customer_phone").toString(), QStringLiteral("555-0199"));
    QCOMPARE(u.obj().value("created_at"), o.value("created_at"));

    // Each shop numbers its own work orders.
    const Answer b1 = call("POST", "/work-orders", m_adminB, QJsonObject{{"status", "open"}});
    const Answer b2 = call("POST", "/work-orders", m_adminB, QJsonObject{{"status", "open"}});
    QCOMPARE(b1.status, 201);
    // Shop B's first number is 1001 although shop A has used several by now. This needs these two
    // to be the first work orders of shop B.
    QCOMPARE(b1.obj().value("order_number").toString(), QStringLiteral("1001"));
    QCOMPARE(b2.obj().value("order_number").toString(), QStringLiteral("1002"));
}

void TestServer::workOrderKeepsCopiesWhenVehicleGoes()
{
    // A customer and a vehicle of its own, as both are deleted here and others still need the
    // shared ones.
    const qint64 customer = makeCustomer(QStringLiteral("Vera"), QStringLiteral("Gone"));
    const qint64 vehicle = makeVehicle(customer);
    const qint64 order = makeWorkOrder(vehicle, QJsonValue::Null);
    QCOMPARE(call("DELETE", QStringLiteral("/vehicles/%1").arg(vehicle), m_adminA).status, 204);
    QCOMPARE(call("DELETE", QStringLiteral("/customers/%1").arg(customer), m_adminA).status, 204);
    const QJsonObject o = findById(call("GET", "/work-orders", m_adminA).arr(), order);
    QVERIFY(!o.isEmpty());
    // The link is gone, but the copied vehicle and customer stay readable: a work order is a
    // record of work done and must not lose whom it was for.
    QVERIFY(o.value("vehicle_id").isNull());
    QCOMPARE(o.value("make").toString(), QStringLiteral("Nissan"));
    QCOMPARE(o.value("year").toInteger(), 2016);
    QCOMPARE(o.value("customer_name").toString(), QStringLiteral("Vera Gone"));

    // Saving the work order afterwards, as the client does with its null vehicle_id, keeps the copy.
    const Answer saved = call("PUT", QStringLiteral("/work-orders/%1").arg(order), m_writerA,
                              QJsonObject{{"vehicle_id", QJsonValue::Null}, {"status", "in_progress"}, {"labor", 100}});
    QCOMPARE(saved.status, 200);
    QCOMPARE(saved.obj().value("make").toString(), QStringLiteral("Nissan"));
    QCOMPARE(saved.obj().value("vin").toString(), QStringLiteral("1N4AL3AP5GC123456"));
    QCOMPARE(saved.obj().value("customer_name").toString(), QStringLiteral("Vera Gone"));
}

// The counterpart of the test before: the same null vehicle_id, but the vehicle still exists and
// the work order still points to it, so this is the user taking it off, and then the copies must
// go too. What the stored work order holds decides between the two.
void TestServer::workOrderDropsCopiesWhenVehicleTakenOff()
{
    const qint64 customer = makeCustomer(QStringLiteral("Tom"), QStringLiteral("Takenoff"));
    const qint64 order = makeWorkOrder(makeVehicle(customer), QJsonValue::Null);
    const Answer a = call("PUT", QStringLiteral("/work-orders/%1").arg(order), m_writerA,
                          QJsonObject{{"vehicle_id", QJsonValue::Null}, {"status", "open"}, {"labor", 100}});
    QCOMPARE(a.status, 200);
    for (const char *field : {"vehicle_id", "year", "make", "model", "vin", "customer_id", "customer_name", "customer_phone", "customer_email"})
        QVERIFY2(a.obj().value(QLatin1String(field)).isNull(), field);
    // The list has to give the same emptied record as the answer to the save.
    QCOMPARE(findById(call("GET", "/work-orders", m_adminA).arr(), order), a.obj());
}

// Tells keeping an assignment from making one. The technician is removed after the work order was
// assigned, so only that work order may go on naming them.
void TestServer::workOrderOfFormerEmployee()
{
    const Answer e = call("POST", "/employees", m_adminA,
                          QJsonObject{{"first_name", "Fern"}, {"last_name", "Former"}, {"email", "fern@alpha.test"}, {"role", "technician"},
                                      {"password", "fern-password"}});
    QCOMPARE(e.status, 201);
    const qint64 order = makeWorkOrder(m_vehicle, e.id());
    // A second, unassigned work order, on which the same body would be a new assignment.
    const qint64 other = makeWorkOrder(m_vehicle, QJsonValue::Null);
    QVERIFY(order > 0 && other > 0);
    QCOMPARE(call("DELETE", QStringLiteral("/employees/%1").arg(e.id()), m_adminA).status, 204);

    // The work order still assigned to her saves; it can be handed to a current technician.
    QJsonObject body{{"vehicle_id", m_vehicle}, {"employee_id", e.id()}, {"status", "in_progress"}, {"labor", 100}};
    const Answer kept = call("PUT", QStringLiteral("/work-orders/%1").arg(order), m_writerA, body);
    // The body still names the removed employee, and refusing it would make the work order
    // impossible to edit until it is handed to someone else.
    QCOMPARE(kept.status, 200);
    QCOMPARE(kept.obj().value("status").toString(), QStringLiteral("in_progress"));
    QCOMPARE(kept.obj().value("technician_name").toString(), QStringLiteral("Fern Former"));

    // She can't be given new work.
    const Answer assign = call("PUT", QStringLiteral("/work-orders/%1").arg(other), m_writerA, body);
    // The same body on another work order, and below on a new one, gives this person new work and
    // is refused.
    QCOMPARE(assign.status, 400);
    QCOMPARE(assign.error(), QStringLiteral("That technician does not exist."));
    QCOMPARE(call("POST", "/work-orders", m_writerA, body).status, 400);

    body.insert("employee_id", m_techId);
    QCOMPARE(call("PUT", QStringLiteral("/work-orders/%1").arg(order), m_writerA, body).obj().value("employee_id").toInteger(), m_techId);
}

// Three saves by three people. They show what survives when a list of results is replaced: the id
// and the record of who decided belong to the key, not to the request.
void TestServer::inspectionReplacedByKey()
{
    const qint64 order = makeWorkOrder(m_vehicle, m_techId);
    const QString path = QStringLiteral("/work-orders/%1/inspection").arg(order);
    const Answer none = call("GET", path, m_techA);
    QCOMPARE(none.status, 200);
    // No inspection is no error: the status is 200 and the answer is JSON null, which a client can
    // tell from an inspection without results.
    QVERIFY(none.json.isNull());

    // Each result is alike except for key, decision and place, so differences in the answers can
    // only come from these.
    auto result = [](const char *key, const char *decision, double sort) {
        return QJsonObject{{"result_key", key}, {"item_id", QJsonValue::Null}, {"category", "Brakes"}, {"name", QString::fromLatin1(key)},
                           {"condition", "red"}, {"recommendation", "Replace"}, {"estimate", 120}, {"decision", decision}, {"sort_order", sort}};
    };
    const Answer first = call("PUT", path, m_writerA,
                              QJsonObject{{"technician_id", m_techId}, {"status", "in_progress"},
                                          {"results", QJsonArray{result("r1", "approved", 0), result("r2", "pending", 1)}}});
    QCOMPARE(first.status, 200);
    const QJsonObject i1 = call("GET", path, m_techA).obj();
    QCOMPARE(i1.value("technician_name").toString(), QStringLiteral("Ted Tech"));
    QVERIFY(!i1.value("started_at").toString().isEmpty());
    QVERIFY(i1.value("completed_at").isNull());
    const QJsonArray r1 = i1.value("results").toArray();
    QCOMPARE(r1.size(), 2);
    const QJsonObject a1 = findByKey(r1, "result_key", "r1");
    // The decision was sent by the writer, so the writer is recorded; r2 is pending and has
    // nobody.
    QCOMPARE(a1.value("decided_by_name").toString(), QStringLiteral("Wendy Writer"));
    QVERIFY(!a1.value("decided_at").toString().isEmpty());
    QVERIFY(findByKey(r1, "result_key", "r2").value("decided_by_name").isNull());

    // Replaced whole: r1 keeps its id and decision record, r2 goes, r3 is new.
    QJsonObject r1changed = result("r1", "approved", 0);
    // An edit that leaves the decision as it was, which must not count as deciding anew.
    r1changed.insert("notes", "Pads at 2 mm");
    const Answer second = call("PUT", path, m_adminA,
                               QJsonObject{{"technician_id", m_techId}, {"status", "completed"},
                                           {"results", QJsonArray{r1changed, result("r3", "declined", 2)}}});
    QCOMPARE(second.status, 200);
    const QJsonObject i2 = call("GET", path, m_writerA).obj();
    const QJsonArray r2 = i2.value("results").toArray();
    QCOMPARE(r2.size(), 2);
    const QJsonObject b1 = findByKey(r2, "result_key", "r1");
    // The same id as before although the list was sent whole, because the result was matched by
    // its key.
    QCOMPARE(b1.value("id"), a1.value("id"));
    QCOMPARE(b1.value("notes").toString(), QStringLiteral("Pads at 2 mm"));
    QCOMPARE(b1.value("decided_at"), a1.value("decided_at"));
    // The administrator saved this time, yet the writer remains the one who decided r1. r3 is
    // newly decided and gets the administrator.
    QCOMPARE(b1.value("decided_by_name").toString(), QStringLiteral("Wendy Writer"));
    QVERIFY(findByKey(r2, "result_key", "r2").isEmpty());
    QCOMPARE(findByKey(r2, "result_key", "r3").value("decided_by_name").toString(), QStringLiteral("Ann Admin"));
    // The start stays at the first save, while the completion appears with the status that
    // completes it.
    QCOMPARE(i2.value("started_at"), i1.value("started_at"));
    QVERIFY(!i2.value("completed_at").toString().isEmpty());

    // A technician fills in the sheet but cannot decide: stored decisions stay, new results wait.
    const Answer tech = call("PUT", path, m_techA,
                             QJsonObject{{"technician_id", m_techId}, {"status", "completed"},
                                         {"results", QJsonArray{result("r1", "declined", 0), result("r3", "approved", 1), result("r4", "approved", 2)}}});
    QCOMPARE(tech.status, 200);
    const QJsonArray r3 = call("GET", path, m_techA).obj().value("results").toArray();
    // The technician sent the opposite for r1 and r3 and an approval for the new r4. The first two
    // keep what was decided and r4 waits as pending, although the save as a whole was accepted.
    QCOMPARE(findByKey(r3, "result_key", "r1").value("decision").toString(), QStringLiteral("approved"));
    QCOMPARE(findByKey(r3, "result_key", "r3").value("decision").toString(), QStringLiteral("declined"));
    QCOMPARE(findByKey(r3, "result_key", "r4").value("decision").toString(), QStringLiteral("pending"));
    QCOMPARE(findByKey(r3, "result_key", "r1").value("id"), a1.value("id"));
}

// A technician can drop a result only when it is both custom and undecided. A result of the
// checklist stays because the checklist asks for it, and a decided one because the customer has
// answered; only the first row has neither reason.
void TestServer::technicianOmitsResult_data()
{
    QTest::addColumn<bool>("fromChecklist");
    QTest::addColumn<QString>("decision");
    QTest::addColumn<bool>("kept");
    QTest::newRow("custom, pending") << false << "pending" << false;
    QTest::newRow("custom, approved") << false << "approved" << true;
    QTest::newRow("custom, declined") << false << "declined" << true;
    QTest::newRow("checklist item, pending") << true << "pending" << true;
    QTest::newRow("checklist item, declined") << true << "declined" << true;
}

// Saves a result and a second one as the writer, then leaves them out as the technician and looks
// at what remains.
void TestServer::technicianOmitsResult()
{
    QFETCH(bool, fromChecklist);
    QFETCH(QString, decision);
    QFETCH(bool, kept);
    const qint64 item = call("POST", "/inspection-items", m_adminA, QJsonObject{{"category", "Brakes"}, {"name", "Pads"}}).id();
    QVERIFY(item > 0);
    const QString path = QStringLiteral("/work-orders/%1/inspection").arg(makeWorkOrder(m_vehicle, m_techId));
    const QJsonValue itemId = fromChecklist ? QJsonValue(item) : QJsonValue(QJsonValue::Null);
    const QJsonObject result{{"result_key", "x"}, {"item_id", itemId}, {"name", "Pads"}, {"condition", "red"},
                             {"recommendation", "Replace pads"}, {"estimate", 120}, {"decision", decision}};
    // The second result is custom and pending in every row, so it has to go each time. That shows
    // the technician's save does take effect.
    const QJsonObject other{{"result_key", "y"}, {"item_id", QJsonValue::Null}, {"name", "Wipers"}};
    QCOMPARE(call("PUT", path, m_writerA, QJsonObject{{"status", "completed"}, {"results", QJsonArray{result, other}}}).status, 200);

    // Leaving the result out, or sending no results at all as "remove the inspection" does.
    QCOMPARE(call("PUT", path, m_techA, QJsonObject{{"status", "completed"}, {"results", QJsonArray{other}}}).status, 200);
    // The second save sends an empty list, the stronger form of leaving out: even that must not
    // remove what is kept.
    QCOMPARE(call("PUT", path, m_techA, QJsonObject{{"status", "completed"}, {"results", QJsonArray{}}}).status, 200);
    const QJsonArray after = call("GET", path, m_techA).obj().value("results").toArray();
    const QJsonObject stored = findByKey(after, "result_key", "x");
    QCOMPARE(!stored.isEmpty(), kept);
    QVERIFY(findByKey(after, "result_key", "y").isEmpty()); // custom and pending: the technician's to remove
    if (!kept)
        return;
    QCOMPARE(stored.value("decision").toString(), decision);
    QCOMPARE(stored.value("item_id"), itemId);

    // Sent back changed: the technician's notes land, a decided price and work stay, and a
    // checklist item can't be made custom.
    QJsonObject changed = result;
    changed.insert("item_id", QJsonValue::Null);
    changed.insert("notes", "Measured 2 mm");
    changed.insert("recommendation", "Nothing needed");
    changed.insert("estimate", 999);
    QCOMPARE(call("PUT", path, m_techA, QJsonObject{{"status", "completed"}, {"results", QJsonArray{changed}}}).status, 200);
    const QJsonObject edited = findByKey(call("GET", path, m_techA).obj().value("results").toArray(), "result_key", "x");
    QCOMPARE(edited.value("notes").toString(), QStringLiteral("Measured 2 mm"));
    QCOMPARE(edited.value("item_id"), itemId);
    // An undecided result takes the technician's new text and the price of 999. Once decided, the
    // text and the 120 the customer agreed to or declined stay, while notes are still accepted.
    const bool pending = decision == QLatin1String("pending");
    QCOMPARE(edited.value("recommendation").toString(), pending ? QStringLiteral("Nothing needed") : QStringLiteral("Replace pads"));
    QCOMPARE(edited.value("estimate").toDouble(), pending ? 999.0 : 120.0);

    // A service writer may remove the whole inspection.
    QCOMPARE(call("PUT", path, m_writerA, QJsonObject{{"status", "completed"}, {"results", QJsonArray{}}}).status, 200);
    // The writer's empty list removes even decided results, so the protection above is about the
    // technician's role.
    QCOMPARE(call("GET", path, m_writerA).obj().value("results").toArray().size(), 0);
}

void TestServer::paymentsReplacedByKey()
{
    const qint64 order = makeWorkOrder(m_vehicle, QJsonValue::Null);
    const QString path = QStringLiteral("/work-orders/%1/payments").arg(order);
    QCOMPARE(call("GET", path, m_writerA).arr().size(), 0);
    // Hides the helper of the same name and adds the method of payment, which this test changes
    // for one payment.
    auto payment = [](const char *key, double amount, const char *method) {
        return QJsonObject{{"payment_key", key}, {"amount", amount}, {"method", method}, {"reference", QJsonValue::Null},
                           {"notes", QJsonValue::Null}, {"paid_at", "2024-05-01T15:00:00.000Z"}};
    };
    QCOMPARE(call("PUT", path, m_writerA, QJsonObject{{"payments", QJsonArray{payment("p1", 100, "cash"), payment("p2", 50, "card")}}}).status,
             200);
    const QJsonArray first = call("GET", path, m_techA).arr();
    QCOMPARE(first.size(), 2);
    // 100 + 50; the work order's amount_paid follows the list of payments without being saved
    // itself.
    QCOMPARE(findById(call("GET", "/work-orders", m_adminA).arr(), order).value("amount_paid").toDouble(), 150.0);

    // Sent without a base, so the list replaces the old one: p1 is not in it and goes, p2 is
    // changed and p3 is new, which makes 75 + 10 = 85.
    QCOMPARE(call("PUT", path, m_adminA, QJsonObject{{"payments", QJsonArray{payment("p2", 75, "check"), payment("p3", 10, "cash_app")}}}).status,
             200);
    const QJsonArray second = call("GET", path, m_writerA).arr();
    QCOMPARE(second.size(), 2);
    QCOMPARE(second.at(0).toObject().value("payment_key").toString(), QStringLiteral("p2"));
    // p2 was found by its key and changed in place, not deleted and added again.
    QCOMPARE(findByKey(second, "payment_key", "p2").value("id"), findByKey(first, "payment_key", "p2").value("id"));
    QCOMPARE(findByKey(second, "payment_key", "p2").value("method").toString(), QStringLiteral("check"));
    QVERIFY(findByKey(second, "payment_key", "p1").isEmpty());
    QCOMPARE(findById(call("GET", "/work-orders", m_adminA).arr(), order).value("amount_paid").toDouble(), 85.0);

    // A refused list changes nothing: a key twice, a negative amount, an amount that is no number.
    QJsonObject notANumber = payment("p8", 0, "cash");
    // An amount given as text, which must be refused and not read as 0.
    notANumber.insert("amount", "ten");
    // The second list begins with a payment that is fine, so a server that stored entries one by
    // one would have changed something before it met the bad one.
    for (const QJsonArray& refused : {QJsonArray{payment("p9", 1, "cash"), payment("p9", 2, "cash")},
                                      QJsonArray{payment("p2", 75, "check"), payment("p3", -10, "cash")},
                                      QJsonArray{notANumber}}) {
        QCOMPARE(call("PUT", path, m_adminA, QJsonObject{{"payments", refused}}).status, 400);
        QCOMPARE(call("GET", path, m_writerA).arr(), second);
        QCOMPARE(findById(call("GET", "/work-orders", m_adminA).arr(), order).value("amount_paid").toDouble(), 85.0);
    }
}

// Goes through what a key means: the same request again gives the first answer, another request
// under the key is refused, and both the key's owner and the outcome matter.
void TestServer::idempotentRetry()
{
    const QList<QPair<QByteArray, QByteArray>> key{{"Idempotency-Key", "lq3x9k-abc123"}};
    const QJsonObject body{{"first_name", "Ida"}, {"last_name", "Empotent"}};
    // Taken before the first request, so the count afterwards shows how many customers the three
    // equal requests made.
    const int before = call("GET", "/customers", m_adminA).arr().size();
    const Answer first = call("POST", "/customers", m_adminA, body, key);
    QCOMPARE(first.status, 201);
    const Answer again = call("POST", "/customers", m_adminA, body, key);
    QCOMPARE(again.status, 201);
    QCOMPARE(again.id(), first.id());
    // Signing in again gives a new token, but the same person's retry is still recognised.
    const QString fresh = loginAs(QStringLiteral("ann@alpha.test"), QStringLiteral("alpha-password"));
    // A client may have had to sign in again before it retries. The key therefore has to belong to
    // the employee and not to the session.
    QCOMPARE(call("POST", "/customers", fresh, body, key).id(), first.id());
    QCOMPARE(call("GET", "/customers", m_adminA).arr().size(), before + 1);

    int creates = 0;
    for (const QJsonValue &v : call("GET", "/audit-log?limit=500", m_adminA).arr()) {
        const QJsonObject e = v.toObject();
        // Adds 1 for an entry that matches in all three respects. A repeated request must not be
        // logged as a second creation either.
        creates += e.value("entity_type").toString() == QLatin1String("customer") && e.value("entity_id").toInteger() == first.id()
            && e.value("action").toString() == QLatin1String("create");
    }
    QCOMPARE(creates, 1);

    // The same key for another request is refused; another employee's key space is their own.
    const Answer misuse = call("PUT", QStringLiteral("/customers/%1").arg(first.id()), m_adminA, body, key);
    // The key was used for a POST and now comes with a PUT: answering with the old reply would
    // make the client believe its edit was done.
    QCOMPARE(misuse.status, 422);
    QVERIFY(!misuse.error().isEmpty());
    const Answer other = call("POST", "/customers", m_writerA, body, key);
    QCOMPARE(other.status, 201);
    // The writer's use of the same key makes a customer of its own, so two people whose clients
    // hit on the same key do not get each other's answers.
    QVERIFY(other.id() != first.id());

    // A refused change is not remembered: the corrected retry under the same key takes effect.
    const QList<QPair<QByteArray, QByteArray>> key2{{"Idempotency-Key", "lq3x9k-def456"}};
    // Refused with 400 for a name that is a number. Had this refusal been kept under the key, the
    // corrected body below would meet a mismatch.
    QCOMPARE(call("POST", "/customers", m_adminA, QJsonObject{{"first_name", 7}}, key2).status, 400);
    const Answer fixed = call("POST", "/customers", m_adminA, body, key2);
    QCOMPARE(fixed.status, 201);
    QVERIFY(fixed.id() != first.id());
    // A replayed delete answers as the first time, not 404.
    const QList<QPair<QByteArray, QByteArray>> key3{{"Idempotency-Key", "lq3x9k-del"}};
    QCOMPARE(call("DELETE", QStringLiteral("/customers/%1").arg(fixed.id()), m_adminA, QJsonValue::Undefined, key3).status, 204);
    // Without a key a second delete answers 404, as recordLifecycle shows; with it the client sees
    // the success it missed.
    QCOMPARE(call("DELETE", QStringLiteral("/customers/%1").arg(fixed.id()), m_adminA, QJsonValue::Undefined, key3).status, 204);
}

// The body is part of what the key stands for, so a key reused by mistake cannot swallow a
// different change without a word.
void TestServer::idempotencyKeyChecksBody()
{
    const QList<QPair<QByteArray, QByteArray>> key{{"Idempotency-Key", "body-check-1"}};
    const QJsonObject one{{"first_name", "Kay"}, {"last_name", "One"}};
    const Answer first = call("POST", "/customers", m_adminA, one, key);
    QCOMPARE(first.status, 201);
    const QJsonArray before = call("GET", "/customers", m_adminA).arr();

    // The same key with another body: refused, and nothing of it is stored.
    const Answer other = call("POST", "/customers", m_adminA, QJsonObject{{"first_name", "Kay"}, {"last_name", "Two"}}, key);
    QCOMPARE(other.status, 422);
    QCOMPARE(other.code(), QStringLiteral("idempotency_mismatch"));
    // The whole list is compared, so neither a new customer nor a change to the first one can
    // hide.
    QCOMPARE(call("GET", "/customers", m_adminA).arr(), before);

    // The same body again is the retry it looks like.
    const Answer again = call("POST", "/customers", m_adminA, one, key);
    QCOMPARE(again.status, 201);
    // Byte for byte the same, so the stored answer is sent and not a new one made from the current
    // record.
    QCOMPARE(again.body, first.body);

    // An edit under a key can't be turned into another edit of the same record.
    const QString path = QStringLiteral("/customers/%1").arg(first.id());
    const QList<QPair<QByteArray, QByteArray>> editKey{{"Idempotency-Key", "body-check-2"}};
    QCOMPARE(call("PUT", path, m_adminA, QJsonObject{{"first_name", "Kay"}, {"last_name", "Three"}}, editKey).status, 200);
    // Method and path are the same as before and only the last name differs, which is enough for a
    // mismatch.
    QCOMPARE(call("PUT", path, m_adminA, QJsonObject{{"first_name", "Kay"}, {"last_name", "Four"}}, editKey).code(),
             QStringLiteral("idempotency_mismatch"));
    QCOMPARE(findById(call("GET", "/customers", m_adminA).arr(), first.id()).value("last_name").toString(), QStringLiteral("Three"));
}

// The code is what a client can act on, while the text is for people. Note the two kinds of 401:
// no token gives "unauthenticated", a token the server does not know gives "token_expired", and
// wrong credentials have their own code again.
void TestServer::errorCodes_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("not signed in") << "nobody" << QByteArray("GET") << "/work-orders" << QByteArray() << 401 << "unauthenticated";
    QTest::newRow("unknown token") << "stale" << QByteArray("GET") << "/work-orders" << QByteArray() << 401 << "token_expired";
    QTest::newRow("wrong password") << "nobody" << QByteArray("POST") << "/employees/login"
                                    << QByteArray(R"({"email":"ann@alpha.test","password":"not-the-password"})") << 401 << "bad_credentials";
    QTest::newRow("role") << "tech" << QByteArray("POST") << "/work-orders" << QByteArray("{}") << 403 << "forbidden";
    QTest::newRow("other shop's record") << "adminB" << QByteArray("PUT") << "/customers/{customer}" << QByteArray(R"({"first_name":"X"})")
                                         << 404 << "not_found";
    QTest::newRow("unknown path") << "admin" << QByteArray("GET") << "/nothing-here" << QByteArray() << 404 << "not_found";
    QTest::newRow("method") << "admin" << QByteArray("PATCH") << "/customers/{customer}" << QByteArray("{}") << 405 << "method_not_allowed";
    QTest::newRow("malformed JSON") << "admin" << QByteArray("POST") << "/customers" << QByteArray(R"({"first_name":)") << 400 << "invalid";
    QTest::newRow("missing reference") << "admin" << QByteArray("POST") << "/vehicles" << QByteArray(R"({"customer_id":987654321})") << 400
                                       << "invalid";
    QTest::newRow("base not an object") << "admin" << QByteArray("PUT") << "/customers/{customer}"
                                        << QByteArray(R"({"first_name":"Maria","last_name":"Lopez","base":[1]})") << 400 << "invalid";
    QTest::newRow("unknown resolve") << "admin" << QByteArray("PUT") << "/customers/{customer}"
                                     << QByteArray(R"({"first_name":"Maria","last_name":"Lopez","base":{},"resolve":"both"})") << 400 << "invalid";
    QTest::newRow("removed keys not a list") << "admin" << QByteArray("PUT") << "/work-orders/{order}/payments"
                                             << QByteArray(R"({"payments":[],"removed_payment_keys":"p1"})") << 400 << "invalid";
    // The two lines are fine by themselves; the shared key is the fault, because a merge could not
    // tell which of them is meant.
    QTest::newRow("two lines share a key") << "admin" << QByteArray("PUT") << "/work-orders/{order}"
                                           << QByteArray(R"({"parts_lines":[{"line_key":"k","quantity":1},{"line_key":"k","quantity":2}]})") << 400
                                           << "invalid";
    QTest::newRow("taken e-mail") << "admin" << QByteArray("POST") << "/employees"
                                  << QByteArray(R"({"first_name":"A","last_name":"B","email":"ann@alpha.test","role":"admin","password":"12345678"})")
                                  << 409 << "conflict";
}

void TestServer::errorCodes()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    // Maps the row's name to a token; "nobody" is an empty one. A name missing here would act like
    // "nobody".
    const QHash<QString, QString> tokens{{"nobody", QString()},
                                         {"stale", QStringLiteral("8fJ2l0c1ZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmY")},
                                         {"tech", m_techA},
                                         {"admin", m_adminA},
                                         {"adminB", m_adminB}};
    const QJsonArray orderBefore = call("GET", "/work-orders", m_adminA).arr();
    const Answer a = callRaw(method, substitute(path), tokens.value(who), body);
    QCOMPARE(a.status, status);
    QCOMPARE(a.code(), code);
    QVERIFY(!a.error().isEmpty());
    // None of these requests may change a work order, including those that address m_order.
    QCOMPARE(call("GET", "/work-orders", m_adminA).arr(), orderBefore);
}

// Plays two computers that each know only part of the payments. Both orders of work are shown:
// adding without seeing the other's payment and removing one's own.
void TestServer::paymentsFromTwoPcs()
{
    const qint64 order = makeWorkOrder(m_vehicle, QJsonValue::Null);
    const QString path = QStringLiteral("/work-orders/%1/payments").arg(order);
    // Serves twice, as the empty list both started from and later as the list sent to take a
    // payment off.
    const QJsonObject none{{"payments", QJsonArray()}};
    // Reads the amount anew on each call, so it shows what is stored after the step before.
    auto paid = [&] { return findById(call("GET", "/work-orders", m_adminA).arr(), order).value("amount_paid").toDouble(); };

    // Each PC records a payment on the list as it last saw it (empty).
    QCOMPARE(call("PUT", path, m_writerA, withBase(QJsonObject{{"payments", QJsonArray{payment("p1", 100)}}}, none),
                  {{"Idempotency-Key", "pc1-pay"}})
                 .status,
             200);
    // This list lacks p1, but so does its base: the sender never saw it and so did not remove it.
    // Without the base, the same request would have deleted the first payment.
    const Answer second = call("PUT", path, m_adminA, withBase(QJsonObject{{"payments", QJsonArray{payment("p2", 50)}}}, none),
                               {{"Idempotency-Key", "pc2-pay"}});
    QCOMPARE(second.status, 200);
    // The sender's own payments come first and those kept from the other side follow.
    QCOMPARE(keysOf(second.arr(), "payment_key"), (QStringList{"p2", "p1"}));
    QCOMPARE(paid(), 150.0);

    // The second PC takes its own payment off again: the first PC's stays.
    const QJsonObject sawP2{{"payments", QJsonArray{payment("p2", 50)}}};
    // Now p2 is in the base and not in the list, which means it was removed on purpose. p1 is in
    // neither and stays.
    const Answer removed = call("PUT", path, m_adminA, withBase(none, sawP2));
    QCOMPARE(keysOf(removed.arr(), "payment_key"), QStringList{"p1"});
    QCOMPARE(paid(), 100.0);

    // Without base, listed keys go and the rest stays.
    const Answer listed = call("PUT", path, m_writerA,
                               QJsonObject{{"payments", QJsonArray{payment("p3", 25)}}, {"removed_payment_keys", QJsonArray{"p1"}}});
    QCOMPARE(listed.status, 200);
    // p1 went because it was named and p3 was added, so 25 is left to count.
    QCOMPARE(keysOf(listed.arr(), "payment_key"), QStringList{"p3"});
    QCOMPARE(paid(), 25.0);
}

// The work order starts with the complaint "Noise" and a labor of 100. "expected" is what is
// stored after the second save, even where that save is answered with a conflict.
void TestServer::workOrderMerge_data()
{
    QTest::addColumn<QJsonObject>("theirs"); // saved first, from another PC
    QTest::addColumn<QJsonObject>("mine"); // saved after, against the same base
    QTest::addColumn<QStringList>("conflicts");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("different fields") << QJsonObject{{"diagnosis", "Worn mount"}} << QJsonObject{{"complaint", "Noise at idle"}} << QStringList()
                                      << QJsonObject{{"complaint", "Noise at idle"}, {"diagnosis", "Worn mount"}};
    QTest::newRow("same field, same value") << QJsonObject{{"complaint", "Clunk"}} << QJsonObject{{"complaint", "Clunk"}} << QStringList()
                                            << QJsonObject{{"complaint", "Clunk"}};
    // The complaint clashes and keeps the value saved first, while the repair, which only this
    // side changed, is stored all the same. A 409 therefore does not mean that nothing was saved.
    QTest::newRow("same field") << QJsonObject{{"complaint", "Clunk"}} << QJsonObject{{"complaint", "Rattle"}, {"repair", "Tightened"}}
                                << QStringList{"complaint"} << QJsonObject{{"complaint", "Clunk"}, {"repair", "Tightened"}};
    QTest::newRow("status both ways") << QJsonObject{{"status", "in_progress"}} << QJsonObject{{"status", "completed"}} << QStringList{"status"}
                                      << QJsonObject{{"status", "in_progress"}};
    // Values equal once normalised are no change of this PC's.
    QTest::newRow("spaces only") << QJsonObject{{"complaint", "Clunk"}} << QJsonObject{{"complaint", "  Noise "}} << QStringList()
                                 << QJsonObject{{"complaint", "Clunk"}};
    // The noise of a client's binary arithmetic, not a third decimal (which is refused).
    QTest::newRow("less than a cent") << QJsonObject{{"labor", 120}} << QJsonObject{{"labor", 100.00000000000001}} << QStringList()
                                      << QJsonObject{{"labor", 120}};
    // The repair is null in the base and an empty text in the request; the two mean the same, so
    // this side changed nothing and the other's value stays.
    QTest::newRow("blank for null") << QJsonObject{{"repair", "Replaced mount"}} << QJsonObject{{"repair", ""}} << QStringList()
                                    << QJsonObject{{"repair", "Replaced mount"}};
}

// Saves "theirs" first, then "mine" against the base from before. For a conflict it goes on to
// repeat the request and to settle it.
void TestServer::workOrderMerge()
{
    QFETCH(QJsonObject, theirs);
    QFETCH(QJsonObject, mine);
    QFETCH(QStringList, conflicts);
    QFETCH(QJsonObject, expected);
    const qint64 id = makeWorkOrder(m_vehicle, QJsonValue::Null);
    const QString path = QStringLiteral("/work-orders/%1").arg(id);
    // Reads from the list each time, so each use sees what is stored at that moment.
    auto stored = [&] { return findById(call("GET", "/work-orders", m_adminA).arr(), id); };
    // Gives the complaint a value first, so the rows can change it from something known.
    QCOMPARE(call("PUT", path, m_writerA, withChanges(orderBody(stored()), QJsonObject{{"complaint", "Noise"}})).status, 200);
    // Both sides start from this; it must be taken after the save above and before the other
    // side's.
    const QJsonObject base = orderBody(stored());

    // Sent without a base, so it is taken as it is: this is simply the save that came first.
    QCOMPARE(call("PUT", path, m_adminA, withChanges(base, theirs)).status, 200);
    const QJsonObject body = withBase(withChanges(base, mine), base);
    // The row's name makes the key unique: with one key for all rows the second would be refused
    // as another request.
    const QList<QPair<QByteArray, QByteArray>> key{{"Idempotency-Key", QByteArray("merge-") + QTest::currentDataTag()}};
    const Answer a = call("PUT", path, m_writerA, body, key);
    const QJsonObject after = stored();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    if (conflicts.isEmpty()) {
        QCOMPARE(a.status, 200);
        QCOMPARE(a.obj(), after);
        return;
    }
    QCOMPARE(a.status, 409);
    QCOMPARE(a.code(), QStringLiteral("conflict"));
    // The conflict brings the record as it is now, so the client can show both sides without
    // asking again.
    QCOMPARE(a.obj().value("record").toObject(), after);
    const QJsonArray listed = a.obj().value("conflicts").toArray();
    QCOMPARE(keysOf(listed, "field"), conflicts);
    for (const QJsonValue &v : listed) {
        const QString field = v.toObject().value("field").toString();
        // Each conflict names the field with both values, as they were sent and as they are
        // stored.
        QCOMPARE(v.toObject().value("mine"), mine.value(field));
        QCOMPARE(v.toObject().value("theirs"), theirs.value(field));
    }

    // The answer was kept with the key: a resend gets it again and changes nothing more.
    const Answer replay = call("PUT", path, m_writerA, body, key);
    QCOMPARE(replay.status, 409);
    // The resend must not be judged again: with the repair already stored, a new merge could give
    // another answer than the first.
    QCOMPARE(replay.body, a.body);
    QCOMPARE(stored(), after);

    // Choosing this PC's values sends the change again with resolve.
    QJsonObject resolved = body;
    resolved.insert("resolve", "mine");
    // A new key is needed because the body has changed by "resolve"; under the old one this would
    // be refused as a mismatch.
    const Answer fixed = call("PUT", path, m_writerA, resolved, {{"Idempotency-Key", QByteArray("resolved-") + QTest::currentDataTag()}});
    QCOMPARE(fixed.status, 200);
    // With "mine" the sender's values win in the fields that clashed before.
    for (auto it = mine.begin(); it != mine.end(); ++it)
        QCOMPARE(fixed.obj().value(it.key()), it.value());
}

// Lines are matched by key and not by position, so two people can add and remove lines at the same
// time. Each part goes on from the state the one before left.
void TestServer::workOrderLinesMergeByKey()
{
    const Answer created = call("POST", "/work-orders", m_writerA,
                                QJsonObject{{"vehicle_id", m_vehicle}, {"status", "open"}, {"labor", 0},
                                            {"parts_lines", QJsonArray{line("a", 1, 10), line("b", 2, 5), line("", 1, 1)}}});
    QCOMPARE(created.status, 201);
    const qint64 id = created.id();
    const QString path = QStringLiteral("/work-orders/%1").arg(id);
    auto stored = [&] { return findById(call("GET", "/work-orders", m_adminA).arr(), id); };

    // Keys come back as sent; a line sent without one is named by the server and keeps its name.
    const QStringList keys = keysOf(stored().value("parts_lines").toArray(), "line_key");
    // The first two keys are the ones sent. The third line had none, so its key is the server's
    // choice and is taken from the list for the steps below.
    QCOMPARE(keys.mid(0, 2), (QStringList{"a", "b"}));
    const QString named = keys.value(2);
    QVERIFY(!named.isEmpty() && named != QLatin1String("a") && named != QLatin1String("b"));
    // Sending the lines back unchanged must not rename any, otherwise a second client's base would
    // no longer fit.
    QCOMPARE(keysOf(call("PUT", path, m_writerA, orderBody(stored())).obj().value("parts_lines").toArray(), "line_key"), keys);

    // One PC adds c; the other, from the same base, removes b and adds d.
    const QJsonObject base = orderBody(stored());
    // Both variants start from the same base: this one has c added, the next has b left out and d
    // added.
    QJsonArray withC = base.value("parts_lines").toArray();
    withC.append(line("c", 1, 7));
    QCOMPARE(call("PUT", path, m_adminA, withBase(withChanges(base, {{"parts_lines", withC}}), base)).status, 200);
    const QJsonArray withoutB{base.value("parts_lines").toArray().at(0), base.value("parts_lines").toArray().at(2), line("d", 3, 19.99)};
    const Answer merged = call("PUT", path, m_writerA, withBase(withChanges(base, {{"parts_lines", withoutB}}), base));
    QCOMPARE(merged.status, 200);
    // First the sender's lines in their order, then c, which the sender had not seen. b is gone
    // because it was in the base and not in the request.
    QCOMPARE(keysOf(merged.obj().value("parts_lines").toArray(), "line_key"), (QStringList{"a", named, "d", "c"}));
    QCOMPARE(merged.obj().value("parts").toDouble(), 10 + 1 + 59.97 + 7);

    // Removed by key without a base: the rest stays.
    const Answer removed = call("PUT", path, m_writerA,
                                withChanges(orderBody(stored()), {{"parts_lines", QJsonArray()}, {"removed_line_keys", QJsonArray{"a"}}}));
    QCOMPARE(removed.status, 200);
    // The list sent was empty, but without a base that alone removes nothing here, as the removed
    // keys are named: a goes and the other three stay.
    QCOMPARE(keysOf(removed.obj().value("parts_lines").toArray(), "line_key"), (QStringList{named, "d", "c"}));

    // Both change line d: the first stays and the second is reported.
    const QJsonObject base2 = orderBody(stored());
    // Line d is at index 1 of the three left, after the one the server named. Only its quantity is
    // changed.
    auto withD = [&](double quantity) {
        QJsonArray lines = base2.value("parts_lines").toArray();
        lines.replace(1, withChanges(lines.at(1).toObject(), {{"quantity", quantity}}));
        return withChanges(base2, {{"parts_lines", lines}});
    };
    QCOMPARE(call("PUT", path, m_adminA, withD(4)).status, 200);
    const Answer clash = call("PUT", path, m_writerA, withBase(withD(5), base2));
    QCOMPARE(clash.status, 409);
    // For lines the conflict also carries the key, since the field name "parts_lines" does not say
    // which line is meant.
    const QJsonObject conflict = clash.obj().value("conflicts").toArray().at(0).toObject();
    QCOMPARE(conflict.value("field").toString(), QStringLiteral("parts_lines"));
    QCOMPARE(conflict.value("key").toString(), QStringLiteral("d"));
    QCOMPARE(conflict.value("mine").toObject().value("quantity").toDouble(), 5.0);
    QCOMPARE(conflict.value("theirs").toObject().value("quantity").toDouble(), 4.0);
    // The quantity saved first stays until someone settles the conflict.
    QCOMPARE(stored().value("parts_lines").toArray().at(1).toObject().value("quantity").toDouble(), 4.0);
}

// The technician and the writer each add a finding to an inspection that was empty when both
// opened it.
void TestServer::inspectionResultsFromTwoPcs()
{
    const qint64 order = makeWorkOrder(m_vehicle, m_techId);
    const QString path = QStringLiteral("/work-orders/%1/inspection").arg(order);
    // The base for both. It holds no results, so neither request can be taken for removing the
    // other's.
    const QJsonObject empty{{"status", "in_progress"}, {"results", QJsonArray()}};
    auto result = [](const char *key) {
        return QJsonObject{{"result_key", key}, {"name", QString::fromLatin1(key)}, {"condition", "yellow"}, {"decision", "pending"}};
    };
    QCOMPARE(call("PUT", path, m_techA, withBase(withChanges(empty, {{"results", QJsonArray{result("tires")}}}), empty)).status, 200);
    // The notes are set by this side alone and so are stored along with the result.
    const Answer second = call("PUT", path, m_writerA,
                               withBase(withChanges(empty, {{"results", QJsonArray{result("wipers")}}, {"notes", "Road tested"}}), empty));
    QCOMPARE(second.status, 200);
    const QJsonObject inspection = call("GET", path, m_writerA).obj();
    // The result saved first stays in front here. The writer's answer must already contain the
    // technician's result.
    QCOMPARE(keysOf(inspection.value("results").toArray(), "result_key"), (QStringList{"tires", "wipers"}));
    QCOMPARE(inspection.value("notes").toString(), QStringLiteral("Road tested"));
    QCOMPARE(second.obj(), inspection);
}

// The same merge rules for customers, vehicles and parts. The stored record is compared in full,
// so each row also shows that fields nobody touched are unchanged.
void TestServer::recordMerge_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("created");
    QTest::addColumn<QJsonObject>("theirs");
    QTest::addColumn<QJsonObject>("mine");
    QTest::addColumn<QStringList>("notInBase"); // fields this PC's base lacks
    QTest::addColumn<QStringList>("conflicts");
    QTest::addColumn<QJsonObject>("expected");
    const QJsonObject person{{"first_name", "Gail"}, {"last_name", "Base"}, {"phone", "555-0000"}, {"email", QJsonValue::Null}};
    QTest::newRow("customer, different fields") << "/customers" << person << QJsonObject{{"phone", "555-1111"}}
                                                << QJsonObject{{"email", "gail@example.com"}} << QStringList() << QStringList()
                                                << QJsonObject{{"phone", "555-1111"}, {"email", "gail@example.com"}};
    QTest::newRow("customer, same field") << "/customers" << person << QJsonObject{{"phone", "555-1111"}} << QJsonObject{{"phone", "555-2222"}}
                                          << QStringList() << QStringList{"phone"} << QJsonObject{{"phone", "555-1111"}};
    // A field missing from the base cannot be compared, so the sent value is taken as it is and
    // overwrites the other side's without a conflict.
    QTest::newRow("customer, field not in base") << "/customers" << person << QJsonObject{{"phone", "555-1111"}}
                                                 << QJsonObject{{"phone", "555-2222"}} << QStringList{"phone"} << QStringList()
                                                 << QJsonObject{{"phone", "555-2222"}};
    // The sender resends the old record unchanged. Judged by the base it edited nothing, so the
    // new last name is not set back.
    QTest::newRow("customer, unchanged here") << "/customers" << person << QJsonObject{{"last_name", "Married"}} << QJsonObject()
                                              << QStringList() << QStringList() << QJsonObject{{"last_name", "Married"}};
    const QJsonObject car{{"year", 2010}, {"make", "Volvo"}, {"model", "V70"}, {"mileage", 150000}};
    QTest::newRow("vehicle, different fields") << "/vehicles" << car << QJsonObject{{"mileage", 151000}} << QJsonObject{{"plate", "IL 123"}}
                                               << QStringList() << QStringList() << QJsonObject{{"mileage", 151000}, {"plate", "IL 123"}};
    QTest::newRow("vehicle, same field") << "/vehicles" << car << QJsonObject{{"year", 2011}} << QJsonObject{{"year", 2009}} << QStringList()
                                         << QStringList{"year"} << QJsonObject{{"year", 2011}};
    const QJsonObject part{{"part_number", "P-9"}, {"description", "Pad set"}, {"quantity_on_hand", 4}, {"unit_cost", 4.25}};
    QTest::newRow("part, different fields") << "/inventory" << part << QJsonObject{{"quantity_on_hand", 3}} << QJsonObject{{"unit_cost", 4.5}}
                                            << QStringList() << QStringList() << QJsonObject{{"quantity_on_hand", 3}, {"unit_cost", 4.5}};
    // The two prices differ in the last binary digits but are the same cent, so this is not an
    // edit and the other side's 5 stays.
    QTest::newRow("part, same price to the cent") << "/inventory" << part << QJsonObject{{"unit_cost", 5}} << QJsonObject{{"unit_cost", 4.250000000000001}}
                                                  << QStringList() << QStringList() << QJsonObject{{"unit_cost", 5}};
    QTest::newRow("part, same field") << "/inventory" << part << QJsonObject{{"unit_cost", 5}} << QJsonObject{{"unit_cost", 6}} << QStringList()
                                      << QStringList{"unit_cost"} << QJsonObject{{"unit_cost", 5}};
}

// As in workOrderMerge() the other save comes first and without a base; then this side's with one.
void TestServer::recordMerge()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, created);
    QFETCH(QJsonObject, theirs);
    QFETCH(QJsonObject, mine);
    QFETCH(QStringList, notInBase);
    QFETCH(QStringList, conflicts);
    QFETCH(QJsonObject, expected);
    const qint64 id = call("POST", path, m_adminA, created).id();
    QVERIFY(id > 0);
    const QString item = QStringLiteral("%1/%2").arg(path).arg(id);
    QCOMPARE(call("PUT", item, m_adminA, withChanges(created, theirs)).status, 200);
    // What this side last saw is the record as created. Fields named in the row are taken out to
    // play a client that did not know them.
    QJsonObject base = created;
    for (const QString &f : notInBase)
        base.remove(f);
    const Answer a = call("PUT", item, m_adminA, withBase(withChanges(created, mine), base));
    QCOMPARE(a.status, conflicts.isEmpty() ? 200 : 409);
    QCOMPARE(keysOf(a.obj().value("conflicts").toArray(), "field"), conflicts);
    const QJsonObject after = findById(call("GET", path, m_adminA).arr(), id);
    // The answer holds the stored record in both cases, directly on success and under "record" on
    // a conflict.
    QCOMPARE(conflicts.isEmpty() ? a.obj() : a.obj().value("record").toObject(), after);
    for (auto it = created.begin(); it != created.end(); ++it) {
        // Fields the row does not mention must still be as they were created.
        const QJsonValue want = expected.contains(it.key()) ? expected.value(it.key()) : it.value();
        QVERIFY2(after.value(it.key()) == want, qPrintable(it.key()));
    }
}

// Sums that come out slightly off in binary arithmetic, such as 0.1 + 0.2. The last two rows fix
// the rounding: 0.5 x 0.05 = 0.025 becomes 0.03 and the negative one -0.03, so half a cent goes
// away from zero.
void TestServer::moneyIsExact_data()
{
    QTest::addColumn<double>("labor");
    QTest::addColumn<QJsonArray>("lines");
    QTest::addColumn<QJsonArray>("payments");
    QTest::addColumn<double>("parts");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paid");
    QTest::newRow("payments 0.10 + 0.20") << 0.0 << QJsonArray() << QJsonArray{payment("a", 0.1), payment("b", 0.2)} << 0.0 << 0.0 << 0.3;
    // The lambda is called on the spot to build the list inside the row. The keys run from 0 to 9,
    // as payments may not share one.
    QTest::newRow("ten payments of 0.10") << 0.0 << QJsonArray() << [] {
        QJsonArray ten;
        for (int i = 0; i < 10; ++i)
            ten.append(payment(qPrintable(QString::number(i)), 0.1));
        return ten;
    }() << 0.0 << 0.0 << 1.0;
    QTest::newRow("3 x 19.99") << 0.0 << QJsonArray{line("x", 3, 19.99)} << QJsonArray() << 59.97 << 59.97 << 0.0;
    QTest::newRow("labor 0.10 + part 0.20") << 0.1 << QJsonArray{line("x", 1, 0.2)} << QJsonArray() << 0.2 << 0.3 << 0.0;
    QTest::newRow("half a cent goes up") << 0.0 << QJsonArray{line("x", 0.5, 0.05)} << QJsonArray() << 0.03 << 0.03 << 0.0;
    QTest::newRow("negative half a cent goes down") << 0.0 << QJsonArray{line("x", 0.5, -0.05)} << QJsonArray() << -0.03 << -0.03 << 0.0;
}

// Creates the work order with its lines, adds the payments, then checks the three sums.
void TestServer::moneyIsExact()
{
    QFETCH(double, labor);
    QFETCH(QJsonArray, lines);
    QFETCH(QJsonArray, payments);
    QFETCH(double, parts);
    QFETCH(double, total);
    QFETCH(double, paid);
    const Answer created = call("POST", "/work-orders", m_writerA, QJsonObject{{"labor", labor}, {"parts_lines", lines}});
    QCOMPARE(created.status, 201);
    QCOMPARE(call("PUT", QStringLiteral("/work-orders/%1/payments").arg(created.id()), m_writerA, QJsonObject{{"payments", payments}}).status, 200);
    // Read from the list after the payments are in, since the answer to the creation cannot
    // contain them. QCOMPARE would allow a small difference between doubles, so the comparison
    // below uses == instead.
    const QJsonObject o = findById(call("GET", "/work-orders", m_adminA).arr(), created.id());
    // Compared exactly: a sum in floating point would be off in the last digits.
    for (const auto &[field, want] : {std::pair{"parts", parts}, std::pair{"total", total}, std::pair{"amount_paid", paid}})
        QVERIFY2(o.value(QLatin1String(field)).toDouble() == want,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(field)).arg(o.value(QLatin1String(field)).toDouble(), 0, 'g', 17)));
}

// ---------------------------------------------------------------- bad input

void TestServer::badInput_data()
{
    // Broken JSON, the wrong kind of value, unknown words, unknown paths and methods. They are all
    // sent by the administrator, so no row can be refused for the role.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("malformed JSON") << QByteArray("POST") << "/customers" << QByteArray(R"({"first_name": "A",)") << 400;
    QTest::newRow("list instead of object") << QByteArray("POST") << "/customers" << QByteArray(R"([{"first_name":"A"}])") << 400;
    QTest::newRow("bare text") << QByteArray("PUT") << "/customers/{customer}" << QByteArray(R"("hello")") << 400;
    QTest::newRow("name is a number") << QByteArray("POST") << "/customers" << QByteArray(R"({"first_name":5})") << 400;
    QTest::newRow("name is an object") << QByteArray("POST") << "/customers" << QByteArray(R"({"first_name":{"x":1}})") << 400;
    QTest::newRow("year is text") << QByteArray("POST") << "/vehicles" << QByteArray(R"({"year":"2015"})") << 400;
    QTest::newRow("year has a fraction") << QByteArray("POST") << "/vehicles" << QByteArray(R"({"year":2015.5})") << 400;
    QTest::newRow("labor is text") << QByteArray("POST") << "/work-orders" << QByteArray(R"({"labor":"lots"})") << 400;
    QTest::newRow("unknown status") << QByteArray("POST") << "/work-orders" << QByteArray(R"({"status":"parked"})") << 400;
    QTest::newRow("lines not a list") << QByteArray("POST") << "/work-orders" << QByteArray(R"({"parts_lines":"oil"})") << 400;
    QTest::newRow("line not an object") << QByteArray("POST") << "/work-orders" << QByteArray(R"({"parts_lines":[3]})") << 400;
    QTest::newRow("result without key") << QByteArray("PUT") << "/work-orders/{order}/inspection"
                                        << QByteArray(R"({"results":[{"name":"x"}]})") << 400;
    QTest::newRow("unknown condition") << QByteArray("PUT") << "/work-orders/{order}/inspection"
                                       << QByteArray(R"({"results":[{"result_key":"k","condition":"purple"}]})") << 400;
    QTest::newRow("unknown payment method") << QByteArray("PUT") << "/work-orders/{order}/payments"
                                            << QByteArray(R"({"payments":[{"payment_key":"k","amount":1,"method":"gold"}]})") << 400;
    QTest::newRow("unknown role") << QByteArray("POST") << "/employees"
                                  << QByteArray(R"({"first_name":"A","last_name":"B","email":"a@b.test","role":"owner","password":"12345678"})")
                                  << 400;
    QTest::newRow("VIN missing") << QByteArray("POST") << "/vehicles/decode-vin" << QByteArray("{}") << 400;
    QTest::newRow("VIN not text") << QByteArray("POST") << "/vehicles/decode-vin" << QByteArray(R"({"vin":12345678901234567})") << 400;
    QTest::newRow("vehicle_id not a number") << QByteArray("GET") << "/inspections/declined?vehicle_id=abc" << QByteArray() << 400;
    QTest::newRow("unknown path") << QByteArray("GET") << "/nothing-here" << QByteArray() << 404;
    // An id that is not a positive number is treated as a record that does not exist, with 404 and
    // not 400.
    QTest::newRow("id not a number") << QByteArray("PUT") << "/customers/abc" << QByteArray("{}") << 404;
    QTest::newRow("id zero") << QByteArray("DELETE") << "/customers/0" << QByteArray() << 404;
    QTest::newRow("method not allowed") << QByteArray("PATCH") << "/customers/{customer}" << QByteArray("{}") << 405;
    // The word stands for a body built in badInput(), so the 33 MiB are not kept in the table.
    QTest::newRow("oversized body") << QByteArray("POST") << "/customers" << QByteArray("huge") << 413;
}

// Sends the row and checks that it was refused with a message and that nothing was logged.
void TestServer::badInput()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    if (body == "huge") // 33 MiB: over the 32 MiB limit that still lets a 20 MiB file through as Base64
        body = R"({"first_name":")" + QByteArray(33 * 1024 * 1024, 'a') + R"("})";
    // The newest entry instead of the number of entries: the log answers at most 500, so past that
    // its length no longer grows.
    const qint64 before = newestAuditId(m_adminA);
    const Answer a = callRaw(method, substitute(path), m_adminA, body);
    QCOMPARE(a.status, status);
    QVERIFY2(!a.error().isEmpty(), a.body.left(200).constData());
    QCOMPARE(newestAuditId(m_adminA), before);
}

void TestServer::failedChangeLeavesNothing()
{
    // The count before the one valid work order made on the next line, hence orders + 1 further
    // down.
    const int orders = call("GET", "/work-orders", m_adminA).arr().size();
    // Creates a work order to learn the current number and works out the one that must come next.
    const QString next = QString::number(call("POST", "/work-orders", m_writerA, QJsonObject{{"status", "open"}}).obj().value("order_number").toString().toLongLong() + 1);
    // Valid fields, one bad line at the end: neither the work order nor a number is used up.
    const QJsonObject body{{"vehicle_id", m_vehicle}, {"status", "open"},
                           {"parts_lines", QJsonArray{QJsonObject{{"description", "ok"}, {"quantity", 1}, {"unit_cost", 2}},
                                                      QJsonObject{{"description", "bad"}, {"quantity", "two"}}}}};
    // The first line is valid and the second has a quantity in words, so the fault is met only
    // after part of the work is read.
    QCOMPARE(call("POST", "/work-orders", m_writerA, body).status, 400);
    QCOMPARE(call("GET", "/work-orders", m_adminA).arr().size(), orders + 1);
    // Still the number worked out before: a number taken by the failed request would leave a gap
    // in the shop's series.
    QCOMPARE(call("POST", "/work-orders", m_writerA, QJsonObject{{"status", "open"}}).obj().value("order_number").toString(), next);
}

// Builds each row twice, once with the field left out and once with null, as both must be treated
// alike. Texts that may be empty are accepted either way; the two rows at the end show names that
// are required.
void TestServer::missingOrNullText_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // The %1 takes a different part for each variant, because an e-mail can be used just once in a
    // shop.
    const QByteArray person = R"("first_name":"Pat","email":"%1@alpha.test","role":"technician","password":"12345678")";
    for (const char *sent : {"missing", "null"}) {
        const QString how = QString::fromLatin1(sent);
        // The field as it appears in a body: left out or null.
        auto field = [&](const char *key) { return how == QLatin1String("missing") ? QByteArray() : "\"" + QByteArray(key) + "\":null"; };
        // Puts a comma between two pieces only if both are there. Two missing names give {} and
        // two null ones {"first_name":null,"last_name":null}.
        auto joined = [](const QByteArray &a, const QByteArray &b) { return a.isEmpty() || b.isEmpty() ? a + b : a + ',' + b; };
        QTest::newRow(qPrintable("customer names " + how)) << QByteArray("POST") << "/customers"
                                                           << "{" + joined(field("first_name"), field("last_name")) + "}" << 201;
        QTest::newRow(qPrintable("part description " + how)) << QByteArray("POST") << "/inventory"
                                                             << "{" + joined(R"("part_number":"P-1")", field("description")) + "}" << 201;
        QTest::newRow(qPrintable("line description " + how)) << QByteArray("POST") << "/work-orders"
                                                             << R"({"parts_lines":[{)" + joined(R"("quantity":1)", field("description")) + "}]}"
                                                             << 201;
        QTest::newRow(qPrintable("job part description " + how)) << QByteArray("POST") << "/jobs"
                                                                 << R"({"name":"J","parts":[{)" + joined(R"("quantity":1)", field("description"))
                + "}]}" << 201;
        QTest::newRow(qPrintable("inspection result name " + how)) << QByteArray("PUT") << "/work-orders/{order}/inspection"
                                                                   << R"({"results":[{)" + joined(R"("result_key":"k")", field("name")) + "}]}"
                                                                   << 200;
        QTest::newRow(qPrintable("employee last name " + how)) << QByteArray("POST") << "/employees"
                                                               << "{" + joined(QString::fromLatin1(person).arg("pat-" + how).toUtf8(), field("last_name"))
                + "}" << 201;
    }
    // A job has to be called something, so null is refused here and not stored as an empty text.
    QTest::newRow("job name null") << QByteArray("POST") << "/jobs" << QByteArray(R"({"name":null})") << 400;
    QTest::newRow("employee first name missing") << QByteArray("POST") << "/employees"
                                                 << QByteArray(R"({"email":"nf@alpha.test","role":"technician","password":"12345678"})") << 400;
}

// On a mismatch the start of the answer is printed, which says which field the server complained
// about.
void TestServer::missingOrNullText()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const Answer a = callRaw(method, substitute(path), m_adminA, body);
    QVERIFY2(a.status == status, a.body.left(300).constData());
    if (status >= 400)
        QVERIFY(!a.error().isEmpty());
}

// The limit is one billion and belongs to the allowed range: 1e9 passes and half a unit more does
// not. The last word of each name is the JSON field, which numberRange() relies on.
void TestServer::numberRange_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");
    for (const char *field : {"labor", "line quantity", "line unit_cost", "payment amount", "part unit_cost", "job part quantity", "estimate"}) {
        const QString f = QString::fromLatin1(field);
        QTest::newRow(qPrintable(f + " 1e308")) << f << 1e308 << false;
        QTest::newRow(qPrintable(f + " -1e308")) << f << -1e308 << false;
        QTest::newRow(qPrintable(f + " just over 1e9")) << f << 1000000000.5 << false;
        QTest::newRow(qPrintable(f + " 1e9")) << f << 1e9 << true;
        // Money taken is never negative; the other figures may be (a discount line, a credit).
        QTest::newRow(qPrintable(f + " negative")) << f << -25.5 << (f != QLatin1String("payment amount"));
    }
}

// Builds a request that carries the value in the named field, then looks for it in the answer.
// "stored" is set together with the body, since each kind of record shows the value in another
// place.
void TestServer::numberRange()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(bool, accepted);
    // "line unit_cost" gives unit_cost and "labor" gives labor. The server's message must contain
    // this name.
    const QString key = field.section(QLatin1Char(' '), -1);
    QByteArray method = "POST";
    QString path;
    QJsonObject body;
    std::function<double(const QJsonValue &)> stored; // where the answer shows the value
    if (field == QLatin1String("labor")) {
        path = "/work-orders";
        body = {{"labor", value}};
        stored = [](const QJsonValue &a) { return a.toObject().value("labor").toDouble(); };
    } else if (field.startsWith(QLatin1String("line "))) {
        path = "/work-orders";
        // The pair at the end repeats one of the fields before it, and the later one counts, so
        // the tested value replaces the ordinary 1.
        body = {{"parts_lines", QJsonArray{QJsonObject{{"description", "x"}, {"quantity", 1}, {"unit_cost", 1}, {key, value}}}}};
        stored = [key](const QJsonValue &a) { return a.toObject().value("parts_lines").toArray().at(0).toObject().value(key).toDouble(); };
    } else if (field == QLatin1String("payment amount")) {
        method = "PUT";
        // A new work order for each row, so the list of payments holds just the one under test.
        path = QStringLiteral("/work-orders/%1/payments").arg(makeWorkOrder(m_vehicle, QJsonValue::Null));
        body = {{"payments", QJsonArray{QJsonObject{{"payment_key", "p"}, {"amount", value}, {"method", "cash"}}}}};
        // This request is answered with the list of payments itself, not with an object.
        stored = [](const QJsonValue &a) { return a.toArray().at(0).toObject().value("amount").toDouble(); };
    } else if (field == QLatin1String("part unit_cost")) {
        path = "/inventory";
        body = {{"description", "x"}, {"unit_cost", value}};
        stored = [](const QJsonValue &a) { return a.toObject().value("unit_cost").toDouble(); };
    } else if (field == QLatin1String("job part quantity")) {
        path = "/jobs";
        body = {{"name", "J"}, {"parts", QJsonArray{QJsonObject{{"description", "x"}, {"quantity", value}}}}};
        stored = [](const QJsonValue &a) { return a.toObject().value("parts").toArray().at(0).toObject().value("quantity").toDouble(); };
    } else {
        // What is left is the estimate of an inspection result.
        method = "PUT";
        path = QStringLiteral("/work-orders/%1/inspection").arg(makeWorkOrder(m_vehicle, QJsonValue::Null));
        body = {{"results", QJsonArray{QJsonObject{{"result_key", "k"}, {"name", "x"}, {"estimate", value}}}}};
        stored = [](const QJsonValue &a) { return a.toObject().value("results").toArray().at(0).toObject().value("estimate").toDouble(); };
    }
    const Answer a = call(method, path, m_adminA, body);
    if (!accepted) {
        QCOMPARE(a.status, 400);
        // The message has to name the field and the limit. For an amount below zero it may speak
        // of the sign instead, which covers -1e308, where both are wrong.
        QVERIFY2(a.error().contains(key)
                     && (a.error().contains(QLatin1String("1,000,000,000")) || (value < 0 && a.error().contains(QLatin1String("negative")))),
                 qPrintable(a.error()));
        return;
    }
    QVERIFY2(a.status == 200 || a.status == 201, a.body.left(300).constData());
    // The value comes back as it was sent, including the largest allowed one.
    QCOMPARE(stored(a.json), value);
}

// ---------------------------------------------------------------- refresh, shop, audit, employees

void TestServer::refreshAnswers_data()
{
    // The paths a client reads when it refreshes, for a technician and for the administrator.
    // Inventory and the log are read by the administrator alone, because others are refused there.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isList");
    for (const char *who : {"tech", "admin"}) {
        for (const char *p : {"/work-orders", "/customers", "/vehicles", "/employees", "/work-orders/mine", "/transmissions", "/inspection-items",
                              "/jobs", "/libraries"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, p))) << who << p << true;
        for (const char *p : {"/shop", "/shop-settings"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, p))) << who << p << false;
    }
    QTest::newRow("admin /inventory") << "admin" << "/inventory" << true;
    QTest::newRow("admin /audit-log") << "admin" << "/audit-log?limit=500" << true;
}

// A client that expects a list must not get an object, also when the list is empty.
void TestServer::refreshAnswers()
{
    QFETCH(QString, who);
    QFETCH(QString, path);
    QFETCH(bool, isList);
    const Answer a = call("GET", path, who == QLatin1String("tech") ? m_techA : m_adminA);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json.isArray(), isList);
    QCOMPARE(a.json.isObject(), !isList);
}

// The list is written as text straight from the rows, the single record through documents: both
// must say the same, for a live vehicle and owner and for the copy kept once they are deleted.
void TestServer::listedWorkOrderReadsLikeTheSavedOne()
{
    // The name has quotes, a backslash, a tab and a letter outside ASCII: text that must be
    // escaped or encoded properly when JSON is written by hand.
    const qint64 customer = call("POST", "/customers", m_adminA,
                                 QJsonObject{{"first_name", "Zoë \"Q\""}, {"last_name", "Back\\slash\tTab"}, {"phone", "555-0101"}})
                                .id();
    const qint64 vehicle = makeVehicle(customer);
    // Adds a line break, fractions such as 0.07 and a negative price, where two ways of writing
    // numbers are likely to differ.
    const QJsonArray lines{QJsonObject{{"description", "Pads\nfront"}, {"quantity", 1.5}, {"unit_cost", 0.07}, {"line_type", "part"}},
                           QJsonObject{{"description", "Shop fee"}, {"quantity", 2}, {"unit_cost", -10.1}, {"line_type", "labor"}}};
    const Answer saved = call("POST", "/work-orders", m_writerA,
                              QJsonObject{{"vehicle_id", vehicle}, {"employee_id", m_techId}, {"complaint", "Noise \u2014 \"loud\""},
                                          {"labor", 100.5}, {"mileage", 123456.5}, {"parts_lines", lines}});
    QCOMPARE(saved.status, 201);
    // Picks the work order out of the list anew on each call, as it is compared before and after
    // the deletions.
    auto listed = [&] {
        for (const QJsonValue &v : call("GET", "/work-orders", m_adminA).arr()) {
            if (v.toObject().value("id").toInteger() == saved.id())
                return v.toObject();
        }
        return QJsonObject();
    };
    QCOMPARE(listed(), saved.obj());

    // From here on the work order has only its copied fields, which both ways of reading have to
    // show alike.
    QCOMPARE(call("DELETE", QStringLiteral("/vehicles/%1").arg(vehicle), m_adminA).status, 204);
    QCOMPARE(call("DELETE", QStringLiteral("/customers/%1").arg(customer), m_adminA).status, 204);
    // A body with nothing but the status; the copied customer name has to survive it.
    const Answer again = call("PUT", QStringLiteral("/work-orders/%1").arg(saved.id()), m_writerA,
                              QJsonObject{{"status", "in_progress"}});
    QCOMPARE(again.status, 200);
    QCOMPARE(again.obj().value("customer_name"), saved.obj().value("customer_name"));
    QCOMPARE(listed(), again.obj());
}

// ---------------------------------------------------------------- incremental refresh

namespace {

// Takes a list of records or a list of plain ids: "changed" has the first form and "deleted" the
// second.
QList<qint64> idsOf(const QJsonArray &list)
{
    QList<qint64> ids;
    for (const QJsonValue &v : list)
        ids << (v.isObject() ? v.toObject().value("id").toInteger() : v.toInteger());
    return ids;
}

} // namespace

// The four records of a row have fixed parts: the first is changed, the second deleted, the third
// left alone and the fourth created after the cursor.
void TestServer::sinceBringsOnlyChanges_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonArray>("records"); // to be changed, deleted, left alone; and created after the cursor
    QTest::addColumn<QJsonObject>("change"); // made to the first
    QTest::newRow("customers") << "/customers"
                               << QJsonArray{QJsonObject{{"first_name", "Sid"}, {"last_name", "One"}}, QJsonObject{{"first_name", "Sid"}, {"last_name", "Two"}},
                                             QJsonObject{{"first_name", "Sid"}, {"last_name", "Three"}}, QJsonObject{{"first_name", "Sid"}, {"last_name", "Four"}}}
                               << QJsonObject{{"first_name", "Sid"}, {"last_name", "Changed"}};
    QTest::newRow("vehicles") << "/vehicles"
                              << QJsonArray{QJsonObject{{"make", "Volvo"}, {"model", "240"}}, QJsonObject{{"make", "Volvo"}, {"model", "740"}},
                                            QJsonObject{{"make", "Volvo"}, {"model", "940"}}, QJsonObject{{"make", "Saab"}, {"model", "900"}}}
                              << QJsonObject{{"make", "Volvo"}, {"model", "245"}, {"year", 1990}};
    QTest::newRow("inventory") << "/inventory"
                               << QJsonArray{QJsonObject{{"description", "Belt"}, {"unit_cost", 12.5}}, QJsonObject{{"description", "Hose"}},
                                             QJsonObject{{"description", "Clamp"}}, QJsonObject{{"description", "Fuse"}}}
                               << QJsonObject{{"description", "Belt"}, {"unit_cost", 13}, {"quantity_on_hand", 4}};
    // Built in a loop because each employee needs an e-mail of their own.
    QJsonArray people;
    for (const char *who : {"a", "b", "c", "d"})
        people.append(QJsonObject{{"first_name", "Syd"}, {"last_name", QString::fromLatin1(who).toUpper()},
                                  {"email", QStringLiteral("sync-%1@alpha.test").arg(QLatin1String(who))}, {"role", "technician"},
                                  {"password", "sync-password"}});
    QTest::newRow("employees") << "/employees" << people
                               << QJsonObject{{"first_name", "Syd"}, {"last_name", "Renamed"}, {"email", "sync-a@alpha.test"}, {"role", "service_writer"}};
    // Listed by sort_order before id: the changes come in that order too.
    QTest::newRow("checklist items") << "/inspection-items"
                                     << QJsonArray{QJsonObject{{"category", "Sync"}, {"name", "One"}, {"sort_order", 9}},
                                                   QJsonObject{{"category", "Sync"}, {"name", "Two"}}, QJsonObject{{"category", "Sync"}, {"name", "Three"}},
                                                   QJsonObject{{"category", "Sync"}, {"name", "Four"}, {"sort_order", -1}}}
                                     << QJsonObject{{"category", "Sync"}, {"name", "One changed"}, {"sort_order", 9}, {"active", false}};
    QTest::newRow("work orders") << "/work-orders"
                                 << QJsonArray{QJsonObject{{"status", "open"}, {"labor", 10}}, QJsonObject{{"status", "open"}},
                                               QJsonObject{{"status", "open"}, {"labor", 20}},
                                               QJsonObject{{"status", "in_progress"}, {"parts_lines", QJsonArray{line("s1", 2, 3.5)}}}}
                                 << QJsonObject{{"status", "completed"}, {"labor", 10}, {"parts_lines", QJsonArray{line("s2", 1, 9)}}};
}

// Created, changed and deleted after a cursor come back, as the list shows them, and nothing else;
// the new cursor then brings nothing.
void TestServer::sinceBringsOnlyChanges()
{
    QFETCH(QString, path);
    QFETCH(QJsonArray, records);
    QFETCH(QJsonObject, change);
    // Gives 0 for a refused record, so one check afterwards covers the creations.
    auto create = [&](int i) {
        const Answer a = call("POST", path, m_adminA, records.at(i).toObject());
        return a.status == 201 ? a.id() : 0;
    };
    const qint64 changed = create(0);
    const qint64 deleted = create(1);
    QVERIFY(changed > 0 && deleted > 0 && create(2) > 0);
    // Taken after three of the records exist: their creation is in the past for this cursor and
    // must not be reported.
    const QString before = cursorOf(path, m_adminA);
    QVERIFY(!before.isEmpty());

    QCOMPARE(call("PUT", QStringLiteral("%1/%2").arg(path).arg(changed), m_adminA, change).status, 200);
    QCOMPARE(call("DELETE", QStringLiteral("%1/%2").arg(path).arg(deleted), m_adminA).status, 204);
    const qint64 created = create(3);
    QVERIFY(created > 0);
    // Another shop's changes are not this shop's.
    QCOMPARE(call("POST", "/customers", m_adminB, QJsonObject{{"first_name", "Elsewhere"}}).status, 201);

    // One request brings all that happened since. Whether the client can apply it without reading
    // the whole list is what the rest checks.
    const Answer s = since(path, before, m_adminA);
    QCOMPARE(s.status, 200);
    // Without this the test would prove little, as a full list also contains the two changed
    // records.
    QCOMPARE(s.obj().value("full"), QJsonValue(false));
    const QJsonArray all = call("GET", path, m_adminA).arr();
    QList<qint64> expected;
    // Walks the list as the server orders it and keeps the two wanted ids, so the expectation has
    // the list's own order without knowing the rule.
    for (const qint64 id : idsOf(all)) {
        if (id == changed || id == created)
            expected << id;
    }
    const QJsonArray brought = s.obj().value("changed").toArray();
    QCOMPARE(idsOf(brought), expected); // in the list's own order
    for (const QJsonValue &r : brought)
        QCOMPARE(r.toObject(), findById(all, r.toObject().value("id").toInteger()));
    // Exactly the one deleted record: neither the other shop's nor earlier deletions.
    QCOMPARE(idsOf(s.obj().value("deleted").toArray()), QList<qint64>{deleted});

    const QString after = s.obj().value("cursor").toString();
    QVERIFY(after != before);
    const Answer again = since(path, after, m_adminA);
    QCOMPARE(again.status, 200);
    // Nothing has happened since, so the cursor stays the same and both lists are empty. A cursor
    // that moved on each call would make clients store it for nothing.
    QCOMPARE(again.obj(), (QJsonObject{{"cursor", after}, {"full", false}, {"changed", QJsonArray()}, {"deleted", QJsonArray()}}));
}

// vehicleToo marks the changes that also alter what the vehicle list shows, such as the owner's
// name. False means only that the row does not look at the vehicles.
void TestServer::sinceBringsIndirectChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value"); // the work order's field afterwards
    QTest::addColumn<bool>("vehicleToo"); // the owner's vehicle comes back too
    QTest::newRow("customer renamed") << "customer renamed" << "customer_name" << QJsonValue("Ina Renamed") << true;
    QTest::newRow("customer's phone changed") << "customer's phone changed" << "customer_phone" << QJsonValue("555-0199") << false;
    QTest::newRow("customer deleted") << "customer deleted" << "customer_id" << QJsonValue(QJsonValue::Null) << true;
    QTest::newRow("vehicle changed") << "vehicle changed" << "model" << QJsonValue("Maxima") << false;
    QTest::newRow("vehicle given to another owner") << "vehicle given to another owner" << "customer_name" << QJsonValue("Oscar Other") << false;
    QTest::newRow("vehicle deleted") << "vehicle deleted" << "vehicle_id" << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("payment recorded") << "payment recorded" << "amount_paid" << QJsonValue(40) << false;
    QTest::newRow("technician renamed") << "technician renamed" << "technician_name" << QJsonValue("Tina Renamed") << false;
}

// The work-order list composes customer, vehicle and technician fields when it is read: changing
// those, or a payment, brings the work order back as changed.
void TestServer::sinceBringsIndirectChanges()
{
    QFETCH(QString, action);
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(bool, vehicleToo);
    const qint64 customer = makeCustomer(QStringLiteral("Ina"), QStringLiteral("Direct"));
    const qint64 vehicle = makeVehicle(customer);
    // Null unless the row is about the technician, who is created only then: the e-mail could not
    // be used a second time in the shop.
    QJsonValue tech = QJsonValue::Null;
    const QJsonObject techBody{{"first_name", "Tina"}, {"last_name", "Tech"}, {"email", "tina@alpha.test"}, {"role", "technician"},
                               {"password", "tina-password"}};
    if (action == QLatin1String("technician renamed"))
        tech = call("POST", "/employees", m_adminA, techBody).id();
    const qint64 order = makeWorkOrder(vehicle, tech);
    QVERIFY(customer > 0 && vehicle > 0 && order > 0);
    // Both cursors are taken once everything exists and before the one action, so what comes back
    // was caused by that action.
    const QString orders = cursorOf("/work-orders", m_adminA);
    const QString vehicles = cursorOf("/vehicles", m_adminA);

    const QString customerPath = QStringLiteral("/customers/%1").arg(customer);
    const QString vehiclePath = QStringLiteral("/vehicles/%1").arg(vehicle);
    // The same values makeCustomer() and makeVehicle() stored, because an edit sends the whole
    // record: a shorter body would change more than the row means to.
    const QJsonObject customerBody{{"first_name", "Ina"}, {"last_name", "Direct"}, {"phone", "555-0100"}, {"email", "c@example.com"}};
    const QJsonObject vehicleBody{{"customer_id", customer}, {"year", 2016}, {"make", "Nissan"}, {"model", "Altima"}, {"vin", "1N4AL3AP5GC123456"}};
    Answer done;
    if (action == QLatin1String("customer renamed"))
        done = call("PUT", customerPath, m_adminA, withChanges(customerBody, {{"last_name", "Renamed"}}));
    else if (action == QLatin1String("customer's phone changed"))
        done = call("PUT", customerPath, m_adminA, withChanges(customerBody, {{"phone", "555-0199"}}));
    else if (action == QLatin1String("customer deleted"))
        done = call("DELETE", customerPath, m_adminA);
    else if (action == QLatin1String("vehicle changed"))
        done = call("PUT", vehiclePath, m_adminA, withChanges(vehicleBody, {{"model", "Maxima"}}));
    else if (action == QLatin1String("vehicle given to another owner"))
        done = call("PUT", vehiclePath, m_adminA, withChanges(vehicleBody, {{"customer_id", makeCustomer("Oscar", "Other")}}));
    else if (action == QLatin1String("vehicle deleted"))
        done = call("DELETE", vehiclePath, m_adminA);
    else if (action == QLatin1String("payment recorded"))
        done = call("PUT", QStringLiteral("/work-orders/%1/payments").arg(order), m_writerA, QJsonObject{{"payments", QJsonArray{payment("p1", 40)}}});
    else if (action == QLatin1String("technician renamed"))
        done = call("PUT", QStringLiteral("/employees/%1").arg(tech.toInteger()), m_adminA,
                    withChanges(techBody, {{"last_name", "Renamed"}, {"password", QJsonValue::Undefined}}));
    // A deletion answers 204 and an edit 200. Without this check an action that failed would show
    // up further down as a change that did not arrive.
    QVERIFY2(done.status == 200 || done.status == 204, done.body.constData());

    const Answer s = since("/work-orders", orders, m_adminA);
    // A full answer would contain the work order in any case, so it must be a partial one.
    QCOMPARE(s.obj().value("full"), QJsonValue(false));
    const QJsonObject listed = findById(s.obj().value("changed").toArray(), order);
    QVERIFY2(!listed.isEmpty(), s.body.left(300).constData());
    QCOMPARE(listed.value(field), value);
    // The record brought by the refresh equals the one in the list; a client that replaces its
    // copy ends up with the same data as one that reads everything.
    QCOMPARE(listed, findById(call("GET", "/work-orders", m_adminA).arr(), order));
    if (vehicleToo) {
        const Answer v = since("/vehicles", vehicles, m_adminA);
        const QJsonObject again = findById(v.obj().value("changed").toArray(), vehicle);
        QVERIFY2(!again.isEmpty(), v.body.left(300).constData());
        QCOMPARE(again, findById(call("GET", "/vehicles", m_adminA).arr(), vehicle));
    }
}

// Ways in which a cursor can be unusable. Tried on customers and on work orders.
void TestServer::sinceFallsBackToFull_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");
    for (const char *path : {"/customers", "/work-orders"}) {
        for (const char *kind : {"none yet", "garbage", "four parts", "another database", "another shop", "above the counter", "not a number"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(path, kind))) << path << kind;
    }
}

// A cursor that can't be continued gets the whole list, and a cursor that can.
void TestServer::sinceFallsBackToFull()
{
    // For "none yet" the cursor stays empty, as for a client that refreshes for the first time.
    QFETCH(QString, path);
    QFETCH(QString, kind);
    // Makes sure there is a customer and a change behind the cursor, so the full list is not empty
    // and the cursor's counter can be compared.
    QCOMPARE(call("POST", "/customers", m_adminA, QJsonObject{{"first_name", "Fulla"}}).status, 201);
    const QString good = cursorOf(path, m_adminA);
    const QStringList parts = good.split(QLatin1Char('.'));
    // The other kinds are made by altering one of the three parts, separated by full stops. The
    // first is replaced to stand for another database and the last is the counter.
    QCOMPARE(parts.size(), 3);
    QString cursor;
    if (kind == QLatin1String("garbage"))
        cursor = QStringLiteral("not a cursor");
    else if (kind == QLatin1String("four parts"))
        cursor = good + QStringLiteral(".1");
    else if (kind == QLatin1String("another database"))
        cursor = QStringLiteral("0123456789abcdef0123456789abcdef.%1.%2").arg(parts[1], parts[2]);
    else if (kind == QLatin1String("another shop"))
        cursor = cursorOf(path, m_adminB);
    else if (kind == QLatin1String("above the counter"))
        cursor = QStringLiteral("%1.%2.%3").arg(parts[0], parts[1]).arg(parts[2].toLongLong() + 1);
    else if (kind == QLatin1String("not a number"))
        cursor = QStringLiteral("%1.%2.x").arg(parts[0], parts[1]);
    // A variant that happened to equal the good cursor would test nothing.
    QVERIFY(cursor != good);

    const Answer s = since(path, cursor, m_adminA);
    QCOMPARE(s.status, 200);
    // The whole answer is compared. Its cursor equals the good one because nothing was changed
    // since, so the client can go on from here as if it had it all along.
    QCOMPARE(s.obj(), (QJsonObject{{"cursor", good}, {"full", true}, {"changed", call("GET", path, m_adminA).arr()}, {"deleted", QJsonArray()}}));
    // The good cursor itself still gives a partial answer, which shows it was the altered part
    // that led to the full list.
    QCOMPARE(since(path, good, m_adminA).obj().value("full"), QJsonValue(false));
}

// A technician's own list loses the orders handed to someone else as well as deleted ones.
void TestServer::sinceOnMineDropsReassigned()
{
    // Three work orders of the technician, one for each fate: edited, handed to someone else and
    // deleted. A fourth is added after the cursor.
    const qint64 kept = makeWorkOrder(m_vehicle, m_techId);
    const qint64 handedOff = makeWorkOrder(m_vehicle, m_techId);
    const qint64 dropped = makeWorkOrder(m_vehicle, m_techId);
    const QString before = cursorOf("/work-orders/mine", m_techA);

    const QJsonObject body{{"vehicle_id", m_vehicle}, {"status", "in_progress"}, {"labor", 100}};
    // The writer takes it over. For the technician's list this is a removal, although the work
    // order itself still exists.
    QCOMPARE(call("PUT", QStringLiteral("/work-orders/%1").arg(handedOff), m_writerA, withChanges(body, {{"employee_id", m_writerId}})).status, 200);
    QCOMPARE(call("PUT", QStringLiteral("/work-orders/%1").arg(kept), m_techA, withChanges(body, {{"employee_id", m_techId}})).status, 200);
    QCOMPARE(call("DELETE", QStringLiteral("/work-orders/%1").arg(dropped), m_writerA).status, 204);
    const qint64 given = makeWorkOrder(m_vehicle, m_techId);

    const Answer s = since("/work-orders/mine", before, m_techA);
    QCOMPARE(s.status, 200);
    QCOMPARE(s.obj().value("full"), QJsonValue(false));
    const QJsonArray mine = call("GET", "/work-orders/mine", m_techA).arr();
    const QJsonArray changed = s.obj().value("changed").toArray();
    // In the list's order, with the newest first. The one handed over is not among the changed
    // ones, since the technician no longer sees it.
    QCOMPARE(idsOf(changed), (QList<qint64>{given, kept}));
    for (const QJsonValue &r : changed)
        QCOMPARE(r.toObject(), findById(mine, r.toObject().value("id").toInteger()));
    const QList<qint64> deleted = idsOf(s.obj().value("deleted").toArray());
    QVERIFY(deleted.contains(handedOff) && deleted.contains(dropped));
    // Nothing the technician still has may be called deleted, or the client would drop it from its
    // screen.
    for (const qint64 id : idsOf(mine))
        QVERIFY(!deleted.contains(id));
}

// Old tombstones go; a cursor from before the oldest kept one can no longer be continued.
void TestServer::sinceAfterTombstonesPurged()
{
    // Two cursors around the first deletion: one that has yet to learn of it and one that knows it
    // already.
    const qint64 first = makeCustomer(QStringLiteral("Old"), QStringLiteral("Gone"));
    const QString before = cursorOf("/customers", m_adminA);
    QCOMPARE(call("DELETE", QStringLiteral("/customers/%1").arg(first), m_adminA).status, 204);
    const QString afterFirst = cursorOf("/customers", m_adminA);
    // Ages the deletion records there are, in all shops; by their date they are then old enough to
    // go.
    QVERIFY(onServerDatabase(QStringLiteral("UPDATE tombstones SET deleted_at = '2000-01-01T00:00:00.000Z'")));
    const qint64 second = makeCustomer(QStringLiteral("New"), QStringLiteral("Gone"));
    // A new deletion gives the server the occasion to clear the old records away, while its own
    // record is recent and stays.
    QCOMPARE(call("DELETE", QStringLiteral("/customers/%1").arg(second), m_adminA).status, 204);

    // Continuing from here would leave the first customer on the client's screen for good, as
    // nothing says any more that it was deleted; the full list is the way out.
    QCOMPARE(since("/customers", before, m_adminA).obj().value("full"), QJsonValue(true));
    const Answer kept = since("/customers", afterFirst, m_adminA);
    QCOMPARE(kept.obj().value("full"), QJsonValue(false));
    // This cursor lies after the lost record, so nothing is missing and it can still be continued.
    QCOMPARE(idsOf(kept.obj().value("deleted").toArray()), QList<qint64>{second});
}

// Covers the shop's own data: name and address, terms, the end of the setup, the labor rate and
// the logo. A technician may read them, so most are read back with that token.
void TestServer::shopWrites()
{
    const Answer s = call("PUT", "/shop", m_adminA,
                          QJsonObject{{"name", "Alpha Garage"}, {"address", "1 Main St"}, {"city_state_zip", "Springfield, IL"}, {"phone", "555"},
                                      {"email", QJsonValue::Null}, {"website", QJsonValue::Null}, {"tagline", "Fast"}});
    QCOMPARE(s.status, 200);
    QCOMPARE(s.obj().value("tagline").toString(), QStringLiteral("Fast"));
    QCOMPARE(s.obj().value("id").toInteger(), 1);
    // A name of spaces is an empty one once trimmed, and a shop needs a name.
    QCOMPARE(call("PUT", "/shop", m_adminA, QJsonObject{{"name", "  "}}).status, 400);

    const QJsonArray terms{QJsonObject{{"heading", "1. Authorization."}, {"body", "You allow us to work."}}};
    QCOMPARE(call("PUT", "/shop/terms", m_adminA, QJsonObject{{"terms", terms}}).status, 200);
    // Read before the setup is completed, so the change to true below is seen to come from that
    // call.
    QVERIFY(!call("GET", "/shop", m_techA).obj().value("setup_completed").toBool());
    QCOMPARE(call("PUT", "/shop/setup-complete", m_adminA, QJsonObject()).status, 204);
    const QJsonObject shop = call("GET", "/shop", m_techA).obj();
    QCOMPARE(shop.value("terms").toArray(), terms);
    QVERIFY(shop.value("setup_completed").toBool());
    // The name was not touched by the calls for the terms and the setup.
    QCOMPARE(shop.value("name").toString(), QStringLiteral("Alpha Garage"));

    const Answer rate = call("PUT", "/shop-settings", m_adminA, QJsonObject{{"labor_rate", 125.5}});
    QCOMPARE(rate.status, 200);
    QCOMPARE(rate.obj().value("labor_rate").toDouble(), 125.5);
    QCOMPARE(call("GET", "/shop-settings", m_techA).obj().value("labor_rate").toDouble(), 125.5);
    // Shop B has set no rate and must not see the one of shop A; without a setting the rate is 0.
    QCOMPARE(call("GET", "/shop-settings", m_adminB).obj().value("labor_rate").toDouble(), 0.0);

    // No logo yet: that is a 404 here, while has_logo in the shop's record spares clients from
    // asking.
    QCOMPARE(call("GET", "/shop/logo", m_techA).status, 404);
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // Sent as plain Base64 with the type beside it, unlike the uploads on work orders, which use a
    // data: address.
    QCOMPARE(call("PUT", "/shop/logo", m_adminA, QJsonObject{{"data", QString::fromLatin1(png.toBase64())}, {"mime", "image/png"}}).status, 204);
    const Answer logo = call("GET", "/shop/logo", m_techA);
    QCOMPARE(logo.status, 200);
    QCOMPARE(logo.contentType, QByteArray("image/png"));
    // The bytes come back as they were sent, with the type given at the upload.
    QCOMPARE(logo.body, png);
    QVERIFY(call("GET", "/shop", m_techA).obj().value("has_logo").toBool());
}

void TestServer::auditLogRecordsChanges()
{
    // The creation is by the administrator and the edit by the writer, so the two newest entries
    // differ in action and in person.
    const qint64 customer = makeCustomer(QStringLiteral("Otto"), QStringLiteral("Audit"));
    QCOMPARE(call("PUT", QStringLiteral("/customers/%1").arg(customer), m_writerA, QJsonObject{{"first_name", "Otto"}, {"last_name", "Audited"}})
                 .status,
             200);
    const Answer a = call("GET", "/audit-log?limit=2", m_adminA);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.arr().size(), 2);
    const QJsonObject newest = a.arr().at(0).toObject();
    // The newest comes first, which the ids show without relying on the clock.
    QVERIFY(newest.value("id").toInteger() > a.arr().at(1).toObject().value("id").toInteger());
    QCOMPARE(newest.value("actor_name").toString(), QStringLiteral("Wendy Writer"));
    QCOMPARE(newest.value("action").toString(), QStringLiteral("update"));
    QCOMPARE(newest.value("entity_type").toString(), QStringLiteral("customer"));
    QCOMPARE(newest.value("entity_id").toInteger(), customer);
    // The summary uses the name after the edit, so the log can be read without looking up the
    // record.
    QVERIFY(newest.value("summary").toString().contains(QLatin1String("Otto Audited")));
    QVERIFY(QDateTime::fromString(newest.value("created_at").toString(), Qt::ISODateWithMs).isValid());
    QCOMPARE(a.arr().at(1).toObject().value("action").toString(), QStringLiteral("create"));
    QCOMPARE(call("GET", "/audit-log?limit=abc", m_adminA).status, 400);
    // Shop B's log holds only its own changes.
    for (const QJsonValue &v : call("GET", "/audit-log?limit=500", m_adminB).arr())
        QVERIFY(v.toObject().value("actor_name").toString() != QLatin1String("Wendy Writer"));
}

// The log answers at most the 500 newest entries, however many are asked for.
void TestServer::auditLogLimit_data()
{
    // Too large a number is brought down to 500, but zero, a negative number and anything that is
    // not a whole number are refused. The row beyond 32 bits would show a number cut to a smaller
    // type.
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("entries");
    QTest::newRow("none asked: the most") << "" << 200 << 500;
    QTest::newRow("a few") << "?limit=3" << 200 << 3;
    QTest::newRow("exactly the most") << "?limit=500" << 200 << 500;
    QTest::newRow("one more than the most") << "?limit=501" << 200 << 500;
    QTest::newRow("beyond a 32-bit number") << "?limit=99999999999" << 200 << 500;
    QTest::newRow("zero") << "?limit=0" << 400 << 0;
    QTest::newRow("negative") << "?limit=-5" << 400 << 0;
    QTest::newRow("not a number") << "?limit=abc" << 400 << 0;
    QTest::newRow("a fraction") << "?limit=2.5" << 400 << 0;
    QTest::newRow("empty") << "?limit=" << 400 << 0;
}

void TestServer::auditLogLimit()
{
    // Three values of the row; the shop asked is shop B, whose log has few entries of its own.
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(int, entries);
    // Shop 2 gets more entries than the log answers, written behind the server's back.
    if (call("GET", "/audit-log?limit=500", m_adminB).arr().size() < 500) {
        // 600 rows, so the cap of 500 is exceeded even without the shop's own entries. The
        // recursive query runs on both databases. The check before it keeps later rows of this
        // test from adding them again.
        QVERIFY(onServerDatabase(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
            "INSERT INTO audit_log (shop_id, actor_id, actor_name, action, entity_type, entity_id, summary, created_at) "
            "SELECT 2, NULL, 'Filler', 'update', 'customer', i, 'Filled in', '2020-01-01T00:00:00.000Z' FROM n")));
    }
    const Answer a = call("GET", "/audit-log" + query, m_adminB);
    QCOMPARE(a.status, status);
    if (status != 200) {
        QCOMPARE(a.code(), QStringLiteral("invalid"));
        return;
    }
    const QJsonArray log = a.arr();
    QCOMPARE(log.size(), entries);
    // Strictly falling, which also rules out an entry given twice.
    for (int i = 1; i < log.size(); ++i)
        QVERIFY(log.at(i - 1).toObject().value("id").toInteger() > log.at(i).toObject().value("id").toInteger());
    // A limit cuts off the old end of the log, not the new one.
    QCOMPARE(log.at(0).toObject().value("id").toInteger(), newestAuditId(m_adminB));
}

void TestServer::inspectionSummary_data()
{
    // The periods on offer, each with the ten figures for the two technicians and for inspections
    // without one. Two of the three columns stay the same in each row, because those inspections
    // are all of today.
    QTest::addColumn<int>("months");
    // Per row: completed, total, red, yellow, recommendations, recommended $, approved count and $,
    // declined count and $.
    QTest::addColumn<QList<double>>("abe");
    QTest::addColumn<QList<double>>("tina");
    QTest::addColumn<QList<double>>("unassigned");
    // Two inspections with one completed; red are a and g, yellow is b; five recommendations with
    // 180.5 + 40 + 25 = 245.5, of which 205.5 approved and 40 declined.
    const QList<double> abe{1, 2, 2, 1, 5, 245.5, 2, 205.5, 1, 40};
    const QList<double> unassigned{1, 1, 1, 1, 2, 10, 0, 0, 1, 10};
    QTest::newRow("3 months: only today's") << 3 << abe << QList<double>{1, 1, 0, 1, 1, 99.99, 1, 99.99, 0, 0} << unassigned;
    // Started 7 months ago, completed 4 months ago: the period's by its completion.
    QTest::newRow("6 months: and the one completed 4 months ago") << 6 << abe << QList<double>{2, 2, 0, 2, 2, 159.99, 1, 99.99, 1, 60}
                                                                  << unassigned;
    QTest::newRow("12 months: and the one of 8 months ago") << 12 << abe << QList<double>{3, 3, 1, 2, 3, 659.99, 2, 599.99, 1, 60}
                                                            << unassigned;
}

// Compares the whole answer, so the order of the rows and the absence of other shops are checked
// together with the figures.
void TestServer::inspectionSummary()
{
    QFETCH(int, months);
    QFETCH(QList<double>, abe);
    QFETCH(QList<double>, tina);
    QFETCH(QList<double>, unassigned);
    QVERIFY(ensureSummaryShop());
    // Puts the ten figures into the fields of the answer in the order in which the table gives
    // them.
    const auto row = [](const QString &name, const QJsonValue &id, const QList<double> &n) {
        return QJsonObject{{"technician_name", name},   {"technician_id", id},        {"inspections_completed", n[0]},
                           {"inspections_total", n[1]}, {"red_items", n[2]},          {"yellow_items", n[3]},
                           {"recommendations", n[4]},   {"recommended_total", n[5]},  {"approved_count", n[6]},
                           {"approved_total", n[7]},    {"declined_count", n[8]},     {"declined_total", n[9]}};
    };
    const Answer a = call("GET", QStringLiteral("/inspections/summary?months=%1").arg(months), m_summary.admin);
    QCOMPARE(a.status, 200);
    // Named technicians by name, the unassigned last; nothing of the other shops.
    QCOMPARE(a.arr(), (QJsonArray{row("Abe Axle", m_summary.abe, abe), row("Tina Torque", m_summary.tina, tina),
                                  row("Unassigned", QJsonValue::Null, unassigned)}));
}

// 3, 6 and 12 are accepted in the test before, and other values are refused, not brought to the
// nearest one. A misspelt parameter counts as a missing one.
void TestServer::inspectionSummaryPeriod_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("missing") << "";
    QTest::newRow("empty") << "?months=";
    QTest::newRow("zero") << "?months=0";
    QTest::newRow("not offered") << "?months=5";
    QTest::newRow("a year in days") << "?months=365";
    QTest::newRow("negative") << "?months=-6";
    QTest::newRow("not a number") << "?months=abc";
    QTest::newRow("a fraction") << "?months=12.5";
    QTest::newRow("other parameter") << "?period=6";
}

// Asked by shop A's administrator, who may read the summary, so the refusal is about the
// parameter.
void TestServer::inspectionSummaryPeriod()
{
    QFETCH(QString, query);
    const Answer a = call("GET", "/inspections/summary" + query, m_adminA);
    QCOMPARE(a.status, 400);
    QCOMPARE(a.code(), QStringLiteral("invalid"));
    QVERIFY(!a.error().isEmpty());
}

void TestServer::serverStorage()
{
    const Answer a = call("GET", "/server-storage", m_adminA);
    QCOMPARE(a.status, 200);
    const QJsonObject o = a.obj();
    // The volume of the server's data directory, which this test shares with it.
    const QStorageInfo volume(m_dir.path());
    // The size of a volume does not change while the suite runs, so it can be compared exactly,
    // unlike the free space.
    QCOMPARE(o.value("total_bytes").toInteger(), volume.bytesTotal());
    const qint64 used = o.value("used_bytes").toInteger(), free = o.value("free_bytes").toInteger();
    QVERIFY(used > 0 && free >= 0);
    // Used and free may be less than the total, because file systems keep some blocks for
    // themselves.
    QVERIFY(used + free <= volume.bytesTotal());
    // The share is taken of used and free together, not of the total. A difference of 0.05 allows
    // for an answer rounded to one decimal.
    QVERIFY(qAbs(o.value("percent_used").toDouble() - 100.0 * double(used) / double(used + free)) <= 0.05);

    const QJsonObject database = o.value("database").toObject();
    if (m_dbUrl.isEmpty()) {
        QCOMPARE(database.value("backend").toString(), QStringLiteral("sqlite"));
        // At least the size of the main file; the figure may include more than that file.
        QVERIFY(database.value("used_bytes").toInteger() >= QFileInfo(QDir(m_dir.path()).filePath("tavrel.sqlite")).size());
    } else {
        QCOMPARE(database.value("backend").toString(), QStringLiteral("postgresql"));
        // The same question put to PostgreSQL directly, a moment after the server answered.
        const auto size = valueOnServerDatabase(QStringLiteral("SELECT pg_database_size(current_database())"));
        QVERIFY(size.has_value());
        // The database grows while the suite runs, never by much between two looks.
        QVERIFY(qAbs(database.value("used_bytes").toInteger() - size->toLongLong()) < 16 * 1024 * 1024);
    }
    QVERIFY(database.value("used_bytes").toInteger() > 0);
}

void TestServer::employeeRules()
{
    // The address differs from the administrator's in upper case alone, so it has to count as
    // taken.
    const QJsonObject dup{{"first_name", "Ann"}, {"last_name", "Other"}, {"email", "ANN@alpha.test"}, {"role", "technician"}, {"password", "12345678"}};
    QCOMPARE(call("POST", "/employees", m_adminA, dup).status, 409);
    // The same e-mail in another shop is fine.
    QJsonObject elsewhere = dup;
    // The writer's address of shop A, used for a new employee of shop B: e-mails are unique within
    // a shop and not across them.
    elsewhere.insert("email", "wendy@alpha.test");
    QCOMPARE(call("POST", "/employees", m_adminB, elsewhere).status, 201);
    // A valid body apart from the password of 7 characters, one too few.
    QJsonObject shortPw = dup;
    shortPw.insert("email", "new@alpha.test");
    shortPw.insert("password", "1234567");
    QCOMPARE(call("POST", "/employees", m_adminA, shortPw).status, 400);

    // A reset is held to the same length as a new password. A refused one must leave the writer's
    // session alone, which ends only with the next line.
    QCOMPARE(call("POST", QStringLiteral("/employees/%1/reset-password").arg(m_writerId), m_adminA, QJsonObject{{"password", "short"}}).status, 400);
    QCOMPARE(call("POST", QStringLiteral("/employees/%1/reset-password").arg(m_writerId), m_adminA, QJsonObject{{"password", "new-writer-pw"}}).status,
             204);
    QCOMPARE(call("GET", "/customers", m_writerA).status, 401); // signed out by the reset
    // The old password is void from now on, not just the old session.
    QVERIFY(loginAs(QStringLiteral("wendy@alpha.test"), QStringLiteral("writer-password")).isEmpty());
    // The shared token is replaced, because the tests after this one act as the writer too.
    m_writerA = loginAs(QStringLiteral("wendy@alpha.test"), QStringLiteral("new-writer-pw"));
    QVERIFY(!m_writerA.isEmpty());

    QCOMPARE(call("DELETE", QStringLiteral("/employees/%1").arg(m_adminAId), m_adminA).status, 400); // not oneself
    // Everything is as stored except the role. Without an administrator no one in the shop could
    // manage its employees any more.
    QCOMPARE(call("PUT", QStringLiteral("/employees/%1").arg(m_adminAId), m_adminA,
                  QJsonObject{{"first_name", "Ann"}, {"last_name", "Admin"}, {"email", "ann@alpha.test"}, {"role", "technician"}})
                 .status,
             400); // the last administrator stays one
}

// ---------------------------------------------------------------- VIN decoding, declined work

void TestServer::decodeVin_data()
{
    // mode is an int because the enumeration is not known to Qt's test data. Three rows hold a VIN
    // the server must refuse by itself, so no outside request is spent on it.
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("mode"); // FakeService::Mode
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer"); // for 200: the whole answer; otherwise empty
    QTest::addColumn<bool>("asksDecoder");

    const int answer = int(FakeService::Mode::Answer), fail = int(FakeService::Mode::Fail);
    // What the decoder said is tidied: the make in capitals becomes "Honda" and the engine size
    // 2.998832712 becomes "3.0". Fields that are empty or "Not Applicable" in the reply do not
    // appear.
    QTest::newRow("decoder answers: its fields on top, the make in our spelling")
        << "1HGCM82633A004352" << answer << 200
        << QJsonObject{{"vin", "1HGCM82633A004352"},
                       {"year", 2003},
                       {"make", "Honda"},
                       {"model", "Accord"},
                       {"trim", "EX-V6"},
                       {"series", "Special Edition"},
                       {"body_class", "Coupe"},
                       {"drive_type", "FWD/Front-Wheel Drive"},
                       {"transmission_style", "Automatic"},
                       {"transmission_speeds", "5"},
                       {"engine_model", "J30A4"},
                       {"displacement_liters", "3.0"},
                       {"cylinders", "6"},
                       {"fuel_type", "Gasoline"},
                       {"engine_brake_hp", "240"}}
        << true;
    // With no answer given here only the VIN is compared: it has to come back trimmed and in
    // capitals.
    QTest::newRow("sent in lower case") << " 1hgcm82633a004352" << answer << 200 << QJsonObject() << true;
    // The year and the make can be read from the VIN alone, so a failing decoder costs the other
    // details but not the whole answer; the status stays 200.
    QTest::newRow("decoder fails: the VIN's own answer") << "1FTFW1ET9DFC10312" << fail << 200
                                                         << QJsonObject{{"vin", "1FTFW1ET9DFC10312"}, {"year", 2013}, {"make", "Ford"}} << true;
    QTest::newRow("decoder answers garbage") << "5YJ3E1EA3KF484143" << int(FakeService::Mode::Garbage) << 200
                                             << QJsonObject{{"vin", "5YJ3E1EA3KF484143"}, {"year", 2019}, {"make", "Tesla"}} << true;
    QTest::newRow("decoder hangs up") << "WBA5A5C51FD520469" << int(FakeService::Mode::HangUp) << 200
                                      << QJsonObject{{"vin", "WBA5A5C51FD520469"}, {"year", 2015}, {"make", "BMW"}} << true;
    // The ninth character is a check digit over the rest: the VIN above has a 9 there and is
    // accepted, with a 5 the sum no longer fits.
    QTest::newRow("wrong check digit: refused without asking") << "1FTFW1ET5DFC10312" << answer << 400 << QJsonObject() << false;
    QTest::newRow("16 characters: refused without asking") << "1HGCM82633A00435" << answer << 400 << QJsonObject() << false;
    // VINs do not use the letter O, as it looks like a zero; this one has the right length and
    // fails because of the letter.
    QTest::newRow("letter O: refused without asking") << "1HGCM82633AO04352" << answer << 400 << QJsonObject() << false;
}

// Prepares the decoder, sends the VIN and checks both the answer and what the decoder was asked.
void TestServer::decodeVin()
{
    QFETCH(QString, sent);
    QFETCH(int, mode);
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(bool, asksDecoder);

    // The form in which the server is expected to ask and to answer, whatever was typed.
    const QString vin = sent.trimmed().toUpper();
    // A real answer's shape: every field present, many empty or "Not Applicable".
    const QByteArray accord = R"json({"Count":136,"Message":"Results returned successfully","SearchCriteria":"VIN:1HGCM82633A004352",
        "Results":[{"ErrorCode":"0","ErrorText":"0 - VIN decoded clean.","Make":"HONDA","Manufacturer":"AMERICAN HONDA MOTOR CO., INC.",
        "Model":"Accord","ModelYear":"2003","Trim":"EX-V6","Series":"Special Edition","BodyClass":"Coupe","Doors":"2",
        "DriveType":"FWD/Front-Wheel Drive","TransmissionStyle":"Automatic","TransmissionSpeeds":"5","EngineModel":"J30A4",
        "DisplacementCC":"2998.832712","DisplacementL":"2.998832712","EngineCylinders":"6","FuelTypePrimary":"Gasoline",
        "FuelTypeSecondary":"","EngineHP":"240","EngineKW":"178.9680","BatteryType":"Not Applicable","VIN":"1HGCM82633A004352"}]})json";
    // Set for refused VINs as well: if the server did ask, it would get a good answer, and the
    // refusal would fail to appear.
    m_decoder.set(vin, FakeService::Mode(mode), accord);
    m_decoder.asked.clear();

    const Answer a = call("POST", "/vehicles/decode-vin", m_writerA, QJsonObject{{"vin", sent}});
    QCOMPARE(a.status, status);
    if (status == 200) {
        QCOMPARE(a.obj().value("vin").toString(), vin);
        if (!answer.isEmpty())
            QCOMPARE(a.obj(), answer);
    } else {
        QVERIFY(!a.error().isEmpty());
    }
    m_decoder.asked.removeDuplicates(); // the HTTP stack asks once more after a dropped connection
    // Exactly one kind of request, with the VIN in capitals and JSON asked for.
    if (asksDecoder)
        QCOMPARE(m_decoder.asked, QStringList{QStringLiteral("/api/vehicles/DecodeVinValues/%1?format=json").arg(vin)});
    else
        QVERIFY(m_decoder.asked.isEmpty());
}

void TestServer::decodeVinHoldsUpNoOne()
{
    const QString vin = QStringLiteral("4T1BG28K7XU584787");
    // The decoder takes the request and says nothing, so the server has to give up by itself.
    m_decoder.set(vin, FakeService::Mode::Silent);
    m_decoder.asked.clear();
    // Signed-in users only: the server is no one's free way to the outside decoder.
    QCOMPARE(call("POST", "/vehicles/decode-vin", QString(), QJsonObject{{"vin", vin}}).status, 401);
    QVERIFY(m_decoder.asked.isEmpty());

    // Written out by hand because call() waits for the answer, while this one must stay open as
    // others are sent.
    QNetworkRequest req(QUrl(m_base.toString() + QStringLiteral("/vehicles/decode-vin")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setRawHeader("Authorization", "Bearer " + m_writerA.toUtf8());
    QNetworkReply *decode = m_nam.post(req, QJsonDocument(QJsonObject{{"vin", vin}}).toJson(QJsonDocument::Compact));
    // Created before the first wait, so the end of the request cannot be missed.
    QSignalSpy decoded(decode, &QNetworkReply::finished);

    // While the decoder keeps silent, other requests are answered at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_decoder.asked.size(), 1, 3000);
    // A plain check and a read from the database: neither may wait behind the request that hangs.
    QCOMPARE(call("GET", "/health", QString()).status, 200);
    QCOMPARE(call("GET", "/customers", m_writerA).status, 200);
    // The decoding is still waiting, so the two answers did come while it was open.
    QVERIFY(!decode->isFinished());

    // Once the server stops waiting for the decoder, the VIN's own answer comes.
    QVERIFY(decoded.wait(15000));
    QCOMPARE(decode->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject o = QJsonDocument::fromJson(decode->readAll()).object();
    // The same answer as for a decoder that fails: the year and the make from the VIN alone.
    QCOMPARE(o, (QJsonObject{{"vin", vin}, {"year", 1999}, {"make", "Toyota"}}));
    decode->deleteLater();
}

// ---------------------------------------------------------------- recall check

namespace {

// Answers of the recalls service in its own shape: capitalised names, flags in camel case, every
// field present and some empty.
const QByteArray kTwoRecalls = R"json({"Count":2,"Message":"Results returned successfully","results":[
    {"Manufacturer":"Nissan North America, Inc.","NHTSACampaignNumber":"16V244000","parkIt":true,"parkOutSide":false,
     "overTheAirUpdate":false,"ReportReceivedDate":"15/04/2016","Component":"AIR BAGS:SENSORS/PROCESSORS",
     "Summary":"The passenger air bag may not deploy.","Consequence":"An air bag that does not deploy increases the risk of injury.",
     "Remedy":"Dealers will reprogram the sensor, free of charge.","Notes":"Owners may call 1-800-000-0000.",
     "ModelYear":"2016","Make":"NISSAN","Model":"ALTIMA"},
    {"Manufacturer":"Nissan North America, Inc.","NHTSACampaignNumber":"17V001000","parkIt":false,"parkOutSide":true,
     "ReportReceivedDate":"02/01/2017","Component":"FUEL SYSTEM, GASOLINE","Summary":"  Fuel may leak from the pump.  ",
     "Consequence":"A fuel leak increases the risk of a fire.","Remedy":"","ModelYear":"2016","Make":"NISSAN","Model":"ALTIMA"}]})json";
// A good reply with an empty list means "no recalls", which differs from a reply without a list at
// all.
const QByteArray kNoRecalls = R"json({"Count":0,"Message":"Results returned successfully","results":[]})json";
// A single recall with several fields missing. Its count of 1 differs from the other replies, so a
// test can see which answer a check was made from.
const QByteArray kOneRecall = R"json({"Count":1,"Message":"Results returned successfully","results":[
    {"NHTSACampaignNumber":"15V100000","Component":"STEERING","Summary":"Loose bolt.","parkIt":false,"parkOutSide":false}]})json";

// kTwoRecalls in the field names the server answers.
QJsonArray twoRecallsAnswered()
{
    // Texts are trimmed, an empty remedy becomes null and the flags get plain names. What the shop
    // does not need, such as the service's notes, is left out.
    return QJsonArray{QJsonObject{{"campaign", "16V244000"},
                                  {"component", "AIR BAGS:SENSORS/PROCESSORS"},
                                  {"summary", "The passenger air bag may not deploy."},
                                  {"consequence", "An air bag that does not deploy increases the risk of injury."},
                                  {"remedy", "Dealers will reprogram the sensor, free of charge."},
                                  {"report_date", "15/04/2016"},
                                  {"manufacturer", "Nissan North America, Inc."},
                                  {"park_it", true},
                                  {"park_outside", false}},
                      QJsonObject{{"campaign", "17V001000"},
                                  {"component", "FUEL SYSTEM, GASOLINE"},
                                  {"summary", "Fuel may leak from the pump."},
                                  {"consequence", "A fuel leak increases the risk of a fire."},
                                  {"remedy", QJsonValue::Null},
                                  {"report_date", "02/01/2017"},
                                  {"manufacturer", "Nissan North America, Inc."},
                                  {"park_it", false},
                                  {"park_outside", true}}};
}

// Compared word for word, so the failures of the service all look the same to the user.
const QString kNoRecallService = QStringLiteral("The recall service did not answer. Try again in a minute.");

} // namespace

// Every failure of the service gives 424 and not a 5xx, so it cannot be mistaken for a failure of
// this server. One row has a good status and a count but no list: it must not be read as "none
// found".
void TestServer::recallCheck_data()
{
    QTest::addColumn<int>("mode"); // FakeService::Mode
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonArray>("recalls"); // for 200

    const int answer = int(FakeService::Mode::Answer);
    QTest::newRow("recalls found") << answer << kTwoRecalls << 200 << twoRecallsAnswered();
    QTest::newRow("none found") << answer << kNoRecalls << 200 << QJsonArray();
    QTest::newRow("service fails") << int(FakeService::Mode::Fail) << QByteArray() << 424 << QJsonArray();
    QTest::newRow("not a recalls answer") << answer << QByteArray(R"({"Count":1,"Message":"Results returned successfully"})") << 424
                                          << QJsonArray();
    QTest::newRow("service answers garbage") << int(FakeService::Mode::Garbage) << QByteArray() << 424 << QJsonArray();
    QTest::newRow("service hangs up") << int(FakeService::Mode::HangUp) << QByteArray() << 424 << QJsonArray();
    QTest::newRow("service answers after the limit") << int(FakeService::Mode::Late) << kTwoRecalls << 424 << QJsonArray();
}

// A check of a vehicle whose model was corrected since its last check: the new answer replaces
// the old one on the work order, and a failed lookup keeps the old one.
void TestServer::recallCheck()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QJsonArray, recalls);

    // The row's name makes the model unique. The server keeps answers by year, make and model, so
    // a shared model would let one row see the answer of another.
    const QString model = QStringLiteral("Altima ") + QString::fromLatin1(QTest::currentDataTag());
    const QString before = model + QStringLiteral(" (typo)");
    const QJsonObject vehicle{{"customer_id", m_customer}, {"year", 2016}, {"make", "Nissan"}, {"model", before}, {"vin", "1N4AL3AP5GC123456"}};
    const qint64 vehicleId = call("POST", "/vehicles", m_adminA, vehicle).id();
    const qint64 order = makeWorkOrder(vehicleId, QJsonValue::Null);
    QVERIFY(vehicleId > 0 && order > 0);
    const QString path = QStringLiteral("/work-orders/%1/recall-check").arg(order);

    // The first check uses the misspelt model and finds one recall, which is then the stored check
    // that the second either replaces or leaves.
    m_recalls.set(before, FakeService::Mode::Answer, kOneRecall);
    const Answer first = call("POST", path, m_writerA, QJsonObject());
    QCOMPARE(first.status, 200);
    QCOMPARE(first.obj().value("count").toInt(), 1);
    // The correction is made on the vehicle; the next check has to read it from there.
    QCOMPARE(call("PUT", QStringLiteral("/vehicles/%1").arg(vehicleId), m_adminA, withChanges(vehicle, {{"model", model}})).status, 200);

    // The corrected model gets the row's behaviour, while the misspelt one keeps its good answer,
    // so asking for the wrong model would show.
    m_recalls.set(model, FakeService::Mode(mode), answer);
    m_recalls.asked.clear();
    const Answer a = call("POST", path, m_writerA, QJsonObject());
    QCOMPARE(a.status, status);
    m_recalls.asked.removeDuplicates(); // the HTTP stack asks once more after a dropped connection
    QCOMPARE(m_recalls.asked.size(), 1);
    // Takes the request apart again to see that year, make and model arrived, the spaces and
    // brackets in the model included.
    const QUrlQuery asked(QUrl(m_recalls.asked.first()));
    QCOMPARE(QUrl(m_recalls.asked.first()).path(), QStringLiteral("/recalls/recallsByVehicle"));
    QCOMPARE(asked.queryItemValue("make", QUrl::FullyDecoded), QStringLiteral("Nissan"));
    QCOMPARE(asked.queryItemValue("model", QUrl::FullyDecoded), model);
    QCOMPARE(asked.queryItemValue("modelYear"), QStringLiteral("2016"));

    const QJsonObject listed = findById(call("GET", "/work-orders", m_writerA).arr(), order);
    if (status != 200) {
        QCOMPARE(a.error(), kNoRecallService);
        QCOMPARE(a.code(), QStringLiteral("recall_service_unavailable"));
        // The work order still shows the earlier check, so a failed attempt does not cost what was
        // known.
        QCOMPARE(listed.value("recall_check").toObject(), first.obj());
        // A failure is not kept: the next check asks again.
        m_recalls.set(model, FakeService::Mode::Answer, kNoRecalls);
        // The service answers now, and the check succeeds at once: the failure was not remembered
        // as the answer for this vehicle.
        const Answer again = call("POST", path, m_writerA, QJsonObject());
        QCOMPARE(again.status, 200);
        QCOMPARE(again.obj().value("count").toInt(), 0);
        return;
    }
    const QJsonObject check = a.obj();
    QCOMPARE(check.value("recalls").toArray(), recalls);
    QCOMPARE(check.value("count").toInt(), recalls.size());
    QCOMPARE(check.value("checked_by").toString(), QStringLiteral("Wendy Writer"));
    QCOMPARE(check.value("checked_by_id").toInteger(), m_writerId);
    const QDateTime at = QDateTime::fromString(check.value("checked_at").toString(), Qt::ISODateWithMs);
    QVERIFY(at.isValid());
    // Within a minute of the test's clock, which shares the machine with the server.
    QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    QCOMPARE(check.value("year").toInt(), 2016);
    QCOMPARE(check.value("make").toString(), QStringLiteral("Nissan"));
    QCOMPARE(check.value("model").toString(), model);
    // Stored beside the vehicle's own model, so the check says what was looked up even if the
    // vehicle is changed later.
    QCOMPARE(check.value("model_searched").toString(), model);
    QCOMPARE(check.value("vin").toString(), QStringLiteral("1N4AL3AP5GC123456"));
    // What the check answered is what the list shows.
    QCOMPARE(listed.value("recall_check").toObject(), check);
}

void TestServer::recallAnswersReused_data()
{
    // Each row uses models no other row has, since the answers are kept as long as the server
    // runs.
    QTest::addColumn<QJsonObject>("first");
    QTest::addColumn<QJsonObject>("second");
    QTest::addColumn<bool>("reused");

    const QJsonObject civic{{"year", 2019}, {"make", "Honda"}, {"model", "Civic"}};
    QTest::newRow("same vehicle, another work order") << civic << civic << true;
    // The same vehicle typed in another case; asking again would waste a request on the same
    // answer.
    QTest::newRow("make and model spelt in other case")
        << withChanges(civic, {{"model", "Civic Si"}}) << withChanges(civic, {{"make", "HONDA"}, {"model", "civic si"}}) << true;
    QTest::newRow("another year") << withChanges(civic, {{"model", "Civic Type R"}})
                                  << withChanges(civic, {{"model", "Civic Type R"}, {"year", 2020}}) << false;
    // One model's name is the beginning of the other's, and still they are two.
    QTest::newRow("another model") << withChanges(civic, {{"model", "Accord"}}) << withChanges(civic, {{"model", "Accord Hybrid"}}) << false;
}

// The service is asked once a day per year, make and model, however many work orders check it.
void TestServer::recallAnswersReused()
{
    QFETCH(QJsonObject, first);
    QFETCH(QJsonObject, second);
    QFETCH(bool, reused);

    // The service has an answer under the spelling of both vehicles, so whichever is asked for
    // finds one.
    for (const QJsonObject &v : {first, second})
        m_recalls.set(v.value("model").toString(), FakeService::Mode::Answer, kTwoRecalls);
    // The work orders are made first and without a check, so the requests counted below come from
    // the two checks.
    const qint64 one = orderForVehicle(first), two = orderForVehicle(second);
    QVERIFY(one > 0 && two > 0);
    m_recalls.asked.clear();
    const Answer a = call("POST", QStringLiteral("/work-orders/%1/recall-check").arg(one), m_writerA, QJsonObject());
    QCOMPARE(a.status, 200);
    QCOMPARE(m_recalls.asked.size(), 1);
    // Were the second vehicle taken for the first, a failing service would not be noticed.
    if (!reused)
        m_recalls.set(second.value("model").toString(), FakeService::Mode::Answer, kOneRecall);
    // By another person than the first, to see whose name a check with a reused answer carries.
    const Answer b = call("POST", QStringLiteral("/work-orders/%1/recall-check").arg(two), m_techA, QJsonObject());
    QCOMPARE(b.status, 200);
    QCOMPARE(m_recalls.asked.size(), reused ? 1 : 2);
    // The kept answer has two recalls and the newly prepared one has one, so the count tells where
    // it came from.
    QCOMPARE(b.obj().value("count").toInt(), reused ? 2 : 1);
    // The spelling is that of this work order's vehicle even if the answer was found under
    // another.
    QCOMPARE(b.obj().value("model").toString(), second.value("model").toString());
    QCOMPARE(b.obj().value("checked_by").toString(), QStringLiteral("Ted Tech"));
}

void TestServer::recallCheckRefused_data()
{
    // The first four lack something the service has to be asked with; the others are refused for
    // who asks. A null vehicle in a row means that the shared work order is used.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QJsonValue>("vehicle"); // a new work order's vehicle (an empty object: none); null: m_order
    QTest::addColumn<QString>("token"); // "A" shop A's writer, "B" shop B's admin, "" none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    const QJsonObject full{{"year", 2018}, {"make", "Ford"}, {"model", "Refused"}};
    // One message for the four cases, since the remedy is the same: complete the vehicle.
    const QString incomplete = QStringLiteral("Add the vehicle's year, make and model first.");
    QTest::newRow("no year") << QByteArray("POST") << QJsonValue(withChanges(full, {{"year", QJsonValue::Null}})) << "A" << 400 << incomplete;
    QTest::newRow("no make") << QByteArray("POST") << QJsonValue(QJsonObject{{"year", 2018}, {"model", "Refused"}}) << "A" << 400
                             << incomplete;
    QTest::newRow("blank model") << QByteArray("POST") << QJsonValue(withChanges(full, {{"model", "   "}})) << "A" << 400 << incomplete;
    QTest::newRow("no vehicle") << QByteArray("POST") << QJsonValue(QJsonObject()) << "A" << 400 << incomplete;
    QTest::newRow("another shop's work order") << QByteArray("POST") << QJsonValue(QJsonValue::Null) << "B" << 404 << QString();
    QTest::newRow("another shop's check removed") << QByteArray("DELETE") << QJsonValue(QJsonValue::Null) << "B" << 404 << QString();
    QTest::newRow("not signed in") << QByteArray("POST") << QJsonValue(QJsonValue::Null) << "" << 401 << QString();
}

// Refused before the service is asked, and nothing stored changes.
void TestServer::recallCheckRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QJsonValue, vehicle);
    QFETCH(QString, token);
    QFETCH(int, status);
    QFETCH(QString, error);

    // An empty object gives a work order without a vehicle, which is not the same as null here.
    const qint64 order = vehicle.isNull() ? m_order : orderForVehicle(vehicle.toObject());
    QVERIFY(order > 0);
    const QJsonObject before = findById(call("GET", "/work-orders", m_adminA).arr(), order);
    m_recalls.asked.clear();
    // The letters stand for tokens that do not exist yet when the table is read as text; anything
    // else means no token.
    const QString who = token == QLatin1String("A") ? m_writerA : token == QLatin1String("B") ? m_adminB : QString();
    const Answer a = call(method, QStringLiteral("/work-orders/%1/recall-check").arg(order), who, QJsonObject());
    QCOMPARE(a.status, status);
    if (!error.isEmpty())
        QCOMPARE(a.error(), error);
    QVERIFY(!a.code().isEmpty());
    // The conditions have to be checked before the outside request, not after its answer.
    QVERIFY(m_recalls.asked.isEmpty());
    // The whole record is the same as before, its stored check included.
    QCOMPARE(findById(call("GET", "/work-orders", m_adminA).arr(), order), before);
}

// A check reaches other PCs' refresh like an edit, outlives saves of the work order, and is logged.
void TestServer::recallCheckTravelsWithWorkOrder()
{
    m_recalls.set(QStringLiteral("Tacoma"), FakeService::Mode::Answer, kTwoRecalls);
    const qint64 order = orderForVehicle(QJsonObject{{"year", 2021}, {"make", "Toyota"}, {"model", "Tacoma"}});
    QVERIFY(order > 0);
    const QString path = QStringLiteral("/work-orders/%1/recall-check").arg(order);
    // Taken after the work order exists, so it comes back only because of the check.
    const QString cursor = cursorOf("/work-orders", m_adminA);

    // A technician may check a work order that is not theirs to edit.
    const Answer checked = call("POST", path, m_techA, QJsonObject());
    QCOMPARE(checked.status, 200);
    const Answer changed = since("/work-orders", cursor, m_adminA);
    // The check arrives with the work order, complete, on a computer that did nothing but refresh.
    QCOMPARE(findById(changed.obj().value("changed").toArray(), order).value("recall_check").toObject(), checked.obj());
    const Answer log = call("GET", "/audit-log?limit=1", m_adminA);
    QCOMPARE(log.arr().at(0).toObject().value("entity_type").toString(), QStringLiteral("recall_check"));
    // Logged under the id of the work order, as the check has no place of its own to look at.
    QCOMPARE(log.arr().at(0).toObject().value("entity_id").toInteger(), order);
    QCOMPARE(log.arr().at(0).toObject().value("actor_name").toString(), QStringLiteral("Ted Tech"));

    // Saving the work order never touches the check.
    const QJsonObject listed = findById(call("GET", "/work-orders", m_writerA).arr(), order);
    // The body even sends the check as null, as a client might that does not know the field. It
    // must not remove it.
    const Answer saved = call("PUT", QStringLiteral("/work-orders/%1").arg(order), m_writerA,
                              withChanges(orderBody(listed), {{"complaint", "Rattle"}, {"recall_check", QJsonValue::Null}}));
    QCOMPARE(saved.status, 200);
    QCOMPARE(saved.obj().value("recall_check").toObject(), checked.obj());

    // A new cursor, as the check and the save are already behind it.
    const QString afterCheck = cursorOf("/work-orders", m_adminA);
    QCOMPARE(call("DELETE", path, m_techA).status, 204);
    const QJsonObject removed = findById(since("/work-orders", afterCheck, m_adminA).obj().value("changed").toArray(), order);
    QVERIFY(!removed.isEmpty());
    // Present as null in the refresh, so a client knows it has to clear the check it shows.
    QVERIFY(removed.value("recall_check").isNull());
    QVERIFY(findById(call("GET", "/work-orders", m_writerA).arr(), order).value("recall_check").isNull());
    QCOMPARE(call("GET", "/audit-log?limit=1", m_adminA).arr().at(0).toObject().value("action").toString(), QStringLiteral("delete"));

    // Removing it again finds nothing to do.
    const QString afterRemoval = cursorOf("/work-orders", m_adminA);
    QCOMPARE(call("DELETE", path, m_writerA).status, 204);
    // The second removal succeeds but counts as no change, so other computers do not fetch the
    // work order for nothing.
    QVERIFY(findById(since("/work-orders", afterRemoval, m_adminA).obj().value("changed").toArray(), order).isEmpty());
}

// While the service keeps silent, changes go on, and a second check of the same vehicle waits
// for the same answer instead of asking again.
void TestServer::recallCheckHoldsUpNoOne()
{
    // The same vehicle data for both work orders, so both need the same answer from the service.
    const QJsonObject vehicle{{"year", 2014}, {"make", "Subaru"}, {"model", "Outback"}};
    m_recalls.set(QStringLiteral("Outback"), FakeService::Mode::Silent);
    const qint64 one = orderForVehicle(vehicle), two = orderForVehicle(vehicle);
    QVERIFY(one > 0 && two > 0);
    m_recalls.asked.clear();

    // Sends without waiting, which call() cannot do, so two checks can be open at once.
    auto post = [this](qint64 order) {
        QNetworkRequest req(QUrl(m_base.toString() + QStringLiteral("/work-orders/%1/recall-check").arg(order)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        req.setRawHeader("Authorization", "Bearer " + m_writerA.toUtf8());
        return m_nam.post(req, QByteArray("{}"));
    };
    QNetworkReply *first = post(one);
    // Waits until the service has been asked, so the second check below meets a request that is
    // already under way.
    QTRY_COMPARE_WITH_TIMEOUT(m_recalls.asked.size(), 1, 3000);
    QNetworkReply *second = post(two);
    QSignalSpy firstDone(first, &QNetworkReply::finished), secondDone(second, &QNetworkReply::finished);

    const QJsonObject listed = findById(call("GET", "/work-orders", m_writerA).arr(), one);
    // Edits the very work order that is being checked: the open check must not hold a lock on it
    // or on the database.
    QCOMPARE(call("PUT", QStringLiteral("/work-orders/%1").arg(one), m_writerA, withChanges(orderBody(listed), {{"complaint", "Noise"}})).status,
             200);
    // Both checks are still open, so the save did go through during the wait.
    QVERIFY(!first->isFinished() && !second->isFinished());

    // The signal may have come already while the save was waited for; waiting for it then would
    // run into the limit, so the count is looked at first.
    QVERIFY(firstDone.count() > 0 || firstDone.wait(kRecallsTimeoutMs + 5000));
    QVERIFY(secondDone.count() > 0 || secondDone.wait(5000));
    for (QNetworkReply *r : {first, second}) {
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 424);
        QCOMPARE(QJsonDocument::fromJson(r->readAll()).object().value("error").toString(), kNoRecallService);
        r->deleteLater();
    }
    // One request served both checks, also for a failure.
    QCOMPARE(m_recalls.asked.size(), 1);
}

// A customer with two vehicles, each with an inspection, shows that the list can be narrowed to
// one vehicle and otherwise covers the shop.
void TestServer::declinedWork()
{
    const qint64 customer = makeCustomer(QStringLiteral("Dee"), QStringLiteral("Clined"));
    const qint64 vehicle = makeVehicle(customer);
    const qint64 otherVehicle = makeVehicle(customer);
    // One result for each decision; just the declined one belongs on the list.
    const auto first = inspectWithDecisions(vehicle, {"declined", "approved", "pending"}, m_writerA);
    const auto second = inspectWithDecisions(otherVehicle, {"declined"}, m_writerA);

    const Answer one = call("GET", QStringLiteral("/inspections/declined?vehicle_id=%1").arg(vehicle), m_techA);
    QCOMPARE(one.status, 200);
    QCOMPARE(one.arr().size(), 1);
    const QJsonObject item = one.arr().at(0).toObject();
    const qint64 order = first.value("work_order");
    // Looked up to compare the number and the date with the work order itself instead of with
    // fixed values.
    const QJsonObject orderRecord = findById(call("GET", "/work-orders", m_adminA).arr(), order);
    QCOMPARE(item.value("id").toInteger(), first.value("declined"));
    QCOMPARE(item.value("name").toString(), QStringLiteral("Front pads declined"));
    QCOMPARE(item.value("category").toString(), QStringLiteral("Brakes"));
    QCOMPARE(item.value("condition").toString(), QStringLiteral("red"));
    QCOMPARE(item.value("recommendation").toString(), QStringLiteral("Replace pads"));
    QCOMPARE(item.value("estimate").toDouble(), 180.5);
    QVERIFY(QDateTime::fromString(item.value("decided_at").toString(), Qt::ISODateWithMs).isValid());
    QCOMPARE(item.value("work_order_id").toInteger(), order);
    QCOMPARE(item.value("order_number"), orderRecord.value("order_number"));
    // The date shown is that of the work order, while decided_at is the moment of the decision.
    QCOMPARE(item.value("work_order_date"), orderRecord.value("created_at"));
    QCOMPARE(item.value("vehicle_id").toInteger(), vehicle);
    QCOMPARE(item.value("year").toInteger(), 2016);
    QCOMPARE(item.value("make").toString(), QStringLiteral("Nissan"));
    QCOMPARE(item.value("model").toString(), QStringLiteral("Altima"));
    QCOMPARE(item.value("customer_id").toInteger(), customer);
    QCOMPARE(item.value("customer_name").toString(), QStringLiteral("Dee Clined"));
    QCOMPARE(item.value("customer_phone").toString(), QStringLiteral("555-0100"));

    // The whole shop's list has both vehicles' declined items and nothing approved or pending.
    const QJsonArray all = call("GET", "/inspections/declined", m_writerA).arr();
    QVERIFY(!findById(all, first.value("declined")).isEmpty());
    QVERIFY(!findById(all, second.value("declined")).isEmpty());
    QVERIFY(findById(all, first.value("approved")).isEmpty());
    QVERIFY(findById(all, first.value("pending")).isEmpty());

    // Another shop sees none of it, even asking for the vehicle by id.
    QCOMPARE(call("GET", "/inspections/declined", m_adminB).arr().size(), 0);
    // An empty list and no error: shop B does not learn that the vehicle exists.
    QCOMPARE(call("GET", QStringLiteral("/inspections/declined?vehicle_id=%1").arg(vehicle), m_adminB).arr().size(), 0);
}

// Takes declined work off the list in two ways, done on a later work order or done without one.
void TestServer::resolveDeclinedWork()
{
    const qint64 customer = makeCustomer(QStringLiteral("Res"), QStringLiteral("Olved"));
    const qint64 vehicle = makeVehicle(customer);
    const auto inspected = inspectWithDecisions(vehicle, {"declined", "approved"}, m_writerA);
    // A second declined result for the same vehicle, which must stay on the list when the first is
    // resolved.
    const auto again = inspectWithDecisions(vehicle, {"declined"}, m_writerA);
    const qint64 later = makeWorkOrder(vehicle, QJsonValue::Null);
    const QString list = QStringLiteral("/inspections/declined?vehicle_id=%1").arg(vehicle);
    auto resolvePath = [](qint64 id) { return QStringLiteral("/inspections/results/%1/resolve").arg(id); };
    const qint64 declined = inspected.value("declined");
    QCOMPARE(call("GET", list, m_writerA).arr().size(), 2);

    // Refusals change nothing.
    const qint64 shopBOrder = call("POST", "/work-orders", m_adminB, QJsonObject{{"status", "open"}}).id();
    // Five refusals for five reasons: the role, another shop's result, another shop's work order,
    // an id given as text, and a result that was not declined. The list still has both entries
    // afterwards.
    QCOMPARE(call("POST", resolvePath(declined), m_techA, QJsonObject{{"work_order_id", later}}).status, 403);
    QCOMPARE(call("POST", resolvePath(declined), m_adminB, QJsonObject{{"work_order_id", QJsonValue::Null}}).status, 404);
    QCOMPARE(call("POST", resolvePath(declined), m_writerA, QJsonObject{{"work_order_id", shopBOrder}}).status, 400);
    QCOMPARE(call("POST", resolvePath(declined), m_writerA, QJsonObject{{"work_order_id", "1001"}}).status, 400);
    QCOMPARE(call("POST", resolvePath(inspected.value("approved")), m_writerA, QJsonObject{{"work_order_id", QJsonValue::Null}}).status, 409);
    QCOMPARE(call("GET", list, m_writerA).arr().size(), 2);

    // Done on a later work order: off the list, and the inspection shows where.
    QCOMPARE(call("POST", resolvePath(declined), m_writerA, QJsonObject{{"work_order_id", later}}).status, 204);
    const QJsonArray left = call("GET", list, m_writerA).arr();
    QCOMPARE(left.size(), 1);
    // The one left is that of the other inspection, so the right one was resolved.
    QCOMPARE(left.at(0).toObject().value("id").toInteger(), again.value("declined"));
    const QJsonArray results =
        call("GET", QStringLiteral("/work-orders/%1/inspection").arg(inspected.value("work_order")), m_writerA).obj().value("results").toArray();
    // The result itself stays in its inspection and now points to the work order where the work
    // was done.
    QCOMPARE(findById(results, declined).value("resolved_work_order_id").toInteger(), later);
    // Done without a work order.
    QCOMPARE(call("POST", resolvePath(again.value("declined")), m_adminA, QJsonObject{{"work_order_id", QJsonValue::Null}}).status, 204);
    QCOMPARE(call("GET", list, m_writerA).arr().size(), 0);

    // The newest entry belongs to the last resolution; it is logged under the result's id.
    const QJsonObject entry = call("GET", "/audit-log?limit=1", m_adminA).arr().at(0).toObject();
    QCOMPARE(entry.value("entity_type").toString(), QStringLiteral("inspection_result"));
    QCOMPARE(entry.value("entity_id").toInteger(), again.value("declined"));
}

// ---------------------------------------------------------------- input limits

void TestServer::fieldLimits_data()
{
    // Most limits come as a pair, the largest value accepted and the first one refused, so a limit
    // that moves by one is noticed. "refused" holds the name the message must contain.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("refused"); // the field the refusal names; empty: accepted

    const auto text = [](int n) { return QString(n, QLatin1Char('x')); };
    // A valid customer in which one field is replaced, so the refusal can only be about that
    // field.
    const auto customer = [](const char *key, const QJsonValue &v) {
        return withChanges(QJsonObject{{"first_name", "Lim"}, {"last_name", "Its"}}, QJsonObject{{QLatin1String(key), v}});
    };
    const auto lines = [](int n) {
        QJsonArray a;
        for (int i = 0; i < n; ++i)
            a.append(QJsonObject{{"description", "Oil"}, {"quantity", 1}, {"unit_cost", 1}});
        return a;
    };
    // Calls the given function for each index, so entries that need a key of their own can get it
    // from the number.
    const auto list = [](int n, const std::function<QJsonObject(int)> &item) {
        QJsonArray a;
        for (int i = 0; i < n; ++i)
            a.append(item(i));
        return a;
    };
    const QString emoji = QStringLiteral("\U0001F527").repeated(100); // 100 characters in 200 UTF-16 units
    // The latest year accepted is two after the current one. It is computed, so the rows stay
    // right from one year to the next.
    const int lastYear = QDate::currentDate().year() + 2;

    // Texts: one over the cap is refused, the cap itself is kept whole.
    QTest::newRow("last_name 101") << QByteArray("POST") << "/customers" << customer("last_name", text(101)) << "last_name";
    QTest::newRow("last_name 100") << QByteArray("POST") << "/customers" << customer("last_name", text(100)) << "";
    QTest::newRow("last_name 100 non-BMP characters") << QByteArray("POST") << "/customers" << customer("last_name", emoji) << "";
    QTest::newRow("customer email 255") << QByteArray("POST") << "/customers" << customer("email", text(255)) << "email";
    QTest::newRow("customer email 254") << QByteArray("POST") << "/customers" << customer("email", text(254)) << "";
    QTest::newRow("customer phone 41") << QByteArray("POST") << "/customers" << customer("phone", text(41)) << "phone";
    QTest::newRow("customer phone 40") << QByteArray("POST") << "/customers" << customer("phone", text(40)) << "";
    QTest::newRow("employee first_name 101") << QByteArray("POST") << "/employees"
                                             << QJsonObject{{"first_name", text(101)}, {"last_name", "L"}, {"email", "long@alpha.test"},
                                                            {"role", "technician"}, {"password", "12345678"}}
                                             << "first_name";
    // 244 letters and the 11 characters of "@alpha.test" make 255, one over the limit of 254.
    QTest::newRow("employee email 255") << QByteArray("POST") << "/employees"
                                        << QJsonObject{{"first_name", "F"}, {"email", text(244) + "@alpha.test"}, {"role", "technician"},
                                                       {"password", "12345678"}}
                                        << "email";
    QTest::newRow("vin 33") << QByteArray("POST") << "/vehicles" << QJsonObject{{"vin", text(33)}} << "vin";
    QTest::newRow("vin 32") << QByteArray("POST") << "/vehicles" << QJsonObject{{"vin", text(32)}} << "";
    QTest::newRow("make 101") << QByteArray("POST") << "/vehicles" << QJsonObject{{"make", text(101)}} << "make";
    QTest::newRow("complaint 20001") << QByteArray("POST") << "/work-orders" << QJsonObject{{"complaint", text(20001)}} << "complaint";
    QTest::newRow("complaint 20000") << QByteArray("POST") << "/work-orders" << QJsonObject{{"complaint", text(20000)}} << "";
    QTest::newRow("line description 501") << QByteArray("POST") << "/work-orders"
                                          << QJsonObject{{"parts_lines", QJsonArray{QJsonObject{{"description", text(501)}}}}} << "description";
    QTest::newRow("line_key 101") << QByteArray("POST") << "/work-orders"
                                  << QJsonObject{{"parts_lines", QJsonArray{QJsonObject{{"line_key", text(101)}}}}} << "line_key";
    QTest::newRow("job name 101") << QByteArray("POST") << "/jobs" << QJsonObject{{"name", text(101)}} << "name";
    QTest::newRow("part description 101") << QByteArray("POST") << "/inventory" << QJsonObject{{"description", text(101)}} << "description";
    QTest::newRow("inspection notes 20001") << QByteArray("PUT") << "/work-orders/{order}/inspection" << QJsonObject{{"notes", text(20001)}}
                                            << "notes";
    QTest::newRow("terms body 20001") << QByteArray("PUT") << "/shop/terms"
                                      << QJsonObject{{"terms", QJsonArray{QJsonObject{{"heading", "H"}, {"body", text(20001)}}}}} << "body";

    // Control characters: refused wherever a text is read, tab, CR and LF kept.
    QTest::newRow("NUL in first_name") << QByteArray("POST") << "/customers" << customer("first_name", QString::fromUtf16(u"Ma\0ria", 6))
                                       << "first_name";
    QTest::newRow("escape character in last_name") << QByteArray("POST") << "/customers" << customer("last_name", QStringLiteral("Lo\x1bpez"))
                                                   << "last_name";
    QTest::newRow("C1 control in address") << QByteArray("POST") << "/customers" << customer("address", QString::fromUtf16(u"Main\x85St"))
                                           << "address";
    QTest::newRow("tab, CR and LF in address") << QByteArray("POST") << "/customers" << customer("address", QStringLiteral("1 Main St\r\n\tSuite 2"))
                                               << "";
    QTest::newRow("NUL in a line description") << QByteArray("POST") << "/work-orders"
                                               << QJsonObject{{"parts_lines", QJsonArray{QJsonObject{{"description", QString::fromUtf16(u"a\0b", 3)}}}}}
                                               << "description";
    QTest::newRow("NUL in a payment reference") << QByteArray("PUT") << "/work-orders/{order}/payments"
                                                << QJsonObject{{"payments", QJsonArray{QJsonObject{{"payment_key", "nul"}, {"amount", 1},
                                                                                                   {"reference", QString::fromUtf16(u"\0", 1)}}}}}
                                                << "reference";
    QTest::newRow("NUL in an inspection result") << QByteArray("PUT") << "/work-orders/{order}/inspection"
                                                 << QJsonObject{{"results", QJsonArray{QJsonObject{{"result_key", "k"},
                                                                                                   {"recommendation", QString::fromUtf16(u"x\0", 2)}}}}}
                                                 << "recommendation";
    QTest::newRow("NUL in a job name") << QByteArray("POST") << "/jobs" << QJsonObject{{"name", QString::fromUtf16(u"J\0", 2)}} << "name";
    QTest::newRow("NUL in the shop name") << QByteArray("PUT") << "/shop" << QJsonObject{{"name", QString::fromUtf16(u"Alpha\0", 6)}} << "name";

    // Numbers with a range.
    QTest::newRow("year 1899") << QByteArray("POST") << "/vehicles" << QJsonObject{{"year", 1899}} << "year";
    QTest::newRow("year 1900") << QByteArray("POST") << "/vehicles" << QJsonObject{{"year", 1900}} << "";
    QTest::newRow("year after next + 1") << QByteArray("POST") << "/vehicles" << QJsonObject{{"year", lastYear + 1}} << "year";
    QTest::newRow("year after next") << QByteArray("POST") << "/vehicles" << QJsonObject{{"year", lastYear}} << "";
    QTest::newRow("vehicle mileage -1") << QByteArray("POST") << "/vehicles" << QJsonObject{{"mileage", -1}} << "mileage";
    QTest::newRow("vehicle mileage 0") << QByteArray("POST") << "/vehicles" << QJsonObject{{"mileage", 0}} << "";
    QTest::newRow("work order mileage -0.5") << QByteArray("POST") << "/work-orders" << QJsonObject{{"mileage", -0.5}} << "mileage";
    // Money has at most two decimals, and a third is refused, not rounded. Tiny binary noise is
    // another matter, as the merge tests show.
    QTest::newRow("labor 10.005") << QByteArray("POST") << "/work-orders" << QJsonObject{{"labor", 10.005}} << "labor";
    QTest::newRow("labor 19.99") << QByteArray("POST") << "/work-orders" << QJsonObject{{"labor", 19.99}} << "";
    // The largest value with cents below the limit of a billion: its decimals must still be
    // recognised as two.
    QTest::newRow("labor 999999999.99") << QByteArray("POST") << "/work-orders" << QJsonObject{{"labor", 999999999.99}} << "";
    QTest::newRow("line unit_cost 0.125") << QByteArray("POST") << "/work-orders"
                                          << QJsonObject{{"parts_lines", QJsonArray{QJsonObject{{"quantity", 1}, {"unit_cost", 0.125}}}}} << "unit_cost";
    QTest::newRow("payment amount 1.001") << QByteArray("PUT") << "/work-orders/{order}/payments"
                                          << QJsonObject{{"payments", QJsonArray{QJsonObject{{"payment_key", "p"}, {"amount", 1.001}}}}} << "amount";
    QTest::newRow("labor_rate 95.555") << QByteArray("PUT") << "/shop-settings" << QJsonObject{{"labor_rate", 95.555}} << "labor_rate";

    // Lists: one over the count is refused whole, the count itself is kept.
    QTest::newRow("501 parts_lines") << QByteArray("POST") << "/work-orders" << QJsonObject{{"parts_lines", lines(501)}} << "parts_lines";
    QTest::newRow("500 parts_lines") << QByteArray("POST") << "/work-orders" << QJsonObject{{"parts_lines", lines(500)}} << "";
    QTest::newRow("501 results") << QByteArray("PUT") << "/work-orders/{order}/inspection"
                                 << QJsonObject{{"results", list(501, [](int i) { return QJsonObject{{"result_key", QString::number(i)}}; })}}
                                 << "results";
    QTest::newRow("201 payments") << QByteArray("PUT") << "/work-orders/{order}/payments"
                                  << QJsonObject{{"payments", list(201, [](int i) { return QJsonObject{{"payment_key", QString::number(i)}, {"amount", 1}}; })}}
                                  << "payments";
    QTest::newRow("101 job parts") << QByteArray("POST") << "/jobs"
                                   << QJsonObject{{"name", "Many"}, {"parts", list(101, [](int) { return QJsonObject{{"description", "p"}}; })}} << "parts";
    QTest::newRow("51 terms sections") << QByteArray("PUT") << "/shop/terms"
                                       << QJsonObject{{"terms", list(51, [](int) { return QJsonObject{{"heading", "H"}, {"body", "B"}}; })}} << "terms";
}

// Sends the body as the administrator; the row says whether it is refused and for which field.
void TestServer::fieldLimits()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(QString, refused);
    const qint64 before = newestAuditId(m_adminA);
    const Answer a = call(method, substitute(path), m_adminA, body);
    if (!refused.isEmpty()) {
        QVERIFY2(a.status == 400, a.body.left(300).constData());
        QCOMPARE(a.code(), QStringLiteral("invalid"));
        // The message has to name the field, so a user with a long form can find it.
        QVERIFY2(a.error().contains(refused), qPrintable(a.error()));
        QCOMPARE(newestAuditId(m_adminA), before);
        return;
    }
    QVERIFY2(a.status == 200 || a.status == 201, a.body.left(300).constData());
    // What was sent is stored whole: nothing cut short on either database.
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.value().isString())
            QCOMPARE(a.obj().value(it.key()).toString(), it.value().toString());
        else if (it.value().isArray())
            QCOMPARE(a.obj().value(it.key()).toArray().size(), it.value().toArray().size());
    }
}

// Faults that are lost once JSON is parsed into an object, and the content type. A repeated key is
// refused because two readers could choose different values from it.
void TestServer::rawBody_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const QByteArray json = "application/json";
    const QByteArray person = R"({"first_name":"Raw","last_name":"Body"})";

    QTest::newRow("repeated key") << QByteArray("POST") << "/customers" << json << QByteArray(R"({"first_name":"A","first_name":"B"})") << 400
                                  << "invalid";
    QTest::newRow("repeated key spelled with an escape") << QByteArray("POST") << "/customers" << json
                                                         << QByteArray(R"({"first_name":"A","first\u005fname":"B"})") << 400 << "invalid";
    QTest::newRow("repeated key in a line") << QByteArray("POST") << "/work-orders" << json
                                            << QByteArray(R"({"parts_lines":[{"quantity":1,"quantity" : 2}]})") << 400 << "invalid";
    // The same name in two separate objects is normal and must not be taken for a repetition.
    QTest::newRow("same key in two objects") << QByteArray("POST") << "/work-orders" << json
                                             << QByteArray(R"({"parts_lines":[{"quantity":1},{"quantity":2}]})") << 201 << "";
    QTest::newRow("quotes and colons inside texts") << QByteArray("POST") << "/customers" << json
                                                    << QByteArray(R"({"first_name":"a\":b\\","last_name" :"c: d"})") << 201 << "";
    QTest::newRow("unknown escape") << QByteArray("POST") << "/customers" << json << QByteArray(R"({"first_name":"a\qb"})") << 400 << "invalid";
    QTest::newRow("short \\u escape") << QByteArray("POST") << "/customers" << json << QByteArray(R"({"first_name":"\u12"})") << 400 << "invalid";
    // Half of a surrogate pair is no character and cannot be stored as valid UTF-8.
    QTest::newRow("lone surrogate") << QByteArray("POST") << "/customers" << json << QByteArray(R"({"first_name":"a\ud800b"})") << 400 << "invalid";
    QTest::newRow("escaped NUL") << QByteArray("POST") << "/customers" << json << QByteArray(R"({"first_name":"a\u0000b"})") << 400 << "invalid";
    QTest::newRow("text/plain") << QByteArray("POST") << "/customers" << QByteArray("text/plain") << person << 415 << "unsupported_media_type";
    QTest::newRow("form on PUT") << QByteArray("PUT") << "/customers/{customer}" << QByteArray("application/x-www-form-urlencoded") << person << 415
                                 << "unsupported_media_type";
    // Begins like the right type, so comparing just the beginning would let it pass.
    QTest::newRow("JSON look-alike") << QByteArray("POST") << "/customers" << QByteArray("application/jsonp") << person << 415
                                     << "unsupported_media_type";
    QTest::newRow("other charset") << QByteArray("POST") << "/customers" << QByteArray("application/json; charset=iso-8859-1") << person << 415
                                   << "unsupported_media_type";
    QTest::newRow("sign-in as text") << QByteArray("POST") << "/employees/login" << QByteArray("text/plain")
                                     << QByteArray(R"({"email":"ann@alpha.test","password":"alpha-password"})") << 415 << "unsupported_media_type";
    QTest::newRow("charset utf-8") << QByteArray("POST") << "/customers" << QByteArray("application/json; charset=utf-8") << person << 201 << "";
    QTest::newRow("any case, quoted charset") << QByteArray("POST") << "/customers" << QByteArray("Application/JSON;charset=\"UTF-8\"") << person
                                              << 201 << "";
}

// The body of a wrong content type is a valid person, so the 415 is about the type and not about
// the data.
void TestServer::rawBody()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const int before = call("GET", "/customers", m_adminA).arr().size();
    // A sign-in is sent without a token, as a client has none at that point.
    const Answer a = callRaw(method, substitute(path), path.startsWith(QLatin1String("/employees/login")) ? QString() : m_adminA, body,
                             {{"Content-Type", contentType}});
    QVERIFY2(a.status == status, a.body.left(300).constData());
    if (status >= 400) {
        QCOMPARE(a.code(), code);
        QVERIFY(!a.error().isEmpty());
        // The number of customers is the same, so nothing was stored from a body refused halfway.
        QCOMPARE(call("GET", "/customers", m_adminA).arr().size(), before);
    }
}

// Builds three requests for each kind of wrong employee, since a technician is named when a work
// order is created, when it is edited and in an inspection.
void TestServer::technicianOfTheShop_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("who"); // the employee the field names
    for (const char *who : {"zero", "negative", "unknown", "other shop"}) {
        const QString w = QString::fromLatin1(who);
        QTest::newRow(qPrintable("new work order, " + w)) << QByteArray("POST") << "/work-orders" << "employee_id" << w;
        QTest::newRow(qPrintable("edited work order, " + w)) << QByteArray("PUT") << "/work-orders/{order}" << "employee_id" << w;
        QTest::newRow(qPrintable("inspection, " + w)) << QByteArray("PUT") << "/work-orders/{order}/inspection" << "technician_id" << w;
    }
}

void TestServer::technicianOfTheShop()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, field);
    QFETCH(QString, who);
    // A real employee, but of shop B: the id exists in the database and must still be refused.
    const qint64 otherShops = call("GET", "/employees", m_adminB).arr().at(0).toObject().value("id").toInteger();
    QVERIFY(otherShops > 0);
    const QHash<QString, qint64> ids{{"zero", 0}, {"negative", -1}, {"unknown", 987654321}, {"other shop", otherShops}};
    const QJsonObject orderBefore = call("GET", substitute("/work-orders/{order}"), m_adminA).obj();
    const Answer a = call(method, substitute(path), m_adminA, QJsonObject{{field, ids.value(who)}, {"status", "in_progress"}});
    QVERIFY2(a.status == 400, a.body.left(300).constData());
    // The same words for an id that is not there and for one of another shop, so the answer does
    // not tell them apart.
    QCOMPARE(a.error(), QStringLiteral("That technician does not exist."));
    QCOMPARE(call("GET", substitute("/work-orders/{order}"), m_adminA).obj(), orderBefore);
}

// Too long an address is simply not known and gives 401, as any wrong one does; 244 + 11 = 255 is
// one past the longest. Far beyond that, and with a NUL inside, the text itself is refused with
// 400.
void TestServer::overlongSignInEmail_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("10,000 characters") << QString(10000, QLatin1Char('a')) + "@alpha.test" << 401 << "bad_credentials";
    QTest::newRow("one past the longest address") << QString(244, QLatin1Char('a')) + "@alpha.test" << 401 << "bad_credentials";
    QTest::newRow("far past any read") << QString(30000, QLatin1Char('a')) << 400 << "invalid";
    QTest::newRow("NUL") << QString::fromUtf16(u"ann@alpha.test\0", 15) << 400 << "invalid";
}

// Uses a password that is right for another account, so the address alone decides.
void TestServer::overlongSignInEmail()
{
    QFETCH(QString, email);
    QFETCH(int, status);
    QFETCH(QString, code);
    const Answer a = call("POST", "/employees/login", QString(), QJsonObject{{"email", email}, {"password", "alpha-password"}});
    QVERIFY2(a.status == status, a.body.left(300).constData());
    if (status >= 400)
        QCOMPARE(a.code(), code);
}

void TestServer::sigtermExitsCleanly()
{
    // The server must have lasted through all the tests so far; a crash shows here by itself.
    QCOMPARE(m_server.state(), QProcess::Running);
    // Sends the SIGTERM a service manager uses to stop a program.
    m_server.terminate();
    QVERIFY(m_server.waitForFinished(15000));
    // NormalExit means the process ended by itself and was not killed by the signal, and 0 that it
    // reports no error.
    QCOMPARE(m_server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_server.exitCode(), 0);
}

// ---------------------------------------------------------------- photos, files, signatures

void TestServer::attachmentsOfAnotherShop_data()
{
    // Two ways to reach an attachment wrongly: as another shop, and as the right shop through the
    // wrong work order. The second is refused as well, since the path claims a connection that
    // does not exist.
    QTest::addColumn<bool>("otherShop"); // else shop A itself, through another of its work orders
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    const QJsonObject photo{{"image", dataAddress("image/jpeg", encoded("JPEG", Qt::green))}};
    const QJsonObject file{{"file", dataAddress("application/octet-stream", "hello")}, {"name", "a.txt"}};
    const QJsonObject signature{{"kind", "total_due"}, {"image", dataAddress("image/png", encoded("PNG", Qt::green))}};
    const QString order = QStringLiteral("/work-orders/{order}");
    QTest::newRow("list photos") << true << QByteArray("GET") << order + "/photos" << QJsonObject();
    QTest::newRow("list files") << true << QByteArray("GET") << order + "/files" << QJsonObject();
    QTest::newRow("list signatures") << true << QByteArray("GET") << order + "/signatures" << QJsonObject();
    QTest::newRow("photo image") << true << QByteArray("GET") << order + "/photos/{photo}/image" << QJsonObject();
    QTest::newRow("signature image") << true << QByteArray("GET") << order + "/signatures/total_due/image" << QJsonObject();
    QTest::newRow("download") << true << QByteArray("GET") << order + "/files/{file}/download" << QJsonObject();
    QTest::newRow("add photo") << true << QByteArray("POST") << order + "/photos" << photo;
    QTest::newRow("add file") << true << QByteArray("POST") << order + "/files" << file;
    QTest::newRow("add signature") << true << QByteArray("POST") << order + "/signatures" << signature;
    QTest::newRow("delete photo") << true << QByteArray("DELETE") << order + "/photos/{photo}" << QJsonObject();
    QTest::newRow("delete file") << true << QByteArray("DELETE") << order + "/files/{file}" << QJsonObject();
    // {mine} is a work order of shop A without these attachments, so the ids are real but do not
    // belong to it.
    const QString mine = QStringLiteral("/work-orders/{mine}");
    QTest::newRow("photo under another work order") << false << QByteArray("GET") << mine + "/photos/{photo}/image" << QJsonObject();
    QTest::newRow("download under another work order") << false << QByteArray("GET") << mine + "/files/{file}/download" << QJsonObject();
    QTest::newRow("delete photo under another work order") << false << QByteArray("DELETE") << mine + "/photos/{photo}" << QJsonObject();
    QTest::newRow("delete file under another work order") << false << QByteArray("DELETE") << mine + "/files/{file}" << QJsonObject();
    QTest::newRow("work order that does not exist") << false << QByteArray("POST") << "/work-orders/999999999/photos" << photo;
}

// The bodies are valid uploads, so a server that forgot to check the work order would store them,
// and the counts below would show it.
void TestServer::attachmentsOfAnotherShop()
{
    QFETCH(bool, otherShop);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QVERIFY(ensureAttachments());
    const QString base = QStringLiteral("/work-orders/%1").arg(m_order);
    // Signatures have no id in the path, so their number is compared instead.
    const int signatures = call("GET", base + "/signatures", m_adminA).arr().size();
    // An empty object in the row means that the request has no body.
    const Answer a = call(method, substitute(path), otherShop ? m_adminB : m_adminA, body.isEmpty() ? QJsonValue() : QJsonValue(body));
    QCOMPARE(a.status, 404);
    QVERIFY(!a.error().isEmpty());
    // Nothing of shop A's changed or moved.
    QCOMPARE(call("GET", base + QStringLiteral("/photos/%1/image").arg(m_photo), m_techA).status, 200);
    QCOMPARE(call("GET", base + QStringLiteral("/files/%1/download").arg(m_file), m_techA).status, 200);
    QCOMPARE(call("GET", base + "/signatures", m_adminA).arr().size(), signatures);
    // Nothing was added under the other work order either. This needs the tests before to leave no
    // photos on it.
    QCOMPARE(call("GET", QStringLiteral("/work-orders/%1/photos").arg(m_myOrder), m_adminA).arr().size(), 0);
}

// The faults go from the form of the address over the Base64 to the content and the size, and each
// has its own message, so the rows also show which check comes first.
void TestServer::uploadRefused_data()
{
    QTest::addColumn<QString>("what"); // photos, files or signatures
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a part of the error

    const QByteArray jpeg = encoded("JPEG", Qt::red);
    const QString jpegBase64 = QString::fromLatin1(jpeg.toBase64());
    auto photo = [](const QString &image) { return QJsonObject{{"image", image}, {"caption", QJsonValue::Null}}; };
    auto signature = [](const QString &kind, const QString &image) { return QJsonObject{{"kind", kind}, {"image", image}}; };
    auto file = [](const QString &address) { return QJsonObject{{"file", address}, {"name", "big.bin"}}; };
    const QString notAddress = QStringLiteral("data: address");
    const QString notBase64 = QStringLiteral("not valid Base64");
    const QString notImage = QStringLiteral("That file is not an image.");

    QTest::newRow("no image") << "photos" << QJsonObject{{"caption", "x"}} << 400 << notAddress;
    QTest::newRow("bare Base64") << "photos" << photo(jpegBase64) << 400 << notAddress;
    QTest::newRow("data address not in Base64") << "photos" << photo("data:image/jpeg,abc") << 400 << notAddress;
    QTest::newRow("stray character") << "photos" << photo("data:image/jpeg;base64,QUJD@EVG") << 400 << notBase64;
    // One or two characters are taken off, depending on the padding, so exactly the padding is
    // missing.
    QTest::newRow("padding left off") << "photos" << photo("data:image/jpeg;base64," + jpegBase64.chopped(jpegBase64.endsWith("==") ? 2 : 1))
                                      << 400 << notBase64;
    QTest::newRow("line breaks") << "files" << file("data:text/plain;base64,QUJD\nREVG") << 400 << notBase64;
    QTest::newRow("URL-safe alphabet") << "files" << file("data:text/plain;base64,-_-_") << 400 << notBase64;
    QTest::newRow("padding inside") << "files" << file("data:text/plain;base64,QQ==QQ==") << 400 << notBase64;
    QTest::newRow("PDF as a photo") << "photos" << photo(dataAddress("image/jpeg", "%PDF-1.4\n%%EOF\n")) << 400 << notImage;
    // The start is a proper JPEG and the rest is missing. Looking at the first bytes alone would
    // accept it.
    QTest::newRow("cut-off JPEG as a photo") << "photos" << photo(dataAddress("image/jpeg", jpeg.left(jpeg.size() / 2))) << 400 << notImage;
    QTest::newRow("cut-off PNG as a photo") << "photos" << photo(dataAddress("image/png", encoded("PNG", Qt::red).left(40))) << 400 << notImage;
    QTest::newRow("text as a signature") << "signatures" << signature("total_due", dataAddress("image/png", "not a picture")) << 400 << notImage;
    QTest::newRow("unknown signature kind") << "signatures" << signature("witness", dataAddress("image/png", encoded("PNG", Qt::red))) << 400
                                            << QStringLiteral("total_due, terms");
    // One byte over the limit.
    const QByteArray over(20 * 1024 * 1024 + 1, 'x');
    QTest::newRow("file over 20 MB") << "files" << file(dataAddress("application/octet-stream", over)) << 413 << QStringLiteral("20 MB");
    // These bytes are no picture either, and yet the size is what is reported, so the size is
    // checked before anything tries to read the image.
    QTest::newRow("photo over 20 MB") << "photos" << photo(dataAddress("image/jpeg", over)) << 413 << QStringLiteral("20 MB");
}

// A refused upload stores nothing and logs nothing.
void TestServer::uploadRefused()
{
    QFETCH(QString, what);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The technician's own work order, so the role is no reason for a refusal.
    const QString list = QStringLiteral("/work-orders/%1/%2").arg(m_myOrder).arg(what);
    const int before = call("GET", list, m_adminA).arr().size();
    const qint64 logged = newestAuditId(m_adminA);
    const Answer a = call("POST", list, m_techA, body);
    QCOMPARE(a.status, status);
    // The message is compared in part, which leaves room for the wording around it.
    QVERIFY2(a.error().contains(message), qPrintable(a.error()));
    QCOMPARE(call("GET", list, m_adminA).arr().size(), before);
    QCOMPARE(newestAuditId(m_adminA), logged);
}

// The name and the content disagree in most rows, so the type can only have come from the bytes.
// HTML is served as plain text, which keeps a browser from running a script in it.
void TestServer::fileDownload_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("disposition");
    const QByteArray pdf = "%PDF-1.7\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
    // All 256 byte values once, which is no text and no known format.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    QTest::newRow("PDF named as text") << "notes.txt" << pdf << QByteArray("application/pdf") << QByteArray(R"(attachment; filename="notes.txt")");
    QTest::newRow("PNG named as PDF") << "scan.pdf" << encoded("PNG", Qt::red) << QByteArray("image/png") << QByteArray(R"(attachment; filename="scan.pdf")");
    QTest::newRow("scan-tool text") << "codes.bin" << QByteArray("P0420 Catalyst efficiency\r\nP0171 Lean — bank 1\n")
                                    << QByteArray("text/plain; charset=utf-8") << QByteArray(R"(attachment; filename="codes.bin")");
    QTest::newRow("HTML is served as text") << "report.html" << QByteArray("<html><script>alert(1)</script></html>")
                                            << QByteArray("text/plain; charset=utf-8") << QByteArray(R"(attachment; filename="report.html")");
    QTest::newRow("binary") << "dump.txt" << binary << QByteArray("application/octet-stream") << QByteArray(R"(attachment; filename="dump.txt")");
    QTest::newRow("ZIP") << "logs.zip" << QByteArray("PK\x03\x04\x14\x00\x00\x00rest of it", 22) << QByteArray("application/zip")
                         << QByteArray(R"(attachment; filename="logs.zip")");
    // The name is reduced to its last part and the quote is dropped, since it would end the file
    // name early in the header.
    QTest::newRow("path and quote in the name") << R"(../../x".pdf)" << pdf << QByteArray("application/pdf") << QByteArray(R"(attachment; filename="x.pdf")");
    QTest::newRow("Windows path and a line break") << "C:\\Users\\me\\re\r\nport.pdf" << pdf << QByteArray("application/pdf")
                                                   << QByteArray(R"(attachment; filename="report.pdf")");
    QTest::newRow("nothing left of the name") << "../.." << pdf << QByteArray("application/pdf") << QByteArray(R"(attachment; filename="file")");
    // The override would show "invoiceexe.pdf" while the name ends in .exe.
    QTest::newRow("right-to-left override") << QStringLiteral("invoice\u202Efdp.exe") << binary << QByteArray("application/octet-stream")
                                            << QByteArray(R"(attachment; filename="invoicefdp.exe")");
    // Two forms are sent: a plain one with an underscore for what cannot be written there, and one
    // in percent-encoded UTF-8, where ü is %C3%BC, for clients that read it.
    QTest::newRow("non-ASCII name") << QStringLiteral("Prüfung 100%.pdf") << pdf << QByteArray("application/pdf")
                                    << QByteArray(R"(attachment; filename="Pr_fung 100_.pdf"; filename*=UTF-8''Pr%C3%BCfung%20100%25.pdf)");
}

// What a download is served as comes from its bytes; its name only names it, and safely.
void TestServer::fileDownload()
{
    // Uploads, lists and downloads the file of the row.
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, disposition);
    const QString base = QStringLiteral("/work-orders/%1/files").arg(m_myOrder);
    // The upload claims octet-stream for each file, so it gives the server no hint about the type.
    const Answer posted = call("POST", base, m_techA, QJsonObject{{"file", dataAddress("application/octet-stream", bytes)}, {"name", name}});
    QCOMPARE(posted.status, 201);
    const QJsonObject listed = findById(call("GET", base, m_techA).arr(), posted.id());
    QCOMPARE(listed, posted.obj());
    QCOMPARE(sortedKeys(listed), (QStringList{"created_at", "id", "mime_type", "original_name", "size_bytes", "uploaded_by_name"}));
    // The name is kept in the list as it was given; it is made harmless only for the header of the
    // download.
    QCOMPARE(listed.value("original_name").toString(), name);
    QCOMPARE(listed.value("mime_type").toString(), QString::fromLatin1(type));
    QCOMPARE(listed.value("size_bytes").toInteger(), bytes.size());
    QCOMPARE(listed.value("uploaded_by_name").toString(), QStringLiteral("Ted Tech"));

    const Answer got = call("GET", QStringLiteral("%1/%2/download").arg(base).arg(posted.id()), m_writerA);
    QCOMPARE(got.status, 200);
    // Not one byte is changed, also for text with mixed line ends.
    QCOMPARE(got.body, bytes);
    QCOMPARE(got.contentType, type);
    QCOMPARE(got.disposition, disposition);
    QCOMPARE(got.noSniff, QByteArray("nosniff"));
}

// The largest file allowed passes the HTTP layer's body limit and comes back whole.
void TestServer::largestFileGoesThrough()
{
    // Exactly the 20 MiB allowed. As Base64 it grows by a third to nearly 27 MiB, which the limit
    // for a request has to let through.
    QByteArray bytes(20 * 1024 * 1024, '\0');
    // Puts a number at the start of each 4096 bytes, so a lost or shifted block changes the
    // content and not only the length.
    for (qsizetype i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i / 4096);
    const QString base = QStringLiteral("/work-orders/%1/files").arg(m_myOrder);
    const Answer posted = call("POST", base, m_techA, QJsonObject{{"file", dataAddress("application/octet-stream", bytes)}, {"name", "full.bin"}});
    QCOMPARE(posted.status, 201);
    QCOMPARE(posted.obj().value("size_bytes").toInteger(), bytes.size());
    const Answer got = call("GET", QStringLiteral("%1/%2/download").arg(base).arg(posted.id()), m_techA);
    QCOMPARE(got.status, 200);
    QVERIFY(got.body == bytes);
    // Removes the large file again, so the tests after this one do not carry it along.
    QCOMPARE(call("DELETE", QStringLiteral("%1/%2").arg(base).arg(posted.id()), m_techA).status, 204);
}

// A photo can belong to a single finding, named by the result's key. The key and not an id is
// used, because the finding may not be stored yet.
void TestServer::photosKeepTheirFinding()
{
    const qint64 order = makeWorkOrder(m_vehicle, m_techId);
    const QString base = QStringLiteral("/work-orders/%1/photos").arg(order);
    const QByteArray jpeg = encoded("JPEG", Qt::red);
    const QByteArray png = encoded("PNG", Qt::yellow);
    const Answer general = call("POST", base, m_techA, QJsonObject{{"image", dataAddress("image/jpeg", jpeg)}, {"caption", QJsonValue::Null}});
    QCOMPARE(general.status, 201);
    // The finding's inspection is not saved yet; the photo keeps its key all the same. Its type is
    // what the bytes are, not what the address claims.
    const Answer finding = call("POST", base, m_writerA, QJsonObject{{"image", dataAddress("image/jpeg", png)}, {"inspection_result_key", "r-unsaved"}});
    QCOMPARE(finding.status, 201);
    // Still no inspection: storing the photo did not create one.
    QVERIFY(call("GET", QStringLiteral("/work-orders/%1/inspection").arg(order), m_techA).json.isNull());

    const QJsonArray photos = call("GET", base, m_techA).arr();
    // In the order they were taken, the oldest first.
    QCOMPARE(idsOf(photos), (QList<qint64>{general.id(), finding.id()}));
    // The exact set of fields: the list carries no image data, which is fetched per photo.
    for (const QJsonValue &p : photos)
        QCOMPARE(sortedKeys(p.toObject()), (QStringList{"caption", "created_at", "id", "inspection_result_key", "uploaded_by_name"}));
    QVERIFY(photos.at(0).toObject().value("inspection_result_key").isNull());
    QCOMPARE(photos.at(0).toObject().value("uploaded_by_name").toString(), QStringLiteral("Ted Tech"));
    QCOMPARE(photos.at(1).toObject().value("inspection_result_key").toString(), QStringLiteral("r-unsaved"));
    QVERIFY(QDateTime::fromString(photos.at(1).toObject().value("created_at").toString(), Qt::ISODateWithMs).isValid());

    const Answer image = call("GET", QStringLiteral("%1/%2/image").arg(base).arg(finding.id()), m_techA);
    QCOMPARE(image.status, 200);
    QCOMPARE(image.contentType, QByteArray("image/png"));
    // The stored bytes are the ones uploaded, not a picture encoded anew.
    QCOMPARE(image.body, png);
    QCOMPARE(image.noSniff, QByteArray("nosniff"));
    QCOMPARE(call("GET", QStringLiteral("%1/%2/image").arg(base).arg(general.id()), m_techA).contentType, QByteArray("image/jpeg"));

    // A technician takes a photo off again; a second delete finds nothing.
    const QString photo = QStringLiteral("%1/%2").arg(base).arg(general.id());
    QCOMPARE(call("DELETE", photo, m_techA).status, 204);
    // The second delete gives 404 here, where removing a recall check twice does not.
    QCOMPARE(call("DELETE", photo, m_techA).status, 404);
    QCOMPARE(call("GET", photo + "/image", m_techA).status, 404);
    // The other photo is left alone.
    QCOMPARE(idsOf(call("GET", base, m_techA).arr()), QList<qint64>{finding.id()});
}

// A work order can be signed more than once for the same purpose. All signatures are kept and the
// image asked for by kind is the latest.
void TestServer::signaturesNewestOfKind()
{
    const qint64 order = makeWorkOrder(m_vehicle, QJsonValue::Null);
    const QString base = QStringLiteral("/work-orders/%1/signatures").arg(order);
    QCOMPARE(call("GET", base + "/total_due/image", m_techA).status, 404);
    // Three colours give three different files, so the bytes show which one is returned.
    const QByteArray first = encoded("PNG", Qt::red), second = encoded("PNG", Qt::blue), terms = encoded("PNG", Qt::green);
    // Signs on the technician's device; the name is a JSON value because a signature may come
    // without one.
    auto sign = [&](const char *kind, const QByteArray &png, const QJsonValue &name) {
        return call("POST", base, m_techA, QJsonObject{{"kind", kind}, {"image", dataAddress("image/png", png)}, {"signed_name", name}});
    };
    const Answer a = sign("total_due", first, "  Maria Lopez ");
    const Answer b = sign("total_due", second, "Maria Lopez");
    const Answer c = sign("terms", terms, QJsonValue::Null);
    QCOMPARE(a.status, 201);
    QCOMPARE(b.status, 201);
    QCOMPARE(c.status, 201);

    const QJsonArray list = call("GET", base, m_techA).arr();
    // The newest first, whatever the kind.
    QCOMPARE(idsOf(list), (QList<qint64>{c.id(), b.id(), a.id()}));
    QCOMPARE(list.at(0).toObject(), c.obj());
    // Neither the image nor the person who uploaded it is part of the list.
    QCOMPARE(sortedKeys(list.at(0).toObject()), (QStringList{"id", "kind", "signed_at", "signed_name"}));
    QVERIFY(list.at(0).toObject().value("signed_name").isNull());
    QCOMPARE(list.at(2).toObject().value("signed_name").toString(), QStringLiteral("Maria Lopez"));
    QCOMPARE(list.at(1).toObject().value("kind").toString(), QStringLiteral("total_due"));

    const Answer due = call("GET", base + "/total_due/image", m_techA);
    QCOMPARE(due.status, 200);
    QCOMPARE(due.contentType, QByteArray("image/png"));
    // The second of the two: it replaces the first for this question, though the first stays in
    // the list.
    QCOMPARE(due.body, second);
    QCOMPARE(call("GET", base + "/terms/image", m_techA).body, terms);
    // Asking for an unknown kind is 404, while uploading one is refused with 400.
    QCOMPARE(call("GET", base + "/witness/image", m_techA).status, 404);
}

// Five changes by two people, each of which has to leave one entry.
void TestServer::attachmentChangesAudited()
{
    const qint64 order = makeWorkOrder(m_vehicle, QJsonValue::Null);
    const QString base = QStringLiteral("/work-orders/%1").arg(order);
    const qint64 photo = call("POST", base + "/photos", m_techA, QJsonObject{{"image", dataAddress("image/jpeg", encoded("JPEG", Qt::red))}}).id();
    const qint64 file = call("POST", base + "/files", m_techA, QJsonObject{{"file", dataAddress("text/plain", "oil")}, {"name", "oil.txt"}}).id();
    const qint64 signature = call("POST", base + "/signatures", m_techA,
                                  QJsonObject{{"kind", "terms"}, {"image", dataAddress("image/png", encoded("PNG", Qt::red))}}).id();
    QCOMPARE(call("DELETE", QStringLiteral("%1/photos/%2").arg(base).arg(photo), m_writerA).status, 204);
    QCOMPARE(call("DELETE", QStringLiteral("%1/files/%2").arg(base).arg(file), m_writerA).status, 204);

    QStringList seen;
    // The limit equals the number of changes made, so an extra entry would push the oldest one out
    // and be noticed.
    for (const QJsonValue &v : call("GET", "/audit-log?limit=5", m_adminA).arr()) {
        const QJsonObject e = v.toObject();
        // One line of text per entry, so the whole sequence can be compared at once and a failure
        // shows it in full.
        seen << QStringLiteral("%1 %2 %3 %4").arg(e.value("actor_name").toString(), e.value("action").toString(), e.value("entity_type").toString())
                    .arg(e.value("entity_id").toInteger());
    }
    // The newest first, so the two deletions lead and the first upload comes last.
    QCOMPARE(seen, (QStringList{QStringLiteral("Wendy Writer delete work_order_file %1").arg(file),
                                QStringLiteral("Wendy Writer delete work_order_photo %1").arg(photo),
                                QStringLiteral("Ted Tech create work_order_signature %1").arg(signature),
                                QStringLiteral("Ted Tech create work_order_file %1").arg(file),
                                QStringLiteral("Ted Tech create work_order_photo %1").arg(photo)}));
}

// One attachment of each kind, then the work order is deleted.
void TestServer::deletedWorkOrderTakesAttachments()
{
    const qint64 order = makeWorkOrder(m_vehicle, QJsonValue::Null);
    const QString base = QStringLiteral("/work-orders/%1").arg(order);
    QCOMPARE(call("POST", base + "/photos", m_techA, QJsonObject{{"image", dataAddress("image/jpeg", encoded("JPEG", Qt::red))}}).status, 201);
    QCOMPARE(call("POST", base + "/files", m_techA, QJsonObject{{"file", dataAddress("text/plain", "x")}, {"name", "x.txt"}}).status, 201);
    QCOMPARE(call("POST", base + "/signatures", m_techA, QJsonObject{{"kind", "total_due"}, {"image", dataAddress("image/png", encoded("PNG", Qt::red))}})
                 .status,
             201);
    QCOMPARE(call("DELETE", base, m_writerA).status, 204);
    // Counted in the database, because the API answers 404 for a deleted work order and could not
    // show rows that were left behind.
    for (const char *table : {"work_order_photos", "work_order_files", "work_order_signatures"}) {
        const auto left = valueOnServerDatabase(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE work_order_id = %2").arg(QLatin1String(table)).arg(order));
        QVERIFY(left.has_value());
        QCOMPARE(left->toLongLong(), 0);
    }
    QCOMPARE(call("GET", base + "/photos", m_techA).status, 404);
}

// Display order is sort_order, then id; an edit that moves an item moves it in the list.
void TestServer::checklistOrder()
{
    // The items are created with the last one first, so an order by id alone would not pass.
    auto add = [&](const char *name, double sortOrder) {
        const Answer a = call("POST", "/inspection-items", m_adminA,
                              QJsonObject{{"category", "Order"}, {"name", name}, {"measure_label", "mm"}, {"sort_order", sortOrder}});
        return a.status == 201 ? a.id() : 0;
    };
    const qint64 late = add("Late", 5), tieFirst = add("Tie first", 1), tieSecond = add("Tie second", 1);
    QVERIFY(late > 0 && tieFirst > 0 && tieSecond > 0);
    // Takes only the three items of this test out of the list, as other tests have added their
    // own.
    auto order = [&] {
        QList<qint64> ids;
        for (const qint64 id : idsOf(call("GET", "/inspection-items", m_techA).arr())) {
            if (id == late || id == tieFirst || id == tieSecond)
                ids << id;
        }
        return ids;
    };
    // The two with the same sort_order are in the order of their ids, so the list does not jump
    // about from one read to the next.
    QCOMPARE(order(), (QList<qint64>{tieFirst, tieSecond, late}));
    const Answer moved = call("PUT", QStringLiteral("/inspection-items/%1").arg(tieSecond), m_adminA,
                              QJsonObject{{"category", "Order"}, {"name", "Tie second"}, {"measure_label", "mm"}, {"sort_order", 0.5}});
    QCOMPARE(moved.status, 200);
    QCOMPARE(moved.obj().value("sort_order").toDouble(), 0.5);
    // 0.5 lies before the 1 of the other, so one edit moves an item without renumbering the rest.
    QCOMPARE(order(), (QList<qint64>{tieSecond, tieFirst, late}));
}

// The checklist describes what to look at from now on, while a saved inspection records what was
// found. Deleting an item must not change the record.
void TestServer::deletedChecklistItemLeavesInspections()
{
    const qint64 item = call("POST", "/inspection-items", m_adminA, QJsonObject{{"category", "Tires"}, {"name", "Tread depth"}}).id();
    QVERIFY(item > 0);
    const QString path = QStringLiteral("/work-orders/%1/inspection").arg(makeWorkOrder(m_vehicle, m_techId));
    const QJsonObject result{{"result_key", "t1"}, {"item_id", item}, {"category", "Tires"}, {"name", "Tread depth"}, {"measurement", "4"}};
    const Answer saved = call("PUT", path, m_techA, QJsonObject{{"status", "completed"}, {"results", QJsonArray{result}}});
    QCOMPARE(saved.status, 200);
    QCOMPARE(call("DELETE", QStringLiteral("/inspection-items/%1").arg(item), m_adminA).status, 204);
    QVERIFY(findById(call("GET", "/inspection-items", m_techA).arr(), item).isEmpty());
    // The whole inspection equals the answer from before the deletion, the reference to the item
    // included.
    QCOMPARE(call("GET", path, m_techA).obj(), saved.obj());
}

// ---------------------------------------------------------------- deleting a shop

void TestServer::deleteShopRefused_data()
{
    // The password is asked again because a session left open would otherwise be enough to delete
    // everything. The rows cover who may do it, a wrong or missing password and the one shop that
    // stays in any case.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QByteArray>("body"); // null: none sent
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message"); // empty: any

    // The technician's password is right, so it is the role that is refused, and before the
    // password is of any interest.
    QTest::newRow("technician with own password") << "tech" << QByteArray(R"({"password":")") + kShopTechPassword + "\"}" << 403 << "forbidden"
                                                  << "Only an administrator can do this.";
    // 403 and not 401: a client takes a 401 for an expired sign-in and would send the user to the
    // sign-in page.
    QTest::newRow("wrong password") << "admin" << QByteArray(R"({"password":"owner-passwort"})") << 403 << "wrong_password"
                                    << "That password isn't right.";
    QTest::newRow("another employee's password") << "admin" << QByteArray(R"({"password":")") + kShopTechPassword + "\"}" << 403
                                                 << "wrong_password" << "That password isn't right.";
    QTest::newRow("no body") << "admin" << QByteArray() << 400 << "invalid" << "Enter your password to delete the shop account.";
    QTest::newRow("empty password") << "admin" << QByteArray(R"({"password":""})") << 400 << "invalid"
                                    << "Enter your password to delete the shop account.";
    QTest::newRow("password not text") << "admin" << QByteArray(R"({"password":12345678})") << 400 << "invalid" << QString();
    QTest::newRow("body not an object") << "admin" << QByteArray(R"("owner-password")") << 400 << "invalid" << QString();
    // Everything is right in this row but the shop, which is number 1.
    QTest::newRow("operator's shop, right password") << "operator" << QByteArray(R"({"password":"alpha-password"})") << 403
                                                     << "shop_not_deletable" << "This shop can't be deleted.";
}

void TestServer::deleteShopRefused()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QVERIFY(ensureDeletionShops());
    const bool operatorShop = who == QLatin1String("operator");
    // The operator's row is about shop 1, the others about the shop made for being deleted.
    const qint64 shopId = operatorShop ? 1 : m_doomed.id;
    const QString token = operatorShop ? m_adminA : who == QLatin1String("tech") ? m_doomed.tech : m_doomed.admin;

    const QMap<QString, qint64> before = rowsOfShop(shopId);
    // Makes sure there is something to lose: equal counts before and after say nothing if the
    // counting failed or the shop was empty.
    QVERIFY(before.value(QStringLiteral("shops")) == 1 && before.value(QStringLiteral("customers")) > 0);
    const Answer a = callRaw("DELETE", "/shop", token, body);
    QCOMPARE(a.status, status);
    QCOMPARE(a.code(), code);
    if (!message.isEmpty())
        QCOMPARE(a.error(), message);
    // Not to be taken for an expired sign-in by the client.
    QVERIFY(!a.error().contains(QLatin1String("token"), Qt::CaseInsensitive));
    // The counts of all tables are compared at once, so a deletion that began and stopped halfway
    // would show.
    QCOMPARE(rowsOfShop(shopId), before);
    // The refused request did not end the session either.
    QCOMPARE(call("GET", "/shop", token).status, 200);
}

// Counts three shops before and after: the one deleted, one filled in the same way and the
// operator's. The comparison is by table and uses what the schema says, not a list kept here.
void TestServer::deleteShopTakesOnlyItsOwn()
{
    QVERIFY(ensureDeletionShops());
    const QMap<QString, qint64> doomedBefore = rowsOfShop(m_doomed.id);
    const QMap<QString, qint64> keptBefore = rowsOfShop(m_kept.id);
    const QMap<QString, qint64> operatorBefore = rowsOfShop(1);
    // Rows everywhere, so that "none left" and "all kept" both say something about every table.
    QMap<QString, qint64> none;
    for (auto it = doomedBefore.begin(); it != doomedBefore.end(); ++it) {
        // Names the table that has no row. If a new table is added, fillShop() has to make a row
        // in it before this test can say something about it.
        QVERIFY2(it.value() > 0, qPrintable(QStringLiteral("fillShop leaves %1 empty").arg(it.key())));
        QVERIFY2(keptBefore.value(it.key()) > 0, qPrintable(QStringLiteral("fillShop leaves %1 empty").arg(it.key())));
        // The expectation for afterwards: each table that had rows, with 0.
        none.insert(it.key(), 0);
    }
    // A guard for the helper itself: if reading the schema failed, the comparisons below would
    // hold for next to nothing.
    QVERIFY(doomedBefore.size() > 15);

    // A key a retrying client may send: the deletion keeps no answer for a shop that is gone.
    const Answer deleted = call("DELETE", "/shop", m_doomed.admin, QJsonObject{{"password", kShopAdminPassword}},
                                {{"Idempotency-Key", "delete-the-shop"}});
    QCOMPARE(deleted.status, 204);
    QVERIFY(deleted.body.isEmpty());

    // The shop's own row is part of this, so the shop is gone and not just emptied. So are its
    // sessions and the answers kept for its keys.
    QCOMPARE(rowsOfShop(m_doomed.id), none);
    // A deletion that forgot to narrow a table down to the shop would take these rows too.
    QCOMPARE(rowsOfShop(m_kept.id), keptBefore);
    QCOMPARE(rowsOfShop(1), operatorBefore);

    // Everyone of the deleted shop is signed out at once and can't sign in again.
    for (const QString &token : {m_doomed.admin, m_doomed.tech}) {
        // The tokens were valid a moment ago; now they are as unknown as one that was never given
        // out.
        const Answer a = call("GET", "/customers", token);
        QCOMPARE(a.status, 401);
        QCOMPARE(a.code(), QStringLiteral("token_expired"));
    }
    // Repeating the deletion finds nobody signed in.
    QCOMPARE(call("DELETE", "/shop", m_doomed.admin, QJsonObject{{"password", kShopAdminPassword}}).status, 401);
    // From a new address, so failures counted for others cannot turn the expected 401 into a 429.
    QCOMPARE(loginFrom(m_base, freshAddress(), m_doomed.adminEmail, QLatin1String(kShopAdminPassword)).status, 401);

    // The other shop works as before.
    QCOMPARE(call("GET", "/customers", m_kept.admin).arr().size(), int(keptBefore.value(QStringLiteral("customers"))));
    // Asked with the technician's token, so the staff of the remaining shop still have their
    // sessions.
    QCOMPARE(call("GET", "/work-orders", m_kept.tech).status, 200);
    QCOMPARE(call("GET", "/shop", m_kept.admin).obj().value("name").toString(), QStringLiteral("Kept Auto"));
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
