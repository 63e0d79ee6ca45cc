// Declined work: the screen's rules, and the screen and its mark-done dialog against a stub server.

#include "testmain.h"
#include "customersrig.h"

#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/loadingpanel.h"
#include "core/widgets/searchbox.h"
#include "customers/declinedcells.h"
#include "customers/declineddonedialog.h"
#include "customers/declinedpage.h"
#include "customers/declinedrules.h"
#include "customers/declinedtext.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// Sets three fields and leaves the rest at their defaults, so each test adds the vehicle, customer
// or order fields it checks.
DeclinedItem item(qint64 id, const QString& name, double estimate = 0)
{
    DeclinedItem i;
    i.id = id;
    i.name = name;
    i.estimate = estimate;
    return i;
}

// Without a number the order is labelled by its id, as "#55" in doneChoices. The default date is
// what shows as "Mar 5, 2025" in the choice labels.
WorkOrder order(qint64 id, std::optional<qint64> vehicleId, std::optional<QString> number = std::nullopt,
                const QString& createdAt = QStringLiteral("2025-03-05T15:00:00Z"))
{
    WorkOrder w = workOrder(id, vehicleId, 0, std::nullopt, createdAt);
    w.order_number = number;
    return w;
}

// Three items as the server sends them, newest decision first; their ids are 7, 8 and 9.
QJsonArray threeItems()
{
    // The array runs 7, 8, 9, while the decision dates run April (9), March (7), February (8). A
    // table that shows 9, 7, 8 has therefore sorted the rows itself. The items also differ in
    // shape: the estimate of 7 is a string and its order number is null, and 8 has no year, no
    // recommendation and a null customer.
    return {
        QJsonObject{{"id", 7}, {"name", "Brake pads"}, {"recommendation", "Replace front"}, {"estimate", "180.5"},
                    {"decided_at", "2025-03-05T15:00:00Z"}, {"work_order_id", 41}, {"order_number", QJsonValue::Null},
                    {"vehicle_id", 10}, {"year", 2018}, {"make", "Honda"}, {"model", "Civic"}, {"customer_id", 1},
                    {"customer_name", "Ada Lovelace"}, {"customer_phone", "555-0100"}},
        QJsonObject{{"id", 8}, {"name", "Wiper blades"}, {"estimate", 24}, {"decided_at", "2025-02-01T15:00:00Z"},
                    {"work_order_id", 30}, {"order_number", "R-1030"}, {"vehicle_id", 11}, {"make", "Ford"},
                    {"customer_name", QJsonValue::Null}},
        QJsonObject{{"id", 9}, {"name", "Air filter"}, {"recommendation", "Dirty"}, {"estimate", 45},
                    {"decided_at", "2025-04-10T15:00:00Z"}, {"work_order_id", 50}, {"order_number", "R-1050"},
                    {"vehicle_id", 10}, {"year", 2018}, {"make", "Honda"}, {"model", "Civic"},
                    {"customer_name", "Ada Lovelace"}, {"customer_phone", "555-0100"}},
    };
}

// Answers the list with `items` less those the client has marked done since, as the server does.
void serveItems(CustomersRig& rig, const QJsonArray& items)
{
    // The lambda outlives this call, so it holds a pointer to the stub and its own copy of the
    // items. The rig has to live as long as the stub can be asked.
    FakeServer* fake = &rig.fake;
    // The list is worked out anew for each request from the log of calls, so no separate record of
    // done items is needed.
    fake->declinedAnswer = [fake, items] {
        QJsonArray left;
        for (const QJsonValue& i : items) {
            const QString resolve = QStringLiteral("/inspections/results/%1/resolve").arg(i[QStringLiteral("id")].toInteger());
            // A resolve call counts by its path alone, whatever answer it got. After a refused
            // resolve, a fresh read would thus already leave the item out.
            const bool done = std::any_of(fake->calls.cbegin(), fake->calls.cend(),
                                          [&](const ServerCall& call) { return call.path == resolve; });
            if (!done)
                left.append(i);
        }
        return QHttpServerResponse(left);
    };
}

