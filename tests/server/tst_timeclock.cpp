// The server's time clock over HTTP: punches, administrators' fixes and their history, and the
// hours, overtime and pay it computes in the shop's time zone. The server runs with its clock
// fixed through a file (its hidden --clock-file), so every figure is known in advance.

#include "serverfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <tuple>

namespace {

using serverfixture::Answer;

// "in/out" with an empty out for a running entry.
using Entries = QStringList;

// Scans the array and returns the first object whose employee_id matches. With no match it returns
// an empty object, and hours() relies on that to tell "no row" from a row with zeros.
QJsonObject rowOf(const QJsonArray &employees, qint64 employeeId)
{
    for (const QJsonValue &v : employees) {
        if (v.toObject().value(QStringLiteral("employee_id")).toInteger() == employeeId)
            return v.toObject();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a slot from the one with
// the same name plus _data. The tests share one server, one database and one clock file, so shop
// settings, pay rates and entries carry over from test to test. A test therefore sets the time
// itself and clears the employee's entries or works on a date nobody else uses.
class TestTimeClock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void hours_data();
    void hours();
    void punchesLeaveNoGap();
    void punchRefused_data();
    void punchRefused();
    void twoClockInsAtOnce();
    void adminChangeRefused_data();
    void adminChangeRefused();
    void changeHistory();
    void othersTimeRefused_data();
    void othersTimeRefused();
    void ownEntriesOnly();
    void settingsRefused_data();
    void settingsRefused();
    void otherShopUntouched();
    void csvCells_data();
    void csvCells();

private:
    // The default body lets a GET be written without one.
    Answer call(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body = QJsonValue::Undefined);
    // Returns the reply rather than a finished answer, so that twoClockInsAtOnce() can start
    // several requests before it reads the first.
    QNetworkReply *send(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body);
    static Answer read(QNetworkReply *reply) { return serverfixture::read(reply); }
    QString loginAs(const QString &email, const QString &password);
    // The token pointer may be null, for an employee who never needs to log in.
    qint64 addEmployee(const QString &first, const QString &last, const QString &role, QString *token);
    void setNow(const QString &iso);
    // Deletes every entry of the employee from 2024 to 2026, so a row starts from none.
    bool clearEntries(qint64 employeeId);
    // An empty out adds a running entry. When id is given it receives the new entry's id.
    bool addEntry(qint64 employeeId, const QString &in, const QString &out, qint64 *id = nullptr);

    serverfixture::ServerFixture m_fx;
    // Path of the file the server reads its time from. It is set before the first setNow(), which
    // writes to it.
    QString m_clockFile;
    // Login tokens. The first three belong to people of Alpha Garage, the last to the
    // administrator of Bravo Motors, who must not reach Alpha's data.
    QString m_admin, m_tech, m_writer, m_adminB;
    // Filled in by initTestCase(), which checks that the three employee ids came out above 0.
    qint64 m_adminId = 0, m_techId = 0, m_writerId = 0, m_order = 0;
    QString m_orderNumber;
};

// ---------------------------------------------------------------- fixture

QNetworkReply *TestTimeClock::send(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body)
{
    return serverfixture::send(m_fx.nam, m_fx.base, method, path, token, serverfixture::jsonBytes(body));
}

Answer TestTimeClock::call(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body)
{
    return m_fx.call(method, path, token, body);
}

QString TestTimeClock::loginAs(const QString &email, const QString &password)
{
    return m_fx.loginAs(email, password);
}

qint64 TestTimeClock::addEmployee(const QString &first, const QString &last, const QString &role, QString *token)
{
    const QString email = QStringLiteral("%1@alpha.test").arg(first.toLower());
    const qint64 id = call("POST", "/employees", m_admin,
                           QJsonObject{{"first_name", first}, {"last_name", last}, {"email", email}, {"role", role}, {"password", "long-password"}})
                          .id();
    // Logging in is a second request, made only when the caller wants a token.
    if (token)
        *token = loginAs(email, QStringLiteral("long-password"));
    return id;
}

// Replaces the whole file, so it holds one time at once. QFile closes it when f goes out of scope,
// which means the new time is on disk before the caller sends its next request.
void TestTimeClock::setNow(const QString &iso)
{
    QFile f(m_clockFile);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(iso.toUtf8() + '\n');
}

// Returns a bool instead of using QVERIFY, because that macro needs a void function; callers wrap
// the call in QVERIFY so the test stops there. The query spans the calendar year 2025, where the
// tests' dates lie, so a test dated outside it would need a wider range here.
bool TestTimeClock::clearEntries(qint64 employeeId)
{
    const Answer list = call("GET", QStringLiteral("/timeclock/entries?from=2025-01-01&to=2025-12-31&employee_id=%1").arg(employeeId), m_admin);
    if (list.status != 200)
        return false;
    for (const QJsonValue &v : list.arr()) {
        const qint64 id = v.toObject().value("id").toInteger();
        // A delete must carry a reason, or the server refuses it, as changeHistory() shows with a
        // blank one.
        if (call("DELETE", QStringLiteral("/timeclock/entries/%1").arg(id), m_admin, QJsonObject{{"reason", "Starting over"}}).status != 204)
            return false;
    }
    return true;
}

// Adds time the way an administrator does, not as a punch, so the entry passes the server's checks
// on overlap, future times and reasons. The clock must already stand at or after the entry's
// times. changeHistory() expects the reason text word for word in the audit log.
bool TestTimeClock::addEntry(qint64 employeeId, const QString &in, const QString &out, qint64 *id)
{
    // An empty out is sent as JSON null, which the server takes as an entry still running.
    const Answer a = call("POST", "/timeclock/entries", m_admin,
                          QJsonObject{{"employee_id", employeeId}, {"clock_in", in}, {"clock_out", out.isEmpty() ? QJsonValue() : QJsonValue(out)},
                                      {"work_order_id", QJsonValue::Null}, {"note", QJsonValue::Null}, {"reason", "Entered from the paper sheet"}});
    if (id)
        *id = a.id();
    // Callers see only true or false, so the server's own message is logged here to explain a
    // failed QVERIFY.
    if (a.status != 201)
        qInfo() << "adding" << in << out << "answered" << a.status << a.error();
    return a.status == 201;
}

// A skip or failure in this function makes Qt Test leave out the test functions altogether, so
// they can count on the tokens, ids and work order being there.
void TestTimeClock::initTestCase()
{
    if (serverfixture::ServerFixture::backendMissing())
        QSKIP(serverfixture::kNoPostgres);
    QString why;
    QVERIFY2(m_fx.prepare(QStringLiteral("tavrel_tc_"), &why), qPrintable(why));

    // Two shops are needed because otherShopUntouched() checks that one cannot see or change the
    // other's time.
    for (const auto &[name, admin, email] : {std::tuple{"Alpha Garage", "Ann Admin", "ann@alpha.test"}, std::tuple{"Bravo Motors", "Bob Boss", "bob@bravo.test"}})
        QCOMPARE(m_fx.createShop(name, admin, email, "admin-password").exitCode, 0);

    m_clockFile = QDir(m_fx.dir.path()).filePath(QStringLiteral("now.txt"));
    // The clock file is written before the server starts, so a time is there from the first
    // request on.
    setNow(QStringLiteral("2025-01-02T15:00:00Z"));
    QString line;
    QVERIFY2(m_fx.serve({QStringLiteral("--clock-file"), m_clockFile}, &line), qPrintable(line));

    m_admin = loginAs(QStringLiteral("ann@alpha.test"), QStringLiteral("admin-password"));
    m_adminB = loginAs(QStringLiteral("bob@bravo.test"), QStringLiteral("admin-password"));
    QVERIFY(!m_admin.isEmpty() && !m_adminB.isEmpty());
    // Must come before the other employees are added: at this point the list holds just Ann, so
    // the first element is hers.
    m_adminId = call("GET", "/employees", m_admin).arr().at(0).toObject().value("id").toInteger();
    m_techId = addEmployee(QStringLiteral("Ted"), QStringLiteral("Tech"), QStringLiteral("technician"), &m_tech);
    m_writerId = addEmployee(QStringLiteral("Wendy"), QStringLiteral("Writer"), QStringLiteral("service_writer"), &m_writer);
    QVERIFY(m_adminId > 0 && m_techId > 0 && m_writerId > 0 && !m_tech.isEmpty() && !m_writer.isEmpty());
    // An order without a vehicle is enough, since the tests only need something to book time on.
    const Answer order = call("POST", "/work-orders", m_admin, QJsonObject{{"vehicle_id", QJsonValue::Null}, {"status", "open"}});
    QCOMPARE(order.status, 201);
    m_order = order.id();
    m_orderNumber = order.obj().value("order_number").toString();
}

// Qt Test also calls this after initTestCase() has skipped or failed, so the fixture may be only
// partly set up here.
void TestTimeClock::cleanupTestCase()
{
    m_fx.tearDown(true);
}

// ---------------------------------------------------------------- hours, overtime, pay

void TestTimeClock::hours_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("weekStartsOn");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("rate"); // below 0: none set
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // today and week are what /timeclock/me reports for the moment in now. The next three are the
    // timesheet's figures for from to to, so the two groups can differ within one row.
    QTest::addColumn<double>("today");
    QTest::addColumn<double>("week");
    QTest::addColumn<double>("regular");
    QTest::addColumn<double>("overtime");
    QTest::addColumn<double>("pay"); // below 0: null

    const QString chicago = QStringLiteral("America/Chicago");
    // Ten hours a day, Sunday 2 to Thursday 6 March 2025.
    Entries tenADay;
    // The pattern puts a single digit after the 0, so day must stay below 10. The offset is -06:00
    // throughout because Chicago changes its clocks only on 9 March.
    for (int day = 2; day <= 6; ++day)
        tenADay << QStringLiteral("2025-03-0%1T08:00:00-06:00/2025-03-0%1T18:00:00-06:00").arg(day);

    // The shift runs 22:00 to 06:00, so 2 hours fall on the 4th and 6 on the 5th. The range is the
    // 5th alone: 6 x 20 = 120, while the week shows the full 8.
    QTest::newRow("shift over midnight counts on each day")
        << chicago << 0 << 40.0 << 20.0 << Entries{"2025-03-04T22:00:00-06:00/2025-03-05T06:00:00-06:00"} << "2025-03-05T12:00:00-06:00"
        << "2025-03-05" << "2025-03-05" << 6.0 << 8.0 << 6.0 << 0.0 << 120.0;
    // The same shift with the range moved to the 4th: 2 x 20 = 40. today stays at 6 because it
    // follows the clock, not the range.
    QTest::newRow("the night before midnight")
        << chicago << 0 << 40.0 << 20.0 << Entries{"2025-03-04T22:00:00-06:00/2025-03-05T06:00:00-06:00"} << "2025-03-05T12:00:00-06:00"
        << "2025-03-04" << "2025-03-04" << 6.0 << 8.0 << 2.0 << 0.0 << 40.0;
    // Saturday 23:00 to Monday 01:00 across the spring change: Sunday has 23 hours.
    QTest::newRow("spring-forward Sunday has 23 hours")
        << chicago << 0 << 40.0 << -1.0 << Entries{"2025-03-08T23:00:00-06:00/2025-03-10T01:00:00-05:00"} << "2025-03-10T08:00:00-05:00"
        << "2025-03-09" << "2025-03-09" << 1.0 << 24.0 << 23.0 << 0.0 << -1.0;
    // 23:00 on Saturday to 01:00 on Monday is 27 real hours here. One belongs to Saturday and so
    // to the week before, leaving 25 on Sunday and 1 on Monday, 26 for the week.
    QTest::newRow("fall-back Sunday has 25 hours")
        << chicago << 0 << 40.0 << -1.0 << Entries{"2025-11-01T23:00:00-05:00/2025-11-03T01:00:00-06:00"} << "2025-11-03T08:00:00-06:00"
        << "2025-11-02" << "2025-11-02" << 1.0 << 26.0 << 25.0 << 0.0 << -1.0;
    // Five days of 9 hours. Overtime is paid at one and a half times the rate: 40 x 20 + 5 x 30 =
    // 950.
    QTest::newRow("45 hours: 40 regular, 5 overtime")
        << chicago << 0 << 40.0 << 20.0
        << Entries{"2025-03-03T08:00:00-06:00/2025-03-03T17:00:00-06:00", "2025-03-04T08:00:00-06:00/2025-03-04T17:00:00-06:00",
                   "2025-03-05T08:00:00-06:00/2025-03-05T17:00:00-06:00", "2025-03-06T08:00:00-06:00/2025-03-06T17:00:00-06:00",
                   "2025-03-07T08:00:00-06:00/2025-03-07T17:00:00-06:00"}
        << "2025-03-07T18:00:00-06:00" << "2025-03-02" << "2025-03-08" << 9.0 << 45.0 << 40.0 << 5.0 << 950.0;
    // 4 hours in the morning plus 13:00 to 15:30 makes 6.5, and 6.5 x 20 = 130. The second entry
    // ends in a bare slash, which hours() turns into an empty clock-out.
    QTest::newRow("running entry counts up to now")
        << chicago << 0 << 40.0 << 20.0 << Entries{"2025-03-04T08:00:00-06:00/2025-03-04T12:00:00-06:00", "2025-03-04T13:00:00-06:00/"}
        << "2025-03-04T15:30:00-06:00" << "2025-03-04" << "2025-03-04" << 6.5 << 6.5 << 6.5 << 0.0 << 130.0;
    // Sunday's 10 hours belong to the week before, leaving exactly 40. Reaching the threshold is
    // not yet overtime, so the pay is 40 x 20 = 800.
    QTest::newRow("week from Monday leaves Sunday out") << chicago << 1 << 40.0 << 20.0 << tenADay << "2025-03-06T19:00:00-06:00"
                                                         << "2025-03-03" << "2025-03-09" << 10.0 << 40.0 << 40.0 << 0.0 << 800.0;
    // The same entries make 50 hours once the week starts on Sunday: 40 x 20 + 10 x 30 = 1100.
    QTest::newRow("week from Sunday takes it in") << chicago << 0 << 40.0 << 20.0 << tenADay << "2025-03-06T19:00:00-06:00" << "2025-03-02"
                                                  << "2025-03-08" << 10.0 << 50.0 << 40.0 << 10.0 << 1100.0;
    // Tuesday to Thursday alone: Sunday and Monday's 20 hours still count toward the 40.
    QTest::newRow("part of a week keeps the hours before it") << chicago << 0 << 40.0 << 20.0 << tenADay << "2025-03-06T19:00:00-06:00"
                                                              << "2025-03-04" << "2025-03-06" << 10.0 << 50.0 << 20.0 << 10.0 << 700.0;
    // 37.5 x 18.25 + 2.5 x 27.375 = 752.8125
    QTest::newRow("fractional threshold and rate round to cents")
        << chicago << 1 << 37.5 << 18.25 << tenADay.mid(1) << "2025-03-06T19:00:00-06:00" << "2025-03-03" << "2025-03-09" << 10.0 << 40.0
        << 37.5 << 2.5 << 752.81;
    // 21:00 to 23:00 on Tuesday in Los Angeles, past midnight in Chicago.
    QTest::newRow("days are the shop's zone's")
        << QStringLiteral("America/Los_Angeles") << 0 << 40.0 << 20.0 << Entries{"2025-03-04T23:00:00-06:00/2025-03-05T01:00:00-06:00"}
        << "2025-03-05T12:00:00-08:00" << "2025-03-05" << "2025-03-05" << 0.0 << 2.0 << 0.0 << 0.0 << 0.0;
}

// Sets up the shop as the row describes, then reads the result twice: from /timeclock/me, which
// goes by the current time, and from the timesheet, which goes by the given range.
void TestTimeClock::hours()
{
    QFETCH(QString, zone);
    QFETCH(int, weekStartsOn);
    QFETCH(double, threshold);
    QFETCH(double, rate);
    QFETCH(Entries, entries);
    QFETCH(QString, now);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, today);
    QFETCH(double, week);
    QFETCH(double, regular);
    QFETCH(double, overtime);
    QFETCH(double, pay);

