// HTTP-level tests of the transmission library and the shop's own libraries: the real server binary
// over a fresh database (SQLite file or a new PostgreSQL database), called as the client calls it.

#include "serverfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

using serverfixture::Answer;

// The result is a set, so a comparison with it ignores the order in which the server lists
// records, and a repeated id counts once. An element without a numeric id adds 0.
QSet<qint64> idsOf(const QJsonArray &list)
{
    QSet<qint64> ids;
    for (const QJsonValue &v : list)
        ids.insert(v.toObject().value(QStringLiteral("id")).toInteger());
    return ids;
}

// Counterpart of idsOf for a list of bare numbers, which is how the "deleted" part of a refresh
// answer carries its ids. An element that is not a number adds 0.
QSet<qint64> numbersOf(const QJsonArray &list)
{
    QSet<qint64> ids;
    for (const QJsonValue &v : list)
        ids.insert(v.toInteger());
    return ids;
}

// Returns the first record with this id, or an empty object when there is none. A value read from
// that empty object is 0 or an empty string, so a chained check against a non-empty name or a
// count above 0 also proves the record is there.
QJsonObject findById(const QJsonArray &list, qint64 id)
{
    for (const QJsonValue &v : list) {
        if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
            return v.toObject();
    }
    return {};
}

// Builds the form in which files are sent inside JSON. The type is what the sender claims and need
// not match the bytes: "application/pdf" with bytes starting "%PDF-1" gives
// "data:application/pdf;base64,JVBERi0x...".
QString dataAddress(const char *mime, const QByteArray &bytes)
{
    return QStringLiteral("data:%1;base64,").arg(QLatin1String(mime)) + QString::fromLatin1(bytes.toBase64());
}

// The fifteen section paths with their columns as the client sends them; numeric ones marked.
struct SectionColumns {
    // Serves both as the last part of the section's address and as the name of its test row, so it
    // has to be unique in the list.
    const char *path;
    // Columns filled with JSON strings by the round-trip test.
    QStringList text;
    // Columns filled with JSON numbers. Within a pair such as spec_min and spec_max the lower
    // bound comes first, because the round-trip test hands out rising values in this order.
    QStringList numbers;
};

// The list is built on the first call and lives until the program ends, so the returned reference
// and the path pointers in it stay valid. The round trip, the check that other sections stay empty
// and the demo shop's count all walk it, so a section added here is covered by the three of them.
const QList<SectionColumns> &sectionColumns()
{
    static const QList<SectionColumns> all{
        {"identification", {"id_type", "value", "image_url", "notes"}, {}},
        {"applications", {"make", "model", "engine", "notes"}, {"year_start", "year_end"}},
        {"fluid", {"fluid_type", "filter_wix", "filter_napa", "filter_fram", "filter_acdelco", "filter_notes", "drain_interval", "notes"},
         {"pan_capacity_qt", "total_capacity_qt"}},
        {"clutch-packs", {"pack_name", "selective_snap_ring", "snap_ring_sizes", "notes"}, {"steel_count", "friction_count", "clearance_min", "clearance_max"}},
        {"bands", {"band_name", "adjuster_type", "servo_size", "notes"}, {"turns_back", "initial_torque", "lock_torque"}},
        {"torque", {"category", "component", "sequence", "notes"}, {"torque_ftlb", "torque_inlb", "torque_nm"}},
        {"clearances", {"component", "measure_method", "correction", "notes"}, {"spec_min", "spec_max"}},
        {"solenoids", {"solenoid_name", "solenoid_type", "location", "operation", "failure_symptoms", "notes"}, {"resistance_ohms_min", "resistance_ohms_max"}},
        {"valve-body", {"component", "spec", "common_issue", "fix", "sonnax_part", "notes"}, {}},
        {"check-balls", {"location", "ball_size", "function", "notes"}, {}},
        {"failures", {"symptom", "severity", "cause", "remedy", "tsb_number", "notes"}, {}},
        {"rebuild-kits", {"kit_type", "brand", "part_number", "description", "notes"}, {}},
        {"hard-parts", {"part_name", "part_number", "brand", "category", "failure_rate", "description", "notes"}, {}},
        {"wiring", {"system", "image_url", "notes"}, {}},
        {"procedures", {"procedure_name", "content", "image_url", "notes"}, {"step_order"}},
    };
    return all;
}

// A library whose template has a field of every type and a table, for the entry checks.
QJsonObject testTemplate()
{
    // The label repeats the key, since no check here depends on the label's text.
    auto field = [](const char *key, const char *type) { return QJsonObject{{"key", key}, {"label", key}, {"type", type}}; };
    // A select field also needs its options, which the helper does not set, so it is built apart
    // and completed before it goes into the section.
    QJsonObject finish = field("finish", "select");
    finish.insert("options", QJsonArray{"Solid", "Metallic"});
    // The first section is of kind "fields" and takes one object of values in an entry; the second
    // is a "table" and takes a list of row objects. The title field "id.make" names a field by
    // section key, a dot and field key. Tests compare stored templates with this object as a
    // whole, so a change here also changes what they expect.
    return QJsonObject{
        {"sections",
         QJsonArray{QJsonObject{{"key", "id"}, {"title", "Identification"}, {"kind", "fields"},
                                {"fields", QJsonArray{field("make", "text"), field("size", "number"), field("ok", "bool"), finish, field("built", "date"),
                                                      field("notes", "longtext"), field("site", "link")}}},
                    QJsonObject{{"key", "parts"}, {"title", "Parts"}, {"kind", "table"},
                                {"fields", QJsonArray{field("part", "text"), field("qty", "number"), field("stocked", "bool"), field("when", "date")}}}}},
        {"title_fields", QJsonArray{"id.make"}}};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before the rest
// and cleanupTestCase after them; a slot ending in _data supplies the rows for the slot of the
// same name. One server and one database serve the whole run, so records left by one test are
// visible to the next. Tests therefore make records of their own for whatever they change or
// delete, and leave the shared records below as initTestCase made them.
class TestLibraries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void specRowComesBackInItsSection_data();
    void specRowComesBackInItsSection();
    void specRowRefused_data();
    void specRowRefused();
    void transmissionDeleteTakesItsRows();
    void entryDataChecked_data();
    void entryDataChecked();
    void templateChangeKeepsHiddenValues();
    void templateRefused_data();
    void templateRefused();
    void libraryDeleteTakesEntriesAndFiles();
    void entryFileStoredAndServed();
    void onlyAdminsChange_data();
    void onlyAdminsChange();
    void otherShopGets404_data();
    void otherShopGets404();
    void sinceBringsChangesAndTombstones_data();
    void sinceBringsChangesAndTombstones();
    void sinceBringsCountChanges();
    void changesAudited();
    void demoShopHasLibraries();

private:
    // The default body, Undefined, is distinct from a JSON null. Tests that take their method from
    // a data row pass Undefined themselves for the methods that carry no body.
    Answer call(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body = QJsonValue::Undefined)
    {
        return m_fx.call(method, path, token, body);
    }
    // The returned token is what call() takes to act as that person; the fixture setup treats an
    // empty one as a failed login.
    QString loginAs(const QString &email, const QString &password) { return m_fx.loginAs(email, password); }
    // Reads the database behind the server's back, so a test can tell rows that are really deleted
    // from rows the HTTP answers merely leave out.
    std::optional<QVariant> valueOnServerDatabase(const QString &sql) { return m_fx.valueOnDatabase(sql); }
    // Takes the path by value because it edits its own copy.
    QString substitute(QString path) const;
    qint64 newTransmission(const QString &name);
    // An empty layout means testTemplate(), so a test that does not care about the template can
    // leave it out.
    qint64 newLibrary(const QString &name, const QJsonObject &layout = QJsonObject());
    qint64 newEntry(qint64 library, const QString &title, const QJsonObject &data = QJsonObject());
    qint64 newAttachment(qint64 entry, const QByteArray &bytes, const QString &name);
    // The path must not have a query yet, because the function appends its own.
    QString cursorOf(const QString &path);

    // Owns the server and its database for the whole run; the helpers above reach both through it.
    serverfixture::ServerFixture m_fx;
    // Login tokens. The first three belong to people of Alpha Garage with different roles, while
    // m_otherAdmin is the administrator of Bravo Motors and has full rights there, but none here.
    QString m_admin, m_writer, m_tech, m_otherAdmin;
    // Records of the first shop the role and other-shop checks address.
    qint64 m_transmission = 0, m_row = 0, m_library = 0, m_entry = 0, m_attachment = 0;
};

