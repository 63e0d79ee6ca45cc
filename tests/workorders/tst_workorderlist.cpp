/*
 * Checks the work order list from its data up to the screen: which orders a tab and a search let
 * through, how state changes reach the table, how columns sort, and what clicks and keys open.
 * Test state comes from shop(), goes into a StateStore, and is then read back through the list
 * model and its sort proxy, mostly by order id. Most tests do this through ListFixture, which puts
 * a shown page on its own store and navigation. Changes go in through StateStore::update(), and
 * the effect is checked straight afterwards, except in the large-list test, where the rows arrive
 * later from a worker.
 */
#include "testmain.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "workorders/workorderlist.h"
#include "workorders/workorderlistfilter.h"
#include "workorders/workorderlistmodel.h"
#include "workorders/workorderlistrow.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <memory>

using Ids = QList<qint64>;
// QTest data columns are stored as QVariants, so the enum must be a known metatype before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(WorkOrderTab)

namespace {

// The signed-in user in shop() has this id whatever the role, so orders 1 and 3 are the user's own
// for managers too.
constexpr qint64 kTechnicianId = 7;

// Starts from emptyWorkOrder() so that a test names just the fields it cares about. Total,
// technician and VIN keep their blank values unless the caller sets them afterwards.
WorkOrder order(qint64 id, std::optional<QString> number, const QString& status, std::optional<qint64> vehicleId,
                const QString& complaint, const QString& createdAt = {})
{
    WorkOrder o = emptyWorkOrder();
    o.id = id;
    o.order_number = number;
    o.status = status;
    o.vehicle_id = vehicleId;
    o.complaint = complaint;
    // Without a date the field keeps what emptyWorkOrder() gave it; sortsByValue() uses this for
    // an order that has to sort last by date.
    if (!createdAt.isEmpty())
        o.created_at = createdAt;
    return o;
}

// A small shop: two customers with a truck and a car, five work orders of which one is still
// waiting for its server id and one belongs to a vehicle deleted on this PC.
AppState shop(const QString& role)
{
    AppState state;
    state.user = SessionUser{kTechnicianId, QStringLiteral("Sam Reyes"), role};
    state.customers = {Customer{.id = 1, .first_name = "Dana", .last_name = "Whitfield"},
                       Customer{.id = 2, .first_name = "Luis", .last_name = "Ortega"}};
    state.vehicles = {Vehicle{.id = 10, .customer_id = 1, .year = 2016, .make = "Ford", .model = "F-150",
                              .vin = "1FTEW1EF0GFA12345"},
                      Vehicle{.id = 11, .customer_id = 2, .year = 2012, .make = "Honda", .model = "Civic"}};

    // No customer name is set on this order: a search for its owner has to go from vehicle 10 to
    // customer 1.
    WorkOrder sams = order(1, "1001", "open", 10, "Slips into third", "2025-03-01T15:00:00Z");
    sams.employee_id = kTechnicianId;
    sams.technician_name = "Sam Reyes";
    sams.total = 99.5;
    sams.vin = "1FTEW1EF0GFA12345";
    WorkOrder kims = order(2, "1002", "in_progress", 11, "Check engine light", "2025-03-02T15:00:00Z");
    kims.employee_id = 8;
    kims.technician_name = "Kim Lee";
    kims.total = 1200;
    WorkOrder samsDone = order(3, "1003", "completed", 10, "Fluid change", "2025-02-01T15:00:00Z");
    samsDone.employee_id = kTechnicianId;
    samsDone.total = 250;
    samsDone.vin = sams.vin;
    // A negative id and no order number mark an order made here that the server has not numbered
    // yet. Its total is left alone and sorts as 0.
    WorkOrder unsent = order(-1, std::nullopt, "open", 11, "Noise from rear", "2025-03-03T15:00:00Z");
    // Vehicle 99 is not in state.vehicles, so the year, make, model and customer name on the order
    // itself are all the list has to show.
    WorkOrder orphan = order(4, "1004", "completed", 99, "Brakes");
    orphan.year = 2009;
    orphan.make = "Toyota";
    orphan.model = "Tacoma";
    orphan.customer_name = "Pat Doe";
    // Several tests address orders by position in this list: 0 is order -1, 1 is order 1, 2 is
    // order 2, 3 is order 3 and 4 is order 4. Adding or moving an order here shifts what they
    // edit, remove or select.
    state.workOrders = {unsent, sams, kims, samsDone, orphan};
    // The Mine tab goes by this list and not by employee_id. emptyPanel() clears it and gets an
    // empty tab although two orders still carry the user's id.
    state.myOrderIds = {1, 3};
    return state;
}

// The entityId ties the entry to the order with the same id, which is how a row comes to be marked
// as waiting.
OutboxEntry pendingCreate(qint64 id)
{
    return OutboxEntry{.kind = "workOrder", .action = "create", .entityId = id, .summary = "Pending",
                       .id = "entry-1", .createdAt = "2025-03-03T15:00:00Z"};
}

// Reads the ids through IdRole in column 0, so the result follows the sorting and filtering of
// whatever model is passed in, not the order of the state.
Ids shownIds(const QAbstractItemModel& proxy)
{
    Ids result;
    for (int row = 0; row < proxy.rowCount(); ++row)
        result.append(proxy.index(row, 0).data(WorkOrderListModel::IdRole).toLongLong());
    return result;
}

// The list screen on a store of its own, with the model tester watching the model.
struct ListFixture {
    explicit ListFixture(AppState state)
        : store(std::move(state))
        , page(store, navigation)
        , tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        // The page is really shown because isVisible() on a child stays false until its window is,
        // and it is given a size so that visualRect() yields cells that can be clicked.
        page.resize(1300, 700);
        page.show();
    }