    // The clock is set before entries are added because the server refuses times in the future.
    // Clearing comes before adding too: the first two rows use the same shift, and the second
    // would be refused as an overlap.
    setNow(now);
    QVERIFY(clearEntries(m_adminId));
    const Answer settings = call("PUT", "/timeclock/settings", m_admin,
                                 QJsonObject{{"week_starts_on", weekStartsOn}, {"overtime_after_hours", threshold}, {"time_zone", zone}});
    QCOMPARE(settings.status, 200);
    QCOMPARE(settings.obj().value("time_zone").toString(), zone);
    // A negative rate is sent as null to take the rate away. Leaving the call out would not do,
    // since the rate of the row before would still be set.
    QCOMPARE(call("PUT", QStringLiteral("/timeclock/pay-rates/%1").arg(m_adminId), m_admin,
                  QJsonObject{{"hourly_rate", rate < 0 ? QJsonValue() : QJsonValue(rate)}})
                 .status,
             200);
    // Splits "in/out" at the slash. For a running entry such as "2025-03-04T13:00:00-06:00/" the
    // second section is empty, and addEntry() sends null for it.
    for (const QString &e : entries)
        QVERIFY(addEntry(m_adminId, e.section(QLatin1Char('/'), 0, 0), e.section(QLatin1Char('/'), 1, 1)));