// ---------------------------------------------------------------- fixture

QString TestLibraries::substitute(QString path) const
{
    // Data rows write placeholders instead of ids, so their row names read the same whatever ids
    // the database hands out. With m_transmission at 1, "/transmissions/{transmission}/bands"
    // becomes "/transmissions/1/bands"; a path without placeholders passes through unchanged.
    path.replace(QLatin1String("{transmission}"), QString::number(m_transmission));
    path.replace(QLatin1String("{row}"), QString::number(m_row));
    path.replace(QLatin1String("{library}"), QString::number(m_library));
    path.replace(QLatin1String("{entry}"), QString::number(m_entry));
    path.replace(QLatin1String("{attachment}"), QString::number(m_attachment));
    return path;
}

// Creates the record as the first shop's administrator and returns the id from the answer. The
// status is not checked here, so a caller that depends on the record tests for an id above 0.
qint64 TestLibraries::newTransmission(const QString &name)
{
    return call("POST", QStringLiteral("/transmissions"), m_admin, QJsonObject{{"name", name}, {"manufacturer", "Halvorsen"}, {"year_start", 2001}}).id();
}

// Works like newTransmission, with the template chosen by whether a layout was given.
qint64 TestLibraries::newLibrary(const QString &name, const QJsonObject &layout)
{
    return call("POST", QStringLiteral("/libraries"), m_admin, QJsonObject{{"name", name}, {"template", layout.isEmpty() ? testTemplate() : layout}}).id();
}

// With no data given, the entry is sent an empty object, which fits whatever template the library
// has.
qint64 TestLibraries::newEntry(qint64 library, const QString &title, const QJsonObject &data)
{
    return call("POST", QStringLiteral("/libraries/%1/entries").arg(library), m_admin, QJsonObject{{"title", title}, {"subtitle", QJsonValue::Null}, {"data", data}})
        .id();
}

// The bytes are sent under a general binary type whatever they hold, so tests using this helper do
// not lean on a claimed type.
qint64 TestLibraries::newAttachment(qint64 entry, const QByteArray &bytes, const QString &name)
{
    return call("POST", QStringLiteral("/library-entries/%1/attachments").arg(entry), m_admin,
                QJsonObject{{"file", dataAddress("application/octet-stream", bytes)}, {"name", name}, {"caption", QJsonValue::Null}})
        .id();
}

// An empty "since" asks for the refresh form of the list, an object with a cursor, instead of the
// plain array. The cursor marks this moment: a later request with it brings what changed
// afterwards. It is read as the administrator of the first shop.
QString TestLibraries::cursorOf(const QString &path)
{
    return call("GET", path + QStringLiteral("?since="), m_admin).obj().value(QStringLiteral("cursor")).toString();
}

void TestLibraries::initTestCase()
{
    // A skip raised in initTestCase skips the whole class, so a machine without the wanted
    // database backend reports skipped tests and not failures.
    if (serverfixture::ServerFixture::backendMissing())
        QSKIP(serverfixture::kNoPostgres);
    QString why;
    QVERIFY2(m_fx.prepare(QStringLiteral("tavrel_test_"), &why), qPrintable(why));

    // Both shops are made before the server starts, because the logins below need their
    // administrators and the staff accounts are in turn created with an administrator's token.
    QCOMPARE(m_fx.createShop("Alpha Garage", "Ann Admin", "ann@alpha.test", "alpha-password").exitCode, 0);
    QCOMPARE(m_fx.createShop("Bravo Motors", "Bob Boss", "bob@bravo.test", "bravo-password").exitCode, 0);

    // Passed to the start call to be filled, and printed as the explanation if the server does not
    // come up.
    QString line;
    QVERIFY2(m_fx.serve({}, &line), qPrintable(line));

    m_admin = loginAs(QStringLiteral("ann@alpha.test"), QStringLiteral("alpha-password"));
    m_otherAdmin = loginAs(QStringLiteral("bob@bravo.test"), QStringLiteral("bravo-password"));
    QVERIFY(!m_admin.isEmpty() && !m_otherAdmin.isEmpty());
    // Staff are added over HTTP by Alpha's administrator, which puts them in that shop. The two
    // roles are the ones onlyAdminsChange expects to be refused.
    for (const auto &[email, role] : {std::pair{"wendy@alpha.test", "service_writer"}, std::pair{"ted@alpha.test", "technician"}}) {
        const Answer made = call("POST", "/employees", m_admin,
                                 QJsonObject{{"first_name", "Some"}, {"last_name", "One"}, {"email", email}, {"role", role}, {"password", "staff-password"}});
        QCOMPARE(made.status, 201);
    }
    m_writer = loginAs(QStringLiteral("wendy@alpha.test"), QStringLiteral("staff-password"));
    m_tech = loginAs(QStringLiteral("ted@alpha.test"), QStringLiteral("staff-password"));
    QVERIFY(!m_writer.isEmpty() && !m_tech.isEmpty());

    // The order follows ownership: the row needs its transmission, the entry its library and the
    // attachment its entry. Each call reads the id that an earlier line stored.
    m_transmission = newTransmission(QStringLiteral("4T-65D"));
    // substitute() reads m_transmission, so this line must come after the one that sets it. This
    // stays the sole bands row of that transmission; otherShopGets404 counts on finding exactly
    // one.
    m_row = call("POST", substitute("/transmissions/{transmission}/bands"), m_admin, QJsonObject{{"band_name", "2-1"}}).id();
    m_library = newLibrary(QStringLiteral("Paint Codes"));
    m_entry = newEntry(m_library, QStringLiteral("White"));
    m_attachment = newAttachment(m_entry, "%PDF-1.4\n%%EOF\n", QStringLiteral("chart.pdf"));
    // A failure here ends the run before the tests start, since they would otherwise address
    // records with id 0 and could get the expected 404 for the wrong reason.
    QVERIFY(m_transmission > 0 && m_row > 0 && m_library > 0 && m_entry > 0 && m_attachment > 0);
}

void TestLibraries::cleanupTestCase()
{
    m_fx.tearDown(false);
}

// ---------------------------------------------------------------- transmissions

void TestLibraries::specRowComesBackInItsSection_data()
{
    // The column names have to match the names given to QFETCH in the test, where they are looked
    // up as text at run time.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QStringList>("numbers");
    for (const SectionColumns &s : sectionColumns())
        QTest::newRow(s.path) << QString::fromLatin1(s.path) << s.text << s.numbers;
}

