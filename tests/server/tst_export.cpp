// The whole-shop export over HTTP: the real server binary over a fresh database (SQLite file or a new
// PostgreSQL database), its archive checked and unpacked by the system's unzip, not by our own reader.

#include "serverfixture.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

using serverfixture::Answer;

// Uploads travel inside JSON bodies, so fill() wraps file bytes as a base64 data: address. For
// "image/png" the text starts "data:image/png;base64," followed by the encoded bytes.
QString dataAddress(const char *mime, const QByteArray &bytes)
{
    return QStringLiteral("data:%1;base64,").arg(QLatin1String(mime)) + QString::fromLatin1(bytes.toBase64());
}

// Produces a real, decodable picture in the named format, for uploads that are declared as JPEG or
// PNG.
QByteArray encoded(const char *format, QColor colour)
{
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(colour);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&image).fillRect(0, 0, 32, 24, Qt::black);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// The line type is fixed to "part", which linesSheetHasARowPerLine() expects to find in the
// sheet's rows.
QJsonObject line(const QString &description, double quantity, double unitCost)
{
    return QJsonObject{{"description", description}, {"quantity", quantity}, {"unit_cost", unitCost}, {"line_type", "part"}};
}

// Customers whose last names test the CSV cells: what is stored, and the cell the sheet must hold.
struct CsvCase {
    // Serves as the customer's first name and as the test row's name. It has to be unique and free
    // of characters that need quoting, because csvCells() finds the customer's row by it.
    const char *tag;
    QString lastName;
    // The raw UTF-8 bytes as they stand in the sheet, including any enclosing quotes and the
    // leading apostrophe.
    QByteArray cell;
};

// Shared by fill(), which creates a customer per case, and csvCells_data(), so a case added here
// is both stored and checked. It also raises the expected customer count, which fill() takes from
// its list of ids.
const QList<CsvCase> &csvCases()
{
    // Two rules can meet in one cell. =HYPERLINK("x") gets an apostrophe because it starts with an
    // equals sign, then its quotes are doubled and the whole cell is quoted. +1 555 gets the
    // apostrophe alone, since nothing in it needs quoting.
    static const QList<CsvCase> cases{
        {"plain", QStringLiteral("Plain"), "Plain"},
        {"comma quoted", QStringLiteral("Smith, Jr."), "\"Smith, Jr.\""},
        {"quotes doubled", QStringLiteral("The \"Boss\""), "\"The \"\"Boss\"\"\""},
        {"line break quoted", QStringLiteral("Two\nLines"), "\"Two\nLines\""},
        {"formula defused", QStringLiteral("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\""},
        {"plus defused", QStringLiteral("+1 555"), "'+1 555"},
        {"minus defused", QStringLiteral("-2+3"), "'-2+3"},
        {"at defused", QStringLiteral("@SUM(A1)"), "'@SUM(A1)"},
        {"non-ASCII kept", QStringLiteral("Müller"), "Müller"},
    };
    return cases;
}

} // namespace

// Qt Test runs initTestCase() first, and it does the expensive work once: server, two filled
// shops, one export, one unpacking. The tests after it read those shared members, so a test that
// changed Alpha's records or the unpacked folder would disturb the ones that follow.
class TestExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void archiveIsAnAttachmentThatUnzipAccepts();
    void holdsEveryFile_data();
    void holdsEveryFile();
    void recordCountsMatch_data();
    void recordCountsMatch();
    void storedFilesComeWhole();
    void linesSheetHasARowPerLine();
    void csvCells_data();
    void csvCells();
    void noPasswordHashAnywhere();
    void everyShopTableIsExported();
    void otherShopAbsent();
    void refusedToOthers_data();
    void refusedToOthers();