    // The ids in the order the table shows them.
    Ids shownIds() const { return ::shownIds(*page.table()->model()); }

    // Gives -1 when the order is not in the table. That is a row number, not the id of the unsent
    // order, which is also -1.
    int rowShowing(qint64 id) const { return int(shownIds().indexOf(id)); }

    // The declaration order matters: members are built from top to bottom and destroyed in
    // reverse. The page needs the store and navigation to exist first and to outlive it, and the
    // tester needs the page's model.
    StateStore store;
    Navigation navigation;
    WorkOrderListPage page;
    QAbstractItemModelTester tester;
};

} // namespace

// QTest runs the private slots as tests and calls a slot ending in _data first to supply the rows
// for its namesake. The class has no members, so tests share nothing and can run alone or in any
// order.
class TestWorkOrderList : public QObject
{
    Q_OBJECT

private slots:
    void filtering_data();
    void filtering();
    void followsTheStateRowByRow_data();
    void followsTheStateRowByRow();
    void rowTextsWithoutVehicle();
    void technicianLandsOnMine();
    void managersStartOnOpen();
    void assignmentOnThisPcShowsAtOnce();
    void waitingMarkFollowsTheOutbox();
    void sortsByValue();
    void emptyPanel_data();
    void emptyPanel();
    void opensWorkOrders();
    void openingAWorkOrderResetsTheList();
    void tenYearsOfWorkOrdersStaySmooth();
};