void TestLibraries::specRowComesBackInItsSection()
{
    QFETCH(QString, path);
    QFETCH(QStringList, text);
    QFETCH(QStringList, numbers);
    // A transmission per row, so each section's list holds this row only.
    const qint64 transmission = newTransmission(QStringLiteral("Unit for ") + path);
    QVERIFY(transmission > 0);
    QJsonObject row;
    // Each text value contains its column's name, for example "make value", so two columns swapped
    // by the server would show up in the comparison.
    for (const QString &c : text)
        row.insert(c, QStringLiteral("%1 value").arg(c));
    // Values are 1990.5, 1991.5, 1992.5 and so on. They differ per column, their halves show that
    // the fraction survives, and they rise, so a last year or maximum comes out above its first
    // year or minimum.
    for (int i = 0; i < numbers.size(); ++i)
        row.insert(numbers[i], 1990 + i + 0.5);
    // Keys of no column, and the row's own id, are not the sender's to set.
    QJsonObject sent = row;
    // The extra keys go into a copy; "row" stays as the expected answer and does not contain them.
    sent.insert(QStringLiteral("bogus_column"), QStringLiteral("dropped"));
    sent.insert(QStringLiteral("id"), 999999);

    const QString base = QStringLiteral("/transmissions/%1/").arg(transmission);
    const Answer added = call("POST", base + path, m_admin, sent);
    QCOMPARE(added.status, 201);

    // The new row is looked for under every section, not just its own, so a row filed under the
    // wrong section or shown in several is caught. The reads use the technician's token, which
    // also shows that staff without change rights can see it.
    for (const SectionColumns &s : sectionColumns()) {
        const Answer rows = call("GET", base + QLatin1String(s.path), m_tech);
        QCOMPARE(rows.status, 200);
        if (QLatin1String(s.path) != path) {
            QVERIFY2(rows.arr().isEmpty(), s.path);
            continue;
        }
        QCOMPARE(rows.arr().size(), 1);
        QJsonObject got = rows.arr().at(0).toObject();
        // take() removes the id while checking it, leaving an object that can be compared with
        // what was sent.
        QCOMPARE(got.take(QStringLiteral("id")).toInteger(), added.id());
        QVERIFY(added.id() != 999999);
        // The whole objects are compared, so a lost column, a changed value and an extra key such
        // as bogus_column would each fail.
        QCOMPARE(got, row);
        for (const QString &n : numbers)
            QVERIFY2(got.value(n).isDouble(), qPrintable(n));
    }
}

// Each row is a request the server must turn down, with the status it must give. Addresses that
// lead to nothing expect 404 and bodies that break a rule expect 400. GET and DELETE rows carry an
// empty body as a filler, which the test does not send.
void TestLibraries::specRowRefused_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("unknown section read") << QByteArray("GET") << "/transmissions/{transmission}/gearing" << QJsonObject() << 404;
    QTest::newRow("unknown section add") << QByteArray("POST") << "/transmissions/{transmission}/gearing" << QJsonObject{{"name", "x"}} << 404;
    QTest::newRow("unknown section delete") << QByteArray("DELETE") << "/transmissions/gearing/{row}" << QJsonObject() << 404;
    // The row is a bands row: under another section's address it is not found.
    QTest::newRow("row under another section") << QByteArray("DELETE") << "/transmissions/torque/{row}" << QJsonObject() << 404;
    // The id is far above anything this run creates in its fresh database.
    QTest::newRow("rows of a missing transmission") << QByteArray("GET") << "/transmissions/987654/bands" << QJsonObject() << 404;
    QTest::newRow("text in a numeric column") << QByteArray("POST") << "/transmissions/{transmission}/fluid"
                                              << QJsonObject{{"fluid_type", "ATF+4"}, {"pan_capacity_qt", "about five"}} << 400;
    // The text would convert cleanly to 5.5, yet a numeric column takes JSON numbers and not text
    // that looks like one.
    QTest::newRow("decimal text in a numeric column") << QByteArray("POST") << "/transmissions/{transmission}/fluid"
                                                      << QJsonObject{{"fluid_type", "ATF+4"}, {"total_capacity_qt", "5.5"}} << 400;
    // A boolean could pass as 1 under loose conversion, so it has its own row.
    QTest::newRow("true in a numeric column") << QByteArray("POST") << "/transmissions/{transmission}/bands"
                                              << QJsonObject{{"band_name", "Low"}, {"turns_back", true}} << 400;
    // The rule holds in the other direction too: a bare 3 is not turned into "3" for a text
    // column.
    QTest::newRow("number in a text column") << QByteArray("POST") << "/transmissions/{transmission}/bands"
                                             << QJsonObject{{"band_name", "Low"}, {"servo_size", 3}} << 400;
    QTest::newRow("required column missing") << QByteArray("POST") << "/transmissions/{transmission}/rebuild-kits"
                                             << QJsonObject{{"brand", "Demo"}} << 400;
    // Two spaces count as no value for "make", even though the other columns sent are filled.
    QTest::newRow("required column blank") << QByteArray("POST") << "/transmissions/{transmission}/applications"
                                           << QJsonObject{{"year_start", 2001}, {"make", "  "}, {"model", "Van"}} << 400;
    // The years 2008 and 2001 are each fine alone; the refusal comes from comparing them. This
    // goes through PUT on the shared transmission, which must keep its name and years.
    QTest::newRow("last year before first") << QByteArray("PUT") << "/transmissions/{transmission}"
                                            << QJsonObject{{"name", "4T-65D"}, {"year_start", 2008}, {"year_end", 2001}} << 400;
    QTest::newRow("transmission without a name") << QByteArray("POST") << "/transmissions" << QJsonObject{{"name", " "}} << 400;
}

void TestLibraries::specRowRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    // The bands of the shared transmission are read before and after, so a refused request that
    // still added or removed a row there would be noticed. That includes the attempt to delete the
    // bands row through the torque section.
    const QString bands = substitute("/transmissions/{transmission}/bands");
    const QJsonArray before = call("GET", bands, m_admin).arr();
    const Answer a = call(method, substitute(path), m_admin, method == "GET" || method == "DELETE" ? QJsonValue::Undefined : QJsonValue(body));
    QCOMPARE(a.status, status);
    // A refusal has to carry both a message and a code, not just a status.
    QVERIFY(!a.obj().value(QStringLiteral("error")).toString().isEmpty());
    QVERIFY(!a.obj().value(QStringLiteral("code")).toString().isEmpty());
    QCOMPARE(call("GET", bands, m_admin).arr(), before);
}

void TestLibraries::transmissionDeleteTakesItsRows()
{
    // The two transmissions get the same rows, so a delete that reached too far would empty the
    // second one.
    const qint64 doomed = newTransmission(QStringLiteral("Doomed"));
    const qint64 kept = newTransmission(QStringLiteral("Kept"));
    for (const qint64 t : {doomed, kept}) {
        for (const char *section : {"bands", "wiring"}) {
            const QJsonObject row = QLatin1String(section) == QLatin1String("bands") ? QJsonObject{{"band_name", "Low"}} : QJsonObject{{"system", "Main"}};
            QCOMPARE(call("POST", QStringLiteral("/transmissions/%1/%2").arg(t).arg(QLatin1String(section)), m_admin, row).status, 201);
        }
    }
    QCOMPARE(call("DELETE", QStringLiteral("/transmissions/%1").arg(doomed), m_admin).status, 204);
    QCOMPARE(call("GET", QStringLiteral("/transmissions/%1/bands").arg(doomed), m_admin).status, 404);
    // The 404 above shows just that the transmission itself is gone, as its sections cannot be
    // listed without it. Counting in the database shows that no rows were left behind.
    QCOMPARE(valueOnServerDatabase(QStringLiteral("SELECT COUNT(*) FROM transmission_specs WHERE transmission_id = %1").arg(doomed))->toInt(), 0);
    QCOMPARE(call("GET", QStringLiteral("/transmissions/%1/wiring").arg(kept), m_admin).arr().size(), 1);
    // Deleting the same id again is answered as not found, not as a second success.
    QCOMPARE(call("DELETE", QStringLiteral("/transmissions/%1").arg(doomed), m_admin).status, 404);
}