    const Answer me = call("GET", "/timeclock/me", m_admin);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.obj().value("today_hours").toDouble(), today);
    QCOMPARE(me.obj().value("week_hours").toDouble(), week);
    QCOMPARE(me.obj().value("overtime_after_hours").toDouble(), threshold);

    const Answer sheet = call("GET", QStringLiteral("/timeclock/timesheet?from=%1&to=%2").arg(from, to), m_admin);
    QCOMPARE(sheet.status, 200);
    QCOMPARE(sheet.obj().value("overtime_after_hours").toDouble(), threshold);
    const QJsonObject row = rowOf(sheet.obj().value("employees").toArray(), m_adminId);
    // This is the Los Angeles row: the shift ended at 23:00 on the 4th there, so nothing falls on
    // the 5th. The checks below need a row, hence the early return.
    if (regular + overtime == 0) {
        QVERIFY2(row.isEmpty(), "an employee without time in the range has no row");
        return;
    }
    QCOMPARE(row.value("employee_name").toString(), QStringLiteral("Ann Admin"));
    QCOMPARE(row.value("regular_hours").toDouble(), regular);
    QCOMPARE(row.value("overtime_hours").toDouble(), overtime);
    QCOMPARE(row.value("hours").toDouble(), regular + overtime);
    // Without a rate the pay must be null, not 0, which would read as an employee who earned
    // nothing.
    if (pay < 0) {
        QVERIFY(row.value("hourly_rate").isNull());
        QVERIFY(row.value("estimated_pay").isNull());
    } else {
        QCOMPARE(row.value("hourly_rate").toDouble(), rate);
        // QCOMPARE allows doubles only a tiny relative difference, so an unrounded 752.8125 would
        // fail against the expected 752.81.
        QCOMPARE(row.value("estimated_pay").toDouble(), pay);
    }
}

