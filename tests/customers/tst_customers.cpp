/*
 * Tests the customer list, the customer's detail page, the edit form and the rules that tie
 * vehicles and work orders to a customer. Each test builds its own rig before any page or dialog,
 * so the state they work on outlives them. Changes go in through the widgets, the outbox or a
 * store update, and are checked in the state, the pending entries, the navigation or the texts on
 * screen. Most checks follow the change directly, without turning the event loop, so they also
 * require pages to react to the state synchronously.
 */
#include "testmain.h"
#include "customersrig.h"

#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/inforow.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "customers/customerformdialog.h"
#include "customers/customerpage.h"
#include "customers/customerrules.h"
#include "customers/customerspage.h"
#include "customers/ordertable.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

class TestCustomers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and data row, even a failed one. The asker set
    // in deletingLeavesVehiclesInTheState holds a reference to a local variable, so it must not
    // survive that test.
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    void listSearch_data();
    void listSearch();
    void listSortsByLastThenFirstName();
    void listCountsOnlyOwnedVehicles();
    void emptyListSaysWhy();

    void customerWorkOrders();
    void detailPageShowsRelationsAndFollowsTheState();
    void deletingLeavesVehiclesInTheState();

    void saveEnabling_data();
    void saveEnabling();
    void namesAreSentAsTypedAndBlanksAsNull();
    void malformedEmailKeepsTheFormOpen();
    void addressIsTwoLinesHigh();
    void newCustomerFromTheListOpensItsPage();
};

namespace {

// The records overlap on purpose: 555 occurs in the phones of both John and Mary, and smith in
// both Smith and Smithers, so a search that accepts any one word would show too many. Customer 3
// has no name at all and is listed as "Customer #3".
QList<Customer> searchBook()
{
    return {
        customer(1, QStringLiteral("John"), QStringLiteral("Smith"), QStringLiteral("555-0101"),
                 QStringLiteral("john@example.com"), QStringLiteral("12 Oak Street\nSpringfield")),
        customer(2, QStringLiteral("Mary"), QStringLiteral("Jones"), QStringLiteral("777-5550")),
        customer(3, QString(), QString()),
        customer(4, QString(), QStringLiteral("Smithers"), QStringLiteral("123")),
    };
}

// The name column as the user sees it, in the table's sorted order.
QStringList names(const CustomersPage& page)
{
    return shownColumn(page.table()->proxy(), 0);
}

} // namespace

void TestCustomers::listSearch_data()
{
    // The expected names are in alphabetical order, because listSearch sorts what it finds before
    // comparing. A new row must keep to that, whatever order the page itself uses.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty query lists everyone")
        << QString() << QStringList{"Customer #3", "John Smith", "Mary Jones", "Smithers"};
    // Mary has 555 in 777-5550 but no smith, and Smithers has smith but the phone 123, which
    // leaves John.
    QTest::newRow("words in any order and case") << QStringLiteral("555 SMITH") << QStringList{"John Smith"};
    QTest::newRow("address only, though not a column") << QStringLiteral("oak") << QStringList{"John Smith"};
    QTest::newRow("e-mail") << QStringLiteral("example.com") << QStringList{"John Smith"};
    // John and Smithers match only the first word, Mary only the second, so nobody is left.
    QTest::newRow("every word must match") << QStringLiteral("smith 777") << QStringList{};
    QTest::newRow("the fallback name") << QStringLiteral("customer #3") << QStringList{"Customer #3"};
    QTest::newRow("runs of blanks") << QStringLiteral("  smith   ") << QStringList{"John Smith", "Smithers"};
}

void TestCustomers::listSearch()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    CustomersRig rig;
    rig.setRecords(searchBook(), {});
    CustomersPage page(rig.services());
    // Attached before the search text is set, so it checks the proxy's signals and indexes while
    // rows are filtered out, and reports any inconsistency as a test failure.
    QAbstractItemModelTester tester(page.table()->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    page.searchBox()->setText(query);

    QStringList shown;
    for (const CustomerRow& row : shownRows(page))
        shown << customerName(row.customer);
    // Makes the comparison independent of the table's sorting, which listSortsByLastThenFirstName
    // covers.
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, expected);
}

