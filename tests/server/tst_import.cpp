// POST /import/customers over HTTP, on SQLite and PostgreSQL: which lines are added and which
// are skipped and why, duplicates found against the shop's own customers only, an import seen
// by the next sync and written once to the audit log, and 10,000 lines at a time.

#include "serverfixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <tuple>

namespace {

// An import's answer reads its counts and problems.
struct Answer : serverfixture::Answer {
    // Not explicit on purpose of use: what the fixture's call() returns converts to this type in a
    // return or an initialisation.
    Answer(const serverfixture::Answer &a = {}) : serverfixture::Answer(a) { }

    // -1 marks a missing or non-numeric count, so it can't pass for a real 0.
    int count(const char *key) const { return obj().value(QLatin1String(key)).toInt(-1); }
    // The problems' codes in order, "line:code".
    QStringList problems() const
    {
        QStringList out;
        for (const QJsonValue &p : obj().value(QStringLiteral("problems")).toArray())
            out << QStringLiteral("%1:%2").arg(p.toObject().value("line").toInteger()).arg(p.toObject().value("code").toString());
        return out;
    }
};

// Fields left out are sent as explicit nulls rather than dropped from the object. The vehicle is a
// plain JSON value so that a test can send something that is not an object.
QJsonObject line(int number, const QString &first, const QString &last, const QJsonValue &phone = QJsonValue::Null,
                 const QJsonValue &email = QJsonValue::Null, const QJsonValue &vehicle = QJsonValue::Null)
{
    return QJsonObject{{"line", number}, {"first_name", first}, {"last_name", last}, {"phone", phone},
                       {"email", email}, {"address", QJsonValue::Null}, {"vehicle", vehicle}};
}

// The year is a JSON value so that it can be null. The model is the same for every make, as no
// test looks at it.
QJsonObject car(const QJsonValue &year, const QString &make, const QJsonValue &vin = QJsonValue::Null)
{
    return QJsonObject{{"year", year}, {"make", make}, {"model", "Civic"}, {"vin", vin}, {"plate", QJsonValue::Null}};
}

QJsonObject body(const QJsonArray &lines)
{
    return QJsonObject{{"lines", lines}};
}

// The same small file, as the client sends it: two customers with cars, one without, and a line
// that repeats the first's phone.
QJsonObject shopFile()
{
    return body({line(2, "Ann", "Smith", "(555) 010-2000", "ann@example.com", car(2015, "Honda", "1HGCM82633A004352")),
                 line(4, "Bob", "Jones", "555-010-3000", QJsonValue::Null, car(2019, "Ford")),
                 line(5, "Cy", "", QJsonValue::Null, "cy@example.com"),
                 line(6, "Ann", "S.", "+1 555 010 2000")});
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void onlyAdministratorsImport_data();
    void onlyAdministratorsImport();
    void lineProblems_data();
    void lineProblems();
    void malformedRequests_data();
    void malformedRequests();
    void importingTheSameFileTwiceAddsNothing();
    void tenThousandLines();

private:
    // Wraps the fixture's call so that the tests get the Answer above, with its counts and
    // problems.
    Answer call(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body = QJsonValue::Undefined)
    {
        return m_fx.call(method, path, token, body);
    }
    QString loginAs(const QString &email, const QString &password) { return m_fx.loginAs(email, password); }
    QString addEmployee(const QString &first, const QString &role);
    int customerCount(const QString &token);
    // The first shop's audit entries for imports.
    int importEntries();

    serverfixture::ServerFixture m_fx;
    // Session tokens: m_adminB belongs to the second shop, the other three to the first.
    QString m_admin, m_adminB, m_writer, m_tech;
};

// ---------------------------------------------------------------- fixture

QString TestImport::addEmployee(const QString &first, const QString &role)
{
    const QString email = QStringLiteral("%1@alpha.test").arg(first.toLower());
    call("POST", "/employees", m_admin,
         QJsonObject{{"first_name", first}, {"last_name", "Staff"}, {"email", email}, {"role", role}, {"password", "long-password"}});
    // The status of the creation is not looked at here; the caller checks that the token is not
    // empty.
    return loginAs(email, QStringLiteral("long-password"));
}

int TestImport::customerCount(const QString &token)
{
    const Answer a = call("GET", "/customers", token);
    // -1 for a failed request keeps it apart from a shop with no customers.
    return a.status == 200 ? int(a.arr().size()) : -1;
}

int TestImport::importEntries()
{
    int imports = 0;
    for (const QJsonValue &e : call("GET", "/audit-log", m_admin).arr())
        imports += e.toObject().value("action").toString() == QLatin1String("import") ? 1 : 0;
    return imports;
}

void TestImport::initTestCase()
{
    if (serverfixture::ServerFixture::backendMissing())
        QSKIP(serverfixture::kNoPostgres);
    QString why;
    QVERIFY2(m_fx.prepare(QStringLiteral("tavrel_import_"), &why), qPrintable(why));
    // Ten thousand lines take a while, on PostgreSQL most of all.
    m_fx.timeoutMs = 120000;

    // Two shops on one server, so that the tests can check that one shop's import leaves the other
    // alone.
    for (const auto &[name, admin, email] : {std::tuple{"Alpha Garage", "Ann Admin", "ann@alpha.test"}, std::tuple{"Bravo Motors", "Bob Boss", "bob@bravo.test"}})
        QCOMPARE(m_fx.createShop(name, admin, email, "admin-password").exitCode, 0);

    QString first;
    QVERIFY2(m_fx.serve({}, &first), qPrintable(first));

    m_admin = loginAs(QStringLiteral("ann@alpha.test"), QStringLiteral("admin-password"));
    m_adminB = loginAs(QStringLiteral("bob@bravo.test"), QStringLiteral("admin-password"));
    QVERIFY(!m_admin.isEmpty() && !m_adminB.isEmpty());
    // Needs m_admin, since employees are created with the administrator's token.
    m_writer = addEmployee(QStringLiteral("Wendy"), QStringLiteral("service_writer"));
    m_tech = addEmployee(QStringLiteral("Ted"), QStringLiteral("technician"));
    QVERIFY(!m_writer.isEmpty() && !m_tech.isEmpty());
    // The customer every duplicate below is found against.
    QCOMPARE(call("POST", "/customers", m_admin,
                  QJsonObject{{"first_name", "Kay"}, {"last_name", "Known"}, {"phone", "555-010-1000"}, {"email", "Kay@Example.com"}})
                 .status,
             201);
}

void TestImport::cleanupTestCase()
{
    m_fx.tearDown(true);
}

// ---------------------------------------------------------------- who, and which lines

void TestImport::onlyAdministratorsImport_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");
    QTest::newRow("service writer") << "writer" << 403;
    QTest::newRow("technician") << "tech" << 403;
    QTest::newRow("signed out") << "" << 401;
}

