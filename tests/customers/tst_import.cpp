// Importing customers and vehicles from a CSV file: reading the file, matching its columns,
// the problems that keep a line out, the dialog, and a file imported twice against a real server.

#include "testmain.h"
#include "customersrig.h"

#include "core/widgets/errorbar.h"
#include "customers/customerspage.h"
#include "customers/importdialog.h"
#include "customers/importrules.h"
#include "sync/realserver.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <qcoro/qcorotask.h>

namespace {

using Problems = QList<ImportProblem>;
using Fields = QList<ImportField>;

// A file to import: the mess a spreadsheet export brings (a BOM, CRLF, quoted commas, doubled
// quotes, a line break inside a cell) with a known customer, a repeated line and a bad VIN.
const QByteArray kShopFile = "\xEF\xBB\xBF"
                             "Customer Name,Phone,E-mail Address,Street Address,Year,Make,Model,VIN,License Plate\r\n"
                             "\"Smith, Ann\",(555) 010-2000,ann@example.com,\"12 Oak St\r\nApt 4\",2015,Honda,Civic,1HGCM82633A004352,ABC 123\r\n"
                             "\"Bob \"\"Bobby\"\" Jones\",555-010-3000,,,,,,,\r\n"
                             "Cy Young,,cy@example.com,,2019,\"Ford, Motor\",F-150,,\r\n"
                             "Dee Dee,555.010.4000,,,,,,,\r\n"
                             "Ann Smith,+1 555 010 2000,,,,,,,\r\n"          // repeats line 2's phone
                             "Eve Adams,555-010-5000,,,2011,Toyota,Camry,1HGCM82634A004352,\r\n"; // bad check digit

// Returns an empty path when the file can't be opened, otherwise the full path of the file. The
// directory belongs to the caller and has to outlive each reader of the path, because
// QTemporaryDir removes its contents when it is destroyed.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes, const QString& name = QStringLiteral("customers.csv"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // write() may only fill a buffer. The bytes are sure to be on disk once f is destroyed on
    // return, which closes the file, so a dialog given the path reads the whole content.
    f.write(bytes);
    return path;
}

QList<CsvRecord> records(std::initializer_list<QStringList> rows)
{
    QList<CsvRecord> out;
    int line = 2;
    for (const QStringList& cells : rows)
        out.append({line++, cells});
    return out;
}

// Counts the lines that would be imported, that is those with no problem against them. The dialog
// tests compare this count with the number on the import button.
int goodLines(const QList<ImportLine>& lines)
{
    return int(std::count_if(lines.begin(), lines.end(), [](const ImportLine& l) { return l.isGood(); }));
}

} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order declared. A
// slot with a _data partner runs once per row of that table, so a new case usually needs only a
// new row. The first group calls the import rules as plain functions, and the second goes through
// the page and the dialog.
class TestImport : public QObject {
    Q_OBJECT

private slots:
    void readsCsv_data();
    void readsCsv();
    void unclosedQuoteIsAnError();
    void guessesColumns_data();
    void guessesColumns();
    void splitsNames_data();
    void splitsNames();
    void lineProblems_data();
    void lineProblems();
    void repeatedLinesInTheFile();
    void severalColumnsFillOneField();
    void requestCarriesGoodLinesOnly();

    void onlyAdministratorsSeeTheImport_data();
    void onlyAdministratorsSeeTheImport();
    void dialogMatchesColumnsAndRechecksOnChange();
    void importingTheSameFileTwiceAddsNothing();
};

// ---------------------------------------------------------------- reading the file