void TestCustomers::listSortsByLastThenFirstName()
{
    CustomersRig rig;
    // Adams and adams must count as the same last name for the first name to decide between Bob
    // and Zoe; a case-sensitive comparison would put Zoe Adams first. Cy has no last name and
    // comes before everyone.
    rig.setRecords({customer(1, QStringLiteral("Zoe"), QStringLiteral("Adams")),
                    customer(2, QStringLiteral("Al"), QStringLiteral("Baker")),
                    customer(3, QStringLiteral("Bob"), QStringLiteral("adams")),
                    customer(4, QStringLiteral("Cy"), QString())},
                   {});
    CustomersPage page(rig.services());
    QAbstractItemModelTester tester(page.table()->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Nothing has set a sort yet, so this is the order the page opens with.
    QCOMPARE(page.table()->sortColumn(), 0);
    QCOMPARE(names(page), (QStringList{"Cy", "Bob adams", "Zoe Adams", "Al Baker"}));
    QVERIFY(!page.table()->isColumnSortable(1)); // Phone
    for (int column : {0, 2, 3, 4})
        QVERIFY(page.table()->isColumnSortable(column));
}

void TestCustomers::listCountsOnlyOwnedVehicles()
{
    CustomersRig rig;
    QList<Vehicle> vehicles;
    for (int i = 0; i < 10; ++i)
        vehicles << vehicle(100 + i, 1, 2010, QStringLiteral("Ford"));
    for (int i = 0; i < 9; ++i)
        vehicles << vehicle(200 + i, 2, 2010, QStringLiteral("Ford"));
    // A vehicle without an owner must not raise anyone's count, nor upset the counting.
    vehicles << vehicle(300, std::nullopt, 2010, QStringLiteral("Kia"));
    rig.setRecords({customer(1, QStringLiteral("Ten"), QStringLiteral("A")),
                    customer(2, QStringLiteral("Nine"), QStringLiteral("B")),
                    customer(3, QStringLiteral("None"), QStringLiteral("C"))},
                   vehicles);
    CustomersPage page(rig.services());
    page.table()->setSort(3, Qt::AscendingOrder);
    // Counted by value, not as text ("10" after "9").
    QCOMPARE(shownColumn(page.table()->proxy(), 3), (QStringList{"0", "9", "10"}));
    // The arrow comes with the header text, so looking up this column by its plain title would
    // fail while it is sorted.
    QCOMPARE(page.table()->proxy()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Vehicles ▲"));

    // A vehicle that changes hands changes both counts at once.
    QList<Vehicle> moved = rig.state().vehicles.toList();
    // The first vehicle belongs to customer 1, so the counts go from 10, 9 and 0 to 9, 9 and 1.
    // The change is made on a copy and only the vehicles are patched, so the list has to recount
    // although no customer changed.
    moved[0].customer_id = 3;
    StatePatch p;
    p.vehicles = moved;
    rig.store.update(p);
    QCOMPARE(shownColumn(page.table()->proxy(), 3), (QStringList{"1", "9", "9"}));
}

void TestCustomers::emptyListSaysWhy()
{
    CustomersRig rig;
    CustomersPage page(rig.services());
    // The page is built on an empty state; the same page then has to change its message once there
    // is a customer that the search hides.
    QCOMPARE(page.emptyState()->title(), QStringLiteral("No customers yet"));
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee"))}, {});
    page.searchBox()->setText(QStringLiteral("zzz"));
    QCOMPARE(page.table()->proxy()->rowCount(), 0);
    QCOMPARE(page.emptyState()->title(), QStringLiteral("No matches"));
}

void TestCustomers::customerWorkOrders()
{
    CustomersRig rig;
    // An order belongs to a customer through its vehicle's owner or through its own customer id.
    // For Ann, 100 qualifies by the car alone, 101 by the id alone and 102 by both, while 103 has
    // neither link.
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee")),
                    customer(2, QStringLiteral("Bo"), QStringLiteral("Ray"))},
                   {vehicle(10, 1, 2015, QStringLiteral("Honda")), vehicle(20, 2, 2018, QStringLiteral("Kia"))},
                   {workOrder(100, 10, 200),
                    workOrder(101, 20, 300, 1),  // on Bo's car, but written for Ann
                    workOrder(102, 10, 50, 1),   // on Ann's car and for Ann: once
                    workOrder(103, 20, 999, 2)}); // Bo's alone
    QList<qint64> ids;
    // The leading :: is needed because this test method has the same name as the function under
    // test and would hide it.
    for (const WorkOrder& order : ::customerWorkOrders(rig.state(), 1))
        ids << order.id;
    QCOMPARE(ids, (QList<qint64>{100, 101, 102}));
    // 200 + 300 + 50 = 550; counting order 102 twice would give 4 orders and $600.00.
    QCOMPARE(workOrdersSummary(::customerWorkOrders(rig.state(), 1)), QStringLiteral("3 · $550.00 total"));
    QCOMPARE(customerVehicles(rig.state(), 1).size(), 1);
}

