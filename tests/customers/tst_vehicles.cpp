/*
 * Tests the vehicle list, the form for a new vehicle with its VIN decoding, and the page of a
 * single vehicle. Each test sets up a CustomersRig with records and, where a request is expected,
 * an answer from its fake server, then works the widgets and reads the result from the store, the
 * navigation or the recorded calls. Saving goes into the store and its pending entries, while
 * decoding and declined work are direct requests whose answers arrive through the event loop, so
 * those tests wait on a signal first. The rig is declared before the widgets because they work on
 * its services.
 */
#include "testmain.h"
#include "customersrig.h"

#include "core/files.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/inforow.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "customers/declinedsection.h"
#include "customers/ownercombobox.h"
#include "customers/vehicleformdialog.h"
#include "customers/vehiclepage.h"
#include "customers/vehiclerules.h"
#include "customers/vehiclespage.h"
#include "customers/vindecode.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

class TestVehicles : public QObject {
    Q_OBJECT

private slots:
    void listSearch_data();
    void listSearch();
    void listSorts_data();
    void listSorts();

    void ownerChoicesReadLastNameFirst();
    void ownerBoxShowsTheChoice_data();
    void ownerBoxShowsTheChoice();
    void formFitsTheWindowWithAllSpecs();
    void saveEnabling_data();
    void saveEnabling();
    void yearAndMileageKeepDigitsOnly_data();
    void yearAndMileageKeepDigitsOnly();
    void vinIsUpperCasedAndBlanksSentAsNull();

    void shortVinIsRefusedWithoutARequest_data();
    void shortVinIsRefusedWithoutARequest();
    void decodeFillsTheForm();
    void decodeKeepsTypedIdentityAndEmptiesSpecs();
    void failedDecodeChangesNothingAndSavingStillWorks();

    void pageShowsOwnerAndFilledSpecsOnly();
    void pageActions();
    void declinedWork_data();
    void declinedWork();
};

namespace {

// Three vehicles: one of a customer on this PC, one whose owner is gone, one without owner.
void setGarage(CustomersRig& rig)
{
    // The full record: its owner is the one customer in the store, so the name can be looked up
    // there.
    Vehicle fit = vehicle(10, 1, 2015, QStringLiteral("Honda"), QStringLiteral("Fit"));
    fit.vin = QStringLiteral("JHMGE8H59FC000001");
    fit.plate = QStringLiteral("ABC-123");
    fit.mileage = 84210;
    // Customer 99 is not in the store. The name kept on the vehicle is then the only source for
    // the owner, both in the search and on the vehicle's page.
    Vehicle ram = vehicle(11, 99, 2009, QStringLiteral("Dodge"), QStringLiteral("Ram"));
    ram.customer_name = QStringLiteral("Gone Owner");
    ram.mileage = 9000;
    // Has no year, make or model, so there is nothing to build a title from and the list falls
    // back to "Vehicle #12".
    Vehicle bare = vehicle(12, std::nullopt, std::nullopt, std::nullopt);
    bare.vin = QStringLiteral("1FTFW1ET5DFA00002");
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee"))}, {fit, ram, bare});
}

// An answer of the decode request with mixed types: year and cylinders are numbers while the
// horsepower is a string. The form has to show all of them as text.
QJsonObject decodedAccord()
{
    return {{"year", 2003}, {"make", "HONDA"}, {"model", "Accord"}, {"trim", "EX"},
            {"body_class", "Sedan/Saloon"}, {"cylinders", 4}, {"engine_brake_hp", "160"}};
}

} // namespace

void TestVehicles::listSearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<qint64>>("expected");
    // The ids are expected in the order of setGarage() and not in the title order that listSorts()
    // starts from, where the Dodge comes first.
    QTest::newRow("everything") << QString() << QList<qint64>{10, 11, 12};
    // Year and make are separate fields, so the search has to look at them together and not one
    // field at a time.
    QTest::newRow("year and make") << QStringLiteral("2015 honda") << QList<qint64>{10};
    // Matches the end of the VIN, so a few last characters are enough and their case doesn't
    // matter.
    QTest::newRow("VIN in lower case") << QStringLiteral("fc000001") << QList<qint64>{10};
    QTest::newRow("plate") << QStringLiteral("abc-1") << QList<qint64>{10};
    QTest::newRow("owner on this PC") << QStringLiteral("ann lee") << QList<qint64>{10};
    QTest::newRow("owner only as stored on the vehicle") << QStringLiteral("gone") << QList<qint64>{11};
    QTest::newRow("the fallback title") << QStringLiteral("vehicle #12") << QList<qint64>{12};
}