void TestImport::readsCsv_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QStringList>>("cells");
    // Holds the file line on which each record starts. It has one entry per record and not per
    // line, so it must be as long as the cells list.
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("LF") << QByteArray("a,b\n1,2\n") << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    // The three BOM bytes must be gone before the first cell is read, otherwise the first heading
    // would be the mark plus "name" and the comparison would fail.
    QTest::newRow("CRLF with a BOM") << QByteArray("\xEF\xBB\xBFname,phone\r\nAnn,555\r\n")
                                     << QList<QStringList>{{"name", "phone"}, {"Ann", "555"}} << QList<int>{1, 2};
    // A lone CR ends a record too, and the last record counts even though nothing ends it.
    QTest::newRow("CR only, no final break") << QByteArray("a\rb") << QList<QStringList>{{"a"}, {"b"}} << QList<int>{1, 2};
    // The comma inside quotes doesn't split the cell, and each doubled quote becomes one, so "say
    // ""hi""" in the file reads as say "hi".
    QTest::newRow("quoted comma, doubled quotes") << QByteArray("n,x\r\n\"Smith, Ann\",\"say \"\"hi\"\"\"\r\n")
                                                  << QList<QStringList>{{"n", "x"}, {"Smith, Ann", "say \"hi\""}} << QList<int>{1, 2};
    // A line break inside quotes stays in the cell (as LF) and the next record starts a line later.
    QTest::newRow("line break inside quotes") << QByteArray("a,b\n\"1\r\n2\",x\ny,z")
                                              << QList<QStringList>{{"a", "b"}, {"1\n2", "x"}, {"y", "z"}} << QList<int>{1, 2, 4};
    QTest::newRow("blank lines skipped") << QByteArray("a\n\n\r\nb\n") << QList<QStringList>{{"a"}, {"b"}} << QList<int>{1, 4};
    // A line of commas alone is not a blank line: ",," is kept as a record of three empty cells.
    QTest::newRow("empty cells kept") << QByteArray("a,,c\n,,\n") << QList<QStringList>{{"a", "", "c"}, {"", "", ""}} << QList<int>{1, 2};
    // The reader leaves the spaces around x in place, so trimming is left to the rules that use
    // the cells. The last cell is four quotes: the outer pair encloses it and the inner pair
    // stands for one quote.
    QTest::newRow("quoted empty cell and spaces kept") << QByteArray("\"\", x ,\"\"\"\"") << QList<QStringList>{{"", " x ", "\""}}
                                                       << QList<int>{1};
    QTest::newRow("UTF-8 text") << QByteArray("Zoë,Müller\n") << QList<QStringList>{{QStringLiteral("Zoë"), QStringLiteral("Müller")}}
                                << QList<int>{1};
}

// Compares the error first, so input that is refused fails with its message and not with a
// confusing difference in cells.
void TestImport::readsCsv()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QStringList>, cells);
    QFETCH(QList<int>, lines);
    const CsvFile file = readCsv(data);
    QCOMPARE(file.error, QString());
    QList<QStringList> gotCells;
    QList<int> gotLines;
    // Cells and line numbers go into separate lists, so a failure tells whether the splitting or
    // the numbering went wrong.
    for (const CsvRecord& r : file.records) {
        gotCells << r.cells;
        gotLines << r.line;
    }
    QCOMPARE(gotCells, cells);
    QCOMPARE(gotLines, lines);
}

void TestImport::unclosedQuoteIsAnError()
{
    const CsvFile file = readCsv("a,b\n1,2\n\"open,3\n4,5\n");
    QCOMPARE(file.error, QStringLiteral("The file ends inside a quoted cell that starts on line 3."));
}

// ---------------------------------------------------------------- matching columns

void TestImport::guessesColumns_data()
{
    QTest::addColumn<QStringList>("headings");
    // One field per heading, in the order of the headings. A column that isn't imported still
    // needs its Ignore entry, or the columns after it would fill the wrong fields.
    QTest::addColumn<Fields>("fields");

    QTest::newRow("our own names") << QStringList{"First Name", "Last Name", "Phone", "Email", "Address", "Year", "Make", "Model", "VIN", "Plate"}
                                   << Fields{ImportField::FirstName, ImportField::LastName, ImportField::Phone, ImportField::Email,
                                             ImportField::Address, ImportField::Year, ImportField::Make, ImportField::Model,
                                             ImportField::Vin, ImportField::Plate};
    // Mixes capitals, an underscore, a hyphen and synonyms. The surname comes before the given
    // name here, so the result must follow the headings and not a fixed order of fields.
    QTest::newRow("other spellings") << QStringList{"SURNAME", "given_name", "Mobile", "E-Mail Address", "License Plate", "Model Year"}
                                     << Fields{ImportField::LastName, ImportField::FirstName, ImportField::Phone, ImportField::Email,
                                               ImportField::Plate, ImportField::Year};
    QTest::newRow("one name column") << QStringList{"Customer Name", "Cell"} << Fields{ImportField::FullName, ImportField::Phone};
    // Phone is already taken when Home Phone comes up, so the second column is ignored. This
    // limits only the guess: importLines() accepts the same field for several columns, as
    // severalColumnsFillOneField() shows.
    QTest::newRow("a field named twice fills the first only") << QStringList{"Phone", "Home Phone", "Notes"}
                                                             << Fields{ImportField::Phone, ImportField::Ignore, ImportField::Ignore};
    // Name stands before First and Last and is still ignored, so the choice can't be made heading
    // by heading from the left. The later headings have to be known first.
    QTest::newRow("full name ignored beside first and last") << QStringList{"Name", "First", "Last"}
                                                             << Fields{ImportField::Ignore, ImportField::FirstName, ImportField::LastName};
}