void TestCustomers::detailPageShowsRelationsAndFollowsTheState()
{
    CustomersRig rig;
    Vehicle foreign = vehicle(20, 2, 2018, QStringLiteral("Kia"), QStringLiteral("Soul"));
    WorkOrder forAnn = workOrder(101, 20, 1000, 1, QStringLiteral("2025-03-05T15:00:00Z"));
    // These differ from vehicle 20, a 2018 Kia Soul, so the table shows which source it used: the
    // order's own fields must win. Order 100 has none and falls back to its vehicle, the 2015
    // Honda Fit.
    forAnn.year = 2009;
    forAnn.make = QStringLiteral("Dodge");
    forAnn.model = QStringLiteral("Ram");
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("555"))},
                   {vehicle(10, 1, 2015, QStringLiteral("Honda"), QStringLiteral("Fit")), foreign},
                   {workOrder(100, 10, 250, std::nullopt, QStringLiteral("2025-01-02T10:00:00Z")), forAnn});
    CustomerPage page(rig.services(), 1);
    QVERIFY(page.isShowingCustomer());
    QCOMPARE(page.title(), QStringLiteral("Ann Lee"));
    QCOMPARE(page.workOrdersRow()->value(), QStringLiteral("2 · $1,250.00 total"));
    // The Kia is left out: an order for Ann on that car does not make it her vehicle.
    QCOMPARE(page.vehiclesModel()->rowCount(), 1);

    // Newest first; the work order on somebody else's car reads its own vehicle.
    const QAbstractItemModel* orders = page.ordersTable()->proxy();
    QCOMPARE(shownColumn(orders, 2), (QStringList{"2009 Dodge Ram", "2015 Honda Fit"}));
    QVERIFY(!page.ordersTable()->isColumnSortable(0));
    QVERIFY(page.ordersTable()->isColumnSortable(1));

    // The row number counts in the source model, not in the sorted view. The view starts with
    // order 101 from March, yet row 0 opens order 100, which comes first in the state.
    page.ordersTable()->openRequested(0);
    QCOMPARE(rig.navigation.top(), std::optional(Route::workOrder(100)));

    // An edit made elsewhere shows at once.
    rig.outbox->saveCustomer(customer(1, QStringLiteral("Ann"), QStringLiteral("Lee-Park")));
    QCOMPARE(page.title(), QStringLiteral("Ann Lee-Park"));

    // The page is never shown, so isVisible() would be false for every button; isHidden() tells
    // whether the page itself hid it.
    QCOMPARE(page.deleteButton()->isHidden(), false); // admin
    rig.outbox->deleteRecord(QStringLiteral("customer"), 1, QStringLiteral("Ann Lee-Park"));
    // The page outlives its record: with customer 1 gone from the state it falls back to a neutral
    // title and offers no editing.
    QVERIFY(!page.isShowingCustomer());
    QCOMPARE(page.title(), QStringLiteral("Customer"));
    QVERIFY(page.editButton()->isHidden());
}