// ---------------------------------------------------------------- library entries

void TestLibraries::entryDataChecked_data()
{
    // Rows with status 201 give the data expected back after the server has tidied it. For rows
    // with 400 the "stored" column is an empty filler that the test does not read.
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("stored"); // when saved

    // One value for each field of the "id" section in testTemplate(); a field added there should
    // get its value here too.
    const QJsonObject all{{"make", "Ford"}, {"size", 12.5}, {"ok", true}, {"finish", "Solid"}, {"built", "2019-06-30"}, {"notes", "Line one\nLine two"},
                          {"site", "example.com/manual"}};
    QTest::newRow("every type") << QJsonValue(QJsonObject{{"id", all}}) << 201 << QJsonObject{{"id", all}};
    // Keys the template does not know are removed without an error: "colour" goes from a known
    // section, and "extra" goes as a whole section.
    QTest::newRow("unknown sections and fields dropped")
        << QJsonValue(QJsonObject{{"id", QJsonObject{{"make", "Ford"}, {"colour", "red"}}}, {"extra", QJsonObject{{"a", 1}}}}) << 201
        << QJsonObject{{"id", QJsonObject{{"make", "Ford"}}}};
    // A number field also takes text such as "1/2" and keeps it as text. A null is a cleared value
    // and stays in the stored data as null.
    QTest::newRow("number typed as text and cleared")
        << QJsonValue(QJsonObject{{"id", QJsonObject{{"size", "1/2"}, {"ok", QJsonValue::Null}}}}) << 201
        << QJsonObject{{"id", QJsonObject{{"size", "1/2"}, {"ok", QJsonValue::Null}}}};
    // An empty date is stored as null, so a cleared date has one form whichever way the client
    // sent it.
    QTest::newRow("cleared date") << QJsonValue(QJsonObject{{"id", QJsonObject{{"built", ""}}}}) << 201
                                  << QJsonObject{{"id", QJsonObject{{"built", QJsonValue::Null}}}};
    // Table cells are treated more loosely than fields: the date column keeps "spring" and the
    // number column keeps an empty text as it is. The column "bin" is not in the template and is
    // dropped from its row.
    QTest::newRow("table rows, unknown columns dropped")
        << QJsonValue(QJsonObject{{"parts", QJsonArray{QJsonObject{{"part", "Pan gasket"}, {"qty", 2}, {"stocked", true}, {"bin", "A4"}},
                                                       QJsonObject{{"qty", ""}, {"when", "spring"}}}}})
        << 201
        << QJsonObject{{"parts", QJsonArray{QJsonObject{{"part", "Pan gasket"}, {"qty", 2}, {"stocked", true}}, QJsonObject{{"qty", ""}, {"when", "spring"}}}}};
    // A null in place of the data is accepted and means an empty object, whereas a list in the
    // same place is refused by the next row.
    QTest::newRow("no data") << QJsonValue(QJsonValue::Null) << 201 << QJsonObject();

    QTest::newRow("data a list") << QJsonValue(QJsonArray{1}) << 400 << QJsonObject();
    QTest::newRow("text field a number") << QJsonValue(QJsonObject{{"id", QJsonObject{{"make", 5}}}}) << 400 << QJsonObject();
    QTest::newRow("number field true") << QJsonValue(QJsonObject{{"id", QJsonObject{{"size", true}}}}) << 400 << QJsonObject();
    QTest::newRow("yes/no field text") << QJsonValue(QJsonObject{{"id", QJsonObject{{"ok", "yes"}}}}) << 400 << QJsonObject();
    // The text has the right shape, but February 2019 has 28 days, so the check must look at the
    // calendar and not just the pattern.
    QTest::newRow("date not a date") << QJsonValue(QJsonObject{{"id", QJsonObject{{"built", "2019-02-30"}}}}) << 400 << QJsonObject();
    QTest::newRow("field value an object") << QJsonValue(QJsonObject{{"id", QJsonObject{{"notes", QJsonObject{{"a", "b"}}}}}}) << 400 << QJsonObject();
    // The section's kind decides the shape: a "fields" section must be an object, even if the list
    // sent is empty, and the next row shows that a "table" must not be one.
    QTest::newRow("fields section a list") << QJsonValue(QJsonObject{{"id", QJsonArray{}}}) << 400 << QJsonObject();
    QTest::newRow("table an object") << QJsonValue(QJsonObject{{"parts", QJsonObject{{"part", "x"}}}}) << 400 << QJsonObject();
    QTest::newRow("table row not an object") << QJsonValue(QJsonObject{{"parts", QJsonArray{"Pan gasket"}}}) << 400 << QJsonObject();
    QTest::newRow("table yes/no cell text") << QJsonValue(QJsonObject{{"parts", QJsonArray{QJsonObject{{"stocked", "no"}}}}}) << 400 << QJsonObject();
    QTest::newRow("table text cell a number") << QJsonValue(QJsonObject{{"parts", QJsonArray{QJsonObject{{"part", 7}}}}}) << 400 << QJsonObject();
}

void TestLibraries::entryDataChecked()
{
    QFETCH(QJsonValue, data);
    QFETCH(int, status);
    QFETCH(QJsonObject, stored);
    const QString entries = substitute("/libraries/{library}/entries");
    // The library is shared and may already hold entries from other tests, so the count is
    // compared with its earlier value and not with a fixed number.
    const int before = call("GET", entries, m_admin).arr().size();
    const Answer a = call("POST", entries, m_admin, QJsonObject{{"title", "Checked"}, {"subtitle", QJsonValue::Null}, {"data", data}});
    QCOMPARE(a.status, status);
    if (status != 201) {
        QVERIFY(!a.obj().value(QStringLiteral("error")).toString().isEmpty());
        QCOMPARE(call("GET", entries, m_admin).arr().size(), before);
        // An edit is checked the same way and leaves the entry as it was.
        const QJsonObject was = findById(call("GET", entries, m_admin).arr(), m_entry);
        // The title is valid and differs from the stored one, so a server that saved the title
        // before rejecting the data would be caught by the comparison below.
        QCOMPARE(call("PUT", substitute("/library-entries/{entry}"), m_admin, QJsonObject{{"title", "Edited"}, {"data", data}}).status, status);
        QCOMPARE(findById(call("GET", entries, m_admin).arr(), m_entry), was);
        return;
    }
    // The expected data is checked in the answer to the request and again in the list, which shows
    // that what was answered is also what was saved.
    QCOMPARE(a.obj().value(QStringLiteral("data")).toObject(), stored);
    QCOMPARE(findById(call("GET", entries, m_tech).arr(), a.id()).value(QStringLiteral("data")).toObject(), stored);
    // Accepted entries are removed again, so the shared library does not grow with the number of
    // data rows.
    QCOMPARE(call("DELETE", QStringLiteral("/library-entries/%1").arg(a.id()), m_admin).status, 204);
}