void TestVehicles::listSearch()
{
    QFETCH(QString, query);
    QFETCH(QList<qint64>, expected);
    CustomersRig rig;
    setGarage(rig);
    VehiclesPage page(rig.services());
    page.searchBox()->setText(query);
    QList<qint64> ids;
    for (const VehicleRow& row : shownRows(page))
        ids << row.vehicle.id;
    QCOMPARE(ids, expected);
}

void TestVehicles::listSorts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("default: title ascending") << 0 << 0 << QStringList{"2009 Dodge Ram", "2015 Honda Fit", "Vehicle #12"};
    // The list already starts in ascending title order, so the first click on that column turns it
    // round.
    QTest::newRow("title descending") << 0 << 1 << QStringList{"Vehicle #12", "2015 Honda Fit", "2009 Dodge Ram"};
    // An empty owner sorts before any name, then come Ann Lee and Gone Owner.
    QTest::newRow("owner, none first") << 1 << 1 << QStringList{"Vehicle #12", "2015 Honda Fit", "2009 Dodge Ram"};
    // Mileage is compared as a number: 0 for the missing value, then 9000, then 84210. Compared as
    // text, 84210 would come before 9000.
    QTest::newRow("mileage, missing as 0") << 4 << 1 << QStringList{"Vehicle #12", "2009 Dodge Ram", "2015 Honda Fit"};
    // A click on the VIN column must leave the rows in the default order.
    QTest::newRow("VIN does not sort") << 2 << 1 << QStringList{"2009 Dodge Ram", "2015 Honda Fit", "Vehicle #12"};
}

void TestVehicles::listSorts()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, titles);
    CustomersRig rig;
    setGarage(rig);
    VehiclesPage page(rig.services());
    // Checks the sort proxy against the rules for item models while the clicks reorder its rows.
    QAbstractItemModelTester tester(page.table()->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    page.show();
    // Sends the header's own signal, so the test doesn't depend on where the columns lie on the
    // screen.
    for (int i = 0; i < clicks; ++i)
        emit page.table()->horizontalHeader()->sectionClicked(column);
    QCOMPARE(shownColumn(page.table()->proxy(), 0), titles);
}

void TestVehicles::ownerChoicesReadLastNameFirst()
{
    // The order is by last name. Ann has none, and the empty name puts her before Adams, although
    // "Ann" would come after "Adams" as plain text. Zed stays before Bea because a tie on Young
    // keeps the order of the input.
    const QList<QPair<qint64, QString>> choices = ownerChoices(
        {customer(1, QStringLiteral("Zed"), QStringLiteral("Young")), customer(2, QStringLiteral("Ann"), QString()),
         customer(3, QString(), QStringLiteral("Adams")), customer(4, QStringLiteral("Bea"), QStringLiteral("Young")),
         customer(5, QStringLiteral("Al"), QStringLiteral("Ávila"))});
    // Accents sort as letters do; same last names keep the state's order.
    QCOMPARE(choices, (QList<QPair<qint64, QString>>{
                          {2, "Ann"}, {3, "Adams"}, {5, "Ávila, Al"}, {1, "Young, Zed"}, {4, "Young, Bea"}}));

    CustomersRig rig;
    rig.setRecords({customer(1, QStringLiteral("Zed"), QStringLiteral("Young"))}, {});
    // No vehicle is passed, so this is a form for a new one, with customer 1 chosen as owner from
    // the start.
    VehicleFormDialog dialog(rig.services(), std::nullopt, 1);
    QCOMPARE(dialog.ownerField()->ownerId(), std::optional<qint64>(1));
    QCOMPARE(dialog.ownerField()->itemText(0), QStringLiteral("Young, Zed"));
}

// The closed box draws what a plain combo box would for the same text: the placeholder
// while no owner is chosen, the usual name once one is.
void TestVehicles::ownerBoxShowsTheChoice_data()
{
    QTest::addColumn<std::optional<qint64>>("owner");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("placeholder");
    QTest::newRow("new vehicle") << std::optional<qint64>() << QStringLiteral("Choose customer…") << true;
    QTest::newRow("owner chosen") << std::optional<qint64>(1) << QStringLiteral("Zed Young") << false;
}