private:
    // A default-constructed Shop is how fill() reports failure, so an empty admin token means that
    // the shop could not be made.
    struct Shop {
        // Login tokens for the three roles, not names or addresses.
        QString admin, tech, writer;
        qint64 order = 0;
        QString orderNumber;
        // Keyed by the path inside the archive. recordCountsMatch_data() makes a test row from
        // each key.
        QMap<QString, int> counts; // what each JSON file must hold
        // Work order lines summed over the shop's orders.
        int lines = 0;
        int storedFiles = 0;
    };

    Answer call(const QByteArray &method, const QString &path, const QString &token, const QJsonValue &body = QJsonValue::Undefined)
    {
        return m_fx.call(method, path, token, body);
    }
    QString loginAs(const QString &email, const QString &password) { return m_fx.loginAs(email, password); }
    // Reads the database directly, past the API, for facts that the API answers are not used for
    // here: password hashes and table names.
    QStringList valuesOnServerDatabase(const QString &sql);
    Shop fill(const QString &name, const QString &slug);
    QByteArray unpacked(const QString &path) const;
    QStringList unpackedPaths() const;

    serverfixture::ServerFixture m_fx;
    // Removed together with its contents when the test object is destroyed.
    QTemporaryDir m_unpacked;
    QString m_unzip;
    Shop m_alpha, m_bravo;
    Answer m_export; // Alpha's, taken once every record is in
    // The saved zip, kept after unpacking so that unzip can test it again.
    QString m_archive;
};

// ---------------------------------------------------------------- fixture

QStringList TestExport::valuesOnServerDatabase(const QString &sql)
{
    QStringList values;
    // A failed query gives an empty list here, not an error, so callers check the size before they
    // loop; otherwise their loops would pass without checking anything. value_or() returns by
    // value, which keeps the list alive for the whole loop.
    for (const QVariant &v : m_fx.onDatabase(sql).value_or(QVariantList()))
        values << v.toString();
    return values;
}