// The client shows the text under "error" to the user, so tests compare the message on screen with
// the one given here.
QHttpServerResponse refusal(const QString& message, QHttpServerResponder::StatusCode status)
{
    return QHttpServerResponse(QJsonObject{{"error", message}}, status);
}

// Shows the page and waits for its first read of the list.
void showAndLoad(DeclinedPage& page)
{
    // The spy has to exist before show(), which starts the read; wait() then runs the event loop
    // until the answer is in. The signal also comes after a failed read, so failedLoads can use
    // this helper too.
    QSignalSpy loaded(&page, &DeclinedPage::loadFinished);
    page.resize(1300, 700);
    page.show();
    // A failed check returns from this helper alone: the test is marked as failed, but the calling
    // function goes on.
    QVERIFY(loaded.wait(5000));
}

// The ids of the rows in the order the table shows them.
QList<qint64> shownIds(const DeclinedPage& page)
{
    // The proxy holds the sorted and filtered rows and the model the unsorted ones, so each
    // visible row is mapped back to the model before its id is read.
    const TableSortProxy* proxy = page.table()->proxy();
    QList<qint64> ids;
    for (int row = 0; row < proxy->rowCount(); ++row)
        ids << page.model()->row(proxy->mapToSource(proxy->index(row, 0)).row()).id;
    return ids;
}

// Gives the row in the model, which is what markDone() takes and which sorting does not change.
// The result is -1 for an id that is not in the list.
int modelRowOf(const DeclinedPage& page, qint64 id)
{
    for (int row = 0; row < page.model()->rowCount(); ++row) {
        if (page.model()->row(row).id == id)
            return row;
    }
    return -1;
}

// The view works with proxy indexes, so this is the form that visualRect() and setCurrentIndex()
// need. An item hidden by the search has no proxy row and gives an invalid index.
QModelIndex viewIndex(const DeclinedPage& page, qint64 id, int column)
{
    const QModelIndex source = page.model()->index(modelRowOf(page, id), column);
    return page.table()->proxy()->mapFromSource(source);
}

QStringList choiceLabels(const QList<DoneChoice>& choices)
{
    QStringList labels;
    for (const DoneChoice& choice : choices)
        labels << choice.label;
    return labels;
}

} // namespace

using Items = QList<DeclinedItem>;
using Orders = QList<WorkOrder>;
using Ids = QList<qint64>;

// Qt Test runs the private slots in the order they are declared and feeds each test from the slot
// of the same name ending in _data. The first three tests call the rules directly; the others
// build a rig and a page of their own for each data row, so no state passes between rows.
class TestDeclined : public QObject {
    Q_OBJECT
private slots:
    void itemTexts_data();
    void itemTexts();
    void doneChoices_data();
    void doneChoices();
    void subtitleCountsWhatPassesTheSearch_data();
    void subtitleCountsWhatPassesTheSearch();

    void loadsAndListsOnShow();
    void tableOrder_data();
    void tableOrder();
    void searchNarrowsTableAndSubtitle();
    void rowActions_data();
    void rowActions();
    void markDonePostsAndReloads_data();
    void markDonePostsAndReloads();
    void refusedMarkDoneKeepsTheItem_data();
    void refusedMarkDoneKeepsTheItem();
    void failedLoads_data();
    void failedLoads();
};

void TestDeclined::itemTexts_data()
{
    QTest::addColumn<DeclinedItem>("item");
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<QString>("ro");
    QTest::addColumn<QString>("recommendation");

    // The order number wins over the work order id: the text is "#R-1001" although the id 41 is
    // set as well. The recommendation brings its own dash, so it can be put straight after the
    // name.
    DeclinedItem full = item(1, QStringLiteral("Brake pads"));
    full.year = 2018;
    full.make = QStringLiteral("Honda");
    full.model = QStringLiteral("Civic");
    full.order_number = QStringLiteral("R-1001");
    full.work_order_id = 41;
    full.recommendation = QStringLiteral("Replace front");
    QTest::newRow("everything") << full << "2018 Honda Civic" << "#R-1001" << " — Replace front";

    // A year of 0 and an empty make count as missing and leave no stray space, so the vehicle is
    // just "Transit". With no order number the id 30 stands in.
    DeclinedItem bare = item(2, QStringLiteral("Wipers"));
    bare.year = 0;
    bare.make = QString();
    bare.model = QStringLiteral("Transit");
    bare.work_order_id = 30;
    QTest::newRow("year 0, empty make, no order number, no recommendation") << bare << "Transit" << "#30" << "";

    // Here the optional order number has a value, but an empty one, and must still fall back to
    // the id 52. A recommendation of blanks gives no suffix at all, not a lone dash.
    DeclinedItem blankNumber = item(3, QStringLiteral("Belt"));
    blankNumber.order_number = QString();
    blankNumber.work_order_id = 52;
    blankNumber.recommendation = QStringLiteral("  ");
    QTest::newRow("empty order number, blank recommendation") << blankNumber << "" << "#52" << "";
}

