/*
 * Checks what the dashboard shows to each role and where its rows, tiles and buttons lead. shop()
 * builds a small fixed state, and DashboardFixture puts it in a store and shows a DashboardPage
 * over it, with no server involved. Tests that change the state call store.update() and compare
 * right away, so the page has to follow the store synchronously. Navigation is checked through the
 * Navigation object that the page was given.
 */
#include "testmain.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/stattile.h"
#include "workorders/dashboard.h"
#include "workorders/dashboardfigures.h"
#include "workorders/dashboardorderlist.h"
#include "workorders/dashboardordersmodel.h"
#include "workorders/dashboardtile.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using Ids = QList<qint64>;

namespace {

// Also the id of one of the employees in shop(), and the one that work orders 1 and 3 are assigned
// to.
constexpr qint64 kUserId = 7;

// The order number follows from the id, so id 1 is shown as #1001. Vehicle 10 is the one in
// shop(), which lets a row find its vehicle and customer.
WorkOrder order(qint64 id, const QString& status, std::optional<qint64> employeeId = std::nullopt)
{
    WorkOrder o = emptyWorkOrder();
    o.id = id;
    o.order_number = QString::number(1000 + id);
    o.status = status;
    o.employee_id = employeeId;
    o.vehicle_id = 10;
    o.complaint = QStringLiteral("Concern %1").arg(id);
    return o;
}

// The expected figures depend on these counts: 3 employees, 2 customers, 1 vehicle, and 2 work
// orders that are not completed (2 and 3). The signed-in user's own list is 1 and 3, one of them
// completed.
AppState shop(const QString& role, const QString& name = QStringLiteral("Sam Reyes"))
{
    AppState state;
    state.user = SessionUser{kUserId, name, role};
    state.employees = {Employee{.id = 7}, Employee{.id = 8}, Employee{.id = 9}};
    state.customers = {Customer{.id = 1, .first_name = "Dana", .last_name = "Whitfield"},
                       Customer{.id = 2, .first_name = "Luis", .last_name = "Ortega"}};
    state.vehicles = {Vehicle{.id = 10, .customer_id = 1, .year = 2016, .make = "Ford", .model = "F-150"}};
    state.workOrders = {order(1, "completed", kUserId), order(2, "open", 8), order(3, "in_progress", kUserId),
                        order(4, "completed", 8)};
    state.myOrderIds = {1, 3};
    return state;
}

Ids ids(const QList<WorkOrderListRow>& rows)
{
    Ids result;
    for (const WorkOrderListRow& row : rows)
        result.append(row.id);
    return result;
}

// isVisibleTo() looks at the parents up to the page, so tiles inside a hidden block are left out
// even if they were not hidden themselves. Stat tiles come before shortcuts, which is why
// "Customers" can appear twice.
QStringList shownTitles(const DashboardPage& page)
{
    QStringList titles;
    for (StatTile* tile : page.statTiles()) {
        if (tile->isVisibleTo(&page))
            titles.append(tile->title());
    }
    for (DashboardActionTile* tile : page.actionTiles()) {
        if (tile->isVisibleTo(&page))
            titles.append(tile->title());
    }
    return titles;
}

struct DashboardFixture {
    explicit DashboardFixture(AppState state)
        : store(std::move(state))
        , page(store, navigation)
    {
        page.resize(1200, 800);
        page.show();
    }

    // The store and the navigation are declared before the page, because its constructor takes
    // them and it has to be destroyed before them.
    StateStore store;
    Navigation navigation;
    DashboardPage page;
};

} // namespace

class TestDashboard : public QObject
{
    Q_OBJECT

private slots:
    void greeting_data();
    void greeting();
    void longDateIsUsEnglish();
    void tilesAndShortcutsByRole_data();
    void tilesAndShortcutsByRole();
    void openListStopsAtEight();
    void nothingOpen();
    void technicianSeesAssignedWorkOrders();
    void technicianWithoutAssignments();
    void rowsAndShortcutsNavigate();
};