void TestImport::guessesColumns()
{
    QFETCH(QStringList, headings);
    QFETCH(Fields, fields);
    QCOMPARE(guessColumns(headings), fields);
}

void TestImport::splitsNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    QTest::newRow("first last") << "Ann Smith" << "Ann" << "Smith";
    // The last word becomes the last name and everything before it the first name, with runs of
    // spaces reduced to one.
    QTest::newRow("middle name stays with the first") << "Ann  Marie   Smith" << "Ann Marie" << "Smith";
    // A comma turns the order round: the part before it is the last name, however many words
    // follow it.
    QTest::newRow("last, first") << "Smith,  Ann Marie" << "Ann Marie" << "Smith";
    // A single word counts as a first name and the last name stays empty. Spaces at the ends don't
    // make a second word.
    QTest::newRow("one word") << " Cher " << "Cher" << "";
    QTest::newRow("blank") << "   " << "" << "";
}

void TestImport::splitsNames()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, last);
    // The extra parentheses are needed because QCOMPARE is a macro, and the comma inside the
    // braces would otherwise split the value into two arguments.
    QCOMPARE(splitName(name), (SplitName{first, last}));
}

// ---------------------------------------------------------------- problems per line

void TestImport::lineProblems_data()
{
    // The cells stand in the order of the columns list in lineProblems(). If one changes, the
    // other has to change with it, or values land in the wrong fields.
    QTest::addColumn<QStringList>("cells"); // first, last, phone, email, year, vin
    QTest::addColumn<Problems>("problems");

    // The ninth character is the check digit. With the usual letter values and weights this VIN
    // sums to 311, and 311 mod 11 is 3, which is the digit it carries.
    QTest::newRow("good, North American VIN") << QStringList{"Ann", "Smith", "555-010-9999", "", "2003", "1HGCM82633A004352"} << Problems{};
    // Spaces at the ends and lower case are no reason to refuse a VIN, so both have to be evened
    // out before the length and the check digit are looked at.
    QTest::newRow("VIN in lower case") << QStringList{"Ann", "Smith", "", "", "", " 1hgcm82633a004352 "} << Problems{};
    // The ninth character is a Z here, which can't be a check digit (0 to 9 or X). Such a VIN must
    // pass without that test, or European cars could not be imported.
    QTest::newRow("European VIN carries no check digit") << QStringList{"Ann", "Smith", "", "", "", "WVWZZZ1JZXW000001"} << Problems{};
    QTest::newRow("last name only") << QStringList{"", "Smith", "", "", "", ""} << Problems{};
    // Only the tenth character differs from the good VIN above, 4 in place of 3. It has weight 9,
    // so the sum rises from 311 to 320, and 320 mod 11 is 1 while the VIN still carries a 3.
    QTest::newRow("wrong check digit") << QStringList{"Ann", "Smith", "", "", "", "1HGCM82634A004352"} << Problems{ImportProblem::BadVin};
    QTest::newRow("VIN too short") << QStringList{"Ann", "Smith", "", "", "", "1HGCM8263"} << Problems{ImportProblem::BadVin};
    // The length is right at 17, so the letter O alone makes it fail. VINs don't use I, O or Q,
    // which are easily taken for digits.
    QTest::newRow("VIN with an O") << QStringList{"Ann", "Smith", "", "", "", "WVWZZZ1JZXW00000O"} << Problems{ImportProblem::BadVin};
    QTest::newRow("no name") << QStringList{"", "", "555-010-7777", "", "", ""} << Problems{ImportProblem::MissingName};
    // Cells with nothing but spaces count as empty, so a name needs at least one visible character
    // in either part.
    QTest::newRow("blank name") << QStringList{"  ", " ", "", "", "", ""} << Problems{ImportProblem::MissingName};
    // A short year is refused and not completed to 2015.
    QTest::newRow("two-digit year") << QStringList{"Ann", "Smith", "", "", "15", ""} << Problems{ImportProblem::BadYear};
    QTest::newRow("year before cars") << QStringList{"Ann", "Smith", "", "", "1899", ""} << Problems{ImportProblem::BadYear};
    // The whole cell has to be a number. Reading the leading digits and dropping the rest would
    // let 2015a through.
    QTest::newRow("year is text") << QStringList{"Ann", "Smith", "", "", "2015a", ""} << Problems{ImportProblem::BadYear};
    // The customer on file has 5550101000. Both numbers have to be brought to one form before they
    // are compared, which here means dropping the punctuation and the leading +1.
    QTest::newRow("known phone, written otherwise") << QStringList{"Al", "Other", "+1 (555) 010-1000", "", "", ""}
                                                    << Problems{ImportProblem::KnownCustomer};
    QTest::newRow("known e-mail, other case") << QStringList{"Al", "Other", "", " AL@Example.COM ", "", ""}
                                              << Problems{ImportProblem::KnownCustomer};
    // Only a phone or an e-mail makes a match. Two people may share a name, so the same name alone
    // must not keep a line out.
    QTest::newRow("known customer's name alone is no duplicate") << QStringList{"Al", "Known", "", "", "", ""} << Problems{};
    // One problem doesn't stop the search for others. QCOMPARE on lists is sensitive to order, so
    // this row also fixes the order in which the problems are reported.
    QTest::newRow("every problem at once") << QStringList{"", "", "555 010 1000", "", "1800", "1HGCM82634A004352"}
                                           << Problems{ImportProblem::MissingName, ImportProblem::BadVin, ImportProblem::BadYear,
                                                       ImportProblem::KnownCustomer};
}