void TestDeclined::itemTexts()
{
    QFETCH(DeclinedItem, item);
    QFETCH(QString, vehicle);
    QFETCH(QString, ro);
    QFETCH(QString, recommendation);
    QCOMPARE(declinedVehicleText(item), vehicle);
    QCOMPARE(declinedRoText(item), ro);
    QCOMPARE(declinedRecommendationSuffix(item), recommendation);
}

void TestDeclined::doneChoices_data()
{
    QTest::addColumn<std::optional<qint64>>("vehicleId");
    QTest::addColumn<Orders>("orders");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<Ids>("ids");   // 0 for "Not on a work order"
    QTest::addColumn<int>("preselected");

    // In the first row, order 41 drops out as the item's own and order 6 as another vehicle's.
    // Orders 60 and 55 keep the order they came in although 55 is newer, so 60 lands at index 1
    // and is preselected.
    const QString none = QStringLiteral("Not on a work order");
    // The item was declined on work order 41 of vehicle 10.
    QTest::newRow("the vehicle's other orders, in the state's order")
        << std::optional<qint64>(10)
        << Orders{order(60, 10, QStringLiteral("R-1060")), order(41, 10, QStringLiteral("R-1041")), order(6, 11),
                  order(55, 10, std::nullopt, QStringLiteral("2025-04-01T15:00:00Z"))}
        << QStringList{none, "#R-1060 · Mar 5, 2025", "#55 · Apr 1, 2025"} << Ids{0, 60, 55} << 1;
    QTest::newRow("no other order of the vehicle: only none, chosen")
        << std::optional<qint64>(10) << Orders{order(41, 10), order(6, 11)} << QStringList{none} << Ids{0} << 0;
    // A negative id marks an order the server does not know yet, so -3 is left out although its
    // vehicle matches.
    QTest::newRow("an order not yet on the server is not offered")
        << std::optional<qint64>(10) << Orders{order(-3, 10), order(41, 10)} << QStringList{none} << Ids{0} << 0;
    // Order 70 has no vehicle either. Two missing vehicle ids must not count as a match, or the
    // item would be offered unrelated orders.
    QTest::newRow("an item without a vehicle offers no order")
        << std::optional<qint64>() << Orders{order(70, std::nullopt), order(71, 10)} << QStringList{none} << Ids{0}
        << 0;
}

void TestDeclined::doneChoices()
{
    QFETCH(std::optional<qint64>, vehicleId);
    QFETCH(Orders, orders);
    QFETCH(QStringList, labels);
    QFETCH(Ids, ids);
    QFETCH(int, preselected);
    DeclinedItem declined = item(7, QStringLiteral("Brake pads"));
    declined.work_order_id = 41;
    declined.vehicle_id = vehicleId;

    const QList<DoneChoice> choices = declinedDoneChoices(RecordList<WorkOrder>(orders), declined);
    QCOMPARE(choiceLabels(choices), labels);
    // Choices without an order become 0 here, so the ids can be compared as one plain list.
    Ids chosenIds;
    for (const DoneChoice& choice : choices)
        chosenIds << choice.workOrderId.value_or(0);
    QCOMPARE(chosenIds, ids);
    // In the id list a real id of 0 would look the same as no order, so the first choice is
    // checked for holding no id at all.
    QVERIFY(!choices.first().workOrderId.has_value());
    QCOMPARE(preselectedDoneChoice(choices), preselected);
}