void TestDashboard::greeting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("greeting");
    QTest::newRow("one word") << "Cher" << "Welcome back, Cher";
    QTest::newRow("middle name") << "Mary Ann Smith" << "Welcome back, Mary";
}

// Uses the figures without a page. The greeting takes the first word of the name and must cope
// with a name that has no space.
void TestDashboard::greeting()
{
    QFETCH(QString, name);
    QFETCH(QString, greeting);
    QCOMPARE(dashboardFigures(shop(QStringLiteral("admin"), name), QDate(2026, 12, 16)).greeting, greeting);
}

void TestDashboard::longDateIsUsEnglish()
{
    // The tests run under a German locale; the date stays in US English.
    QCOMPARE(longUsDate(QDate(2026, 12, 16)), QStringLiteral("Wednesday, December 16, 2026"));
    DashboardFixture f(shop(QStringLiteral("service_writer")));
    QCOMPARE(f.page.dateLabel()->text(), longUsDate(QDate::currentDate()));
    QCOMPARE(f.page.greetingLabel()->text(), QStringLiteral("Welcome back, Sam"));
}

void TestDashboard::tilesAndShortcutsByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("admin") << "admin"
                           << QStringList{"Employees", "Customers", "Vehicles", "Work Orders",
                                          "New Work Order", "Customers", "Vehicles", "Reports"};
    QTest::newRow("service writer") << "service_writer"
                                    << QStringList{"Customers", "Vehicles", "Work Orders",
                                                   "New Work Order", "Customers", "Vehicles"};
    QTest::newRow("technician") << "technician" << QStringList{};
}

void TestDashboard::tilesAndShortcutsByRole()
{
    QFETCH(QString, role);
    QFETCH(QStringList, shown);
    DashboardFixture f(shop(role));
    QCOMPARE(shownTitles(f.page), shown);
    QCOMPARE(f.page.managerBlock()->isVisibleTo(&f.page), role != QLatin1String("technician"));
    QCOMPARE(f.page.technicianBlock()->isVisibleTo(&f.page), role == QLatin1String("technician"));
    if (role == QLatin1String("admin")) {
        // The tiles keep a fixed order: employees, customers, vehicles, work orders.
        const QList<StatTile*> tiles = f.page.statTiles();
        QCOMPARE(tiles.at(0)->value(), QStringLiteral("3"));
        QCOMPARE(tiles.at(1)->value(), QStringLiteral("2"));
        QCOMPARE(tiles.at(2)->value(), QStringLiteral("1"));
        QCOMPARE(tiles.at(3)->value(), QStringLiteral("2")); // open and in progress
    }
}

void TestDashboard::openListStopsAtEight()
{
    AppState state = shop(QStringLiteral("service_writer"));
    state.workOrders.clear();
    // Of 14 work orders 3 and 5 are completed, leaving 12 for the tile. The list takes the first
    // eight open ones and so ends at id 10.
    for (qint64 id = 1; id <= 14; ++id)
        state.workOrders.append(order(id, id == 3 || id == 5 ? "completed" : "open"));
    DashboardFixture f(state);

    QCOMPARE(f.page.statTiles().at(3)->value(), QStringLiteral("12"));
    QCOMPARE(ids(f.page.ordersModel()->rows()), (Ids{1, 2, 4, 6, 7, 8, 9, 10}));
    QVERIFY(f.page.openList()->isVisibleTo(&f.page));
    // The height is exactly eight rows plus the frame at top and bottom, so a full list needs no
    // scrolling.
    QCOMPARE(f.page.openList()->height(), 8 * DashboardOrderList::kRowHeight + 2 * f.page.openList()->frameWidth());
    QVERIFY(!f.page.nothingOpen()->isVisibleTo(&f.page));

    // A work order completed elsewhere leaves the list and the count at once.
    QList<WorkOrder> orders = f.store.state().workOrders.toList();
    // This changes a copy of the list, and the store sees it with the update. Work order 1 drops
    // out, so the count goes from 12 to 11 and 2 becomes the first row.
    orders[0].status = "completed";
    f.store.update({.workOrders = orders});
    QCOMPARE(f.page.statTiles().at(3)->value(), QStringLiteral("11"));
    QCOMPARE(ids(f.page.ordersModel()->rows()).first(), 2);
}