void TestCustomers::deletingLeavesVehiclesInTheState()
{
    CustomersRig rig(QStringLiteral("service_writer"));
    Vehicle car = vehicle(10, 1, 2015, QStringLiteral("Honda"));
    car.customer_name = QStringLiteral("Ann Lee");
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee"))}, {car});
    // Gives the deletion a page to leave; the empty stack at the end shows that this entry was
    // removed.
    rig.navigation.push(Route::customer(1));
    {
        CustomerPage page(rig.services(), 1);
        QVERIFY(page.deleteButton()->isHidden()); // only an administrator deletes
    }
    // Only the user is patched, so the records stay. The next page is built after the change and
    // therefore starts with the administrator's rights.
    rig.store.update({.user = std::optional(SessionUser{1, QStringLiteral("Ada"), QStringLiteral("admin")})});
    CustomerPage page(rig.services(), 1);
    QVERIFY(!page.deleteButton()->isHidden());

    QString asked;
    // Answers the confirmation in place of the user, so the click below runs through without a
    // dialog waiting for input, and keeps the title to check that the customer is named.
    ConfirmDialog::setAskerForTests([&asked](const ConfirmDialog::Options& options) {
        asked = options.title;
        return true;
    });
    page.deleteButton()->click();
    QCOMPARE(asked, QStringLiteral("Delete Ann Lee?"));
    QVERIFY(rig.state().customers.isEmpty());
    // The car stays although its owner is gone; deleting a customer must not take vehicles along.
    QCOMPARE(rig.state().vehicles.size(), 1);
    QCOMPARE(rig.state().pending.last().summary, QStringLiteral("Delete customer Ann Lee"));
    QVERIFY(rig.navigation.stack().isEmpty());
}

// Either name is enough to save, but blanks don't count as a name.
void TestCustomers::saveEnabling_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing") << QString() << QString() << false;
    QTest::newRow("blanks only") << QStringLiteral("  ") << QStringLiteral(" ") << false;
    QTest::newRow("first name") << QStringLiteral("Ann") << QString() << true;
    QTest::newRow("last name") << QString() << QStringLiteral("Lee") << true;
}

void TestCustomers::saveEnabling()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(bool, enabled);
    CustomersRig rig;
    CustomerFormDialog dialog(rig.services());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Customer"));
    // Checked before typing, so that a disabled button afterwards can't be mistaken for one that
    // was never updated.
    QVERIFY(!dialog.saveButton()->isEnabled());
    QTest::keyClicks(dialog.firstNameField(), first);
    QTest::keyClicks(dialog.lastNameField(), last);
    QCOMPARE(dialog.saveButton()->isEnabled(), enabled);

    // Enter in a one-line field submits under the same rule.
    dialog.show();
    QTest::keyClick(dialog.lastNameField(), Qt::Key_Return);
    // With saving disabled, Enter must queue nothing; otherwise it queues exactly one create,
    // which stays in pending for lack of a sync pass.
    QCOMPARE(rig.state().pending.size(), enabled ? 1 : 0);
}

void TestCustomers::namesAreSentAsTypedAndBlanksAsNull()
{
    CustomersRig rig;
    CustomerFormDialog dialog(rig.services());
    QList<Customer> saved;
    connect(&dialog, &CustomerFormDialog::saved, this, [&saved](const Customer& c) { saved << c; });
    // The blanks at the inner ends show whether names are trimmed: they must reach the body
    // unchanged, unlike the blank-only optional fields below.
    QTest::keyClicks(dialog.firstNameField(), QStringLiteral("Ann "));
    QTest::keyClicks(dialog.lastNameField(), QStringLiteral(" Lee"));
    QTest::keyClicks(dialog.phoneField(), QStringLiteral("   "));
    QTest::keyClicks(dialog.emailField(), QStringLiteral("  "));
    dialog.addressField()->setPlainText(QStringLiteral(" \n "));
    dialog.saveButton()->click();

    QCOMPARE(saved.size(), 1);
    // A record the server hasn't numbered yet gets a negative local id, here the first one, -1.
    QCOMPARE(saved.first().id, -1);
    const OutboxEntry entry = rig.state().pending.first();
    QCOMPARE(entry.action, QStringLiteral("create"));
    // Three spaces: one from the end of "Ann ", one as separator and one from the start of " Lee".
    QCOMPARE(entry.summary, QStringLiteral("New customer Ann   Lee"));
    QCOMPARE(entry.body.value("first_name").toString(), QStringLiteral("Ann "));
    QCOMPARE(entry.body.value("last_name").toString(), QStringLiteral(" Lee"));
    // Spaces, and even a line break in the address, count as no value. The key is passed as the
    // message so that a failure names its field.
    for (const char* key : {"phone", "email", "address"})
        QVERIFY2(entry.body.value(QLatin1String(key)).isNull(), key);
    QCOMPARE(rig.state().customers.first().id, -1);
    QVERIFY(dialog.result() == QDialog::Accepted);

    // Editing keeps the id and queues into the waiting create.
    CustomerFormDialog edit(rig.services(), rig.state().customers.first());
    QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Customer"));
    QCOMPARE(edit.firstNameField()->text(), QStringLiteral("Ann "));
    edit.phoneField()->clear();
    QTest::keyClicks(edit.phoneField(), QStringLiteral("555-0101"));
    edit.submit();
    // Still one entry: the phone went into the body of the waiting create, as the server has no
    // record -1 that a separate update could address.
    QCOMPARE(rig.state().pending.size(), 1);
    QCOMPARE(rig.state().pending.first().body.value("phone").toString(), QStringLiteral("555-0101"));
}