void TestImport::lineProblems()
{
    QFETCH(QStringList, cells);
    QFETCH(Problems, problems);
    // The one customer on file, whom the three KnownCustomer rows match by phone or e-mail. The
    // other rows must avoid both values, or they would report a second problem.
    const QList<Customer> onFile{customer(1, "Al", "Known", "5550101000", "al@example.com")};
    const Fields columns{ImportField::FirstName, ImportField::LastName, ImportField::Phone, ImportField::Email, ImportField::Year, ImportField::Vin};
    const QList<ImportLine> lines = importLines(records({cells}), columns, knownContacts(onFile), 2027);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().problems, problems);
    QCOMPARE(lines.first().line, 2);
}

// Compares lines with each other inside one file. The later line is marked and the first stays
// good, so one of each pair is still imported.
void TestImport::repeatedLinesInTheFile()
{
    const Fields columns{ImportField::FullName, ImportField::Phone, ImportField::Email};
    // Ann S. repeats Ann Smith by phone and Robert Jones repeats Bob Jones by e-mail, although the
    // names and the spelling differ. The empty braces passed as known contacts mean nobody is on
    // file, so no line can be marked as a known customer.
    const QList<ImportLine> lines = importLines(records({{"Ann Smith", "555-010-2000", ""},
                                                         {"Bob Jones", "", "bob@example.com"},
                                                         {"Ann S.", "(555) 010 2000", ""},
                                                         {"Robert Jones", "", "BOB@example.com"},
                                                         {"No Contact", "", ""},
                                                         {"No Contact", "", ""}}),
                                                columns, {}, 2027);
    QList<Problems> got;
    for (const ImportLine& l : lines)
        got << l.problems;
    // Lines without a phone or e-mail have nothing to be compared by.
    QCOMPARE(got, (QList<Problems>{{}, {}, {ImportProblem::RepeatedLine}, {ImportProblem::RepeatedLine}, {}, {}}));
}