void TestDashboard::nothingOpen()
{
    AppState state = shop(QStringLiteral("admin"));
    state.workOrders = {order(1, "completed")};
    DashboardFixture f(state);
    QVERIFY(f.page.nothingOpen()->isVisibleTo(&f.page));
    QVERIFY(!f.page.openList()->isVisibleTo(&f.page));
    QCOMPARE(f.page.writeOneUpButton()->text(), QStringLiteral("Write one up"));

    f.page.writeOneUpButton()->click();
    // The route carries no vehicle, unlike one started from a vehicle.
    QCOMPARE(f.navigation.stack(), QList<Route>{Route::newWorkOrder()});
}

void TestDashboard::technicianSeesAssignedWorkOrders()
{
    AppState state = shop(QStringLiteral("technician"));
    state.myOrderIds = {3, 1}; // the list keeps the order of the work orders, not of the ids
    DashboardFixture f(state);
    QCOMPARE(ids(f.page.ordersModel()->rows()), (Ids{1, 3})); // completed ones too
    QVERIFY(f.page.assignedList()->isVisibleTo(&f.page));
    QVERIFY(!f.page.assignedEmpty()->isVisibleTo(&f.page));

    const QModelIndex first = f.page.ordersModel()->index(0);
    // The display text joins what the row shows. The customer is reached through the vehicle:
    // order 1 has vehicle 10, whose customer is 1.
    QCOMPARE(first.data().toString(), QStringLiteral("#1001, 2016 Ford F-150, Dana Whitfield, Concern 1, Completed"));
}

void TestDashboard::technicianWithoutAssignments()
{
    AppState state = shop(QStringLiteral("technician"));
    state.myOrderIds.clear();
    DashboardFixture f(state);
    QVERIFY(f.page.assignedEmpty()->isVisibleTo(&f.page));
    QCOMPARE(f.page.assignedEmpty()->title(), QStringLiteral("No assigned work orders"));
    QVERIFY(!f.page.assignedList()->isVisibleTo(&f.page));
    QVERIFY(shownTitles(f.page).isEmpty());

    // Assigned on this PC: shows at once.
    f.store.update({.myOrderIds = Ids{2}});
    // Work order 2 has employee 8, not the signed-in user, and still appears: the list goes by
    // myOrderIds, not by the order's employee.
    QVERIFY(!f.page.assignedEmpty()->isVisibleTo(&f.page));
    QCOMPARE(ids(f.page.ordersModel()->rows()), Ids{2});
}

void TestDashboard::rowsAndShortcutsNavigate()
{
    DashboardFixture f(shop(QStringLiteral("admin")));
    DashboardOrderList* list = f.page.openList();
    // The open work orders are 2 and 3, so row 1 is id 3 and row 0 is id 2.
    const QRect second = list->visualRect(f.page.ordersModel()->index(1));
    // The click goes to the viewport because visualRect() is in its coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(f.navigation.stack(), QList<Route>{Route::workOrder(3)});

    // Going back empties the stack, so the next comparison sees just the route opened with the
    // Return key.
    f.navigation.back();
    list->setCurrentIndex(f.page.ordersModel()->index(0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.navigation.stack(), QList<Route>{Route::workOrder(2)});

    const QStringList targets{Screens::customers, Screens::vehicles, Screens::reports};
    // Shortcut 0 opens a new work order and is tested last, so tile i belongs to target i - 1.
    // These three switch the screen and must leave the stack empty, although the first click
    // starts with work order 2 still on it.
    for (int i = 1; i < 4; ++i) {
        f.page.actionTiles().at(i)->click();
        QCOMPARE(f.navigation.screen(), targets.at(i - 1));
        QVERIFY(f.navigation.stack().isEmpty());
    }
    f.page.actionTiles().at(0)->click();
    QCOMPARE(f.navigation.stack(), QList<Route>{Route::newWorkOrder()});
}

TAVREL_WIDGET_TEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