void TestDeclined::subtitleCountsWhatPassesTheSearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("subtitle");

    // The sum is 1180.50 + 24 + 45 = 1249.50.
    QTest::newRow("everything") << "" << "3 items · $1,249.50 not yet done";
    QTest::newRow("one match reads in the singular") << "pads" << "1 item · $1,180.50 not yet done";
    // Each word may match in a different field: "civic" is found in the model and "ada" in the
    // customer name. That fits the pads and the filter, 1180.50 + 45 = 1225.50.
    QTest::newRow("words in any order, any case") << "CIVIC ada" << "2 items · $1,225.50 not yet done";
    QTest::newRow("recommendation") << "dirty" << "1 item · $45.00 not yet done";
    // "555" occurs nowhere but in the phone number of the pads, so a match here would mean the
    // phone had joined the searched fields. Zero items read in the plural.
    QTest::newRow("the phone is not searched") << "555" << "0 items · $0.00 not yet done";
}

void TestDeclined::subtitleCountsWhatPassesTheSearch()
{
    QFETCH(QString, query);
    QFETCH(QString, subtitle);
    DeclinedItem pads = item(7, QStringLiteral("Brake pads"), 1180.5);
    pads.make = QStringLiteral("Honda");
    pads.model = QStringLiteral("Civic");
    pads.customer_name = QStringLiteral("Ada Lovelace");
    pads.customer_phone = QStringLiteral("555-0100");
    DeclinedItem wipers = item(8, QStringLiteral("Wiper blades"), 24);
    wipers.make = QStringLiteral("Ford");
    DeclinedItem filter = item(9, QStringLiteral("Air filter"), 45);
    filter.recommendation = QStringLiteral("Dirty");
    filter.model = QStringLiteral("Civic");
    filter.customer_name = QStringLiteral("Ada Lovelace");

    QCOMPARE(declinedSubtitle(declinedTotals({pads, wipers, filter}, query)), subtitle);
}

void TestDeclined::loadsAndListsOnShow()
{
    CustomersRig rig;
    serveItems(rig, threeItems());
    DeclinedPage page(rig.services());
    QVERIFY(rig.fake.calls.isEmpty());   // nothing is read before the screen shows
    // Unlike showAndLoad(), this test keeps the steps apart so that it can look at the page
    // between show() and the answer.
    QSignalSpy loaded(&page, &DeclinedPage::loadFinished);
    page.resize(1300, 700);
    page.show();
    // The event loop has not been run since show(), so the answer cannot have been handled yet and
    // the loading panel must be in front.
    QCOMPARE(page.findChild<QStackedWidget*>()->currentWidget(), page.loadingPanel());
    QVERIFY(page.subtitle().isEmpty());
    QVERIFY(loaded.wait(5000));

    // Showing the page must cause exactly one read, not one for each event that comes with
    // showing.
    QCOMPARE(rig.fake.calls.size(), 1);
    QCOMPARE(rig.fake.calls.first().path, QStringLiteral("/inspections/declined"));
    QCOMPARE(page.findChild<QStackedWidget*>()->currentWidget(), page.table());
    QVERIFY(page.errorBar()->isHidden());
    // The sum is 180.50 + 24 + 45 = 249.50, which also proves that the estimate sent as the string
    // "180.5" is read as a number.
    QCOMPARE(page.subtitle(), QStringLiteral("3 items · $249.50 not yet done"));
    // The arrow is part of the header text and marks the column sorted at the start, newest first.
    QCOMPARE(page.table()->proxy()->headerData(DeclinedPage::DeclinedColumn, Qt::Horizontal).toString(),
             QStringLiteral("Declined ▼"));

    // One row through every column, as a reader of the table meets it.
    const auto cell = [&](qint64 id, int column, int role = Qt::DisplayRole) {
        return viewIndex(page, id, column).data(role).toString();
    };
    QCOMPARE(cell(7, DeclinedPage::ItemColumn), QStringLiteral("Brake pads"));
    // The display text holds the name alone and the detail role the part that follows it. The
    // accessible text joins the two, so a screen reader gets the whole cell.
    QCOMPARE(cell(7, DeclinedPage::ItemColumn, DeclinedCellDelegate::DetailRole), QStringLiteral(" — Replace front"));
    QCOMPARE(cell(7, DeclinedPage::ItemColumn, Qt::AccessibleTextRole), QStringLiteral("Brake pads — Replace front"));
    // Without a recommendation the accessible text ends at the name, with no dash after it.
    QCOMPARE(cell(8, DeclinedPage::ItemColumn, Qt::AccessibleTextRole), QStringLiteral("Wiper blades"));
    QCOMPARE(cell(7, DeclinedPage::CustomerColumn), QStringLiteral("Ada Lovelace"));
    QCOMPARE(cell(7, DeclinedPage::CustomerColumn, DeclinedCellDelegate::DetailRole), QStringLiteral("555-0100"));
    // The customer cell joins its two parts with a comma, where the item cell uses the dash that
    // comes with the recommendation.
    QCOMPARE(cell(7, DeclinedPage::CustomerColumn, Qt::AccessibleTextRole), QStringLiteral("Ada Lovelace, 555-0100"));
    QCOMPARE(cell(7, DeclinedPage::VehicleColumn), QStringLiteral("2018 Honda Civic"));
    QCOMPARE(cell(7, DeclinedPage::DeclinedColumn), QStringLiteral("Mar 5, 2025"));
    // The order number of item 7 is null in the answer, so its work order id 41 is shown.
    QCOMPARE(cell(7, DeclinedPage::RoColumn), QStringLiteral("#41"));
    QCOMPARE(cell(8, DeclinedPage::RoColumn), QStringLiteral("#R-1030"));
    QCOMPARE(cell(7, DeclinedPage::EstimateColumn), QStringLiteral("$180.50"));
    QCOMPARE(cell(7, DeclinedPage::MarkDoneColumn), QStringLiteral("Mark done…"));
    QVERIFY(rig.state().online);
}