// ---------------------------------------------------------------- punches

void TestTimeClock::punchesLeaveNoGap()
{
    QVERIFY(clearEntries(m_techId));
    setNow(QStringLiteral("2025-04-01T13:00:00Z"));
    // Starts on the work order, so the entry that the switch closes can later be told from the one
    // it opens.
    const Answer in = call("POST", "/timeclock/in", m_tech, QJsonObject{{"work_order_id", m_order}});
    QCOMPARE(in.status, 201);
    QCOMPARE(in.obj().value("source").toString(), QStringLiteral("clock"));
    QCOMPARE(in.obj().value("work_order_number").toString(), m_orderNumber);

    setNow(QStringLiteral("2025-04-01T15:00:00Z"));
    // Switching to a null work order keeps the technician on the clock without a job.
    QCOMPARE(call("POST", "/timeclock/switch", m_tech, QJsonObject{{"work_order_id", QJsonValue::Null}}).status, 200);
    Answer me = call("GET", "/timeclock/me", m_tech);
    // Times come back in UTC with milliseconds, in this exact form, whatever the shop's zone is.
    QCOMPARE(me.obj().value("open").toObject().value("clock_in").toString(), QStringLiteral("2025-04-01T15:00:00.000Z"));
    QVERIFY(me.obj().value("open").toObject().value("work_order_id").isNull());

    setNow(QStringLiteral("2025-04-01T16:30:00Z"));
    QCOMPARE(call("POST", "/timeclock/out", m_tech, QJsonObject()).status, 200);
    me = call("GET", "/timeclock/me", m_tech);
    QVERIFY(me.obj().value("open").isNull());
    // 13:00 to 15:00 and 15:00 to 16:30 give 2 + 1.5 = 3.5. The zone is the one the last hours()
    // row left behind, but these times fall on 1 April in both Chicago and Los Angeles.
    QCOMPARE(me.obj().value("today_hours").toDouble(), 3.5);

    // Newest first: the switch's two entries meet at one instant.
    const QJsonArray list = call("GET", "/timeclock/entries?from=2025-04-01&to=2025-04-01", m_tech).arr();
    QCOMPARE(list.size(), 2);
    const QJsonObject later = list.at(0).toObject(), earlier = list.at(1).toObject();
    // Comparing the two strings is enough, since the server writes times in one form. Any gap or
    // overlap at the switch would make them differ.
    QCOMPARE(earlier.value("clock_out").toString(), later.value("clock_in").toString());
    QCOMPARE(earlier.value("work_order_id").toInteger(), m_order);
    QCOMPARE(earlier.value("hours").toDouble(), 2.0);
    QCOMPARE(later.value("hours").toDouble(), 1.5);
    QCOMPARE(later.value("clock_out").toString(), QStringLiteral("2025-04-01T16:30:00.000Z"));
}

void TestTimeClock::punchRefused_data()
{
    // Tells whether punchRefused() clocks the technician in before it sends the punch that must
    // fail.
    QTest::addColumn<bool>("onTheClock");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("clock in twice") << true << "/timeclock/in" << "You're already clocked in.";
    QTest::newRow("clock out while off") << false << "/timeclock/out" << "You're not clocked in.";
    QTest::newRow("switch while off") << false << "/timeclock/switch" << "You're not clocked in.";
}

void TestTimeClock::punchRefused()
{
    QFETCH(bool, onTheClock);
    QFETCH(QString, path);
    QFETCH(QString, message);
    setNow(QStringLiteral("2025-04-02T13:00:00Z"));
    QVERIFY(clearEntries(m_techId));
    if (onTheClock)
        QCOMPARE(call("POST", "/timeclock/in", m_tech, QJsonObject{{"work_order_id", QJsonValue::Null}}).status, 201);
    // One body serves the three paths; clocking out gets a work order field too, and the refusal
    // is the same.
    const Answer a = call("POST", path, m_tech, QJsonObject{{"work_order_id", QJsonValue::Null}});
    // 409 means the punch conflicts with the present state. A request that is wrong in itself gets
    // 400, as in adminChangeRefused().
    QCOMPARE(a.status, 409);
    QCOMPARE(a.error(), message);
    // Nothing changed: still one entry when on the clock, none when off.
    QCOMPARE(call("GET", "/timeclock/entries?from=2025-04-02&to=2025-04-02", m_tech).arr().size(), onTheClock ? 1 : 0);
}

// Sends four clock-ins for the same person without waiting between them. Just one may succeed,
// which holds only if the server checks for an open entry and adds the new one as a single step.
void TestTimeClock::twoClockInsAtOnce()
{
    QVERIFY(clearEntries(m_writerId));
    setNow(QStringLiteral("2025-04-03T13:00:00Z"));
    QList<QNetworkReply *> replies;
    // The loop uses send(), not call(), because call() would wait for one answer before the next
    // request went out.
    for (int i = 0; i < 4; ++i)
        replies << send("POST", QStringLiteral("/timeclock/in"), m_writer, QJsonObject{{"work_order_id", QJsonValue::Null}});
    QList<int> statuses;
    for (QNetworkReply *r : replies)
        statuses << read(r).status;
    // Which request wins is not known, so the statuses are sorted before they are compared.
    std::sort(statuses.begin(), statuses.end());
    QCOMPARE(statuses, (QList<int>{201, 409, 409, 409}));
    QCOMPARE(call("GET", "/timeclock/entries?from=2025-04-03&to=2025-04-03", m_writer).arr().size(), 1);
    // Ends the running entry, so it does not reach into later tests that count the whole shop's
    // entries. The clock has not moved since the clock-in, so the punch closes an entry without
    // length, which an administrator could not add by hand.
    QCOMPARE(call("POST", "/timeclock/out", m_writer, QJsonObject()).status, 200);
}