// Compares the box pixel by pixel with a plain QComboBox showing the expected text. The list
// inside reads "Young, Zed" while the closed box has to read "Zed Young", and the text of an item
// alone would not prove what is drawn.
void TestVehicles::ownerBoxShowsTheChoice()
{
    QFETCH(std::optional<qint64>, owner);
    QFETCH(QString, shown);
    QFETCH(bool, placeholder);
    CustomersRig rig;
    rig.setRecords({customer(1, QStringLiteral("Zed"), QStringLiteral("Young"))}, {});
    VehicleFormDialog dialog(rig.services(), std::nullopt, owner);
    OwnerComboBox* box = dialog.ownerField();
    QCOMPARE(box->ownerId(), owner);

    // A sibling, so that both draw over the same background.
    QComboBox expected(&dialog);
    if (placeholder) {
        expected.setPlaceholderText(shown);
        expected.addItem(QStringLiteral("Young, Zed"));
        // A placeholder is drawn only while no item is current. Adding an item to an empty box can
        // select it, so the index is set back to -1 afterwards.
        expected.setCurrentIndex(-1);
    } else {
        expected.addItem(shown);
    }
    // The reference box was created as a child before this call, so it is shown together with the
    // dialog.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Images of different sizes are never equal, so the reference needs the same size as the real
    // box before either is grabbed.
    expected.resize(box->size());
    QCOMPARE(box->grab().toImage(), expected.grab().toImage());
}

// With every spec shown the form is taller than a small window: the dialog stays inside
// its window and the fields scroll under buttons that stay in view.
void TestVehicles::formFitsTheWindowWithAllSpecs()
{
    CustomersRig rig;
    QWidget window;
    window.resize(1100, 700);
    window.show();
    // The window is passed as parent, and its height of 700 is the limit the dialog has to
    // respect.
    VehicleFormDialog dialog(rig.services(), std::nullopt, std::nullopt, &window);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.moreSpecsButton()->click();
    // Lets the layout take in the newly shown fields before anything is measured.
    QApplication::processEvents();

    QVERIFY(dialog.specFields().first()->isVisible());
    QVERIFY2(dialog.height() <= 700, qPrintable(QString::number(dialog.height())));
    // The maximum is checked besides the current height, so the dialog can't be made taller than
    // the window later either.
    QVERIFY(dialog.maximumHeight() <= 700);
    // The button may lie inside nested widgets, so its corner is mapped into the dialog's
    // coordinates before the rectangles are compared.
    const QRect save(dialog.saveButton()->mapTo(&dialog, QPoint(0, 0)), dialog.saveButton()->size());
    QVERIFY(dialog.rect().contains(save));
    auto* scroll = dialog.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QVERIFY(scroll->isAncestorOf(dialog.specFields().last()));
    // The button has to be outside the scroll area, or it would scroll away with the fields.
    QVERIFY(!scroll->isAncestorOf(dialog.saveButton()));
    // The last field can be brought into view.
    scroll->ensureWidgetVisible(dialog.specFields().last());
    const QWidget* last = dialog.specFields().last();
    QVERIFY(scroll->viewport()->rect().contains(QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size())));
}

void TestVehicles::saveEnabling_data()
{
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QString>("vin");
    QTest::addColumn<QString>("make");
    QTest::addColumn<bool>("enabled");
    // The rule under test: an owner is required, and with it a make or a VIN that is not blank.
    // One of the two is enough, and the VIN need not be complete.
    QTest::newRow("owner and make") << true << QString() << QStringLiteral("Ford") << true;
    QTest::newRow("owner and VIN only") << true << QStringLiteral("1ftfw") << QString() << true;
    QTest::newRow("owner, neither") << true << QString() << QString() << false;
    QTest::newRow("owner, blank make") << true << QStringLiteral("   ") << QStringLiteral("  ") << false;
    QTest::newRow("make and VIN, no owner") << false << QStringLiteral("1ftfw") << QStringLiteral("Ford") << false;
}