// A user may point several columns at one field, as when street and city are separate. The parts
// are joined in column order.
void TestImport::severalColumnsFillOneField()
{
    const Fields columns{ImportField::FullName, ImportField::Address, ImportField::Address, ImportField::Make, ImportField::Make};
    const QList<ImportLine> lines = importLines(records({{"Smith, Ann", "12 Oak St", "Springfield", "Land", "Rover"},
                                                         {"Bo", "", "Shelbyville", "", ""}}),
                                                columns, {}, 2027);
    QCOMPARE(lines.at(0).firstName, QStringLiteral("Ann"));
    QCOMPARE(lines.at(0).lastName, QStringLiteral("Smith"));
    // Address parts are joined with a comma and a space, while the two make columns are joined
    // with a space only, giving "Land Rover".
    QCOMPARE(lines.at(0).address, QStringLiteral("12 Oak St, Springfield"));
    QCOMPARE(lines.at(0).make, QStringLiteral("Land Rover"));
    // The empty street cell leaves no separator behind: the result is "Shelbyville" and not ",
    // Shelbyville".
    QCOMPARE(lines.at(1).address, QStringLiteral("Shelbyville"));
    // Both make cells are empty on this line. Having vehicle columns in the file doesn't give a
    // line a vehicle, only a filled cell does.
    QVERIFY(!lines.at(1).hasVehicle());
}

// Follows lines from the rules into the JSON for the server. The middle row has no name, so it
// must be left out of the request.
void TestImport::requestCarriesGoodLinesOnly()
{
    const Fields columns{ImportField::FirstName, ImportField::LastName, ImportField::Phone, ImportField::Year, ImportField::Make,
                         ImportField::Vin};
    const QList<ImportLine> lines = importLines(records({{"Ann", "Smith", "555-010-2000", "2015", "Honda", "1hgcm82633a004352"},
                                                         {"", "", "555-010-3000", "", "", ""},
                                                         {"Cy", "", "", "", "", ""}}),
                                                columns, {}, 2027);
    const QJsonArray sent = importRequest(lines).value("lines").toArray();
    QCOMPARE(sent.size(), 2);
    const QJsonObject ann = sent.at(0).toObject();
    QCOMPARE(ann.value("line").toInt(), 2);
    QCOMPARE(ann.value("phone").toString(), QStringLiteral("555-010-2000"));
    // Comparing the whole object also catches keys that are extra or missing. The year goes out as
    // a number, the VIN in capitals, and the columns this file doesn't have as null. The phone
    // above is sent as it was written.
    QCOMPARE(ann.value("vehicle").toObject(),
             (QJsonObject{{"year", 2015}, {"make", "Honda"}, {"model", QJsonValue::Null}, {"vin", "1HGCM82633A004352"}, {"plate", QJsonValue::Null}}));
    const QJsonObject cy = sent.at(1).toObject();
    QCOMPARE(cy.value("line").toInt(), 4);
    QCOMPARE(cy.value("last_name").toString(), QString());
    QVERIFY(cy.value("email").isNull());
    // With no year, make or VIN on the line the vehicle as a whole is null, not an object full of
    // nulls.
    QVERIFY(cy.value("vehicle").isNull());
}

// ---------------------------------------------------------------- the dialog

void TestImport::onlyAdministratorsSeeTheImport_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("shown");
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("service writer") << "service_writer" << false;
    QTest::newRow("technician") << "technician" << false;
}

void TestImport::onlyAdministratorsSeeTheImport()
{
    QFETCH(QString, role);
    QFETCH(bool, shown);
    // The rig has to be declared before the page, because the page works on the rig's services and
    // locals are destroyed in reverse order.
    CustomersRig rig(role);
    CustomersPage page(rig.services());
    // For other roles the accessor gives a null pointer, so the button does not exist rather than
    // being hidden. The early return below keeps the rest from using that pointer.
    QCOMPARE(page.importButton() != nullptr, shown);
    if (!shown)
        return;
    QCOMPARE(page.importButton()->accessibleName(), QStringLiteral("Import customers & vehicles…"));
    QCOMPARE(page.importButton()->text(), QStringLiteral("Import customers && vehicles…")); // the "&" shows, not a shortcut
    // click() has to come back with the dialog still open. If the page ran the dialog with exec(),
    // the test would hang here until somebody closed it.
    page.importButton()->click();
    auto* dialog = page.findChild<ImportDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    dialog->close();
}