void TestImport::onlyAdministratorsImport()
{
    QFETCH(QString, who);
    QFETCH(int, status);
    // Data rows are built without the tokens, so they carry a name that is turned into one here;
    // the signed-out row ends up with an empty token.
    const QString token = who == QLatin1String("writer") ? m_writer : who == QLatin1String("tech") ? m_tech : QString();
    const int before = customerCount(m_admin);
    // The line itself is good and its phone is new, so the status can only come from who is
    // asking.
    QCOMPARE(call("POST", "/import/customers", token, body({line(2, "Nat", "New", "555-010-9000")})).status, status);
    QCOMPARE(customerCount(m_admin), before);
}

void TestImport::lineProblems_data()
{
    // A JSON value rather than an object, because one row sends a bare string as its line.
    QTest::addColumn<QJsonValue>("sent");
    QTest::addColumn<QString>("problem"); // "" when the line is added

    // The rows that are added stay in the first shop for the tests that follow, so each needs a
    // phone of its own. The VIN here is in lower case and still accepted.
    QTest::newRow("good, with a car") << QJsonValue(line(2, "Gus", "Good", "555-010-1101", QJsonValue::Null, car(2015, "Honda", "1hgcm82633a004352")))
                                      << "";
    QTest::newRow("last name only") << QJsonValue(line(2, "", "Lastonly", "555-010-1102")) << "";
    // The ninth character, where a North American VIN has its check digit, is a Z here. That can't
    // be a check digit, and the line must still be added.
    QTest::newRow("European VIN, any check digit") << QJsonValue(line(2, "Eu", "Car", QJsonValue::Null, QJsonValue::Null, car(2001, "VW", "WVWZZZ1JZXW000001")))
                                                   << "";
    // A first name of one space counts as empty. With either name filled in, as in the row above
    // with only a last name, the line is accepted.
    QTest::newRow("no name") << QJsonValue(line(2, " ", "", "555-010-1103")) << "missing_name";
    // The tenth character is 4 instead of 3. It has weight 9, so the weighted sum goes from 311 to
    // 320 and the remainder by 11 from 3 to 1, while the ninth character still says 3.
    QTest::newRow("wrong check digit") << QJsonValue(line(2, "Val", "Vin", QJsonValue::Null, QJsonValue::Null, car(2015, "Honda", "1HGCM82634A004352")))
                                       << "bad_vin";
    QTest::newRow("VIN too short") << QJsonValue(line(2, "Val", "Vin", QJsonValue::Null, QJsonValue::Null, car(QJsonValue::Null, "Ford", "1FT123")))
                                   << "bad_vin";
    QTest::newRow("year before cars") << QJsonValue(line(2, "Yan", "Year", QJsonValue::Null, QJsonValue::Null, car(1899, "Ford"))) << "invalid";
    QTest::newRow("name too long") << QJsonValue(line(2, QString(101, QLatin1Char('a')), "Long")) << "invalid";
    QTest::newRow("control character") << QJsonValue(line(2, QStringLiteral("Ann\u0001"), "Ctl")) << "invalid";
    QTest::newRow("vehicle not an object") << QJsonValue(line(2, "Ann", "Odd", QJsonValue::Null, QJsonValue::Null, "Honda")) << "invalid";
    QTest::newRow("line not an object") << QJsonValue("Ann Smith") << "invalid";
    // Matches 555-010-1000, the phone of the customer made in initTestCase(), though the names
    // differ.
    QTest::newRow("known phone, written otherwise") << QJsonValue(line(2, "Other", "Name", "+1 (555) 010 1000")) << "duplicate";
    QTest::newRow("known e-mail, other case") << QJsonValue(line(2, "Other", "Name", QJsonValue::Null, "  kay@EXAMPLE.com ")) << "duplicate";
}