void TestDeclined::tableOrder_data()
{
    QTest::addColumn<QList<int>>("headerClicks");
    QTest::addColumn<Ids>("order");

    QTest::newRow("newest decision first at the start") << QList<int>{} << Ids{9, 7, 8};
    // By name the order is Air filter, Brake pads, Wiper blades, which happens to equal the
    // starting order 9, 7, 8.
    QTest::newRow("item") << QList<int>{DeclinedPage::ItemColumn} << Ids{9, 7, 8};
    // Item 8 has no customer and comes first. Items 7 and 9 share a customer and stay in the order
    // the server sent them.
    QTest::newRow("customer, none first") << QList<int>{DeclinedPage::CustomerColumn} << Ids{8, 7, 9};
    // By value the order is 24, 45, 180.50. Sorted as text, "$180.50" would come before "$24.00"
    // and item 7 would lead.
    QTest::newRow("estimate by value") << QList<int>{DeclinedPage::EstimateColumn} << Ids{8, 9, 7};
    QTest::newRow("estimate twice: descending")
        << QList<int>{DeclinedPage::EstimateColumn, DeclinedPage::EstimateColumn} << Ids{7, 9, 8};
    // A click on a column that does not sort must leave the present order as it is, not clear it.
    QTest::newRow("vehicle does not sort") << QList<int>{DeclinedPage::VehicleColumn} << Ids{9, 7, 8};
    QTest::newRow("RO does not sort") << QList<int>{DeclinedPage::RoColumn} << Ids{9, 7, 8};
}

void TestDeclined::tableOrder()
{
    QFETCH(QList<int>, headerClicks);
    QFETCH(Ids, order);
    CustomersRig rig;
    serveItems(rig, threeItems());
    DeclinedPage page(rig.services());
    showAndLoad(page);
    // Emitting the header's signal stands in for a mouse click, so the test does not depend on
    // where the columns lie.
    for (int column : std::as_const(headerClicks))
        emit page.table()->horizontalHeader()->sectionClicked(column);
    QCOMPARE(shownIds(page), order);
}