void TestLibraries::templateChangeKeepsHiddenValues()
{
    const qint64 library = newLibrary(QStringLiteral("Fluids"));
    // The stored values cover three cases for the later save: "make" is sent again, "notes" will
    // have left the template, and "size" stays in the template but is not sent.
    const qint64 entry = newEntry(library, QStringLiteral("Van"), QJsonObject{{"id", QJsonObject{{"make", "Ford"}, {"notes", "Keep me"}, {"size", 5}}}});
    QVERIFY(entry > 0);

    // The notes field leaves the template.
    QJsonObject layout = testTemplate();
    // Qt's JSON values are copies, so changing an inner array does not touch the object it came
    // from. The edited list is therefore put back level by level: fields into section, section
    // into sections, sections into layout.
    QJsonArray sections = layout.value("sections").toArray();
    QJsonObject first = sections.at(0).toObject();
    QJsonArray fields;
    for (const QJsonValue &f : first.value("fields").toArray()) {
        if (f.toObject().value("key") != QLatin1String("notes"))
            fields.append(f);
    }
    first.insert("fields", fields);
    sections.replace(0, first);
    layout.insert("sections", sections);
    const Answer changed = call("PUT", QStringLiteral("/libraries/%1").arg(library), m_admin, QJsonObject{{"name", "Fluids"}, {"template", layout}});
    QCOMPARE(changed.status, 200);
    // The template has to come back as it was sent, without the server adding or dropping keys.
    QCOMPARE(changed.obj().value("template").toObject(), layout);

    // A save that sends the hidden value changed, and no size, keeps the stored note and drops the size.
    const Answer saved = call("PUT", QStringLiteral("/library-entries/%1").arg(entry), m_admin,
                              QJsonObject{{"title", "Van"}, {"data", QJsonObject{{"id", QJsonObject{{"make", "Ford"}, {"notes", "Overwritten"}}}}}});
    QCOMPARE(saved.status, 200);
    // From the stored make, notes and size 5, the result keeps "Keep me" because a field outside
    // the template cannot be overwritten, and loses size because a visible field left out of a
    // save is removed. The extra parentheses keep the macro from splitting its argument at the
    // commas inside the braces.
    QCOMPARE(saved.obj().value("data").toObject(), (QJsonObject{{"id", QJsonObject{{"make", "Ford"}, {"notes", "Keep me"}}}}));
}

void TestLibraries::templateRefused_data()
{
    QTest::addColumn<QJsonObject>("layout");
    // Makes a well-formed section, so that a row built with it is refused for the one thing it
    // gets wrong.
    auto section = [](const char *key, const QJsonArray &fields) { return QJsonObject{{"key", key}, {"title", key}, {"kind", "fields"}, {"fields", fields}}; };
    // The key is a JSON value and not a string, which lets one row pass the number 3 as a key.
    auto field = [](const QJsonValue &key, const char *type) { return QJsonObject{{"key", key}, {"label", "Label"}, {"type", type}}; };

    QTest::newRow("sections not a list") << QJsonObject{{"sections", QJsonObject()}};
    QTest::newRow("section without a key") << QJsonObject{{"sections", QJsonArray{QJsonObject{{"title", "Identification"}}}}};
    // The two sections are equal and valid apart; what is refused is the repeated key, since entry
    // data is stored under it.
    QTest::newRow("two sections, one key") << QJsonObject{{"sections", QJsonArray{section("id", {}), section("id", {})}}};
    QTest::newRow("two fields, one key") << QJsonObject{{"sections", QJsonArray{section("id", {field("make", "text"), field("make", "text")})}}};
    // A key of spaces alone counts as blank.
    QTest::newRow("field with a blank key") << QJsonObject{{"sections", QJsonArray{section("id", {field("  ", "text")})}}};
    QTest::newRow("field key a number") << QJsonObject{{"sections", QJsonArray{section("id", {field(3, "text")})}}};
    QTest::newRow("unknown type") << QJsonObject{{"sections", QJsonArray{section("id", {field("make", "colour")})}}};
    QTest::newRow("unknown kind") << QJsonObject{{"sections", QJsonArray{QJsonObject{{"key", "id"}, {"kind", "grid"}}}}};
    // The sections are valid here, so the refusal must come from the number in title_fields.
    QTest::newRow("title field not text") << QJsonObject{{"sections", QJsonArray{section("id", {field("make", "text")})}}, {"title_fields", QJsonArray{1}}};
}

void TestLibraries::templateRefused()
{
    QFETCH(QJsonObject, layout);
    // Counting the libraries before and after shows that a refused template does not leave a
    // library without one.
    const int before = call("GET", "/libraries", m_admin).arr().size();
    const Answer a = call("POST", "/libraries", m_admin, QJsonObject{{"name", "Refused"}, {"template", layout}});
    QCOMPARE(a.status, 400);
    QCOMPARE(call("GET", "/libraries", m_admin).arr().size(), before);
    // The same template is tried as an edit of the shared library, under the name it already has.
    // Its template must afterwards still equal testTemplate(), which later tests rely on.
    QCOMPARE(call("PUT", substitute("/libraries/{library}"), m_admin, QJsonObject{{"name", "Paint Codes"}, {"template", layout}}).status, 400);
    QCOMPARE(findById(call("GET", "/libraries", m_admin).arr(), m_library).value("template").toObject(), testTemplate());
}

void TestLibraries::libraryDeleteTakesEntriesAndFiles()
{
    const qint64 doomed = newLibrary(QStringLiteral("Doomed"));
    const qint64 kept = newLibrary(QStringLiteral("Kept"));
    // Two entries with a file each, so a delete that stopped after the first child would be
    // noticed.
    QList<qint64> doomedEntries, doomedFiles;
    for (int i = 0; i < 2; ++i) {
        doomedEntries << newEntry(doomed, QStringLiteral("Doomed %1").arg(i));
        doomedFiles << newAttachment(doomedEntries.last(), "%PDF-1.4\n%%EOF\n", QStringLiteral("d%1.pdf").arg(i));
    }
    const qint64 keptEntry = newEntry(kept, QStringLiteral("Kept"));
    const qint64 keptFile = newAttachment(keptEntry, "%PDF-1.4\n%%EOF\n", QStringLiteral("k.pdf"));
    // An id of 0 stands for a create that failed; without this check the 404 answers below could
    // come from records that were never made.
    QVERIFY(!doomedEntries.contains(0) && !doomedFiles.contains(0) && keptEntry > 0 && keptFile > 0);

    QCOMPARE(call("DELETE", QStringLiteral("/libraries/%1").arg(doomed), m_admin).status, 204);
    QVERIFY(!idsOf(call("GET", "/libraries", m_admin).arr()).contains(doomed));
    QCOMPARE(call("GET", QStringLiteral("/libraries/%1/entries").arg(doomed), m_admin).status, 404);
    for (const qint64 e : doomedEntries)
        QCOMPARE(call("GET", QStringLiteral("/library-entries/%1/attachments").arg(e), m_admin).status, 404);
    for (const qint64 f : doomedFiles)
        QCOMPARE(call("GET", QStringLiteral("/library-attachments/%1/download").arg(f), m_admin).status, 404);
    // Gone from the database, not only from the answers.
    QCOMPARE(valueOnServerDatabase(QStringLiteral("SELECT COUNT(*) FROM library_entries WHERE library_id = %1").arg(doomed))->toInt(), 0);
    // The files are looked up by their own ids, because their entries are gone by now and could no
    // longer lead to them.
    QCOMPARE(valueOnServerDatabase(QStringLiteral("SELECT COUNT(*) FROM library_attachments WHERE id IN (%1, %2)").arg(doomedFiles[0]).arg(doomedFiles[1]))
                 ->toInt(),
             0);

    // The kept library must list exactly its one entry, and the file must still download, so
    // neither level of the delete reached into the other library.
    QCOMPARE(idsOf(call("GET", QStringLiteral("/libraries/%1/entries").arg(kept), m_admin).arr()), QSet<qint64>{keptEntry});
    QCOMPARE(call("GET", QStringLiteral("/library-attachments/%1/download").arg(keptFile), m_tech).status, 200);
}