void TestCustomers::malformedEmailKeepsTheFormOpen()
{
    CustomersRig rig;
    CustomerFormDialog dialog(rig.services());
    // The dialog must be shown for the isVisible() checks below to mean anything, as a child of a
    // hidden window is never visible.
    dialog.show();
    QTest::keyClicks(dialog.lastNameField(), QStringLiteral("Lee"));
    QTest::keyClicks(dialog.emailField(), QStringLiteral("lee@"));
    // The name alone would allow saving, so it is the address "lee@" that stops this submit.
    dialog.submit();
    QVERIFY(rig.state().pending.isEmpty());
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.emailNotice()->isVisible());

    // Typing continues behind "lee@" and ends in a blank. The queued value has no blank, so the
    // e-mail is trimmed, which names are not.
    QTest::keyClicks(dialog.emailField(), QStringLiteral("example.com "));
    dialog.submit();
    QCOMPARE(rig.state().pending.size(), 1);
    QCOMPARE(rig.state().pending.first().body.value("email").toString(), QStringLiteral("lee@example.com"));
}

// Two address lines show without scrolling, a third scrolls: the field is two lines high
// with the application's own paddings, not a tall box.
void TestCustomers::addressIsTwoLinesHigh()
{
    qApp->setStyleSheet(Theme::applicationStyleSheet());
    // The style sheet belongs to the whole application, and a failing QVERIFY returns early, so a
    // guard resets it for the following tests. Declared before the rig and the dialog, it runs
    // after both are destroyed.
    const auto plain = qScopeGuard([] { qApp->setStyleSheet({}); });
    CustomersRig rig;
    CustomerFormDialog dialog(rig.services());
    dialog.show();
    // Sizes are only meaningful once the window is laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPlainTextEdit* address = dialog.addressField();
    // Two lines of text plus frame and paddings must stay below the height of four lines.
    QVERIFY(address->height() < 4 * address->fontMetrics().lineSpacing());

    address->setPlainText(QStringLiteral("12 Elm Street\nSpringfield"));
    // Lets pending layout work finish before the scroll range is read; a maximum of 0 means that
    // all the text fits.
    QApplication::processEvents();
    QCOMPARE(address->verticalScrollBar()->maximum(), 0);
    address->appendPlainText(QStringLiteral("IL 62701"));
    QApplication::processEvents();
    QVERIFY(address->verticalScrollBar()->maximum() > 0);
}

void TestCustomers::newCustomerFromTheListOpensItsPage()
{
    CustomersRig rig;
    CustomersPage page(rig.services());
    page.newButton()->click();
    // The form is a child of the page and click() has already returned, so it is opened without
    // blocking; a modal loop would hang the test on the line above.
    auto* dialog = page.findChild<CustomerFormDialog*>();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->firstNameField(), QStringLiteral("Ann"));
    dialog->saveButton()->click();

    // No server answered anything: the page opens on the local id at once.
    QCOMPARE(rig.navigation.top(), std::optional(Route::customer(-1)));
    QCOMPARE(page.model()->rowCount(), 1);
    // A second page opened on the local id, kept open to see what happens when that id is
    // replaced.
    CustomerPage detail(rig.services(), -1);
    QVERIFY(detail.isShowingCustomer());
    QCOMPARE(rig.fake.calls.size(), 0);

    // Once the server accepts the create, the open page follows the record to its new id.
    rig.outbox->replaceLocalId(QStringLiteral("customer"), -1, 41);
    QVERIFY(detail.isShowingCustomer());
    // A missing last name leaves no trailing space in the title.
    QCOMPARE(detail.title(), QStringLiteral("Ann"));
}

// The test class is declared in this source file with Q_OBJECT, so its moc output has to be
// included here as well, after the class; without it the program would not link.
TAVREL_WIDGET_TEST_MAIN(TestCustomers)
#include "tst_customers.moc"