// A shop with a record of every kind, each text carrying the shop's name so that another shop's
// export can be searched for it.
TestExport::Shop TestExport::fill(const QString &name, const QString &slug)
{
    // Each request's outcome is kept in a variable and judged together near the end, so one failed
    // step anywhere gives back an empty Shop.
    Shop shop;
    const QString adminEmail = QStringLiteral("owner@%1.test").arg(slug);
    if (m_fx.createShop(name, QStringLiteral("Olga %1").arg(name), adminEmail, "owner-password").exitCode != 0)
        return {};
    shop.admin = loginAs(adminEmail, QStringLiteral("owner-password"));
    qint64 techId = 0;
    // Signs in each role as soon as it is created. The technician's token is used for shop work
    // below, and both tokens are needed by refusedToOthers().
    for (const char *role : {"technician", "service_writer"}) {
        const QString email = QStringLiteral("%1@%2.test").arg(QLatin1String(role), slug);
        const qint64 id = call("POST", "/employees", shop.admin,
                               QJsonObject{{"first_name", "Staff"}, {"last_name", name}, {"email", email}, {"role", role}, {"password", "staff-password"}})
                              .id();
        (QLatin1String(role) == QLatin1String("technician") ? shop.tech : shop.writer) = loginAs(email, QStringLiteral("staff-password"));
        // Only the technician's id is kept, because the work order, the added time entry and the
        // pay rate refer to it.
        if (QLatin1String(role) == QLatin1String("technician"))
            techId = id;
    }

    // Holds the ids of the customers that must appear in the export, so its size is the expected
    // count: Carla and the nine CSV cases make 10. The deleted customer is deliberately not added.
    QList<qint64> customers;
    customers << call("POST", "/customers", shop.admin, QJsonObject{{"first_name", "Carla"}, {"last_name", name}}).id();
    // A deleted customer is not exported.
    const qint64 gone = call("POST", "/customers", shop.admin, QJsonObject{{"first_name", "Gone"}, {"last_name", name}}).id();
    // The deletion must be seen to succeed, or the customer count would be one short of what the
    // export holds.
    const bool deleted = call("DELETE", QStringLiteral("/customers/%1").arg(gone), shop.admin).status == 204;
    const qint64 vehicle = call("POST", "/vehicles", shop.admin,
                                QJsonObject{{"customer_id", customers.first()}, {"year", 2012}, {"make", name}, {"model", "Civic"}})
                               .id();
    const qint64 part = call("POST", "/inventory", shop.admin, QJsonObject{{"description", name + " oil filter"}, {"unit_cost", 6.5}}).id();
    // The job's part points to the inventory item made above, so the item has to exist first.
    const qint64 job = call("POST", "/jobs", shop.admin,
                            QJsonObject{{"name", name + " oil change"}, {"parts", QJsonArray{QJsonObject{{"description", "Filter"}, {"inventory_id", part}}}}})
                           .id();
    const qint64 item = call("POST", "/inspection-items", shop.admin, QJsonObject{{"category", "Fluids"}, {"name", name + " oil level"}}).id();
    // This order carries the payment, inspection, photo, file and signature. Its second line has a
    // comma in the description, for the quoting check in the lines sheet.
    shop.order = call("POST", "/work-orders", shop.admin,
                      QJsonObject{{"vehicle_id", vehicle}, {"employee_id", techId}, {"status", "open"}, {"complaint", name + " noise"},
                                  {"parts_lines", QJsonArray{line(name + " pads", 2, 40.25), line("Rotor, front", 1, 80)}}})
                     .id();
    // A second order makes the line count a sum over orders, and gives the export an order in
    // another status.
    const qint64 second = call("POST", "/work-orders", shop.admin,
                               QJsonObject{{"vehicle_id", vehicle}, {"status", "completed"}, {"parts_lines", QJsonArray{line("Wiper", 1, 12)}}})
                              .id();
    // Two lines on the first order and one on the second.
    shop.lines = 3;
    const QString base = QStringLiteral("/work-orders/%1").arg(shop.order);
    const bool paid = call("PUT", base + "/payments", shop.admin,
                           QJsonObject{{"payments", QJsonArray{QJsonObject{{"payment_key", "p1"}, {"amount", 20.5}, {"method", "cash"}, {"notes", name}}}}})
                          .status
        == 200;
    // Sent with the technician's token and tied to the checklist item created above. Its single
    // result is what recordCountsMatch() expects inside the inspection.
    const bool inspected = call("PUT", base + "/inspection", shop.tech,
                                QJsonObject{{"status", "completed"},
                                            {"results", QJsonArray{QJsonObject{{"result_key", "r1"}, {"item_id", item}, {"category", "Fluids"},
                                                                               {"name", name + " oil level"}, {"condition", "green"}}}}})
                               .status
        == 200;
    const bool photo = call("POST", base + "/photos", shop.tech, QJsonObject{{"image", dataAddress("image/jpeg", encoded("JPEG", Qt::green))}}).status == 201;
    // The content includes the shop's name, and storedFilesComeWhole() compares these exact bytes
    // for Alpha, so the two texts must change together.
    const bool file = call("POST", base + "/files", shop.tech,
                           QJsonObject{{"file", dataAddress("application/pdf", "%PDF-1.4 " + name.toUtf8() + "\n%%EOF\n")}, {"name", "estimate.pdf"}})
                          .status
        == 201;
    const bool signature = call("POST", base + "/signatures", shop.admin,
                                QJsonObject{{"kind", "total_due"}, {"image", dataAddress("image/png", encoded("PNG", Qt::blue))}, {"signed_name", name}})
                               .status
        == 201;
    // Leaves an entry that has no clock-out. With the finished entry added next, that makes the
    // two in time_entries.json.
    const bool punched = call("POST", "/timeclock/in", shop.tech, QJsonObject{{"work_order_id", shop.order}}).status == 201;
    const bool timeAdded = call("POST", "/timeclock/entries", shop.admin,
                                QJsonObject{{"employee_id", techId}, {"clock_in", "2024-01-02T14:00:00Z"}, {"clock_out", "2024-01-02T18:00:00Z"},
                                            {"reason", name + " paper card"}})
                               .status
        == 201;
    const bool rated = call("PUT", QStringLiteral("/timeclock/pay-rates/%1").arg(techId), shop.admin, QJsonObject{{"hourly_rate", 21.5}}).status == 200;
    const qint64 transmission = call("POST", "/transmissions", shop.admin, QJsonObject{{"name", name + " 4T-65D"}}).id();
    const bool specRow = call("POST", QStringLiteral("/transmissions/%1/bands").arg(transmission), shop.admin, QJsonObject{{"band_name", name}}).status
        == 201;
    const qint64 library = call("POST", "/libraries", shop.admin, QJsonObject{{"name", name + " Paint"}}).id();
    // The slash in the title is intended: holdsEveryFile_data() expects the folder White_Pearl for
    // it.
    const qint64 entry = call("POST", QStringLiteral("/libraries/%1/entries").arg(library), shop.admin, QJsonObject{{"title", "White/Pearl"}}).id();
    const bool entryFile = call("POST", QStringLiteral("/library-entries/%1/attachments").arg(entry), shop.admin,
                                QJsonObject{{"file", dataAddress("application/pdf", "%PDF-1.4 chart " + name.toUtf8() + "\n")}, {"name", "chart.pdf"}})
                               .status
        == 201;
    // Added after Carla, who must stay first in the list because the vehicle was given to
    // customers.first().
    for (const CsvCase &c : csvCases())
        customers << call("POST", "/customers", shop.admin, QJsonObject{{"first_name", QLatin1String(c.tag)}, {"last_name", c.lastName}}).id();

    // The last order listed is taken as the first one created, so this relies on the list being
    // newest first. It must be the order with the photo, the files and the "Rotor, front" line,
    // since the tests look for those under this number.
    shop.orderNumber = call("GET", "/work-orders", shop.admin).json.toArray().last().toObject().value("order_number").toString();
    // An id of zero or less counts as a failed creation, here and in the condition below.
    const bool allMade = std::all_of(customers.cbegin(), customers.cend(), [](qint64 id) { return id > 0; });
    if (shop.admin.isEmpty() || shop.tech.isEmpty() || shop.writer.isEmpty() || !allMade || !deleted || vehicle <= 0 || part <= 0 || job <= 0
        || item <= 0 || shop.order <= 0 || second <= 0 || !paid || !inspected || !photo || !file || !signature || !punched || !timeAdded || !rated
        || transmission <= 0 || !specRow || entry <= 0 || !entryFile)
        return {};
    // The lists a new shop may come with (its checklist, its employees) are counted as the API lists them.
    shop.counts = {{"customers.json", int(customers.size())},
                   {"vehicles.json", 1},
                   {"work_orders.json", 2},
                   {"inspections.json", 1},
                   {"payments.json", 1},
                   {"inventory.json", 1},
                   {"jobs.json", int(call("GET", "/jobs", shop.admin).json.toArray().size())},
                   {"checklist_items.json", int(call("GET", "/inspection-items", shop.admin).json.toArray().size())},
                   {"employees.json", int(call("GET", "/employees", shop.admin).json.toArray().size())},
                   {"libraries.json", int(call("GET", "/libraries", shop.admin).json.toArray().size())},
                   {"transmissions.json", int(call("GET", "/transmissions", shop.admin).json.toArray().size())},
                   {"time_entries.json", 2},
                   {"pay_rates.json", 1},
                   {"audit_log.json", int(call("GET", "/audit-log", shop.admin).json.toArray().size())},
                   {"files.json", 4}};
    // The photo, the PDF, the signature and the library chart. This must agree with the count for
    // files.json above.
    shop.storedFiles = 4;
    return shop;
}