// The expected ids are in state order, since filtering() leaves the proxy unsorted. Order 2
// therefore follows order 1 here, while the page's default date sort puts it first.
void TestWorkOrderList::filtering_data()
{
    QTest::addColumn<WorkOrderTab>("tab");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Ids>("expected");

    QTest::newRow("open keeps open and in progress") << WorkOrderTab::Open << "" << Ids{-1, 1, 2};
    QTest::newRow("completed") << WorkOrderTab::Completed << "" << Ids{3, 4};
    QTest::newRow("mine keeps completed own, not others'") << WorkOrderTab::Mine << "" << Ids{1, 3};
    QTest::newRow("all") << WorkOrderTab::All << "" << Ids{-1, 1, 2, 3, 4};
    // shop() puts nothing in the outbox, so the match has to come from the order itself, which has
    // no number.
    QTest::newRow("pending finds the unsent one") << WorkOrderTab::All << "pending" << Ids{-1};
    QTest::newRow("pending in capitals") << WorkOrderTab::Open << "PENDING" << Ids{-1};
    // The words may match in different places: "civic" is the model of vehicle 11 and "ortega" the
    // name of its owner. Orders -1 and 2 both belong to that vehicle.
    QTest::newRow("two words, model and last name") << WorkOrderTab::All << "civic ortega" << Ids{-1, 2};
    QTest::newRow("two words in the other order and case") << WorkOrderTab::All << "  ORTEGA   Civic " << Ids{-1, 2};
    // Every word has to be found in the same row. "civic" fits orders -1 and 2, "whitfield" fits 1
    // and 3, and no order has both.
    QTest::newRow("two words that never meet") << WorkOrderTab::All << "civic whitfield" << Ids{};
    QTest::newRow("number with hash") << WorkOrderTab::All << "#1002" << Ids{2};
    QTest::newRow("number without hash") << WorkOrderTab::All << "1002" << Ids{2};
    QTest::newRow("part of a VIN") << WorkOrderTab::All << "gfa123" << Ids{1, 3};
    QTest::newRow("technician") << WorkOrderTab::All << "kim" << Ids{2};
    QTest::newRow("deleted vehicle's own make") << WorkOrderTab::All << "tacoma pat" << Ids{4};
    QTest::newRow("spaces only pass everything in the tab") << WorkOrderTab::Open << "   " << Ids{-1, 1, 2};
    QTest::newRow("search within the tab") << WorkOrderTab::Mine << "fluid" << Ids{3};
}

void TestWorkOrderList::filtering()
{
    QFETCH(WorkOrderTab, tab);
    QFETCH(QString, query);
    QFETCH(Ids, expected);

    StateStore store(shop(QStringLiteral("technician")));
    WorkOrderListModel model(store, WorkOrderTab::All);
    TableSortProxy proxy;   // unsorted: the state's order
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The tab and the search in both orders: each must keep the other.
    proxy.setSearch(query);
    model.setTab(tab);
    QCOMPARE(shownIds(proxy), expected);
    // Clearing first makes the query a change again, this time with the tab already set. The first
    // check covered a tab change under an existing search.
    proxy.setSearch({});
    proxy.setSearch(query);
    QCOMPARE(shownIds(proxy), expected);
}

// A row gives the model signals one change may cause: the number of resets, then the ids inserted,
// removed and reported as changed. Fewer or more than these fails the test.
void TestWorkOrderList::followsTheStateRowByRow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("resets");
    QTest::addColumn<Ids>("inserted");
    QTest::addColumn<Ids>("removed");
    QTest::addColumn<Ids>("changed");

    QTest::newRow("one order edited") << "edit" << 0 << Ids{} << Ids{} << Ids{2};
    QTest::newRow("saved again unchanged") << "same" << 0 << Ids{} << Ids{} << Ids{};
    QTest::newRow("new order in front") << "prepend" << 0 << Ids{-2} << Ids{} << Ids{};
    QTest::newRow("new order at the end") << "append" << 0 << Ids{5} << Ids{} << Ids{};
    QTest::newRow("order deleted") << "remove" << 0 << Ids{} << Ids{3} << Ids{};
    // The id is what identifies a row, so a new id counts as one row leaving and another arriving,
    // not as an edit.
    QTest::newRow("server id for the unsent one") << "accept" << 0 << Ids{6} << Ids{-1} << Ids{};
    // No insert, removal, change or reset is allowed here, yet the rows must end up in the new
    // order, which the comparison with a second page checks at the end.
    QTest::newRow("orders come back in another order") << "reorder" << 0 << Ids{} << Ids{} << Ids{};
    // Vehicle 10 belongs to orders 1 and 3. The orders themselves are untouched, but their rows
    // show the vehicle's text and must be reported as changed.
    QTest::newRow("vehicle renamed") << "vehicle" << 0 << Ids{} << Ids{} << Ids{1, 3};
    QTest::newRow("owner renamed") << "customer" << 0 << Ids{} << Ids{} << Ids{-1, 2};
    // A change of user rebuilds everything in a single reset, so the order removed along with it
    // must not show up as a removed row.
    QTest::newRow("another user's records") << "user" << 1 << Ids{} << Ids{} << Ids{};
}