// ---------------------------------------------------------------- administrators' changes

void TestTimeClock::adminChangeRefused_data()
{
    QTest::addColumn<QByteArray>("method"); // PUT changes the morning entry
    QTest::addColumn<QString>("in");
    // A JSON value rather than a string, so that a row can pass null for an entry left open.
    QTest::addColumn<QJsonValue>("out");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a part of the refusal

    // The technician worked 08:00-12:00 and 13:00-17:00 UTC on 6 May 2025; now is the next day.
    const QString overlap = QStringLiteral("overlaps another time entry");
    // The time from 17:00 on is free that day, so only the order of the two times can be the cause
    // of the refusal.
    QTest::newRow("end before start") << QByteArray("POST") << "2025-05-06T19:00:00Z" << QJsonValue("2025-05-06T18:00:00Z") << "Missed"
                                      << 400 << "Clock out must be after clock in.";
    QTest::newRow("no length") << QByteArray("POST") << "2025-05-06T19:00:00Z" << QJsonValue("2025-05-06T19:00:00Z") << "Missed" << 400
                               << "Clock out must be after clock in.";
    // 07:00 to 09:00 runs over the start of the morning entry at 08:00.
    QTest::newRow("over a start") << QByteArray("POST") << "2025-05-06T07:00:00Z" << QJsonValue("2025-05-06T09:00:00Z") << "Missed" << 400
                                  << overlap;
    QTest::newRow("inside another") << QByteArray("POST") << "2025-05-06T09:00:00Z" << QJsonValue("2025-05-06T10:00:00Z") << "Missed" << 400
                                    << overlap;
    // Neither end lies within an entry, yet 12:30 to 18:00 covers 13:00 to 17:00. A check of the
    // end points alone would miss this.
    QTest::newRow("around another") << QByteArray("POST") << "2025-05-06T12:30:00Z" << QJsonValue("2025-05-06T18:00:00Z") << "Missed" << 400
                                    << overlap;
    // 12:15 lies in the free hour, but an entry without an end runs on over the afternoon one from
    // 13:00.
    QTest::newRow("open before closed ones") << QByteArray("POST") << "2025-05-06T12:15:00Z" << QJsonValue() << "Missed" << 400 << overlap;
    // 04:30 to 05:30 at -05:00 is 09:30 to 10:30 UTC, inside the morning entry. Compared as
    // written, the times would seem to lie before it.
    QTest::newRow("same time in another zone") << QByteArray("POST") << "2025-05-06T04:30:00-05:00" << QJsonValue("2025-05-06T05:30:00-05:00")
                                               << "Missed" << 400 << overlap;
    // The longer morning would run half an hour into the entry that starts at 13:00.
    QTest::newRow("edit into the next") << QByteArray("PUT") << "2025-05-06T08:00:00Z" << QJsonValue("2025-05-06T13:30:00Z") << "Longer" << 400
                                        << overlap;
    QTest::newRow("edit reversed") << QByteArray("PUT") << "2025-05-06T12:00:00Z" << QJsonValue("2025-05-06T08:00:00Z") << "Swap" << 400
                                   << "Clock out must be after clock in.";
    // Three spaces count as no reason. The times are valid, so nothing else can cause the refusal.
    QTest::newRow("blank reason") << QByteArray("POST") << "2025-05-06T18:00:00Z" << QJsonValue("2025-05-06T19:00:00Z") << "   " << 400
                                  << "reason";
    QTest::newRow("blank reason on edit") << QByteArray("PUT") << "2025-05-06T08:00:00Z" << QJsonValue("2025-05-06T11:00:00Z") << "" << 400
                                          << "reason";
    // The clock stands at 12:00 UTC on 7 May, so this entry would begin an hour ahead.
    QTest::newRow("in the future") << QByteArray("POST") << "2025-05-07T13:00:00Z" << QJsonValue("2025-05-07T15:00:00Z") << "Ahead" << 400
                                   << "future";
    // Only clock_in lacks the offset. Without one, the server could not tell which instant is
    // meant.
    QTest::newRow("without an offset") << QByteArray("POST") << "2025-05-06T18:00:00" << QJsonValue("2025-05-06T19:00:00Z") << "Missed"
                                       << 400 << "UTC offset";
    // The one row that must succeed. 12:00 to 13:00 shares its ends with both neighbours, so an
    // end equal to the next start is no overlap.
    QTest::newRow("touching both neighbours") << QByteArray("POST") << "2025-05-06T12:00:00Z" << QJsonValue("2025-05-06T13:00:00Z")
                                              << "Lunch was paid" << 201 << "";
}

// Builds the same two entries for every row, sends one change and checks that a refusal leaves the
// day as it was.
void TestTimeClock::adminChangeRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, in);
    QFETCH(QJsonValue, out);
    QFETCH(QString, reason);
    QFETCH(int, status);
    QFETCH(QString, message);

    setNow(QStringLiteral("2025-05-07T12:00:00Z"));
    QVERIFY(clearEntries(m_techId));
    // Keeps the id of the morning entry, which the PUT rows change.
    qint64 morning = 0;
    QVERIFY(addEntry(m_techId, "2025-05-06T08:00:00Z", "2025-05-06T12:00:00Z", &morning));
    QVERIFY(addEntry(m_techId, "2025-05-06T13:00:00Z", "2025-05-06T17:00:00Z"));
    const QJsonArray before = call("GET", "/timeclock/entries?from=2025-05-06&to=2025-05-06", m_admin).arr();

    QJsonObject body{{"clock_in", in}, {"clock_out", out}, {"work_order_id", QJsonValue::Null}, {"note", QJsonValue::Null}, {"reason", reason}};
    // Only a new entry names its employee. An edit finds the entry by the id in the path.
    if (method == "POST")
        body.insert("employee_id", m_techId);
    const Answer a = call(method, method == "POST" ? QStringLiteral("/timeclock/entries") : QStringLiteral("/timeclock/entries/%1").arg(morning),
                          m_admin, body);
    QCOMPARE(a.status, status);
    // The row that succeeds has no message, and its day now holds a third entry, so these checks
    // are for refusals only.
    if (status >= 400) {
        QVERIFY2(a.error().contains(message), qPrintable(a.error()));
        // Compares the whole list, so a changed field in an entry would show as well as an added
        // or missing one.
        QCOMPARE(call("GET", "/timeclock/entries?from=2025-05-06&to=2025-05-06", m_admin).arr(), before);
    }
}