void TestLibraries::entryFileStoredAndServed()
{
    // The file goes to a new entry and not to m_entry, because other tests expect m_entry to have
    // exactly one attachment.
    const qint64 entry = newEntry(m_library, QStringLiteral("With files"));
    const QString list = QStringLiteral("/library-entries/%1/attachments").arg(entry);
    // Claimed as a web page, named with a path and a quote: served as what it holds, under a safe name.
    const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
    const Answer added = call("POST", list, m_admin,
                              QJsonObject{{"file", dataAddress("text/html", png)}, {"name", "../diagrams/valve \"body\".png"}, {"caption", QJsonValue::Null}});
    QCOMPARE(added.status, 201);
    // The type comes from the bytes: the upload claimed text/html and is recorded as image/png.
    // Serving the claimed type would let a browser open an uploaded file as a page.
    QCOMPARE(added.obj().value("mime_type").toString(), QStringLiteral("image/png"));
    // The size is that of the decoded file, not of the longer base64 text that was sent.
    QCOMPARE(added.obj().value("size_bytes").toInteger(), png.size());

    const QJsonArray listed = call("GET", list, m_tech).arr();
    QCOMPARE(listed.size(), 1);
    // The name is kept as it was sent, path and quotes included; it is cleaned when the file is
    // served.
    QCOMPARE(listed.at(0).toObject().value("original_name").toString(), QStringLiteral("../diagrams/valve \"body\".png"));
    // The list describes the files without their contents, which are fetched one at a time through
    // the download address.
    QVERIFY(!listed.at(0).toObject().contains("data"));
    QCOMPARE(findById(call("GET", substitute("/libraries/{library}/entries"), m_tech).arr(), entry).value("attachment_count").toInt(), 1);

    const Answer download = call("GET", QStringLiteral("/library-attachments/%1/download").arg(added.id()), m_tech);
    QCOMPARE(download.status, 200);
    QCOMPARE(download.body, png);
    QCOMPARE(download.contentType, QByteArray("image/png"));
    // This header tells the browser to keep to the declared type and not guess another from the
    // content.
    QCOMPARE(download.noSniff, QByteArray("nosniff"));
    // The path part "../diagrams/" is cut off and the quotes around "body" are removed, as a quote
    // would end the quoted file name early. What remains of the stored name is "valve body.png".
    QCOMPARE(download.disposition, QByteArray("attachment; filename=\"valve body.png\""));

    // Over 20 MiB is refused and stores nothing.
    const Answer tooLarge = call("POST", list, m_admin,
                                 QJsonObject{{"file", dataAddress("application/pdf", QByteArray(20 * 1024 * 1024 + 1, 'x'))}, {"name", "big.pdf"}});
    // The file is 20 * 1024 * 1024 + 1 = 20971521 bytes, one byte over the limit, and grows to
    // 27962028 characters as base64. The refusal must be the specific "too large" status and not a
    // general 400.
    QCOMPARE(tooLarge.status, 413);
    QCOMPARE(call("GET", list, m_admin).arr().size(), 1);

    QCOMPARE(call("DELETE", QStringLiteral("/library-attachments/%1").arg(added.id()), m_admin).status, 204);
    QCOMPARE(call("GET", list, m_admin).arr().size(), 0);
    QCOMPARE(call("DELETE", QStringLiteral("/library-attachments/%1").arg(added.id()), m_admin).status, 404);
}

// ---------------------------------------------------------------- who may do what

void TestLibraries::onlyAdminsChange_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");

    // The bodies are valid for their addresses, so a refusal can be put down to the caller's role
    // and not to the content.
    const QJsonObject transmission{{"name", "Changed"}};
    const QJsonObject library{{"name", "Changed"}, {"template", testTemplate()}};
    const QJsonObject entry{{"title", "Changed"}, {"data", QJsonObject()}};
    const QJsonObject file{{"file", dataAddress("application/pdf", "%PDF-1.4\n%%EOF\n")}, {"name", "x.pdf"}};
    // The calls that change transmissions, libraries, entries and their rows and files. A new
    // changing route needs a line here, or its role check goes untested.
    const QList<std::tuple<const char *, const char *, QJsonObject>> calls{
        {"POST", "/transmissions", transmission},
        {"PUT", "/transmissions/{transmission}", transmission},
        {"DELETE", "/transmissions/{transmission}", {}},
        {"POST", "/transmissions/{transmission}/bands", {{"band_name", "Low"}}},
        {"DELETE", "/transmissions/bands/{row}", {}},
        {"POST", "/libraries", library},
        {"PUT", "/libraries/{library}", library},
        {"DELETE", "/libraries/{library}", {}},
        {"POST", "/libraries/{library}/entries", entry},
        {"PUT", "/library-entries/{entry}", entry},
        {"DELETE", "/library-entries/{entry}", {}},
        {"POST", "/library-entries/{entry}/attachments", file},
        {"DELETE", "/library-attachments/{attachment}", {}},
    };
    for (const auto &[method, path, body] : calls)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(method), QLatin1String(path)))) << QByteArray(method) << QString::fromLatin1(path) << body;
}

void TestLibraries::onlyAdminsChange()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    // The lists that would show the effect of any call in the data table, including rows and files
    // below the top level.
    const QStringList reads{"/transmissions", "/transmissions/{transmission}/bands", "/libraries", "/libraries/{library}/entries",
                            "/library-entries/{entry}/attachments"};
    // Raw answer bodies are kept, so the later comparison covers every field, counts included,
    // without naming them.
    QList<QByteArray> before;
    for (const QString &r : reads)
        before << call("GET", substitute(r), m_admin).body;
    for (const QString &token : {m_writer, m_tech}) {
        // The data table has no GET rows, so DELETE is the one method sent without a body.
        const Answer a = call(method, substitute(path), token, method == "DELETE" ? QJsonValue::Undefined : QJsonValue(body));
        QCOMPARE(a.status, 403);
    }
    // Compared after both roles have tried, so a change made in spite of a 403 by either of them
    // is found.
    for (int i = 0; i < reads.size(); ++i)
        QCOMPARE(call("GET", substitute(reads[i]), m_admin).body, before[i]);
    // Everyone reads, files included.
    for (const QString &r : reads)
        QCOMPARE(call("GET", substitute(r), m_tech).status, 200);
    QCOMPARE(call("GET", substitute("/library-attachments/{attachment}/download"), m_tech).status, 200);
}