void TestVehicles::saveEnabling()
{
    QFETCH(bool, owner);
    QFETCH(QString, vin);
    QFETCH(QString, make);
    QFETCH(bool, enabled);
    CustomersRig rig;
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee"))}, {});
    VehicleFormDialog dialog(rig.services());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Vehicle"));
    QCOMPARE(dialog.ownerField()->ownerId(), std::nullopt);
    // setCurrentIndex() does not emit activated(), which stands for a choice made by the user, so
    // the test sends that signal itself.
    if (owner) {
        dialog.ownerField()->setCurrentIndex(0);
        emit dialog.ownerField()->activated(0);
    }
    QTest::keyClicks(dialog.vinField(), vin);
    QTest::keyClicks(dialog.makeField(), make);
    QCOMPARE(dialog.saveButton()->isEnabled(), enabled);
    dialog.show();
    // Return in a field is a second way to save and has to obey the same rule as the button. With
    // saving disabled nothing may reach the pending entries.
    QTest::keyClick(dialog.makeField(), Qt::Key_Return);
    QCOMPARE(rig.state().pending.size(), enabled ? 1 : 0);
}

void TestVehicles::yearAndMileageKeepDigitsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<std::optional<qint64>>("value");
    QTest::newRow("letter dropped") << QStringLiteral("2014a") << QStringLiteral("2014") << std::optional<qint64>(2014);
    // The same text is typed into both fields, so this row also shows that the year field takes
    // five digits. The form removes what is no digit but doesn't judge the number.
    QTest::newRow("grouping dropped") << QStringLiteral("84,210") << QStringLiteral("84210") << std::optional<qint64>(84210);
    QTest::newRow("no digit left") << QStringLiteral("abc") << QString() << std::optional<qint64>();
}

void TestVehicles::yearAndMileageKeepDigitsOnly()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(std::optional<qint64>, value);
    CustomersRig rig;
    VehicleFormDialog dialog(rig.services());
    QTest::keyClicks(dialog.yearField(), typed);
    QTest::keyClicks(dialog.mileageField(), typed);
    QCOMPARE(dialog.yearField()->text(), shown);
    QCOMPARE(dialog.mileageField()->text(), shown);
    QCOMPARE(dialog.record().year, value);
    QCOMPARE(dialog.record().mileage.has_value(), value.has_value());
    // Mileage is kept as a double and the year as an integer, hence the conversion. The values are
    // read only after both are known to be present.
    if (value)
        QCOMPARE(*dialog.record().mileage, double(*value));

    // Deleting every digit leaves no year.
    dialog.yearField()->setFocus();
    // Eight presses are more than the five digits of the longest row. Further presses on an empty
    // field do nothing.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(dialog.yearField(), Qt::Key_Backspace);
    QCOMPARE(dialog.record().year, std::nullopt);
}

void TestVehicles::vinIsUpperCasedAndBlanksSentAsNull()
{
    CustomersRig rig;
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee"))}, {});
    VehicleFormDialog dialog(rig.services(), std::nullopt, 1);
    QList<Vehicle> saved;
    connect(&dialog, &VehicleFormDialog::saved, this, [&saved](const Vehicle& v) { saved << v; });
    // Types 20 characters. The field keeps the first 17, the length of a VIN, so "xyz" is lost.
    QTest::keyClicks(dialog.vinField(), QStringLiteral("1hgcm82633a004352xyz"));
    QCOMPARE(dialog.vinField()->text(), QStringLiteral("1HGCM82633A004352"));
    QTest::keyClicks(dialog.plateField(), QStringLiteral("   "));
    dialog.saveButton()->click();

    QCOMPARE(saved.size(), 1);
    // The name is taken from the customer with the chosen id and stored on the vehicle, which is
    // why a vehicle can still name its owner when the customer is gone.
    QCOMPARE(saved.first().customer_name, std::optional<QString>(QStringLiteral("Ann Lee")));
    const OutboxEntry entry = rig.state().pending.first();
    QCOMPARE(entry.kind, QStringLiteral("vehicle"));
    QCOMPARE(entry.body.value("vin").toString(), QStringLiteral("1HGCM82633A004352"));
    QCOMPARE(entry.body.value("customer_id").toInteger(), 1);
    // isNull() is false for a key that is missing, so each of these keys has to be in the body
    // with an explicit null. The plate shows that a field with only spaces is sent as null too.
    for (const char* key : {"plate", "make", "year", "mileage", "trim"})
        QVERIFY2(entry.body.value(QLatin1String(key)).isNull(), key);
}

void TestVehicles::shortVinIsRefusedWithoutARequest_data()
{
    QTest::addColumn<QString>("vin");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("sixteen") << QStringLiteral("1HGCM82633A00435");
    // This text is 17 characters long with the blank, so the spaces have to be cut off before the
    // length is checked.
    QTest::newRow("sixteen and a blank") << QStringLiteral("1HGCM82633A00435 ");
}