// A missing file and an empty one both come back as empty bytes, so tests that need the file to
// exist check for content or for a valid JSON array.
QByteArray TestExport::unpacked(const QString &path) const
{
    QFile f(QDir(m_unpacked.path()).filePath(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Paths are relative to the unpacked folder, so each can be handed straight to unpacked(). Sorting
// keeps failure messages in a stable order.
QStringList TestExport::unpackedPaths() const
{
    QStringList out;
    QDirIterator it(m_unpacked.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(m_unpacked.path()).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The order matters: the tools and the database backend are checked before anything starts, and
// both shops are filled before the export is taken. A failure or skip here keeps the tests from
// running.
void TestExport::initTestCase()
{
    QVERIFY(m_unpacked.isValid());
    m_unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    QVERIFY2(!m_unzip.isEmpty(), "unzip (Debian package unzip) checks the archive; scripts/bootstrap installs it");
    // Skipping in initTestCase() skips the whole test program, so a machine without the needed
    // backend does not report failures.
    if (serverfixture::ServerFixture::backendMissing())
        QSKIP(serverfixture::kNoPostgres);
    QString why;
    QVERIFY2(m_fx.prepare(QStringLiteral("tavrel_test_"), &why), qPrintable(why));

    // The server starts after a shop exists, as the deployment does.
    QCOMPARE(m_fx.createShop("Operator", "Op Erator", "op@operator.test", "operator-password").exitCode, 0);
    QString first;
    QVERIFY2(m_fx.serve({}, &first), qPrintable(first));

    m_alpha = fill(QStringLiteral("Alpha Garage"), QStringLiteral("alpha"));
    m_bravo = fill(QStringLiteral("Bravo Motors"), QStringLiteral("bravo"));
    // fill() returns an empty Shop if any of its steps fails, so the admin token stands for all of
    // them.
    QVERIFY(!m_alpha.admin.isEmpty() && !m_bravo.admin.isEmpty());

    // Taken once Bravo's records are in the same database too; otherwise otherShopAbsent() would
    // have nothing that could leak into Alpha's archive.
    m_export = call("GET", "/shop/export", m_alpha.admin);
    QCOMPARE(m_export.status, 200);
    m_archive = QDir(m_fx.dir.path()).filePath(QStringLiteral("alpha.zip"));
    QFile out(m_archive);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(m_export.body);
    // Closing writes out buffered data, which must be on disk before unzip opens the file.
    out.close();
    QProcess unzip;
    unzip.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -o overwrites without asking, so unzip does not stop to wait for an answer, and -d names the
    // target folder.
    unzip.start(m_unzip, QStringList{"-q", "-o", m_archive, "-d", m_unpacked.path()});
    QVERIFY(unzip.waitForFinished(60000));
    // unzip exits with 1 for mere warnings, so an archive that unpacks with a warning fails here
    // as well.
    QCOMPARE(unzip.exitCode(), 0);
}

void TestExport::cleanupTestCase()
{
    m_fx.tearDown(false);
}

// ---------------------------------------------------------------- the archive

void TestExport::archiveIsAnAttachmentThatUnzipAccepts()
{
    QCOMPARE(m_export.contentType, QByteArray("application/zip"));
    // The shop's name is lowercased and its space becomes a hyphen, followed by the ISO date: for
    // 2 January 2024, alpha-garage-export-2024-01-02.zip.
    const QByteArray name = "alpha-garage-export-" + QDate::currentDate().toString(Qt::ISODate).toLatin1() + ".zip";
    QCOMPARE(m_export.disposition, "attachment; filename=\"" + name + "\"");
    // -t inflates every file and checks its CRC-32.
    QProcess unzip;
    unzip.start(m_unzip, QStringList{"-t", m_archive});
    QVERIFY(unzip.waitForFinished(60000));
    // Both streams are joined so that a failure message shows everything unzip reported.
    const QByteArray said = unzip.readAllStandardOutput() + unzip.readAllStandardError();
    QVERIFY2(unzip.exitCode() == 0, said.constData());
    QVERIFY2(said.contains("No errors detected"), said.constData());
}

void TestExport::holdsEveryFile_data()
{
    QTest::addColumn<QString>("path");
    for (const char *json : {"shop.json", "customers.json", "vehicles.json", "work_orders.json", "inspections.json", "payments.json", "inventory.json",
                             "jobs.json", "checklist_items.json", "employees.json", "libraries.json", "transmissions.json", "time_entries.json",
                             "pay_rates.json", "audit_log.json", "files.json"})
        QTest::newRow(json) << QString::fromLatin1(json);
    for (const char *csv : {"csv/customers.csv", "csv/vehicles.csv", "csv/work_orders.csv", "csv/work_order_lines.csv", "csv/inventory.csv"})
        QTest::newRow(csv) << QString::fromLatin1(csv);
    // Stored files sit in their record's folder: the work order's number, the library and entry names
    // (a slash in a name never makes a folder of its own).
    QTest::newRow("photo") << QStringLiteral("files/work-orders/{number}/photos/*.jpg");
    // {number} and * are placeholders that holdsEveryFile() fills in: the first with Alpha's order
    // number, the second with a pattern for the generated part of the file name.
    QTest::newRow("file") << QStringLiteral("files/work-orders/{number}/files/*-estimate.pdf");
    QTest::newRow("signature") << QStringLiteral("files/work-orders/{number}/signatures/*-total_due.png");
    // The library's name keeps its spaces, while the slash in the entry's title has become an
    // underscore.
    QTest::newRow("library file") << QStringLiteral("files/libraries/Alpha Garage Paint/White_Pearl/*-chart.pdf");
}

void TestExport::holdsEveryFile()
{
    QFETCH(QString, path);
    // Must happen before the escaping below, which would put backslashes before the braces and
    // hide the placeholder.
    path.replace(QLatin1String("{number}"), m_alpha.orderNumber);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QRegularExpression::escape(path).replace(QLatin1String("\\*"), QLatin1String("[0-9a-z_-]+"))));
    const QStringList paths = unpackedPaths();
    QVERIFY2(paths.indexOf(pattern) >= 0, qPrintable(paths.join(QLatin1Char('\n'))));
}

void TestExport::recordCountsMatch_data()
{
    QTest::addColumn<QString>("file");
    // Qt Test calls data functions after initTestCase(), so the counts are already filled in when
    // the rows are made.
    for (auto it = m_alpha.counts.cbegin(); it != m_alpha.counts.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void TestExport::recordCountsMatch()
{
    QFETCH(QString, file);
    const QJsonDocument doc = QJsonDocument::fromJson(unpacked(file));
    // A missing file or broken JSON parses to a null document, which is not an array and fails
    // here with the file's name.
    QVERIFY2(doc.isArray(), qPrintable(file));
    QCOMPARE(doc.array().size(), m_alpha.counts.value(file));
    // Each record's children come with it.
    if (file == QLatin1String("work_orders.json")) {
        // Summed over the orders, so the check does not depend on the order in which they were
        // exported: 2 and 1 make 3.
        int lines = 0;
        for (const QJsonValue &o : doc.array())
            lines += o[QStringLiteral("lines")].toArray().size();
        QCOMPARE(lines, m_alpha.lines);
    } else if (file == QLatin1String("inspections.json")) {
        QCOMPARE(doc.array().first()[QStringLiteral("results")].toArray().size(), 1);
    } else if (file == QLatin1String("libraries.json")) {
        // Summed over the libraries, so it does not matter which position the library with the
        // entry has.
        int entries = 0;
        for (const QJsonValue &l : doc.array())
            entries += l[QStringLiteral("entries")].toArray().size();
        QCOMPARE(entries, 1);
    }
}

void TestExport::storedFilesComeWhole()
{
    const QJsonArray listed = QJsonDocument::fromJson(unpacked(QStringLiteral("files.json"))).array();
    // Without this check an empty or missing files.json would let the loop below pass with nothing
    // compared.
    QCOMPARE(listed.size(), m_alpha.storedFiles);
    for (const QJsonValue &v : listed) {
        const QByteArray bytes = unpacked(v[QStringLiteral("path")].toString());
        QVERIFY2(!bytes.isEmpty(), qPrintable(v[QStringLiteral("path")].toString()));
        // The size recorded in files.json must be the size of the file really unpacked, which
        // catches a truncated file or a wrong path.
        QCOMPARE(bytes.size(), v[QStringLiteral("size_bytes")].toInteger());
    }
    const QString base = QStringLiteral("/work-orders/%1").arg(m_alpha.order);
    const QJsonArray photos = call("GET", base + "/photos", m_alpha.admin).json.toArray();
    QCOMPARE(photos.size(), 1);
    // The photo is compared with what the API serves, not with the uploaded bytes, so the test
    // makes no claim that the server stores an upload unchanged.
    const Answer image = call("GET", base + QStringLiteral("/photos/%1/image").arg(photos.first()[QStringLiteral("id")].toInteger()), m_alpha.admin);
    QCOMPARE(image.status, 200);
    const QStringList paths = unpackedPaths();
    const QString photoPath = paths.filter(QStringLiteral("/photos/")).value(0);
    QCOMPARE(unpacked(photoPath), image.body);
    // The same bytes that fill() uploaded for Alpha, including the final line break.
    QCOMPARE(unpacked(paths.filter(QStringLiteral("-estimate.pdf")).value(0)), QByteArray("%PDF-1.4 Alpha Garage\n%%EOF\n"));
}

void TestExport::linesSheetHasARowPerLine()
{
    const QByteArray sheet = unpacked(QStringLiteral("csv/work_order_lines.csv"));
    // EF BB BF is the UTF-8 byte order mark, which lets spreadsheet programs recognise the
    // encoding of names such as Müller.
    QVERIFY(sheet.startsWith("\xEF\xBB\xBF" "work_order_id,order_number,"));
    QVERIFY(sheet.endsWith("\r\n"));
    // Dropping the final CR LF avoids an empty last row. Splitting at line breaks counts rows
    // correctly only because no line description in fill() contains one; the expected result is
    // the header and 3 lines, so 4.
    const QList<QByteArray> rows = sheet.chopped(2).split('\n');
    QCOMPARE(rows.size(), 1 + m_alpha.lines);
    // Each line names its order, and a comma in a description stays in its cell.
    QVERIFY2(sheet.contains("," + m_alpha.orderNumber.toUtf8() + ",1,part,\"Rotor, front\",1,80\r\n"), sheet.constData());
    QVERIFY2(sheet.contains(",0,part,Alpha Garage pads,2,40.25\r\n"), sheet.constData());
}

void TestExport::csvCells_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("cell");
    // Tags and cells are passed as bytes, so they are compared with the sheet without any
    // decoding.
    for (const CsvCase &c : csvCases())
        QTest::newRow(c.tag) << QByteArray(c.tag) << c.cell;
}

void TestExport::csvCells()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, cell);
    // The sheet is searched as a whole and not row by row, because the "Two\nLines" cell spans two
    // lines. The customers were made with names only, so phone is empty and two commas follow the
    // last name, as in ",plus defused,'+1 555,,".
    const QByteArray sheet = unpacked(QStringLiteral("csv/customers.csv"));
    // Columns: id, first_name, last_name, phone, email, ...; the tag is the first name.
    QVERIFY2(sheet.contains("," + tag + "," + cell + ",,"), sheet.constData());
}

void TestExport::noPasswordHashAnywhere()
{
    const QStringList hashes = valuesOnServerDatabase(QStringLiteral("SELECT password_hash FROM employees"));
    // Guards against a failed query, whose empty list would make the search for hashes below pass
    // without looking for any.
    QVERIFY(hashes.size() >= 3);
    for (const QString &path : unpackedPaths()) {
        const QByteArray bytes = unpacked(path);
        // $argon2 begins the standard text form of an Argon2 hash, so this also finds a hash that
        // is not among those read from the database.
        QVERIFY2(!bytes.contains("password_hash") && !bytes.contains("$argon2"), qPrintable(path));
        for (const QString &hash : hashes)
            QVERIFY2(!bytes.contains(hash.toUtf8()), qPrintable(path));
    }
    // The employees must still be exported with their ordinary fields, so the hashes are not
    // absent merely because the records are.
    const QJsonArray employees = QJsonDocument::fromJson(unpacked(QStringLiteral("employees.json"))).array();
    QVERIFY(!employees.isEmpty());
    for (const QJsonValue &e : employees)
        QVERIFY(e.toObject().contains(QStringLiteral("email")));
}

// A table added later with a shop's rows must be exported too, or be named here as left out on purpose.
void TestExport::everyShopTableIsExported()
{
    // Finds tables by their shop_id column, from the catalogue of whichever database is in use:
    // SQLite when no database URL is set, PostgreSQL otherwise. A new table with that column
    // therefore shows up here by itself.
    const QStringList tables = valuesOnServerDatabase(
        m_fx.dbUrl.isEmpty() ? QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type = 'table' "
                                           "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'shop_id')")
                          : QStringLiteral("SELECT CAST(table_name AS TEXT) FROM information_schema.columns "
                                           "WHERE table_schema = current_schema() AND column_name = 'shop_id'"));
    // A table belongs here only if its rows are meant to stay out of the export.
    const QSet<QString> leftOut{"sessions", "idempotency", "tombstones"};
    // Where each table's rows are: a file of their own, or inside their parent's records.
    const QMap<QString, QString> exported{
        {"customers", "customers.json"}, {"vehicles", "vehicles.json"}, {"work_orders", "work_orders.json"},
        {"work_order_lines", "work_orders.json"}, {"inspections", "inspections.json"}, {"inspection_results", "inspections.json"},
        {"payments", "payments.json"}, {"inventory", "inventory.json"}, {"jobs", "jobs.json"}, {"job_parts", "jobs.json"},
        {"inspection_items", "checklist_items.json"}, {"employees", "employees.json"}, {"libraries", "libraries.json"},
        {"library_entries", "libraries.json"}, {"library_attachments", "files.json"}, {"transmissions", "transmissions.json"},
        {"transmission_specs", "transmissions.json"}, {"time_entries", "time_entries.json"}, {"time_entry_changes", "time_entries.json"},
        {"pay_rates", "pay_rates.json"}, {"timeclock_settings", "shop.json"}, {"audit_log", "audit_log.json"},
        {"work_order_photos", "files.json"}, {"work_order_files", "files.json"}, {"work_order_signatures", "files.json"}};
    QVERIFY(!tables.isEmpty());
    for (const QString &table : tables) {
        if (leftOut.contains(table))
            continue;
        // Adding a table to the map above is what satisfies this check, so it should be done
        // together with the export of its rows.
        QVERIFY2(exported.contains(table), qPrintable(table + QStringLiteral(" has a shop's rows but is not in the export")));
        QVERIFY2(!unpacked(exported.value(table)).isEmpty(), qPrintable(table));
    }
}

void TestExport::otherShopAbsent()
{
    // Shows that shop names do reach the exported files, so that finding no "Bravo" means
    // something.
    bool ownSeen = false;
    for (const QString &path : unpackedPaths()) {
        const QByteArray bytes = unpacked(path);
        // fill() puts the shop's name into records of many kinds, so one search covers rows,
        // stored PDFs and file paths alike.
        QVERIFY2(!bytes.contains("Bravo") && !path.contains(QLatin1String("Bravo")), qPrintable(path));
        // Operator is the shop created before the server started; its name must not appear either.
        QVERIFY2(!bytes.contains("Operator"), qPrintable(path));
        ownSeen = ownSeen || bytes.contains("Alpha Garage");
    }
    QVERIFY(ownSeen);
    // And the other shop's own export holds its records, not Alpha's.
    const Answer bravo = call("GET", "/shop/export", m_bravo.admin);
    QCOMPARE(bravo.status, 200);
    QVERIFY(bravo.disposition.contains("bravo-motors-export-"));
}

void TestExport::refusedToOthers_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<int>("status");
    // The first column is a key and not a token; refusedToOthers() turns it into one. Signed-in
    // staff without the right get 403, while a request with no token gets 401.
    QTest::newRow("technician") << QStringLiteral("tech") << 403;
    QTest::newRow("service writer") << QStringLiteral("writer") << 403;
    QTest::newRow("signed out") << QString() << 401;
}

void TestExport::refusedToOthers()
{
    QFETCH(QString, who);
    QFETCH(int, status);
    const QString token = who == QLatin1String("tech") ? m_alpha.tech : who == QLatin1String("writer") ? m_alpha.writer : QString();
    const Answer a = call("GET", "/shop/export", token);
    QCOMPARE(a.status, status);
    // A refusal must be a JSON answer with no attachment header, or a browser could save the error
    // as if it were the archive.
    QVERIFY(a.contentType.startsWith("application/json"));
    QVERIFY(a.disposition.isEmpty());
}

// Runs with a core application and needs no display; drawing on a QImage in encoded() works
// without one as long as no text is drawn.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