void TestLibraries::otherShopGets404_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    // Reads are listed along with changes, because another shop must not see the records either.
    // The refresh form of the entry list has its own line, since it answers in another form than
    // the plain list.
    const QList<std::tuple<const char *, const char *, QJsonObject>> calls{
        {"PUT", "/transmissions/{transmission}", {{"name", "Taken"}}},
        {"DELETE", "/transmissions/{transmission}", {}},
        {"GET", "/transmissions/{transmission}/bands", {}},
        {"POST", "/transmissions/{transmission}/bands", {{"band_name", "Low"}}},
        {"DELETE", "/transmissions/bands/{row}", {}},
        {"PUT", "/libraries/{library}", {{"name", "Taken"}}},
        {"DELETE", "/libraries/{library}", {}},
        {"GET", "/libraries/{library}/entries", {}},
        {"GET", "/libraries/{library}/entries?since=", {}},
        {"POST", "/libraries/{library}/entries", {{"title", "Taken"}}},
        {"PUT", "/library-entries/{entry}", {{"title", "Taken"}}},
        {"DELETE", "/library-entries/{entry}", {}},
        {"GET", "/library-entries/{entry}/attachments", {}},
        {"POST", "/library-entries/{entry}/attachments", {{"file", dataAddress("application/pdf", "%PDF-1.4\n")}, {"name", "x.pdf"}}},
        {"GET", "/library-attachments/{attachment}/download", {}},
        {"DELETE", "/library-attachments/{attachment}", {}},
    };
    for (const auto &[method, path, body] : calls)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(method), QLatin1String(path)))) << QByteArray(method) << QString::fromLatin1(path) << body;
}

void TestLibraries::otherShopGets404()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    // The caller is an administrator, so the role is no reason for refusal; what is missing is
    // ownership. The answer is 404 and not 403, which avoids telling another shop that the id
    // exists.
    const Answer a = call(method, substitute(path), m_otherAdmin, method == "GET" || method == "DELETE" ? QJsonValue::Undefined : QJsonValue(body));
    QCOMPARE(a.status, 404);
    // Nothing of the first shop changed.
    QCOMPARE(call("GET", substitute("/transmissions/{transmission}/bands"), m_admin).arr().size(), 1);
    // The names compared here are the ones initTestCase gave, so no test may rename the shared
    // records.
    QCOMPARE(findById(call("GET", "/transmissions", m_admin).arr(), m_transmission).value("name").toString(), QStringLiteral("4T-65D"));
    QCOMPARE(findById(call("GET", "/libraries", m_admin).arr(), m_library).value("name").toString(), QStringLiteral("Paint Codes"));
    QCOMPARE(findById(call("GET", substitute("/libraries/{library}/entries"), m_admin).arr(), m_entry).value("title").toString(), QStringLiteral("White"));
    // The one attachment is the chart made in initTestCase.
    QCOMPARE(call("GET", substitute("/library-entries/{entry}/attachments"), m_admin).arr().size(), 1);
    // And none of it shows in the other shop's lists.
    QVERIFY(call("GET", "/transmissions", m_otherAdmin).arr().isEmpty());
    QVERIFY(call("GET", "/libraries", m_otherAdmin).arr().isEmpty());
}

// ---------------------------------------------------------------- refresh by change number

void TestLibraries::sinceBringsChangesAndTombstones_data()
{
    // The three lists share one test; the name chosen here decides which addresses and helpers it
    // uses.
    QTest::addColumn<QString>("list");
    QTest::newRow("transmissions") << "transmissions";
    QTest::newRow("libraries") << "libraries";
    QTest::newRow("entries") << "entries";
}