void TestImport::lineProblems()
{
    QFETCH(QJsonValue, sent);
    QFETCH(QString, problem);
    // Earlier rows may have added customers, so the tests compare with a count taken just before
    // and not with a fixed number.
    const int before = customerCount(m_admin);
    const Answer a = call("POST", "/import/customers", m_admin, body({sent}));
    // A skipped line is not a failed request: the status is 200 either way, and the reason is in
    // the problems.
    QCOMPARE(a.status, 200);
    const bool added = problem.isEmpty();
    QCOMPARE(a.count("added"), added ? 1 : 0);
    QCOMPARE(a.count("skipped"), added ? 0 : 1);
    // A line that is no object has no number of its own: it goes by its place in the list.
    const QString number = sent.isObject() ? QStringLiteral("2:") : QStringLiteral("1:");
    QCOMPARE(a.problems(), added ? QStringList() : QStringList{number + problem});
    if (!added)
        QVERIFY(!a.obj().value("problems").toArray().at(0).toObject().value("message").toString().isEmpty());
    QCOMPARE(customerCount(m_admin), before + (added ? 1 : 0));
}

void TestImport::malformedRequests_data()
{
    QTest::addColumn<QJsonObject>("sent");
    QTest::addColumn<int>("status");
    QTest::newRow("lines not a list") << QJsonObject{{"lines", "Ann Smith"}} << 400;
    QJsonArray tooMany;
    // Each of these empty objects would be a bad line by itself, but the list as a whole has to be
    // refused with 400.
    for (int i = 0; i < 50001; ++i)
        tooMany.append(QJsonObject());
    QTest::newRow("too many lines") << QJsonObject{{"lines", tooMany}} << 400;
}

void TestImport::malformedRequests()
{
    QFETCH(QJsonObject, sent);
    QFETCH(int, status);
    const int before = customerCount(m_admin);
    QCOMPARE(call("POST", "/import/customers", m_admin, sent).status, status);
    QCOMPARE(customerCount(m_admin), before);
}

// ---------------------------------------------------------------- importing again, syncing, the log