void TestVehicles::shortVinIsRefusedWithoutARequest()
{
    QFETCH(QString, vin);
    CustomersRig rig;
    VehicleFormDialog dialog(rig.services());
    dialog.vinField()->setText(vin);
    dialog.decodeButton()->click();
    QCOMPARE(dialog.errorBar()->error(), QStringLiteral("A VIN has 17 characters."));
    QVERIFY(!dialog.isDecoding());
    // Gives a request that was wrongly sent the time to reach the fake server, so that the count
    // of zero means something.
    QTest::qWait(50);
    QCOMPARE(rig.fake.calls.size(), 0);
}

void TestVehicles::decodeFillsTheForm()
{
    CustomersRig rig;
    rig.fake.decodeAnswer = [] { return QHttpServerResponse(decodedAccord()); };
    VehicleFormDialog dialog(rig.services());
    // The spy is connected before the click, so it can't miss the signal.
    QSignalSpy finished(&dialog, &VehicleFormDialog::decodeFinished);
    QTest::keyClicks(dialog.vinField(), QStringLiteral("1hgcm82633a004352"));
    dialog.decodeButton()->click();
    // The request is only on its way when click() returns. The button stays disabled until the
    // answer is in, so a second decode can't start beside the first.
    QVERIFY(dialog.isDecoding());
    QVERIFY(!dialog.decodeButton()->isEnabled());
    QVERIFY(finished.wait(5000));

    QCOMPARE(rig.fake.calls.size(), 1);
    QCOMPARE(rig.fake.calls.first().path, QStringLiteral("/vehicles/decode-vin"));
    // The VIN was typed in lower case, but the request has it in capitals and carries nothing
    // else.
    QCOMPARE(rig.fake.calls.first().body, (QJsonObject{{"vin", "1HGCM82633A004352"}}));
    QCOMPARE(dialog.foundMessage()->text(), QStringLiteral("Found: 2003 HONDA Accord"));
    QVERIFY(dialog.errorBar()->error().isEmpty());
    QVERIFY(dialog.decodeButton()->isEnabled());
    QCOMPARE(dialog.yearField()->text(), QStringLiteral("2003"));
    QCOMPARE(dialog.makeField()->text(), QStringLiteral("HONDA"));
    QCOMPARE(dialog.specFields().at(0)->text(), QStringLiteral("EX"));          // trim
    // Spec fields are found by position: 0 is the trim and 9 the cylinders. A change in their
    // order has to be carried over to these tests.
    QCOMPARE(dialog.specFields().at(9)->text(), QStringLiteral("4"));           // cylinders
    QCOMPARE(dialog.record().engine_brake_hp, std::optional<QString>("160"));
}

// Year, make and model are treated differently from the specs. A value missing from the answer
// leaves what was typed in the first three, but empties a spec, so no spec of another car stays
// behind.
void TestVehicles::decodeKeepsTypedIdentityAndEmptiesSpecs()
{
    CustomersRig rig;
    rig.fake.decodeAnswer = [] {
        // A year of 0 and an empty model stand for "not known" and must not replace the typed 2013
        // and F-150. The trim is not in the answer at all.
        return QHttpServerResponse(QJsonObject{{"year", 0}, {"make", "FORD"}, {"model", ""}, {"fuel_type", "Gasoline"}});
    };
    VehicleFormDialog dialog(rig.services());
    QSignalSpy finished(&dialog, &VehicleFormDialog::decodeFinished);
    QTest::keyClicks(dialog.yearField(), QStringLiteral("2013"));
    QTest::keyClicks(dialog.modelField(), QStringLiteral("F-150"));
    QTest::keyClicks(dialog.specFields().at(0), QStringLiteral("XLT")); // trim, typed by hand
    QTest::keyClicks(dialog.vinField(), QStringLiteral("1ftfw1et5dfa00002"));
    dialog.decodeButton()->click();
    QVERIFY(finished.wait(5000));

    QCOMPARE(dialog.record().year, std::optional<qint64>(2013));
    QCOMPARE(dialog.record().make, std::optional<QString>("FORD"));
    QCOMPARE(dialog.record().model, std::optional<QString>("F-150"));
    QCOMPARE(dialog.record().trim, std::nullopt);
    QCOMPARE(dialog.specFields().at(0)->text(), QString());
    QCOMPARE(dialog.record().fuel_type, std::optional<QString>("Gasoline"));
    QCOMPARE(dialog.record().vin, std::optional<QString>("1FTFW1ET5DFA00002"));
    // The message is built from the form after the answer was merged in: year and model were
    // typed, and the make was decoded.
    QCOMPARE(dialog.foundMessage()->text(), QStringLiteral("Found: 2013 FORD F-150"));
}