void TestDeclined::searchNarrowsTableAndSubtitle()
{
    CustomersRig rig;
    serveItems(rig, threeItems());
    DeclinedPage page(rig.services());
    showAndLoad(page);

    // Items 7 and 9 are Hondas, 180.50 + 45 = 225.50. The result is checked without waiting, so
    // the search has to work at once on the loaded list, and it keeps the newest-first order.
    page.searchBox()->setText(QStringLiteral("honda"));
    QCOMPARE(shownIds(page), (Ids{9, 7}));
    QCOMPARE(page.subtitle(), QStringLiteral("2 items · $225.50 not yet done"));
    page.searchBox()->setText(QStringLiteral("wiper"));
    QCOMPARE(page.subtitle(), QStringLiteral("1 item · $24.00 not yet done"));

    page.searchBox()->setText(QStringLiteral("nothing like it"));
    QVERIFY(page.emptyState()->isVisible());
    // This title differs from "Nothing declined", which failedLoads expects when the list itself
    // is empty.
    QCOMPARE(page.emptyState()->title(), QStringLiteral("No matches"));
    page.searchBox()->clear();
    QCOMPARE(shownIds(page), (Ids{9, 7, 8}));
    QVERIFY(!page.emptyState()->isVisible());
}

void TestDeclined::rowActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("dialog");

    QTest::newRow("double-click on the item opens its work order") << "double-click item" << false;
    QTest::newRow("Enter on the item opens its work order") << "enter item" << false;
    QTest::newRow("a click on the button opens the dialog, not the row") << "click button" << true;
    QTest::newRow("Enter on the button's cell opens the dialog") << "enter button" << true;
}

void TestDeclined::rowActions()
{
    QFETCH(QString, action);
    QFETCH(bool, dialog);
    CustomersRig rig;
    serveItems(rig, threeItems());
    DeclinedPage page(rig.services());
    showAndLoad(page);

    SortableTable* table = page.table();
    const bool onButton = action.endsWith(QLatin1String("button"));
    const QModelIndex index = viewIndex(page, 7, onButton ? DeclinedPage::MarkDoneColumn : DeclinedPage::ItemColumn);
    // The rectangle is in viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the table.
    const QRect cell = table->visualRect(index);
    // buttonRect() works from the cell, the label and the font, so the label here has to equal the
    // cell's text for the click to land on the button.
    const QPoint at = onButton
        ? DeclinedCellDelegate::buttonRect(cell, QStringLiteral("Mark done…"), table->font()).center()
        : cell.center();
    if (action.startsWith(QLatin1String("double-click"))) {
        // What a real double-click delivers: a click, then the double-click event.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    } else if (action.startsWith(QLatin1String("click"))) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    } else {
        // The key goes to the table itself and acts on the current cell, so the index must be made
        // current first.
        table->setFocus();
        table->setCurrentIndex(index);
        QTest::keyClick(table, Qt::Key_Return);
    }

    QCOMPARE(page.doneDialog() != nullptr, dialog);
    if (dialog) {
        // A click on the button must not also count as opening the row, so no route may have been
        // pushed.
        QVERIFY(rig.navigation.stack().isEmpty());
        QCOMPARE(page.doneDialog()->item().id, qint64(7));
        QCOMPARE(page.doneDialog()->windowTitle(), QStringLiteral("Mark “Brake pads” as done"));
        page.doneDialog()->reject();
    } else {
        // Item 7 was declined on work order 41, and that id, not the item's own, makes the route.
        QCOMPARE(rig.navigation.top(), std::optional(Route::workOrder(41)));
    }
}

void TestDeclined::markDonePostsAndReloads_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QJsonValue>("workOrderId");

    // A choice of -1 leaves the box alone, so the preselected order 60 is sent. Index 0 is "Not on
    // a work order".
    QTest::newRow("on the preselected work order") << -1 << QJsonValue(60);
    QTest::newRow("not on a work order") << 0 << QJsonValue();
}