void TestWorkOrderList::followsTheStateRowByRow()
{
    QFETCH(QString, change);
    QFETCH(int, resets);
    QFETCH(Ids, inserted);
    QFETCH(Ids, removed);
    QFETCH(Ids, changed);

    ListFixture f(shop(QStringLiteral("admin")));
    // The fixture's tester watches the source model; this one watches the sorting proxy on top,
    // which has to turn the same row changes into valid signals of its own.
    QAbstractItemModelTester proxyTester(f.page.table()->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // An admin starts on Open. With All selected, the source rows match the positions in the
    // state, so source row 1 below is order 1.
    f.page.selectTab(WorkOrderTab::All);
    WorkOrderListModel* model = f.page.model();
    f.page.table()->selectSourceRow(1);   // work order 1
    QCOMPARE(model->idAt(f.page.table()->selectedSourceRow()), 1);

    // As the outbox and a refresh change the list: the records not touched stay the same
    // elements, except where a refresh brings equal copies.
    AppState state = f.store.state();
    RecordList<WorkOrder> orders = state.workOrders;
    if (change == QLatin1String("edit")) {
        orders.edit(2, [](WorkOrder& o) { o.complaint = "Check engine light, flashing"; });
    } else if (change == QLatin1String("same")) {
        // Going through a plain list makes new elements with equal contents, so the model has to
        // compare values to see that nothing changed.
        orders = RecordList<WorkOrder>(orders.toList());
    } else if (change == QLatin1String("prepend")) {
        orders.prepend(order(-2, std::nullopt, "open", 10, "Wipers", "2025-03-04T15:00:00Z"));
    } else if (change == QLatin1String("append")) {
        orders.append(order(5, "1005", "open", 10, "Wipers", "2025-01-04T15:00:00Z"));
    } else if (change == QLatin1String("remove")) {
        orders.removeAt(3);
    } else if (change == QLatin1String("accept")) {
        orders.edit(0, [](WorkOrder& o) {
            o.id = 6;
            o.order_number = "1006";
        });
    } else if (change == QLatin1String("reorder")) {
        RecordList<WorkOrder> reversed;
        // Passes on the existing elements rather than copies, so that the order is the one thing
        // that differs.
        for (qsizetype i = orders.size() - 1; i >= 0; --i)
            reversed.append(orders.shared(i));
        orders = reversed;
    } else if (change == QLatin1String("vehicle")) {
        state.vehicles.edit(0, [](Vehicle& v) { v.model = "Ranger"; });
    } else if (change == QLatin1String("customer")) {
        state.customers.edit(1, [](Customer& c) { c.last_name = "Ortega-Ruiz"; });
    } else if (change == QLatin1String("user")) {
        state.user = SessionUser{99, QStringLiteral("Ann Other"), QStringLiteral("admin")};
        orders.removeAt(4);
    }
    state.workOrders = orders;

    // Listening starts after the tab and selection are set, so that the signals from the setup are
    // not counted.
    QSignalSpy resetSpy(model, &QAbstractItemModel::modelReset);
    Ids insertedIds;
    Ids removedIds;
    Ids changedIds;
    connect(model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            insertedIds << model->idAt(row);
    });
    // Has to be the signal sent before the removal: afterwards the rows are gone and idAt() could
    // no longer name them.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            removedIds << model->idAt(row);
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row)
            changedIds << model->idAt(row);
    });
    // All four lists go in together, so the model sees one change and not several steps with
    // orders and vehicles out of step.
    f.store.update({.workOrders = state.workOrders, .customers = state.customers, .vehicles = state.vehicles,
                    .user = state.user});
    // The lambdas write to local lists that are destroyed before the page is. Cutting them off
    // here keeps a late signal from reaching those lists. The reset spy is its own receiver and
    // stays connected.
    disconnect(model, nullptr, this, nullptr);

    QCOMPARE(resetSpy.size(), resets);
    QCOMPARE(insertedIds, inserted);
    QCOMPARE(removedIds, removed);
    // The order in which changed rows are reported is left open, so it is evened out before
    // comparing.
    std::sort(changedIds.begin(), changedIds.end());
    QCOMPARE(changedIds, changed);

    // Row by row, the table ends where a fresh one over the new state starts.
    ListFixture fresh(f.store.state());
    fresh.page.selectTab(WorkOrderTab::All);
    QCOMPARE(f.shownIds(), fresh.shownIds());
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->rowAt(row), fresh.page.model()->rowAt(row));
    // The selected work order stays selected, wherever its row went.
    QCOMPARE(model->idAt(f.page.table()->selectedSourceRow()), 1);
}