// Adds, edits and deletes one entry, then checks the trail left in the change history and in the
// audit log.
void TestTimeClock::changeHistory()
{
    setNow(QStringLiteral("2025-05-20T22:00:00Z"));
    qint64 id = 0;
    QVERIFY(clearEntries(m_techId));
    // An empty clock-out leaves the entry open, like that of someone who forgot to punch out.
    QVERIFY(addEntry(m_techId, "2025-05-20T13:00:00Z", "", &id));
    const Answer edited = call("PUT", QStringLiteral("/timeclock/entries/%1").arg(id), m_admin,
                               QJsonObject{{"clock_in", "2025-05-20T13:00:00Z"}, {"clock_out", "2025-05-20T22:30:00+05:00"},
                                           {"work_order_id", m_order}, {"note", "  "}, {"reason", "  Forgot to clock out, left at 5:30 "}});
    QCOMPARE(edited.status, 200);
    // 22:30 at +05:00 is 17:30 UTC, and 13:00 to 17:30 gives the 4.5 hours below.
    QCOMPARE(edited.obj().value("clock_out").toString(), QStringLiteral("2025-05-20T17:30:00.000Z"));
    QCOMPARE(edited.obj().value("hours").toDouble(), 4.5);
    // Time an administrator enters is marked "manual", while a punch is marked "clock" as in
    // punchesLeaveNoGap(). The edit leaves the mark as it was.
    QCOMPARE(edited.obj().value("source").toString(), QStringLiteral("manual"));
    QVERIFY(!edited.obj().value("edited_at").toString().isEmpty());
    // The note was sent as two spaces, and a blank note is stored as none.
    QVERIFY(edited.obj().value("note").isNull());
    // The refused delete must leave the entry in place, or the next one could not answer 204. The
    // third then finds nothing and gets 404.
    QCOMPARE(call("DELETE", QStringLiteral("/timeclock/entries/%1").arg(id), m_admin, QJsonObject{{"reason", " "}}).status, 400);
    QCOMPARE(call("DELETE", QStringLiteral("/timeclock/entries/%1").arg(id), m_admin, QJsonObject{{"reason", "Entered twice"}}).status, 204);
    QCOMPARE(call("DELETE", QStringLiteral("/timeclock/entries/%1").arg(id), m_admin, QJsonObject{{"reason", "Again"}}).status, 404);

    // The history outlives the entry.
    const Answer history = call("GET", QStringLiteral("/timeclock/changes?entry_id=%1").arg(id), m_admin);
    QCOMPARE(history.status, 200);
    const QJsonArray changes = history.arr();
    // Five requests were sent, but the two refused deletes leave no record: one add, one edit and
    // one delete remain, oldest first.
    QCOMPARE(changes.size(), 3);
    const QJsonObject added = changes.at(0).toObject(), fixed = changes.at(1).toObject(), deleted = changes.at(2).toObject();
    QCOMPARE(added.value("action").toString(), QStringLiteral("add"));
    // An added entry has no earlier state, so the key is absent rather than null. The same goes
    // for "after" on the deleted one below.
    QVERIFY(!added.contains("before"));
    QVERIFY(added.value("after").toObject().value("clock_out").isNull());
    QCOMPARE(fixed.value("action").toString(), QStringLiteral("edit"));
    // The reason was sent with spaces around it and comes back trimmed.
    QCOMPARE(fixed.value("reason").toString(), QStringLiteral("Forgot to clock out, left at 5:30"));
    QCOMPARE(fixed.value("changed_by_name").toString(), QStringLiteral("Ann Admin"));
    QVERIFY(!fixed.value("changed_at").toString().isEmpty());
    QVERIFY(fixed.value("before").toObject().value("clock_out").isNull());
    QCOMPARE(fixed.value("after").toObject().value("clock_out").toString(), QStringLiteral("2025-05-20T17:30:00.000Z"));
    QCOMPARE(fixed.value("after").toObject().value("work_order_id").toInteger(), m_order);
    QCOMPARE(deleted.value("action").toString(), QStringLiteral("delete"));
    QCOMPARE(deleted.value("before").toObject().value("clock_in").toString(), QStringLiteral("2025-05-20T13:00:00.000Z"));
    QVERIFY(!deleted.contains("after"));

    // Each change is in the shop's audit log too, with its reason.
    QStringList logged;
    for (const QJsonValue &v : call("GET", "/audit-log?limit=20", m_admin).arr()) {
        const QJsonObject e = v.toObject();
        // The filter on the id is needed because clearEntries() and the other tests write to the
        // same log.
        if (e.value("entity_type").toString() == QLatin1String("time_entry") && e.value("entity_id").toInteger() == id)
            logged << e.value("action").toString() + ": " + e.value("summary").toString();
    }
    // The log runs newest first, the reverse of the history above. It also names the edit "update"
    // and the adding "create".
    QCOMPARE(logged, (QStringList{"delete: Deleted time of Ted Tech: Entered twice", "update: Fixed time of Ted Tech: Forgot to clock out, left at 5:30",
                                  "create: Added time for Ted Tech: Entered from the paper sheet"}));
}

// ---------------------------------------------------------------- who may see what