void TestVehicles::failedDecodeChangesNothingAndSavingStillWorks()
{
    CustomersRig rig;
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee"))}, {});
    // The server refuses the VIN with a status of 422 and a reason in the body. The form has to
    // show that reason word for word.
    rig.fake.decodeAnswer = [] {
        return QHttpServerResponse(QJsonObject{{"error", "VIN check digit does not match"}},
                                   QHttpServerResponder::StatusCode::UnprocessableEntity);
    };
    VehicleFormDialog dialog(rig.services(), std::nullopt, 1);
    QSignalSpy finished(&dialog, &VehicleFormDialog::decodeFinished);
    QTest::keyClicks(dialog.specFields().at(0), QStringLiteral("XLT"));
    QTest::keyClicks(dialog.vinField(), QStringLiteral("1FTFW1ET5DFA00003"));
    dialog.decodeButton()->click();
    QVERIFY(finished.wait(5000));
    QCOMPARE(dialog.errorBar()->error(), QStringLiteral("VIN check digit does not match"));
    QVERIFY(dialog.foundMessage()->isHidden());
    // After a failed decode the typed trim stays, whereas a successful answer without a trim would
    // have cleared it.
    QCOMPARE(dialog.record().trim, std::optional<QString>("XLT"));

    // Server gone: the decode says so, the save does not care.
    rig.store.update({.server = QStringLiteral("http://127.0.0.1:1")});
    dialog.decodeButton()->click();
    // wait() needs a new signal and isn't satisfied by the one from the first decode, so this
    // waits for the second attempt.
    QVERIFY(finished.wait(5000));
    QVERIFY(!dialog.errorBar()->error().isEmpty());
    QCOMPARE(dialog.record().trim, std::optional<QString>("XLT"));
    dialog.saveButton()->click();
    // The vehicle is in the store at once although no server can be reached, and one entry waits
    // to be sent.
    QCOMPARE(rig.state().vehicles.size(), 1);
    QCOMPARE(rig.state().pending.size(), 1);
}

void TestVehicles::pageShowsOwnerAndFilledSpecsOnly()
{
    CustomersRig rig;
    setGarage(rig);
    // Works on a copy of the list and puts it back as a whole through update(). Index 1 is the
    // Dodge, the vehicle whose owner is gone.
    QList<Vehicle> vehicles = rig.state().vehicles.toList();
    vehicles[1].engine_model = QStringLiteral("5.7L Hemi");
    // A spec of spaces only counts as empty and must not get a row of its own.
    vehicles[1].trim = QStringLiteral("  ");
    vehicles[1].body_class = QStringLiteral("Pickup");
    rig.store.update({.vehicles = vehicles});

    VehiclePage gone(rig.services(), 11);
    QCOMPARE(gone.title(), QStringLiteral("2009 Dodge Ram"));
    // There is no customer to go to, so the page shows the stored name as plain text in place of a
    // link.
    QVERIFY(gone.ownerLink()->isHidden());
    QCOMPARE(gone.ownerText()->text(), QStringLiteral("Gone Owner"));
    QStringList specs;
    for (InfoRow* row : gone.specRows())
        specs << row->label() + '=' + row->value();
    // Body comes before Engine although the engine was set first, so the order is the page's own.
    QCOMPARE(specs, (QStringList{"Body=Pickup", "Engine=5.7L Hemi"}));

    VehiclePage owned(rig.services(), 10);
    QVERIFY(!owned.ownerLink()->isHidden());
    QCOMPARE(owned.ownerLink()->text(), QStringLiteral("Ann Lee"));
    owned.ownerLink()->click();
    QCOMPARE(rig.navigation.top(), std::optional(Route::customer(1)));

    // No vehicle has this id. The page has to cope with that and fall back to a general title.
    VehiclePage missing(rig.services(), 77);
    QVERIFY(!missing.isShowingVehicle());
    QCOMPARE(missing.title(), QStringLiteral("Vehicle"));
}