void TestImport::dialogMatchesColumnsAndRechecksOnChange()
{
    CustomersRig rig;
    rig.setRecords({customer(1, "Dee", "Dee", "555 010 4000")}, {});
    QTemporaryDir dir;
    ImportDialog dialog(rig.services());
    // Watches the preview model through each later change and fails the test when a reset or a row
    // change breaks the rules for item models. It is declared after the dialog, so it goes first.
    QAbstractItemModelTester tester(dialog.preview(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!dialog.importButton()->isEnabled());
    // openFile() is a coroutine. waitFor() runs an event loop until it has finished, so the checks
    // below see the final state.
    QCoro::waitFor(dialog.openFile(writeFile(dir, kShopFile)));
    QCOMPARE(dialog.errorBar()->error(), QString());

    // Every column has a drop-down named after it that says what it fills.
    QCOMPARE(dialog.columnBoxes().size(), 9);
    // Accessible names and chosen entries are gathered in column order, so position 0 is the first
    // column of the file.
    QStringList names, chosen;
    for (QComboBox* box : dialog.columnBoxes()) {
        names << box->accessibleName();
        chosen << box->currentText();
    }
    QCOMPARE(names.first(), QStringLiteral("Column “Customer Name” imports as"));
    QCOMPARE(chosen, (QStringList{"Name (first and last)", "Phone", "E-mail", "Address", "Vehicle year", "Vehicle make", "Vehicle model", "VIN",
                                  "License plate"}));

    // Lines 4, 7 and 8 of the file: the known customer, the repeated phone, the bad VIN.
    QCOMPARE(dialog.preview()->rowCount(), 6);
    QStringList problems;
    for (int row = 0; row < dialog.preview()->rowCount(); ++row)
        problems << dialog.preview()->index(row, 0).data().toString() + ": " + dialog.preview()->index(row, 5).data().toString();
    QCOMPARE(problems, (QStringList{"2: Ready", "4: Ready", "5: Ready", "6: Already a customer (same phone or e-mail)",
                                    "7: Repeats an earlier line (same phone or e-mail)", "8: VIN is not valid"}));
    // The file has "Smith, Ann" in one cell. The preview shows the name after it was split and put
    // back together in the usual order.
    QCOMPARE(dialog.preview()->index(0, 1).data().toString(), QStringLiteral("Ann Smith"));
    QCOMPARE(dialog.preview()->index(0, 4).data().toString(), QStringLiteral("2015 Honda Civic, VIN 1HGCM82633A004352, plate ABC 123"));
    QCOMPARE(dialog.lines().first().address, QStringLiteral("12 Oak St\nApt 4"));
    QCOMPARE(dialog.lines().at(1).firstName, QStringLiteral("Bob \"Bobby\""));
    QCOMPARE(dialog.summaryLabel()->text(), QStringLiteral("6 lines: 3 ready, 3 with problems that are skipped."));
    // The label's text changes with the file and the columns, so its accessible name has to change
    // along, or a screen reader would announce an old count.
    QCOMPARE(dialog.summaryLabel()->accessibleName(), dialog.summaryLabel()->text());
    QCOMPARE(dialog.importButton()->accessibleName(), QStringLiteral("Import 3 Lines"));

    // Not importing the VIN column clears that line's problem; the drop-down and the list agree.
    dialog.columnBoxes().at(7)->setCurrentIndex(int(importFields().indexOf(ImportField::Ignore)));
    // Box 7 is the VIN column. Eve's line had no other problem, so it becomes ready and the count
    // on the button goes from 3 to 4.
    QCOMPARE(dialog.preview()->index(5, 5).data().toString(), QStringLiteral("Ready"));
    QCOMPARE(dialog.importButton()->text(), QStringLiteral("Import 4 Lines"));
    dialog.setColumnField(1, ImportField::Ignore);
    QCOMPARE(dialog.columnBoxes().at(1)->currentText(), QStringLiteral("Don't import"));
    // Without the phone column nothing is known or repeated.
    QCOMPARE(goodLines(dialog.lines()), 6);

    // A file that can't be read says so.
    QCoro::waitFor(dialog.openFile(writeFile(dir, "Name\n\"Ann\n", QStringLiteral("broken.csv"))));
    QCOMPARE(dialog.errorBar()->error(), QStringLiteral("The file ends inside a quoted cell that starts on line 2."));
    // The rows of the file opened before have to go as well. Otherwise the preview would show
    // lines that don't belong to the file named in the error, and they could still be imported.
    QCOMPARE(dialog.preview()->rowCount(), 0);
    QVERIFY(!dialog.importButton()->isEnabled());
}

// Runs the whole path: file, dialog, server, sync and back into the local store. The second round
// depends on what the first one left on the server, so the steps can't be reordered.
void TestImport::importingTheSameFileTwiceAddsNothing()
{
    // Without a server binary the test is skipped and not failed, so the suite can still run on a
    // machine that has none.
    if (RealServer::bin().isEmpty())
        QSKIP("TAVREL_SERVER_BIN is not set: no server to test against");
    RealServer server;
    QVERIFY(server.usable());
    QVERIFY(server.createShop());
    QVERIFY(server.start());
    // The rig connects to the server's address, so the server has to be started first.
    SyncRig rig(server.address);
    QVERIFY(signIn(rig) > 0);
    rig.sync();
    QCOMPARE(rig.state().customers.size(), 0);
    Navigation navigation;
    const CustomerServices services{rig.store, *rig.api, navigation, *rig.outbox};
    QTemporaryDir dir;
    const QString path = writeFile(dir, kShopFile);

    ImportDialog first(services);
    QCoro::waitFor(first.openFile(path));
    QCOMPARE(goodLines(first.lines()), 4);
    // The spy has to exist before submit(), because it records only signals emitted after it was
    // connected.
    QSignalSpy imported(&first, &ImportDialog::imported);
    QCoro::waitFor(first.submit());
    QCOMPARE(first.errorBar()->error(), QString());
    QCOMPARE(imported.size(), 1);
    // Customers added, vehicles added and lines skipped. The two vehicles are Ann's Honda and Cy's
    // Ford, and the skipped lines are 7 and 8, which the dialog held back.
    QCOMPARE(imported.at(0).at(0).value<ImportOutcome>(), (ImportOutcome{4, 2, 2}));
    QCOMPARE(first.outcomeLabel()->text(), QStringLiteral("Added 4 customers and 2 vehicles. Skipped 2 lines."));

    // The next sync brings them, with the vehicle linked to its owner.
    rig.sync();
    QCOMPARE(rig.state().customers.size(), 4);
    QCOMPARE(rig.state().vehicles.size(), 2);
    std::optional<Customer> ann;
    for (const Customer& c : rig.state().customers) {
        if (c.last_name == QLatin1String("Smith"))
            ann = c;
    }
    QVERIFY(ann);
    QCOMPARE(ann->first_name, QStringLiteral("Ann"));
    QCOMPARE(ann->address, std::optional<QString>(QStringLiteral("12 Oak St\nApt 4")));
    bool annsCar = false;
    // Checks the owner id and the VIN on the same vehicle, so a car that arrived but was linked to
    // another customer does not pass.
    for (const Vehicle& v : rig.state().vehicles)
        annsCar |= v.customer_id == ann->id && v.vin == std::optional<QString>(QStringLiteral("1HGCM82633A004352"));
    QVERIFY(annsCar);

    // The same lines sent again: the server finds every one on file.
    QCoro::waitFor(first.submit());
    QCOMPARE(imported.size(), 2);
    // Nothing is added. The 6 skipped lines are the 4 the server finds on file plus the 2 that
    // never pass the dialog's own check.
    QCOMPARE(imported.at(1).at(0).value<ImportOutcome>(), (ImportOutcome{0, 0, 6}));
    rig.sync();
    QCOMPARE(rig.state().customers.size(), 4);
    QCOMPARE(rig.state().vehicles.size(), 2);

    // Opened again now, the file has nothing left to import.
    ImportDialog again(services);
    QCoro::waitFor(again.openFile(path));
    QCOMPARE(goodLines(again.lines()), 0);
    QVERIFY(!again.importButton()->isEnabled());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the class.
TAVREL_WIDGET_TEST_MAIN(TestImport)
#include "tst_import.moc"