void TestTimeClock::othersTimeRefused_data()
{
    // "tech" picks the technician's token, and any other value the service writer's. Names in
    // braces in the path stand for employee ids that othersTimeRefused() fills in.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("technician reads another's entries") << "tech" << QByteArray("GET") << "/timeclock/entries?from=2025-01-01&to=2025-12-31&employee_id={admin}";
    QTest::newRow("writer reads another's entries") << "writer" << QByteArray("GET") << "/timeclock/entries?from=2025-01-01&to=2025-12-31&employee_id={tech}";
    QTest::newRow("timesheet") << "tech" << QByteArray("GET") << "/timeclock/timesheet?from=2025-03-02&to=2025-03-08";
    QTest::newRow("timesheet export") << "writer" << QByteArray("GET") << "/timeclock/timesheet?from=2025-03-02&to=2025-03-08&format=csv";
    QTest::newRow("pay rates") << "writer" << QByteArray("GET") << "/timeclock/pay-rates";
    // Employees may not set even their own pay rate.
    QTest::newRow("own pay rate") << "tech" << QByteArray("PUT") << "/timeclock/pay-rates/{tech}";
    QTest::newRow("who is on the clock") << "tech" << QByteArray("GET") << "/timeclock/now";
    QTest::newRow("change history") << "tech" << QByteArray("GET") << "/timeclock/changes?entry_id=1";
    QTest::newRow("add time") << "writer" << QByteArray("POST") << "/timeclock/entries";
    QTest::newRow("fix time") << "tech" << QByteArray("PUT") << "/timeclock/entries/1";
    QTest::newRow("delete time") << "tech" << QByteArray("DELETE") << "/timeclock/entries/1";
    QTest::newRow("settings") << "writer" << QByteArray("PUT") << "/timeclock/settings";
}

void TestTimeClock::othersTimeRefused()
{
    QFETCH(QString, who);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    // A path without a placeholder passes through unchanged.
    path.replace(QLatin1String("{admin}"), QString::number(m_adminId)).replace(QLatin1String("{tech}"), QString::number(m_techId));
    // One body with fields for the different writes, so the rows need none of their own. The
    // answer must be 403, which shows that the role is judged rather than the body.
    const QJsonObject body{{"employee_id", m_techId}, {"hourly_rate", 99},         {"clock_in", "2025-01-01T08:00:00Z"},
                           {"reason", "Mine"},        {"week_starts_on", 1}, {"time_zone", "America/Denver"}};
    const Answer a = call(method, path, who == QLatin1String("tech") ? m_tech : m_writer, method == "GET" ? QJsonValue() : QJsonValue(body));
    QCOMPARE(a.status, 403);
    QVERIFY(!a.error().isEmpty());
}

// Gives the technician and the administrator entries at the same hours, then checks which of them
// each one is shown. Overlap is judged per employee, so both can be added.
void TestTimeClock::ownEntriesOnly()
{
    setNow(QStringLiteral("2025-06-03T20:00:00Z"));
    QVERIFY(clearEntries(m_techId));
    QVERIFY(addEntry(m_techId, "2025-06-03T08:00:00Z", "2025-06-03T12:00:00Z"));
    QVERIFY(addEntry(m_adminId, "2025-06-03T08:00:00Z", "2025-06-03T12:00:00Z"));
    // No employee_id, the technician's own and an empty one must give the same answer. The empty
    // one matters because it must not be read as "everyone".
    for (const QString &path : {QStringLiteral("/timeclock/entries?from=2025-06-03&to=2025-06-03"),
                                QStringLiteral("/timeclock/entries?from=2025-06-03&to=2025-06-03&employee_id=%1").arg(m_techId),
                                QStringLiteral("/timeclock/entries?from=2025-06-03&to=2025-06-03&employee_id=")}) {
        const Answer a = call("GET", path, m_tech);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.arr().size(), 1);
        QCOMPARE(a.arr().at(0).toObject().value("employee_id").toInteger(), m_techId);
    }
    // The administrator sees everyone's.
    QCOMPARE(call("GET", "/timeclock/entries?from=2025-06-03&to=2025-06-03", m_admin).arr().size(), 2);
}

void TestTimeClock::settingsRefused_data()
{
    // A body holds only the one bad setting, so the refusal can come from nothing else.
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown zone") << QJsonObject{{"time_zone", "Mars/Olympus_Mons"}} << "Unknown time zone";
    QTest::newRow("blank zone") << QJsonObject{{"time_zone", " "}} << "Unknown time zone";
    // One past the last weekday, as the days count from 0, which is Sunday.
    QTest::newRow("weekday 7") << QJsonObject{{"week_starts_on", 7}} << "week_starts_on";
    QTest::newRow("weekday as text") << QJsonObject{{"week_starts_on", "monday"}} << "week_starts_on";
    QTest::newRow("negative threshold") << QJsonObject{{"overtime_after_hours", -1}} << "overtime_after_hours";
    // A week has 168 hours, so 169 is the first whole number out of range.
    QTest::newRow("threshold past a week") << QJsonObject{{"overtime_after_hours", 169}} << "overtime_after_hours";
}

void TestTimeClock::settingsRefused()
{
    QFETCH(QJsonObject, body);
    QFETCH(QString, message);
    // The settings in force depend on the tests that ran before, so they are read here and not
    // assumed.
    const QJsonObject before = call("GET", "/timeclock/settings", m_admin).obj();
    const Answer a = call("PUT", "/timeclock/settings", m_admin, body);
    QCOMPARE(a.status, 400);
    QVERIFY2(a.error().contains(message), qPrintable(a.error()));
    QCOMPARE(call("GET", "/timeclock/settings", m_admin).obj(), before);
}