// Covers both ways to lack a vehicle: the order at position 4 names a deleted one and falls back
// on its own fields, while the new one has no vehicle id at all and reads as number 0.
void TestWorkOrderList::rowTextsWithoutVehicle()
{
    AppState state = shop(QStringLiteral("admin"));
    WorkOrder bare = order(5, "1005", "open", std::nullopt, "Tow-in");
    state.workOrders = {state.workOrders.at(4), bare};

    const QList<WorkOrderListRow> rows = workOrderListRows(state);
    QCOMPARE(rows.at(0).vehicle, QStringLiteral("2009 Toyota Tacoma"));
    QCOMPARE(rows.at(0).customer, QStringLiteral("Pat Doe"));
    QCOMPARE(rows.at(1).vehicle, QStringLiteral("Vehicle #0"));
    QCOMPARE(rows.at(1).customer, QString());
}

void TestWorkOrderList::technicianLandsOnMine()
{
    ListFixture f(shop(QStringLiteral("technician")));
    QCOMPARE(f.page.tabBar()->tabText(f.page.tabBar()->currentIndex()), QStringLiteral("Mine"));
    QCOMPARE(f.page.model()->tab(), WorkOrderTab::Mine);
    QCOMPARE(f.shownIds(), (Ids{1, 3}));
    // isVisibleTo() asks whether the button itself is hidden within the page, so the result does
    // not depend on the window being on screen.
    QVERIFY(!f.page.newButton()->isVisibleTo(&f.page));

    f.page.selectTab(WorkOrderTab::Open);
    // Newest first: 3 March, 2 March, 1 March.
    QCOMPARE(f.shownIds(), (Ids{-1, 2, 1}));
    f.page.selectTab(WorkOrderTab::All);
    QVERIFY(f.shownIds().contains(2));
}

void TestWorkOrderList::managersStartOnOpen()
{
    for (const QString& role : {QStringLiteral("admin"), QStringLiteral("service_writer")}) {
        ListFixture f(shop(role));
        QCOMPARE(f.page.model()->tab(), WorkOrderTab::Open);
        QVERIFY2(f.page.newButton()->isVisibleTo(&f.page), qPrintable(role));
        QCOMPARE(f.page.newButton()->accessibleName(), QStringLiteral("New Work Order"));
    }
}