void TestDeclined::markDonePostsAndReloads()
{
    QFETCH(int, choice);
    QFETCH(QJsonValue, workOrderId);
    CustomersRig rig;
    // Vehicle 10 has the order the item was declined on (41), one offline (-2) and one more (60).
    rig.setRecords({}, {}, {order(41, 10), order(-2, 10), order(60, 10, QStringLiteral("R-1060"))});
    serveItems(rig, threeItems());
    DeclinedPage page(rig.services());
    showAndLoad(page);

    page.markDone(modelRowOf(page, 7));
    // The dialog goes away during the test. A QPointer turns null when that happens, which the
    // last check relies on.
    QPointer<DeclinedDoneDialog> dialog = page.doneDialog();
    QVERIFY(dialog);
    // The two entries are "Not on a work order" and order 60; 41 is the item's own order and -2 is
    // not on the server.
    QCOMPARE(dialog->workOrderBox()->count(), 2);
    QCOMPARE(dialog->workOrderBox()->currentText(), QStringLiteral("#R-1060 · Mar 5, 2025"));
    if (choice >= 0)
        dialog->workOrderBox()->setCurrentIndex(choice);

    // This spy starts after the first load, so what it catches is the reload that follows the
    // mark-done call.
    QSignalSpy reloaded(&page, &DeclinedPage::loadFinished);
    dialog->doneButton()->click();
    QVERIFY(reloaded.wait(5000));

    // The three calls are the first read, the resolve and the reload, in that order.
    QCOMPARE(rig.fake.calls.size(), 3);
    QCOMPARE(rig.fake.calls.at(1).path, QStringLiteral("/inspections/results/7/resolve"));
    // With no order chosen the body still carries the key, with a null value, so leaving the key
    // out would fail here.
    QCOMPARE(rig.fake.calls.at(1).body, (QJsonObject{{"work_order_id", workOrderId}}));
    QCOMPARE(rig.fake.calls.at(2).path, QStringLiteral("/inspections/declined"));
    // The stub leaves item 7 out because its resolve path is now in the call log. What remains is
    // 24 + 45 = 69.
    QCOMPARE(shownIds(page), (Ids{9, 8}));
    QCOMPARE(page.subtitle(), QStringLiteral("2 items · $69.00 not yet done"));
    QTRY_VERIFY(!dialog);   // closed and gone
}

void TestDeclined::refusedMarkDoneKeepsTheItem_data()
{
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("error");

    QTest::newRow("the server refuses a technician")
        << false << "Only an administrator or service writer can do this.";
    QTest::newRow("offline") << true << "Can't reach the server. Check your internet connection.";
}

void TestDeclined::refusedMarkDoneKeepsTheItem()
{
    QFETCH(bool, offline);
    QFETCH(QString, error);
    CustomersRig rig(QStringLiteral("technician"));
    serveItems(rig, threeItems());
    rig.fake.resolveAnswer = [] {
        return refusal(QStringLiteral("Only an administrator or service writer can do this."),
                       QHttpServerResponder::StatusCode::Forbidden);
    };
    DeclinedPage page(rig.services());
    showAndLoad(page);
    // The list is already loaded by now, so the dead address affects just the mark-done call.
    if (offline)
        rig.store.update({.server = QStringLiteral("http://127.0.0.1:1")});

    page.markDone(modelRowOf(page, 7));
    DeclinedDoneDialog* dialog = page.doneDialog();
    QVERIFY(dialog);
    // The rig holds no work orders here, so the box has nothing else to offer.
    QCOMPARE(dialog->workOrderBox()->currentText(), QStringLiteral("Not on a work order"));
    // submitFinished comes after a failed try as well, so it is the one to wait for; markedDone
    // has to stay silent until the server accepts.
    QSignalSpy finished(dialog, &DeclinedDoneDialog::submitFinished);
    QSignalSpy marked(dialog, &DeclinedDoneDialog::markedDone);
    dialog->doneButton()->click();
    QVERIFY(finished.wait(5000));

    QCOMPARE(marked.size(), 0);
    QCOMPARE(page.doneDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->errorBar()->error(), error);
    // The button has to be usable again after a failure, since the second try below clicks it in
    // the same dialog.
    QVERIFY(dialog->doneButton()->isEnabled());
    // Offline, the resolve never reaches the stub, so its log holds the first read alone. A
    // refusal adds the resolve call and nothing more.
    QCOMPARE(rig.fake.calls.size(), offline ? 1 : 2);   // no reload
    // Item 7 stays because the page keeps the list it has. A reload after the refusal would have
    // dropped it, as the stub goes by the logged path.
    QCOMPARE(shownIds(page), (Ids{9, 7, 8}));

    // Another try that the server takes clears the message and closes the dialog.
    rig.store.update({.server = rig.fake.address()});
    rig.fake.resolveAnswer = [] { return QHttpServerResponse(QJsonObject{{"ok", true}}); };
    // The spies on the dialog stay readable after it closes, so the count of markedDone can be
    // checked after the reload.
    QSignalSpy reloaded(&page, &DeclinedPage::loadFinished);
    dialog->doneButton()->click();
    QVERIFY(reloaded.wait(5000));
    QCOMPARE(marked.size(), 1);
    QCOMPARE(shownIds(page), (Ids{9, 8}));
}