void TestTimeClock::otherShopUntouched()
{
    // A shop that never set anything gets the defaults.
    QCOMPARE(call("GET", "/timeclock/settings", m_adminB).obj(),
             (QJsonObject{{"week_starts_on", 0}, {"overtime_after_hours", 40}, {"time_zone", "America/Chicago"}}));
    setNow(QStringLiteral("2025-06-10T20:00:00Z"));
    qint64 id = 0;
    // The entry belongs to Alpha Garage. The requests below use the token of Bravo's
    // administrator, who has the right role but the wrong shop.
    QVERIFY(addEntry(m_techId, "2025-06-10T08:00:00Z", "2025-06-10T09:00:00Z", &id));
    const QJsonObject body{{"clock_in", "2025-06-10T08:00:00Z"}, {"clock_out", "2025-06-10T10:00:00Z"}, {"reason", "Not mine"}};
    // 404, not 403: the other shop gets the same answer as for an entry that does not exist.
    QCOMPARE(call("PUT", QStringLiteral("/timeclock/entries/%1").arg(id), m_adminB, body).status, 404);
    QCOMPARE(call("DELETE", QStringLiteral("/timeclock/entries/%1").arg(id), m_adminB, QJsonObject{{"reason", "Not mine"}}).status, 404);
    // Asking for the history of a foreign entry is no error, but the list comes back empty.
    QCOMPARE(call("GET", QStringLiteral("/timeclock/changes?entry_id=%1").arg(id), m_adminB).arr(), QJsonArray());
    QCOMPARE(call("PUT", QStringLiteral("/timeclock/pay-rates/%1").arg(m_techId), m_adminB, QJsonObject{{"hourly_rate", 1}}).status, 404);
    QVERIFY(call("GET", "/timeclock/entries?from=2025-06-10&to=2025-06-10", m_adminB).arr().isEmpty());
    QVERIFY(call("GET", "/timeclock/timesheet?from=2025-06-10&to=2025-06-10", m_adminB).obj().value("employees").toArray().isEmpty());
    QCOMPARE(call("GET", "/timeclock/entries?from=2025-06-10&to=2025-06-10", m_admin).arr().size(), 1);
}

// ---------------------------------------------------------------- export

void TestTimeClock::csvCells_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // The name cell as it must stand in the file, byte for byte, with quotes and the apostrophe
    // included.
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("plain") << "Carl" << "Clerk" << QByteArray("Carl Clerk");
    QTest::newRow("comma") << "Carl" << "Clerk, Jr." << QByteArray("\"Carl Clerk, Jr.\"");
    // A quote inside a quoted cell is doubled, as is usual in CSV.
    QTest::newRow("quotes") << "Carl \"Wheels\"" << "Clerk" << QByteArray("\"Carl \"\"Wheels\"\" Clerk\"");
    // A spreadsheet would run a cell that starts with = as a formula, so an apostrophe goes in
    // front. The name also has commas and quotes, so the cell is quoted as well and the apostrophe
    // ends up inside the quotes.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\",\"pay\")" << "Clerk" << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"pay\"\") Clerk\"");
    // A leading plus also starts a formula. There is no comma or quote in the name, so the
    // apostrophe is added without quoting.
    QTest::newRow("plus") << "+1" << "Clerk" << QByteArray("'+1 Clerk");
    QTest::newRow("minus") << "-2+3" << "Clerk" << QByteArray("'-2+3 Clerk");
    QTest::newRow("at") << "@SUM(A1)" << "Clerk" << QByteArray("'@SUM(A1) Clerk");
    QTest::newRow("accents") << "Zoë" << "Müller" << QByteArray("Zoë Müller");
}

// Renames one employee for each row and exports the same two hours again, so only the name cell
// changes between rows.
void TestTimeClock::csvCells()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QByteArray, cell);

    // Static, so the clerk made in the first row is kept for the rows after it. Adding him again
    // would repeat the email, and adding the entry again would overlap.
    static qint64 clerk = 0;
    if (clerk == 0) {
        clerk = addEmployee(QStringLiteral("Carl"), QStringLiteral("Clerk"), QStringLiteral("technician"), nullptr);
        QVERIFY(clerk > 0);
        setNow(QStringLiteral("2025-07-02T20:00:00Z"));
        QVERIFY(addEntry(clerk, "2025-07-01T14:00:00Z", "2025-07-01T16:00:00Z"));
        QCOMPARE(call("PUT", QStringLiteral("/timeclock/pay-rates/%1").arg(clerk), m_admin, QJsonObject{{"hourly_rate", 20}}).status, 200);
    }
    // The email is the one addEmployee() made from "Carl" and is sent unchanged, so only the name
    // differs.
    QCOMPARE(call("PUT", QStringLiteral("/employees/%1").arg(clerk), m_admin,
                  QJsonObject{{"first_name", first}, {"last_name", last}, {"email", "carl@alpha.test"}, {"role", "technician"}})
                 .status,
             200);
    // Weekday 2 is Tuesday, and 1 July 2025 is a Tuesday, so the exported range is exactly one
    // week of the shop.
    QVERIFY(call("PUT", "/timeclock/settings", m_admin, QJsonObject{{"week_starts_on", 2}, {"time_zone", "America/Chicago"}}).status == 200);

    const Answer csv = call("GET", "/timeclock/timesheet?from=2025-07-01&to=2025-07-07&format=csv", m_admin);
    QCOMPARE(csv.status, 200);
    QVERIFY2(csv.contentType.startsWith("text/csv"), csv.contentType.constData());
    QVERIFY2(csv.disposition.startsWith("attachment;"), csv.disposition.constData());
    QVERIFY2(csv.disposition.contains("2025-07-01-to-2025-07-07"), csv.disposition.constData());
    QByteArray text = csv.body;
    QVERIFY(text.startsWith("\xEF\xBB\xBF")); // read as UTF-8 by spreadsheet programs
    // Drops the three bytes of the mark so that the header line can be compared exactly.
    text.remove(0, 3);
    // Splitting at the line feed leaves the carriage return at the end of a line, so the expected
    // lines end in \r and the CRLF endings are checked along the way.
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.first(), QByteArray("Employee,Regular hours,Overtime hours,Total hours,Hourly rate,Estimated pay\r"));
    // 2 hours at 20.00 make 40.00. The line is looked for anywhere in the file, so its place among
    // the rows does not matter.
    QVERIFY2(lines.contains(cell + ",2.00,0.00,2.00,20.00,40.00\r"), text.constData());
    // An empty last piece means the file ends with a line break.
    QCOMPARE(lines.last(), QByteArray());
}

// Runs the tests with a QCoreApplication: the network requests need an event loop but no display.
// The moc output is included below because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
QTEST_GUILESS_MAIN(TestTimeClock)
#include "tst_timeclock.moc"