void TestWorkOrderList::assignmentOnThisPcShowsAtOnce()
{
    ListFixture f(shop(QStringLiteral("technician")));
    QVERIFY(!f.shownIds().contains(2));
    // Order 2 still carries employee id 8; the change to the list of own ids must be enough to
    // bring it into the tab.
    f.store.update({.myOrderIds = Ids{1, 3, 2}});
    QVERIFY(f.shownIds().contains(2));

    // A refresh that brings a newer copy of the records keeps the tab, its filter and the
    // selected work order.
    WorkOrderListModel* model = f.page.model();
    // Searches for the source row because the model holds just the rows of the current tab, so
    // positions in the state do not apply here.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->idAt(row) == 1)
            f.page.table()->selectSourceRow(row);
    }
    QList<WorkOrder> orders = f.store.state().workOrders.toList();
    orders[2].complaint = "Check engine light, flashing";
    f.store.update({.workOrders = orders});
    QCOMPARE(f.page.model()->tab(), WorkOrderTab::Mine);
    QCOMPARE(f.shownIds().size(), 3);
    QCOMPARE(model->idAt(f.page.table()->selectedSourceRow()), 1);
}

void TestWorkOrderList::waitingMarkFollowsTheOutbox()
{
    ListFixture f(shop(QStringLiteral("admin")));
    f.store.update({.pending = QList<OutboxEntry>{pendingCreate(-1)}});
    const QAbstractItemModel* proxy = f.page.table()->model();
    QModelIndex number = proxy->index(f.rowShowing(-1), WorkOrderListModel::Number);
    QCOMPARE(number.data().toString(), QStringLiteral("Pending"));
    QVERIFY(number.data(WorkOrderListModel::WaitingRole).toBool());
    QVERIFY(!proxy->index(f.rowShowing(1), 0).data(WorkOrderListModel::WaitingRole).toBool());

    // The server accepts it: the id and number replace the local ones and the mark goes.
    QList<WorkOrder> orders = f.store.state().workOrders.toList();
    orders[0].id = 6;
    orders[0].order_number = "1006";
    // The new id and the emptied outbox go in as one update, as the old id no longer exists for
    // the entry to point to.
    f.store.update({.workOrders = orders, .pending = QList<OutboxEntry>{}});
    QCOMPARE(f.rowShowing(-1), -1);
    // The index is fetched again: a plain QModelIndex is not kept up to date when rows are removed
    // and inserted.
    number = proxy->index(f.rowShowing(6), WorkOrderListModel::Number);
    QCOMPARE(number.data().toString(), QStringLiteral("#1006"));
    QVERIFY(!number.data(WorkOrderListModel::WaitingRole).toBool());
}

// The added orders have values that sort differently as text: "100" would come before "99", and a
// total of 1000 before 5. The page stays on Open, so the completed orders 3 and 4 do not appear.
void TestWorkOrderList::sortsByValue()
{
    AppState state = shop(QStringLiteral("admin"));
    WorkOrder undated = order(8, "100", "open", 10, "No date");
    undated.total = 5;
    WorkOrder older = order(9, "99", "open", 10, "Older", "2024-12-31T23:00:00Z");
    older.total = 1000;
    state.workOrders.append({undated, older});
    ListFixture f(state);

    // Newest first by default; without a date last.
    QCOMPARE(f.shownIds(), (Ids{-1, 2, 1, 9, 8}));
    const QString dateHeader = f.page.table()->model()->headerData(WorkOrderListModel::Date, Qt::Horizontal).toString();
    QCOMPARE(dateHeader, QStringLiteral("Date ▼"));

    f.page.table()->setSort(WorkOrderListModel::Number, Qt::AscendingOrder);
    // 99 before 100 before 1001; the unsent one sorts by its id, -1.
    QCOMPARE(f.shownIds(), (Ids{-1, 9, 8, 1, 2}));

    f.page.table()->setSort(WorkOrderListModel::Total, Qt::AscendingOrder);
    QCOMPARE(f.shownIds(), (Ids{-1, 8, 1, 9, 2})); // 0, 5, 99.50, 1000, 1200

    QVERIFY(!f.page.table()->isColumnSortable(WorkOrderListModel::Concern));
}