void TestDeclined::failedLoads_data()
{
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("error");

    // The prefix stands before both kinds of failure, the unreachable server and the server's own
    // refusal.
    QTest::newRow("offline at the first visit")
        << false << true << "Needs a connection: Can't reach the server. Check your internet connection.";
    QTest::newRow("a refused refresh keeps the list")
        << true << false << "Needs a connection: The list is not available.";
    QTest::newRow("offline refresh keeps the list")
        << true << true << "Needs a connection: Can't reach the server. Check your internet connection.";
}

void TestDeclined::failedLoads()
{
    QFETCH(bool, loadedBefore);
    QFETCH(bool, offline);
    QFETCH(QString, error);
    CustomersRig rig;
    serveItems(rig, threeItems());
    DeclinedPage page(rig.services());
    if (loadedBefore)
        showAndLoad(page);

    // Nothing listens on port 1: the connection is refused at once.
    if (offline)
        rig.store.update({.server = QStringLiteral("http://127.0.0.1:1")});
    else
        rig.fake.declinedAnswer = [] {
            return refusal(QStringLiteral("The list is not available."), QHttpServerResponder::StatusCode::BadRequest);
        };
    if (loadedBefore) {
        QSignalSpy loaded(&page, &DeclinedPage::loadFinished);
        page.refreshButton()->click();
        QVERIFY(loaded.wait(5000));
    } else {
        showAndLoad(page);
    }

    QVERIFY(page.errorBar()->isVisible());
    QCOMPARE(page.errorBar()->error(), error);
    // The user cannot wave this message away; it stays until a read succeeds, as the end of this
    // test shows.
    QVERIFY(page.errorBar()->dismissButton()->isHidden());
    // After a failed first read the page must still leave the loading panel, even with no rows to
    // show.
    QCOMPARE(page.findChild<QStackedWidget*>()->currentWidget(), page.table());
    // A refusal is still an answer, so the client counts as online; an unreachable server is what
    // turns it offline.
    QCOMPARE(rig.state().online, !offline);
    if (loadedBefore) {
        QCOMPARE(shownIds(page), (Ids{9, 7, 8}));
        QCOMPARE(page.subtitle(), QStringLiteral("3 items · $249.50 not yet done"));
        QVERIFY(!page.emptyState()->isVisible());
    } else {
        // With nothing ever read the subtitle stays blank, because "0 items" would claim a count
        // that is not known.
        QVERIFY(page.subtitle().isEmpty());
        QVERIFY(page.emptyState()->isVisible());
        QCOMPARE(page.emptyState()->title(), QStringLiteral("Nothing declined"));
    }

    // Back online, the next read replaces the list and clears the error.
    rig.store.update({.server = rig.fake.address()});
    // The stub now sends item 8 alone. Seeing just that row proves that a read replaces the old
    // list and does not merge into it.
    serveItems(rig, QJsonArray{threeItems().at(1)});
    QSignalSpy loaded(&page, &DeclinedPage::loadFinished);
    page.refreshButton()->click();
    QVERIFY(loaded.wait(5000));
    QVERIFY(page.errorBar()->isHidden());
    QCOMPARE(shownIds(page), (Ids{8}));
    QCOMPARE(page.subtitle(), QStringLiteral("1 item · $24.00 not yet done"));
}

// The test class is declared in this .cpp file, so the moc output has to be included after it for
// its slots to be found and linked.
TAVREL_WIDGET_TEST_MAIN(TestDeclined)
#include "tst_declined.moc"