void TestVehicles::pageActions()
{
    CustomersRig rig(QStringLiteral("technician"));
    setGarage(rig);
    QList<QUrl> opened;
    // Replaces the way links are opened, for the whole process, so the test records the addresses
    // and no browser starts. The function returns the earlier platform, which has to be put back
    // before the list captured by reference goes out of scope.
    const FilePlatform previous = setFilePlatform({nullptr, [&opened](const QUrl& url) {
                                                       opened << url;
                                                       return true;
                                                   },
                                                   nullptr});
    {
        // Vehicle 12 has neither make nor year, and the user is a technician, who may neither
        // start a work order nor delete the vehicle.
        VehiclePage page(rig.services(), 12);
        QVERIFY(page.newWorkOrderButton()->isHidden());
        QVERIFY(page.deleteButton()->isHidden());
        page.manualButton()->click(); // no make: the site's start page
    }
    // The role changes in the store, and the next page is built for a service writer, who gets the
    // button for a new work order.
    rig.store.update({.user = std::optional(SessionUser{1, QStringLiteral("Sam"), QStringLiteral("service_writer")})});
    VehiclePage page(rig.services(), 10);
    page.manualButton()->click();
    setFilePlatform(previous);
    QCOMPARE(opened.size(), 2);
    QVERIFY(!opened[0].path().contains(QStringLiteral("Honda")));
    // The address ends with the make and then the year, both taken from vehicle 10.
    QVERIFY(opened[1].toString().endsWith(QStringLiteral("/Honda/2015/")));

    QVERIFY(!page.newWorkOrderButton()->isHidden());
    page.newWorkOrderButton()->click();
    // The new work order carries the vehicle's id, so it starts out with this car.
    QCOMPARE(rig.navigation.top(), std::optional(Route::newWorkOrder(10)));
}

void TestVehicles::declinedWork_data()
{
    QTest::addColumn<qint64>("vehicleId");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("shown");
    QTest::newRow("items") << qint64(10) << 200 << 1 << true;
    QTest::newRow("server error is ignored") << qint64(10) << 500 << 1 << false;
    // The vehicle has a negative id and exists only on this PC. Asking the server about it would
    // be pointless, so no request may go out.
    QTest::newRow("a vehicle the server does not know yet") << qint64(-3) << 200 << 0 << false;
}

void TestVehicles::declinedWork()
{
    QFETCH(qint64, vehicleId);
    QFETCH(int, status);
    QFETCH(int, requests);
    QFETCH(bool, shown);
    CustomersRig rig;
    setGarage(rig);
    rig.store.update({.vehicles = rig.state().vehicles.toList() + QList<Vehicle>{vehicle(-3, 1, 2020, QStringLiteral("Kia"))}});
    rig.fake.declinedAnswer = [status] {
        // The estimate comes as a string and has to become the number 180.5. The order number may
        // be null without the item being dropped.
        const QJsonArray items{QJsonObject{{"id", 7}, {"name", "Brake pads"}, {"recommendation", "Replace front"},
                                           {"estimate", "180.5"}, {"decided_at", "2025-03-05T15:00:00Z"},
                                           {"work_order_id", 41}, {"order_number", QJsonValue::Null}}};
        return status == 200 ? QHttpServerResponse(items)
                             : QHttpServerResponse(QHttpServerResponder::StatusCode::InternalServerError);
    };
    VehiclePage page(rig.services(), vehicleId);
    // The answer can only arrive once the event loop runs, so a spy connected after the page was
    // built still sees the signal. It is expected for the 500 as well, because a failed load ends
    // in loaded() too.
    QSignalSpy loaded(page.declinedSection(), &DeclinedSection::loaded);
    if (requests > 0)
        QVERIFY(loaded.wait(5000));
    QCOMPARE(rig.fake.calls.size(), requests);
    if (requests > 0)
        QCOMPARE(rig.fake.calls.first().path, QStringLiteral("/inspections/declined?vehicle_id=10"));
    // On an error the section simply stays hidden. Declined work is extra information, so the rest
    // of the page shows as usual.
    QCOMPARE(page.declinedSection()->isHidden(), !shown);
    if (shown) {
        QCOMPARE(page.declinedSection()->items().size(), 1);
        QCOMPARE(page.declinedSection()->items().first().estimate, 180.5);
    }
    QVERIFY(rig.state().online); // a direct request leaves the connection flag alone
}

// The test class is declared in this source file, so its moc output is included after it.
TAVREL_WIDGET_TEST_MAIN(TestVehicles)
#include "tst_vehicles.moc"