void TestLibraries::sinceBringsChangesAndTombstones()
{
    QFETCH(QString, list);
    // The entries case gets a new library, so its list holds nothing but this test's entries. The
    // other two lists are shared with the rest of the run.
    const qint64 library = list == QLatin1String("entries") ? newLibrary(QStringLiteral("Since")) : 0;
    QString path, item;
    // The path, item address, create function and edit body are what differ between the lists.
    // Once they are set, the steps below are the same for the three.
    std::function<qint64(const QString &)> make;
    QJsonObject edit;
    if (list == QLatin1String("transmissions")) {
        path = QStringLiteral("/transmissions");
        item = QStringLiteral("/transmissions/%1");
        make = [this](const QString &name) { return newTransmission(name); };
        edit = QJsonObject{{"name", "Edited"}};
    } else if (list == QLatin1String("libraries")) {
        path = QStringLiteral("/libraries");
        item = QStringLiteral("/libraries/%1");
        make = [this](const QString &name) { return newLibrary(name); };
        edit = QJsonObject{{"name", "Edited"}, {"template", testTemplate()}};
    } else {
        path = QStringLiteral("/libraries/%1/entries").arg(library);
        item = QStringLiteral("/library-entries/%1");
        make = [this, library](const QString &name) { return newEntry(library, name); };
        edit = QJsonObject{{"title", "Edited"}, {"data", QJsonObject()}};
    }
    // These exist before the cursor is taken. "Same" is then left alone and must not turn up among
    // the changes.
    const qint64 same = make(QStringLiteral("Same")), edited = make(QStringLiteral("To edit")), deleted = make(QStringLiteral("To delete"));
    QVERIFY(same > 0 && edited > 0 && deleted > 0);

    // The place of this line matters: taken earlier, the cursor would bring "Same" as a change;
    // taken later, it would miss the edit and the deletion.
    const QString cursor = cursorOf(path);
    QVERIFY(!cursor.isEmpty());
    QCOMPARE(call("PUT", item.arg(edited), m_admin, edit).status, 200);
    QCOMPARE(call("DELETE", item.arg(deleted), m_admin).status, 204);
    const qint64 created = make(QStringLiteral("New"));
    // A deletion elsewhere is not this list's.
    const qint64 elsewhere = list == QLatin1String("entries") ? newEntry(m_library, QStringLiteral("Elsewhere")) : 0;
    if (elsewhere)
        QCOMPARE(call("DELETE", item.arg(elsewhere), m_admin).status, 204);

    // The cursor is treated as opaque text and encoded, so characters with a meaning in a query,
    // such as + or &, arrive unchanged.
    const Answer since = call("GET", path + QStringLiteral("?since=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor)), m_tech);
    QCOMPARE(since.status, 200);
    // A false "full" says the answer holds changes to merge into what the client has, not a
    // complete list to replace it.
    QCOMPARE(since.obj().value("full").toBool(), false);
    const QJsonArray changed = since.obj().value("changed").toArray();
    // Edited and newly created records come together under "changed"; the deleted one must be
    // absent here and present in the list below.
    QCOMPARE(idsOf(changed), (QSet<qint64>{edited, created}));
    QCOMPARE(numbersOf(since.obj().value("deleted").toArray()), QSet<qint64>{deleted});
    // The changed records read as the plain list has them.
    const QJsonArray plain = call("GET", path, m_tech).arr();
    // At least "Same", "To edit" and "New" are still there. The transmissions and libraries lists
    // may hold more from other tests, hence no exact number.
    QVERIFY(plain.size() >= 3);
    QCOMPARE(findById(changed, edited), findById(plain, edited));

    // Nothing since the new cursor.
    const Answer again = call("GET", path + QStringLiteral("?since=") + since.obj().value("cursor").toString(), m_tech);
    QVERIFY(again.obj().value("changed").toArray().isEmpty());
    QVERIFY(again.obj().value("deleted").toArray().isEmpty());
}

void TestLibraries::sinceBringsCountChanges()
{
    const qint64 library = newLibrary(QStringLiteral("Counted"));
    const qint64 entry = newEntry(library, QStringLiteral("First"));
    const QString entries = QStringLiteral("/libraries/%1/entries").arg(library);

    // A new entry changes its library's entry_count.
    QString cursor = cursorOf(QStringLiteral("/libraries"));
    const qint64 second = newEntry(library, QStringLiteral("Second"));
    Answer since = call("GET", QStringLiteral("/libraries?since=") + cursor, m_admin);
    // The library record itself was not edited; it must still be listed, since its count went from
    // 1 to 2 and a client would otherwise show the old number.
    QCOMPARE(idsOf(since.obj().value("changed").toArray()), QSet<qint64>{library});
    QCOMPARE(findById(since.obj().value("changed").toArray(), library).value("entry_count").toInt(), 2);
    // Continuing from the last answer's cursor separates the steps, so the deletion below has to
    // bring the library back by itself.
    cursor = since.obj().value("cursor").toString();
    QCOMPARE(call("DELETE", QStringLiteral("/library-entries/%1").arg(second), m_admin).status, 204);
    since = call("GET", QStringLiteral("/libraries?since=") + cursor, m_admin);
    QCOMPARE(findById(since.obj().value("changed").toArray(), library).value("entry_count").toInt(), 1);

    // A file added or deleted changes its entry's attachment_count.
    cursor = cursorOf(entries);
    const qint64 file = newAttachment(entry, "%PDF-1.4\n%%EOF\n", QStringLiteral("a.pdf"));
    since = call("GET", entries + QStringLiteral("?since=") + cursor, m_admin);
    QCOMPARE(findById(since.obj().value("changed").toArray(), entry).value("attachment_count").toInt(), 1);
    cursor = since.obj().value("cursor").toString();
    QCOMPARE(call("DELETE", QStringLiteral("/library-attachments/%1").arg(file), m_admin).status, 204);
    since = call("GET", entries + QStringLiteral("?since=") + cursor, m_admin);
    QCOMPARE(findById(since.obj().value("changed").toArray(), entry).value("attachment_count").toInt(), 0);

    // A deleted library is a tombstone of the library list.
    cursor = cursorOf(QStringLiteral("/libraries"));
    // The library still holds its first entry when it goes. The list of deletions must name the
    // library alone, without the ids of what was deleted with it.
    QCOMPARE(call("DELETE", QStringLiteral("/libraries/%1").arg(library), m_admin).status, 204);
    since = call("GET", QStringLiteral("/libraries?since=") + cursor, m_admin);
    QCOMPARE(numbersOf(since.obj().value("deleted").toArray()), QSet<qint64>{library});
}

// ---------------------------------------------------------------- audit, demo

void TestLibraries::changesAudited()
{
    // The test walks through 13 changes, each of which must leave its own record. Parts are
    // deleted before what they belong to, since a later DELETE on them would be answered 404.
    const qint64 t = newTransmission(QStringLiteral("Audited unit"));
    const qint64 row = call("POST", QStringLiteral("/transmissions/%1/wiring").arg(t), m_admin, QJsonObject{{"system", "Main"}}).id();
    // The name sent is the one already stored, yet the update is expected in the log.
    QCOMPARE(call("PUT", QStringLiteral("/transmissions/%1").arg(t), m_admin, QJsonObject{{"name", "Audited unit"}}).status, 200);
    QCOMPARE(call("DELETE", QStringLiteral("/transmissions/wiring/%1").arg(row), m_admin).status, 204);
    QCOMPARE(call("DELETE", QStringLiteral("/transmissions/%1").arg(t), m_admin).status, 204);
    const qint64 library = newLibrary(QStringLiteral("Audited library"));
    QCOMPARE(call("PUT", QStringLiteral("/libraries/%1").arg(library), m_admin, QJsonObject{{"name", "Audited library"}}).status, 200);
    const qint64 entry = newEntry(library, QStringLiteral("Audited entry"));
    QCOMPARE(call("PUT", QStringLiteral("/library-entries/%1").arg(entry), m_admin, QJsonObject{{"title", "Audited entry"}}).status, 200);
    const qint64 file = newAttachment(entry, "%PDF-1.4\n", QStringLiteral("a.pdf"));
    QCOMPARE(call("DELETE", QStringLiteral("/library-attachments/%1").arg(file), m_admin).status, 204);
    QCOMPARE(call("DELETE", QStringLiteral("/library-entries/%1").arg(entry), m_admin).status, 204);
    QCOMPARE(call("DELETE", QStringLiteral("/libraries/%1").arg(library), m_admin).status, 204);

    QSet<QString> logged;
    // The limit has to be well above the 13 records this test makes, as the log also holds what
    // earlier tests did.
    for (const QJsonValue &v : call("GET", "/audit-log?limit=100", m_admin).arr()) {
        const QJsonObject e = v.toObject();
        // Joins the three fields into one line such as "create library 7", which can be looked up
        // in a set.
        logged.insert(e.value("action").toString() + QLatin1Char(' ') + e.value("entity_type").toString() + QLatin1Char(' ')
                      + QString::number(e.value("entity_id").toInteger()));
    }
    const QStringList expected{
        QStringLiteral("create transmission %1").arg(t),           QStringLiteral("update transmission %1").arg(t),
        QStringLiteral("delete transmission %1").arg(t),           QStringLiteral("create transmission_spec %1").arg(row),
        QStringLiteral("delete transmission_spec %1").arg(row),    QStringLiteral("create library %1").arg(library),
        QStringLiteral("update library %1").arg(library),          QStringLiteral("delete library %1").arg(library),
        QStringLiteral("create library_entry %1").arg(entry),      QStringLiteral("update library_entry %1").arg(entry),
        QStringLiteral("delete library_entry %1").arg(entry),      QStringLiteral("create library_attachment %1").arg(file),
        QStringLiteral("delete library_attachment %1").arg(file),
    };
    // Only presence is checked, not order or number, and the missing line is printed on failure.
    for (const QString &e : expected)
        QVERIFY2(logged.contains(e), qPrintable(e));
}

void TestLibraries::demoShopHasLibraries()
{
    // The demo command runs against the database the server is already using, so its shop can be
    // reached over HTTP at once.
    const serverfixture::CliResult demo = m_fx.command(QStringList{QStringLiteral("demo")} + m_fx.dbArgs(), QByteArray());
    QCOMPARE(demo.exitCode, 0);
    // The login is read from the command's output: a word containing @, white space, then
    // "password: " and the next word. A change to that wording breaks this test.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\S+@\\S+)\\s+password: (\\S+)")).match(QString::fromUtf8(demo.out));
    QVERIFY(m.hasMatch());
    const QString token = loginAs(m.captured(1), m.captured(2));
    QVERIFY(!token.isEmpty());

    const QJsonArray units = call("GET", "/transmissions", token).arr();
    QVERIFY(units.size() >= 4 && units.size() <= 6);
    bool withAka = false;
    // Counts pairs of unit and section that have rows, so a section filled for two units counts
    // twice.
    int sectionsWithRows = 0;
    for (const QJsonValue &u : units) {
        const qint64 id = u.toObject().value("id").toInteger();
        // One unit with another name is enough; which one it is does not matter.
        withAka = withAka || !u.toObject().value("aka").toString().isEmpty();
        for (const SectionColumns &s : sectionColumns())
            sectionsWithRows += call("GET", QStringLiteral("/transmissions/%1/%2").arg(id).arg(QLatin1String(s.path)), token).arr().isEmpty() ? 0 : 1;
    }
    QVERIFY(withAka);
    QVERIFY(sectionsWithRows >= 5);

    const QJsonArray libraries = call("GET", "/libraries", token).arr();
    QCOMPARE(libraries.size(), 1);
    QCOMPARE(libraries.at(0).toObject().value("name").toString(), QStringLiteral("Paint Codes"));
    const QJsonArray entries = call("GET", QStringLiteral("/libraries/%1/entries").arg(libraries.at(0).toObject().value("id").toInteger()), token).arr();
    QVERIFY(entries.size() >= 3);
    // The count shown with the library must agree with the entries actually listed.
    QCOMPARE(libraries.at(0).toObject().value("entry_count").toInt(), entries.size());
}

// Runs the tests with a core application and without a graphical environment. The moc file
// included below is needed because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestLibraries)
#include "tst_libraries.moc"