void TestWorkOrderList::emptyPanel_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty tab") << "" << "No work orders here" << "";
    QTest::newRow("search without matches") << "zzz" << "No matches" << "Try a different search.";
    // The panel goes by the text in the box, while the filter sees no words in it. An empty tab
    // thus reports a failed search, yet on All the same spaces let every order through and the
    // panel goes away.
    QTest::newRow("spaces only on an empty tab") << "  " << "No matches" << "Try a different search.";
}

void TestWorkOrderList::emptyPanel()
{
    QFETCH(QString, query);
    QFETCH(QString, title);
    QFETCH(QString, message);

    AppState state = shop(QStringLiteral("service_writer"));
    state.myOrderIds.clear();
    ListFixture f(state);
    f.page.selectTab(WorkOrderTab::Mine);
    // The results are read right after this without running the event loop, so a delay between
    // typing and filtering would break the checks.
    f.page.searchBox()->setText(query);

    QCOMPARE(f.page.table()->model()->rowCount(), 0);
    QVERIFY(f.page.emptyState()->isVisible());
    QCOMPARE(f.page.emptyState()->title(), title);
    const auto labels = f.page.emptyState()->findChildren<QLabel*>(QStringLiteral("emptyStateMessage"));
    QCOMPARE(labels.size(), 1);
    // The label exists even when there is no message, and is then hidden. A hidden label counts as
    // empty text here.
    QCOMPARE(labels.first()->isVisibleTo(f.page.emptyState()) ? labels.first()->text() : QString(), message);

    f.page.selectTab(WorkOrderTab::All);
    QCOMPARE(f.page.emptyState()->isVisible(), query == QLatin1String("zzz"));
}

// Checks that Return, a double-click and the New button each push exactly one route, and that the
// unsent order opens by its local id.
void TestWorkOrderList::opensWorkOrders()
{
    ListFixture f(shop(QStringLiteral("service_writer")));
    SortableTable* table = f.page.table();
    const int row = f.rowShowing(2);
    // visualRect() is in viewport coordinates, which is why the clicks go to the viewport while
    // the key goes to the table.
    const QRect cell = table->visualRect(table->model()->index(row, WorkOrderListModel::Vehicle));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(f.navigation.stack().isEmpty()); // a single click only selects
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(f.navigation.stack(), QList<Route>{Route::workOrder(2)});

    // Empties the stack, so the next comparison sees one route. The cell below is looked up after
    // this, since coming back resets the list.
    f.navigation.back();
    // What a real double-click delivers: a click, then the double-click event.
    const QPoint unsent = table->visualRect(table->model()->index(f.rowShowing(-1), 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, unsent);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, unsent);
    QCOMPARE(f.navigation.stack(), QList<Route>{Route::workOrder(-1)});

    f.navigation.back();
    f.page.newButton()->click();
    QCOMPARE(f.navigation.stack(), QList<Route>{Route::newWorkOrder()});
}