void TestImport::importingTheSameFileTwiceAddsNothing()
{
    // Both cursors are taken before the import, so that asking again with them returns only what
    // came after.
    const Answer cursorNow = call("GET", "/customers?since=", m_admin);
    QCOMPARE(cursorNow.status, 200);
    const QString cursor = cursorNow.obj().value("cursor").toString();
    const Answer vehiclesNow = call("GET", "/vehicles?since=", m_admin);
    const QString vehicleCursor = vehiclesNow.obj().value("cursor").toString();
    const int before = customerCount(m_admin);
    const int importsBefore = importEntries();

    const Answer first = call("POST", "/import/customers", m_admin, shopFile());
    QCOMPARE(first.status, 200);
    QCOMPARE(first.count("added"), 3);
    // The Honda's VIN is already in this shop from the lineProblems() row with a car, and it is
    // still counted: a known VIN does not make a line a duplicate.
    QCOMPARE(first.count("vehicles"), 2);
    QCOMPARE(first.count("skipped"), 1);
    QCOMPARE(first.problems(), QStringList{"6:duplicate_in_file"});

    // A client's next sync gets the new customers and their cars, each car with its owner.
    const Answer changed = call("GET", QStringLiteral("/customers?since=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor)), m_admin);
    // The answer must be a list of changes and not a full reload, or the names below would include
    // older customers.
    QCOMPARE(changed.obj().value("full").toBool(), false);
    // A map sorts its keys, so the comparison below does not depend on the order the server sends.
    QMap<QString, qint64> ids;
    for (const QJsonValue &c : changed.obj().value("changed").toArray())
        ids.insert(c.toObject().value("first_name").toString(), c.toObject().value("id").toInteger());
    QCOMPARE(ids.keys(), (QStringList{"Ann", "Bob", "Cy"}));
    // The cursor is percent-encoded since it goes into a query, where characters such as & would
    // cut it short.
    const Answer cars = call("GET", QStringLiteral("/vehicles?since=") + QString::fromLatin1(QUrl::toPercentEncoding(vehicleCursor)), m_admin);
    QSet<QString> owned;
    for (const QJsonValue &v : cars.obj().value("changed").toArray()) {
        const QJsonObject o = v.toObject();
        // Bob's car has no VIN, which reads as an empty string and leaves the trailing space in
        // "Bob Jones Ford ".
        owned.insert(QStringLiteral("%1 %2 %3").arg(o.value("customer_name").toString(), o.value("make").toString(), o.value("vin").toString()));
        // "Ann Smith" is cut to "Ann" to look up the id from the customer sync. A name that isn't
        // there gives 0, which would not match a real owner.
        QCOMPARE(o.value("customer_id").toInteger(), ids.value(o.value("customer_name").toString().section(' ', 0, 0)));
    }
    QCOMPARE(owned, (QSet<QString>{"Ann Smith Honda 1HGCM82633A004352", "Bob Jones Ford "}));

    // One entry in the audit log for the whole import.
    QCOMPARE(importEntries(), importsBefore + 1);
    // The newest entry comes first in the log. The wording also pins the singular, "1 line".
    QCOMPARE(call("GET", "/audit-log", m_admin).arr().at(0).toObject().value("summary").toString(), QStringLiteral("Imported 3 customers and 2 vehicles from a file; 1 line skipped"));

    // The same file again adds nothing: every line is already on file.
    const Answer again = call("POST", "/import/customers", m_admin, shopFile());
    QCOMPARE(again.status, 200);
    QCOMPARE(again.count("added"), 0);
    QCOMPARE(again.count("vehicles"), 0);
    QCOMPARE(again.count("skipped"), 4);
    QCOMPARE(again.problems(), (QStringList{"2:duplicate", "4:duplicate", "5:duplicate", "6:duplicate"}));
    QCOMPARE(customerCount(m_admin), before + 3);

    // Another shop's customers are no duplicates: it gets its own three.
    const int otherBefore = customerCount(m_adminB);
    const Answer other = call("POST", "/import/customers", m_adminB, shopFile());
    QCOMPARE(other.count("added"), 3);
    QCOMPARE(customerCount(m_adminB), otherBefore + 3);
    // The first shop's count is checked again, so customers added to the wrong shop would show.
    QCOMPARE(customerCount(m_admin), before + 3);
}

void TestImport::tenThousandLines()
{
    constexpr int kLines = 10000;
    QJsonArray lines;
    for (int i = 0; i < kLines; ++i) {
        lines.append(line(i + 2, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i), QStringLiteral("700-%1").arg(i, 7, 10, QLatin1Char('0')),
                          QStringLiteral("bulk%1@example.com").arg(i), car(2000 + i % 25, QStringLiteral("Make%1").arg(i % 40))));
    }
    // Uses the second shop, so the first one's customer list stays small.
    const int before = customerCount(m_adminB);
    QElapsedTimer clock;
    clock.start();
    const Answer a = call("POST", "/import/customers", m_adminB, body(lines));
    const qint64 ms = clock.elapsed();
    QCOMPARE(a.status, 200);
    QCOMPARE(a.count("added"), kLines);
    QCOMPARE(a.count("vehicles"), kLines);
    // The time is only reported; no limit is checked beyond the fixture's request timeout.
    qInfo("%d lines with a vehicle each imported in %lld ms (%s)", kLines, static_cast<long long>(ms),
          m_fx.dbUrl.isEmpty() ? "SQLite" : "PostgreSQL");
    QCOMPARE(customerCount(m_adminB), before + kLines);

    clock.restart();
    // The worst case for finding duplicates: each of the 10,000 lines has to be matched against a
    // shop that already holds them all.
    const Answer again = call("POST", "/import/customers", m_adminB, body(lines));
    QCOMPARE(again.count("added"), 0);
    QCOMPARE(again.count("skipped"), kLines);
    qInfo("the same %d lines again, all skipped, in %lld ms", kLines, static_cast<long long>(clock.elapsed()));
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