// Moves tab, search and sort away from their defaults, then checks that all three are back after a
// visit to an order, together with the data saved meanwhile.
void TestWorkOrderList::openingAWorkOrderResetsTheList()
{
    ListFixture f(shop(QStringLiteral("technician")));
    f.page.selectTab(WorkOrderTab::All);
    f.page.searchBox()->setText(QStringLiteral("civic"));
    f.page.table()->setSort(WorkOrderListModel::Total, Qt::AscendingOrder);

    f.navigation.push(Route::workOrder(2));
    // Saved in the editor above the list: now assigned to this technician.
    QList<WorkOrder> orders = f.store.state().workOrders.toList();
    orders[2].employee_id = kTechnicianId;
    orders[2].complaint = "Check engine light again";
    f.store.update({.workOrders = orders, .myOrderIds = Ids{1, 3, 2}});
    f.navigation.back();

    QCOMPARE(f.page.model()->tab(), WorkOrderTab::Mine);
    QCOMPARE(f.page.searchBox()->text(), QString());
    QCOMPARE(f.page.table()->sortColumn(), int(WorkOrderListModel::Date));
    QCOMPARE(f.page.table()->sortOrder(), Qt::DescendingOrder);
    // Order 2 is now among the user's own and leads by date: 2 March, 1 March, 1 February.
    QCOMPARE(f.shownIds(), (Ids{2, 1, 3}));
    const QModelIndex concern = f.page.table()->model()->index(0, WorkOrderListModel::Concern);
    QCOMPARE(concern.data().toString(), QStringLiteral("Check engine light again"));
}

void TestWorkOrderList::tenYearsOfWorkOrdersStaySmooth()
{
    // 30,000 work orders over 10,000 vehicles: anything that looks records up one by one
    // in a list, or filters row by row through the proxy, takes far longer than this.
    AppState state;
    state.user = SessionUser{1, QStringLiteral("Ann"), QStringLiteral("service_writer")};
    for (qint64 id = 1; id <= 10'000; ++id) {
        state.customers.append(Customer{.id = id, .first_name = "First", .last_name = QString("Last%1").arg(id)});
        state.vehicles.append(Vehicle{.id = id, .customer_id = id, .year = 2000 + id % 25, .make = "Make",
                                      .model = QString("Model%1").arg(id % 300)});
    }
    // One order in three is open. The vehicle ids run from 1 to 10,000 (order 10,000 gets vehicle
    // 1), so each vehicle has three orders. Dates lie 10,000 seconds apart, which spreads 30,000
    // orders over about nine and a half years.
    for (qint64 id = 1; id <= 30'000; ++id) {
        state.workOrders.append(order(id, QString::number(id), id % 3 ? "completed" : "open", 1 + id % 10'000,
                                      "Concern", QDateTime::fromSecsSinceEpoch(1'400'000'000 + id * 10'000)
                                                     .toUTC().toString(Qt::ISODate)));
    }
    StateStore store(state);
    Navigation navigation;
    QElapsedTimer timer;
    // Started after the data is built, so the limit covers the page, the search and the tab
    // change, but not the setup.
    timer.start();
    WorkOrderListPage page(store, navigation);
    page.resize(1300, 700);
    page.show();
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Words match parts of text, so this finds Model12 and also Model120 to Model129.
    page.searchBox()->setText(QStringLiteral("model12 last"));
    page.selectTab(WorkOrderTab::All);
    // The rows are made on a worker; a save meanwhile is caught up with when they arrive.
    QVERIFY(page.model()->loading());
    QCOMPARE(page.model()->rowCount(), 0);
    // The worker started from the state before this save, so its rows still have the old text for
    // order 1 and must be brought up to date on arrival.
    QList<WorkOrder> orders = store.state().workOrders.toList();
    orders[0].complaint = "Changed";
    store.update({.workOrders = orders});
    // Runs the event loop while it waits, which lets the worker's rows be delivered to the model.
    QTRY_VERIFY_WITH_TIMEOUT(!page.model()->loading(), 10'000);
    // The source model holds the whole tab; the search narrows the rows in the proxy, which is
    // checked separately below.
    QCOMPARE(page.model()->rowCount(), 30'000);
    QCOMPARE(page.model()->rowAt(0).complaint, QStringLiteral("Changed"));
    QVERIFY(page.table()->model()->rowCount() > 0);
    QVERIFY2(timer.elapsed() < 10'000, qPrintable(QString::number(timer.elapsed())));
}

TAVREL_WIDGET_TEST_MAIN(TestWorkOrderList)
#include "tst_workorderlist.moc"
