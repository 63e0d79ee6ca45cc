// Reports: the figures worked out from the local copy, the CSV export, and the screen with
// its inspection summary from a real server.

#include "admin/reportbars.h"
#include "admin/reportcsv.h"
#include "admin/reportfigures.h"
#include "admin/reportspage.h"
#include "admin/reporttables.h"
#include "core/files.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/stattile.h"
#include "records/format.h"
#include "sync/realserver.h"
#include "sync/syncrig.h"
#include "testmain.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

// Chicago is six hours behind UTC in winter and five in summer; the rows near midnight depend on
// that. It must stay above kNow, which is built from it when the program starts.
const QTimeZone kChicago("America/Chicago");
// Noon on 31 May 2026 in Chicago: a month whose day 31 the earlier months lack.
const QDateTime kNow(QDate(2026, 5, 31), QTime(12, 0), kChicago);

// 10:00 in Chicago on a day in the same month as kNow, so an order with no date given counts
// towards this month.
const QString kInMay = QStringLiteral("2026-05-10T15:00:00Z");

// Labor is set equal to the total, and nothing is marked as paid. Rows that need a payment, labor
// lines or another labor amount change the returned order.
WorkOrder order(qint64 id, const QString& status, double total, std::optional<QString> created = kInMay)
{
    WorkOrder o;
    o.id = id;
    o.status = status;
    o.total = total;
    o.labor = total;
    o.created_at = std::move(created);
    return o;
}

WorkOrder completed(qint64 id, double total, std::optional<QString> created = kInMay)
{
    return order(id, QStringLiteral("completed"), total, std::move(created));
}

// Takes the order by value, changes that copy and returns it, so a row can adjust one field in the
// middle of a list.
template<class Change>
WorkOrder with(WorkOrder o, Change change)
{
    change(o);
    return o;
}

// Sets all three fields every time: a vehicle or name that is not passed is cleared, not left as
// it was.
WorkOrder forCustomer(WorkOrder o, std::optional<qint64> customerId, std::optional<qint64> vehicleId = std::nullopt,
                      std::optional<QString> name = std::nullopt)
{
    o.customer_id = customerId;
    o.vehicle_id = vehicleId;
    o.customer_name = std::move(name);
    return o;
}

// An unset name and an empty one are different cases here: groups() expects "Unassigned" for the
// first and a dash for the second.
WorkOrder byTechnician(WorkOrder o, std::optional<QString> technician)
{
    o.technician_name = std::move(technician);
    return o;
}

// Always worth 100. The follow-up cases differ only in vehicle, status and date.
WorkOrder ofVehicle(qint64 id, qint64 vehicleId, const QString& status, const QString& created)
{
    WorkOrder o = order(id, status, 100, created);
    o.vehicle_id = vehicleId;
    return o;
}

Customer customer(qint64 id, const QString& first, const QString& last, std::optional<QString> phone = std::nullopt)
{
    Customer c;
    c.id = id;
    c.first_name = first;
    c.last_name = last;
    c.phone = std::move(phone);
    return c;
}

// Year and model are fixed, which is why a Ford from this helper reads "2019 Ford Civic" in the
// follow-up rows.
Vehicle vehicle(qint64 id, std::optional<qint64> owner, const QString& make)
{
    Vehicle v;
    v.id = id;
    v.customer_id = owner;
    v.year = 2019;
    v.make = make;
    v.model = QStringLiteral("Civic");
    return v;
}

// The last argument marks the line as labor, so its quantity counts as hours. A line made without
// it, such as the filter in periodFigures_data(), adds none.
PartLine laborLine(double hours, double rate)
{
    return makePartLine(QStringLiteral("Labor"), hours, rate, QStringLiteral("labor"));
}

// The shared fixture of the grouping cases: two customers who share a display name, one more,
// a vehicle owned by the third and one without an owner.
ReportSources groupingShop(QList<WorkOrder> orders)
{
    return {RecordList<WorkOrder>(std::move(orders)),
            RecordList<Customer>({customer(1, "Ann", "Lee"), customer(2, "Ann", "Lee"), customer(3, "Bob", "Ray")}),
            RecordList<Vehicle>({vehicle(5, 3, "Honda"), vehicle(6, std::nullopt, "Ford")})};
}

// Passes no customers and no vehicles, so names can come only from the orders themselves. The
// clock defaults to kNow, which keeps the results the same on any day the tests run.
ReportFigures figuresOf(QList<WorkOrder> orders, ReportSettings settings = {}, const QDateTime& now = kNow)
{
    return reportFigures({RecordList<WorkOrder>(std::move(orders)), {}, {}}, settings, now);
}

// Joins each group into one text, so a failed comparison shows name, count and sum at once. The
// sum is written in short form, 300 and not 300.00.
QStringList groupLines(const QList<RevenueGroup>& groups)
{
    QStringList lines;
    for (const RevenueGroup& g : groups)
        lines << QStringLiteral("%1|%2|%3").arg(g.name).arg(g.count).arg(g.total);
    return lines;
}

// Keeps the order of the rows, so comparing the ids checks the sorting as well.
QList<qint64> vehicleIds(const QList<FollowUp>& rows)
{
    QList<qint64> ids;
    for (const FollowUp& row : rows)
        ids << row.vehicleId;
    return ids;
}

// Reads the table's own model, so the rows come in the order on screen, each as its cell texts
// joined by bars.
QStringList shownRows(const SortableTable* table)
{
    QStringList rows;
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Each tile must contain a label with the object name statTileCaption; the result of the lookup is
// used without a null check.
QStringList tileTexts(const ReportsPage& page)
{
    QStringList texts;
    for (const StatTile* tile : page.tiles())
        texts << tile->value() + QStringLiteral(" / ") + tile->findChild<QLabel*>(QStringLiteral("statTileCaption"))->text();
    return texts;
}

// The message of a failed call; QVERIFY2 reads it whether or not the call failed.
QString failure(const Result<QJsonValue>& answer)
{
    return answer.ok() ? QString() : answer.error().message;
}

// Stands in for the save dialog and the system's file opener.
struct FakeDesktop {
    // Swaps the process-wide file functions for as long as the object lives. The callbacks write
    // into its lists through this, so it must not be moved, and it has to be declared before the
    // page that uses it.
    explicit FakeDesktop(const QString& path)
    {
        previous = setFilePlatform({
            .askSavePath = [this, path](const SaveDialogRequest& request) {
                asked << request.proposedName;
                // Always answers with the given path, as if the user had accepted the dialog. Only
                // the proposed name is noted.
                return std::optional(path);
            },
            .openUrl = [this](const QUrl& url) {
                opened << url.toLocalFile();
                return true;
            },
            .tempDir = [] { return QDir::tempPath(); },
        });
    }
    // Puts back the functions that were in force before, so later tests do not call into a
    // destroyed object.
    ~FakeDesktop() { setFilePlatform(previous); }

    QStringList asked;
    QStringList opened;
    FilePlatform previous;
};

// A client whose server never answers: connection refused on the discard port.
struct OfflineClient {
    OfflineClient()
        : rig(QStringLiteral("http://127.0.0.1:9"))
    {
    }
    // Hands out references into rig, so the client must be declared before the page and outlive
    // it.
    AdminServices services() { return {rig.store, *rig.api, *rig.loader, rig.outbox.get()}; }
    SyncRig rig;
};

// A small shop on this PC, all of it from today: two completed orders (one overpaid), one open.
void fillSmallShop(StateStore& store)
{
    // The page goes by the real clock, so these orders are dated now; fixed dates would drift out
    // of "this month".
    const QString today = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    WorkOrder overpaid = byTechnician(forCustomer(completed(1, 300, today), 1), QStringLiteral("Tom Turner"));
    // Paid 400 on a total of 300. The extra 100 must not lower what the other orders still owe.
    overpaid.amount_paid = 400;
    store.update({.workOrders = RecordList<WorkOrder>({
                      overpaid,
                      byTechnician(forCustomer(completed(2, 100, today), 2), QStringLiteral("Tom Turner")),
                      forCustomer(order(3, QStringLiteral("open"), 80, today), 1),
                  }),
                  .customers = RecordList<Customer>({customer(1, "Ann", "Lee"), customer(2, "Bo", "Chen")})});
}

// Revenue is 300 + 100, on average 200. Unpaid is 100 + 80 = 180, as the overpaid order owes
// nothing and not -100. The orders have no labor lines, so there are 0 hours and a dash for the
// rate.
const QStringList kSmallShopTiles{
    "$400.00 / Completed work orders", "$400.00 / 2 orders", "$200.00 / Per completed order",
    "$180.00 / 1 open · 0 in progress", "$200.00 / 2 completed in the last 6 months",
    "— / 0 labor hrs billed in the last 6 months"};

} // namespace

using Orders = QList<WorkOrder>;
using Ids = QList<qint64>;

// The data-driven cases call the calculations directly with a fixed clock. The last four build the
// page on the real clock, and one of them needs a real server and is skipped without it.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    void tiles_data();
    void tiles();
    void monthlyBars_data();
    void monthlyBars();
    void groups_data();
    void groups();
    void followUpCutoffDay_data();
    void followUpCutoffDay();
    void followUps_data();
    void followUps();
    void followUpRowNamesTheOwner();
    void periodFigures_data();
    void periodFigures();
    void approvalRate_data();
    void approvalRate();
    void barHeight_data();
    void barHeight();
    void csvText_data();
    void csvText();
    void csvFile();

    void offlineOnlyTheInspectionPanelFails();
    void latestComputationWins();
    void exportSavesAndOpensTheFile();
    void screenShowsFiguresAndTheServersInspections();
};

void TestReports::tiles_data()
{
    QTest::addColumn<Orders>("orders");
    // Total Revenue, This Month, its orders, Avg Ticket, Unpaid Balances, open, in progress.
    QTest::addColumn<QList<double>>("expected");

    // With no orders the average is 0, not the result of a division by zero.
    QTest::newRow("empty shop") << Orders{} << QList<double>{0, 0, 0, 0, 0, 0, 0};
    // The completed order owes nothing although 150 was paid on 100, and the open one owes 80 - 20
    // = 60. Adding the plain differences would give 10.
    QTest::newRow("overpaid order neither adds to nor lowers unpaid")
        << Orders{with(completed(1, 100), [](WorkOrder& o) { o.amount_paid = 150; }),
                  with(order(2, "open", 80), [](WorkOrder& o) { o.amount_paid = 20; })}
        << QList<double>{100, 100, 1, 100, 60, 1, 0};
    // Unpaid is 50 + 150 = 200, whatever the status. Revenue counts only the completed order, at
    // its full 200 and not at the 50 received.
    QTest::newRow("every status owes its balance")
        << Orders{order(1, "in_progress", 50), with(completed(2, 200), [](WorkOrder& o) { o.amount_paid = 50; })}
        << QList<double>{200, 200, 1, 200, 200, 0, 1};
    QTest::newRow("total and average of any date, this month only its own")
        << Orders{completed(1, 100, "2020-01-05T10:00:00Z"), completed(2, 50)} << QList<double>{150, 50, 1, 75, 150, 0, 0};
    // One date is missing and one cannot be read. Both orders still count in revenue, average and
    // unpaid balance, but in no month.
    QTest::newRow("unreadable date counts in the total only")
        << Orders{completed(1, 40, std::nullopt), completed(2, 60, "someday")} << QList<double>{100, 0, 0, 50, 100, 0, 0};
    // In plain doubles 0.1 + 0.2 is 0.30000000000000004. The row expects 0.3, and 0.15 as the
    // average.
    QTest::newRow("cents add exactly") << Orders{completed(1, 0.1), completed(2, 0.2)}
                                       << QList<double>{0.3, 0.3, 2, 0.15, 0.3, 0, 0};
}

void TestReports::tiles()
{
    QFETCH(Orders, orders);
    QFETCH(QList<double>, expected);
    const ReportFigures f = figuresOf(orders);
    // The counts are turned into doubles so that all seven figures fit into one list and one
    // comparison.
    QCOMPARE((QList<double>{f.totalRevenue, f.thisMonthRevenue, double(f.thisMonthOrders), f.averageTicket,
                            f.unpaidBalances, double(f.openOrders), double(f.inProgressOrders)}),
             expected);
}

void TestReports::monthlyBars_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("period");
    QTest::addColumn<QDate>("firstMonth");
    QTest::addColumn<QList<double>>("totals");

    const QDateTime midMarch(QDate(2026, 3, 15), QTime(12, 0), kChicago);
    // 04:30 UTC on 1 March is 22:30 on 28 February in Chicago, so the order belongs to the
    // February bar.
    QTest::newRow("last evening of February in Chicago, March in UTC")
        << "2026-03-01T04:30:00Z" << midMarch << 3 << QDate(2026, 1, 1) << QList<double>{0, 100, 0};
    // Only the time zone of now differs from the row before, and the order moves to March. The
    // zone for placing orders is therefore the one that now carries.
    QTest::newRow("the same instant where it is already March")
        << "2026-03-01T04:30:00Z" << QDateTime(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc()) << 3
        << QDate(2026, 1, 1) << QList<double>{0, 0, 100};
    // Daylight saving still applies at that moment, five hours behind UTC, so the order was made
    // at 23:30 on 31 October.
    QTest::newRow("last evening of October under daylight saving")
        << "2026-11-01T04:30:00Z" << QDateTime(QDate(2026, 11, 15), QTime(12, 0), kChicago) << 3 << QDate(2026, 9, 1)
        << QList<double>{0, 100, 0};
    // Without an offset the text is taken as local time, 23:30 on 28 February, and nothing is
    // converted.
    QTest::newRow("a time without offset is the shop's wall clock")
        << "2026-02-28T23:30:00" << midMarch << 3 << QDate(2026, 1, 1) << QList<double>{0, 100, 0};
    QTest::newRow("before the period") << "2025-12-31T12:00:00Z" << midMarch << 3 << QDate(2026, 1, 1)
                                       << QList<double>{0, 0, 0};
    // Twelve bars ending in March 2026 begin with April 2025, so an order of 2 April falls into
    // the very first bar.
    QTest::newRow("twelve bars across the year end")
        << "2025-04-02T12:00:00Z" << midMarch << 12 << QDate(2025, 4, 1)
        << QList<double>{100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

void TestReports::monthlyBars()
{
    QFETCH(QString, created);
    QFETCH(QDateTime, now);
    QFETCH(int, period);
    QFETCH(QDate, firstMonth);
    QFETCH(QList<double>, totals);
    // The open order of 999 has the same date as the completed one. If it were counted, the
    // expected bar would show 1099.
    const ReportFigures f =
        figuresOf({completed(1, 100, created), order(2, "open", 999, created)}, {.periodMonths = period}, now);
    QList<double> shown;
    for (const MonthTotal& month : f.months)
        shown << month.total;
    QCOMPARE(shown, totals);
    QCOMPARE(f.months.first().month, firstMonth);
    QCOMPARE(f.months.last().month, QDate(now.date().year(), now.date().month(), 1));
    // The last bar and the This Month tile must agree, also when the order falls outside the month
    // and both are 0.
    QCOMPARE(f.thisMonthRevenue, totals.last());
}

void TestReports::groups_data()
{
    QTest::addColumn<Orders>("orders");
    QTest::addColumn<QStringList>("customers");
    QTest::addColumn<QStringList>("technicians");

    QTest::newRow("empty shop") << Orders{} << QStringList{} << QStringList{};
    // Customers 1 and 2 are different records but share the name Ann Lee. Rows are grouped by the
    // displayed name, so their 100 and 200 become one row of 300.
    QTest::newRow("two customers of one name are one row")
        << Orders{forCustomer(completed(1, 100), 1), forCustomer(completed(2, 200), 2)} << QStringList{"Ann Lee|2|300"}
        << QStringList{"Unassigned|2|300"};
    // Vehicle 5 belongs to customer 3, so the sale goes to Bob Ray although the order names
    // customer 1.
    QTest::newRow("the vehicle's owner before the order's customer")
        << Orders{forCustomer(completed(1, 100), 1, 5)} << QStringList{"Bob Ray|1|100"} << QStringList{"Unassigned|1|100"};
    // Vehicle 6 has no owner, so customer 3 of the order is used. The name in the customer list
    // wins over the "Old Name" kept on the order.
    QTest::newRow("a vehicle without owner leaves the order's customer")
        << Orders{forCustomer(completed(1, 100), 3, 6, QStringLiteral("Old Name"))} << QStringList{"Bob Ray|1|100"}
        << QStringList{"Unassigned|1|100"};
    // Customer 99 is not in the list, so the name on the order is shown. The second order has no
    // customer, an unknown vehicle 42 and no name, which leaves the dash.
    QTest::newRow("unknown customer: the order's name, else a dash")
        << Orders{forCustomer(completed(1, 100), 99, std::nullopt, QStringLiteral("Walk In")),
                  forCustomer(completed(2, 50), std::nullopt, 42)}
        << QStringList{"Walk In|1|100", "—|1|50"} << QStringList{"Unassigned|2|150"};
    // Ann Lee and Cy both have 100 and stay in the order in which their orders came. The same
    // holds for Tom and Al.
    QTest::newRow("largest first, equal sums in the state's order")
        << Orders{byTechnician(forCustomer(completed(1, 100), 1), "Tom"),
                  byTechnician(forCustomer(completed(2, 300), 3), "Ed"),
                  byTechnician(forCustomer(completed(3, 100), 9, {}, "Cy"), "Al")}
        << QStringList{"Bob Ray|1|300", "Ann Lee|1|100", "Cy|1|100"} << QStringList{"Ed|1|300", "Tom|1|100", "Al|1|100"};
    // Orders still open or in progress add nothing, however large. An empty technician name shows
    // a dash and a missing one "Unassigned", as two separate rows.
    QTest::newRow("open work and no technician name")
        << Orders{byTechnician(forCustomer(order(1, "open", 900), 1), "Tom"),
                  byTechnician(forCustomer(order(2, "in_progress", 900), 1), "Tom"),
                  byTechnician(forCustomer(completed(3, 10), 1), QString()), forCustomer(completed(4, 5), 1)}
        << QStringList{"Ann Lee|2|15"} << QStringList{"—|1|10", "Unassigned|1|5"};

    // Sums run from 100 for C1 to 1000 for C10. Prepending builds the expected list with the
    // largest first, and C1 and C2 are the two beyond the limit of eight. The technician row still
    // has all ten: 100 times 55 is 5500.
    Orders ten;
    QStringList eight;
    for (int i = 1; i <= 10; ++i) {
        ten << forCustomer(completed(i, 100 * i), std::nullopt, std::nullopt, QStringLiteral("C%1").arg(i));
        if (i > 2)
            eight.prepend(QStringLiteral("C%1|1|%2").arg(i).arg(100 * i));
    }
    QTest::newRow("eight customers at most, every technician") << ten << eight << QStringList{"Unassigned|10|5500"};
}

void TestReports::groups()
{
    QFETCH(Orders, orders);
    QFETCH(QStringList, customers);
    QFETCH(QStringList, technicians);
    const ReportFigures f = reportFigures(groupingShop(orders), {}, kNow);
    QCOMPARE(groupLines(f.topCustomers), customers);
    QCOMPARE(groupLines(f.technicians), technicians);
}

void TestReports::followUpCutoffDay_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("cutoff");

    // Three months before 31 May would be 31 February. The surplus days run on into March: 28 days
    // in February leave 3 over, so 3 March. QDate::addMonths() would stop at 28 February instead.
    QTest::newRow("31 May less 3 months rolls into March") << QDate(2026, 5, 31) << 3 << QDate(2026, 3, 3);
    // February has 29 days in 2024, so only 2 days are left over.
    QTest::newRow("leap year rolls one day less") << QDate(2024, 5, 31) << 3 << QDate(2024, 3, 2);
    QTest::newRow("31 March less 1 month") << QDate(2026, 3, 31) << 1 << QDate(2026, 3, 3);
    // June has 30 days, so 31 June becomes 1 July.
    QTest::newRow("31 December less 6 months") << QDate(2026, 12, 31) << 6 << QDate(2026, 7, 1);
    QTest::newRow("across the year end") << QDate(2026, 1, 15) << 3 << QDate(2025, 10, 15);
    QTest::newRow("twelve months") << QDate(2026, 12, 18) << 12 << QDate(2025, 12, 18);
}

void TestReports::followUpCutoffDay()
{
    QFETCH(QDate, today);
    QFETCH(int, months);
    QFETCH(QDate, cutoff);
    // The leading colons pick the free function; the plain name would mean this test method.
    QCOMPARE(::followUpCutoffDay(today, months), cutoff);
}

void TestReports::followUps_data()
{
    QTest::addColumn<Orders>("orders");
    QTest::addColumn<int>("age");
    QTest::addColumn<Ids>("overdue");

    // Seen from 31 May 2026 the cutoffs are 3 March 2026 for 3 months, 1 December 2025 for 6 and
    // 31 May 2025 for 12. A visit on 20 October 2025 lies before the first two only.
    const Orders sevenMonthsOld{ofVehicle(1, 7, "completed", "2025-10-20T15:00:00Z")};
    QTest::newRow("7 months old under 3mo+") << sevenMonthsOld << 3 << Ids{7};
    QTest::newRow("7 months old under 6mo+") << sevenMonthsOld << 6 << Ids{7};
    QTest::newRow("7 months old under 12mo+") << sevenMonthsOld << 12 << Ids{};
    // Only completed work counts as a visit, so the orders from May do not take the vehicle off
    // the list.
    QTest::newRow("a newer open order is no visit")
        << Orders{ofVehicle(1, 7, "completed", "2025-10-20T15:00:00Z"), ofVehicle(2, 7, "open", "2026-05-01T15:00:00Z"),
                  ofVehicle(3, 7, "in_progress", "2026-05-02T15:00:00Z")}
        << 6 << Ids{7};
    // The newer visit is listed first on purpose: the latest date must decide, not the last order
    // in the list.
    QTest::newRow("a newer completed visit is the last one")
        << Orders{ofVehicle(1, 7, "completed", "2026-05-01T15:00:00Z"), ofVehicle(2, 7, "completed", "2025-01-01T15:00:00Z")}
        << 6 << Ids{};
    // 31 May, 3 months: the cutoff is local midnight starting 3 March.
    QTest::newRow("at the cutoff's midnight is not overdue")
        << Orders{ofVehicle(1, 7, "completed", "2026-03-03T06:00:00Z")} << 3 << Ids{};
    // 05:59:59 UTC is 23:59:59 on 2 March in Chicago, just before the cutoff.
    QTest::newRow("a second before it is")
        << Orders{ofVehicle(1, 7, "completed", "2026-03-03T05:59:59Z")} << 3 << Ids{7};
    // Vehicle 1 was last seen in 2023 and vehicle 2 in 2024, so 1 comes first although its order
    // is second. Order 3 names no vehicle, and order 4 loses its date.
    QTest::newRow("oldest visit first; no vehicle or no date is skipped")
        << Orders{ofVehicle(1, 2, "completed", "2024-01-01T15:00:00Z"), ofVehicle(2, 1, "completed", "2023-06-01T15:00:00Z"),
                  completed(3, 100, "2020-01-01T15:00:00Z"), with(ofVehicle(4, 3, "completed", ""), [](WorkOrder& o) {
                      o.created_at = std::nullopt;
                  })}
        << 6 << Ids{1, 2};
}

void TestReports::followUps()
{
    QFETCH(Orders, orders);
    QFETCH(int, age);
    QFETCH(Ids, overdue);
    QCOMPARE(vehicleIds(figuresOf(orders, {.followUpMonths = age}).followUps), overdue);
}

void TestReports::followUpRowNamesTheOwner()
{
    // The owner's name and phone from the state; the order's copy where the state has none.
    WorkOrder owned = ofVehicle(1, 5, "completed", "2025-01-02T15:00:00Z");
    // Must not appear in the result: the vehicle's owner, Bob Ray, has a phone number of his own
    // in the customer list.
    owned.customer_phone = QStringLiteral("555-0000");
    // Vehicle 8 is not in the state and no customer is set, so name, phone and vehicle text all
    // come from the order.
    WorkOrder walkIn = ofVehicle(2, 8, "completed", "2025-01-01T15:00:00Z");
    walkIn.customer_name = QStringLiteral("Walk In");
    walkIn.customer_phone = QStringLiteral("555-0199");
    walkIn.year = 2012;
    walkIn.make = QStringLiteral("Ford");
    walkIn.model = QStringLiteral("Focus");
    // Vehicle 6 has no owner, so the order's customer 1 is named. Her phone in the list is only
    // blanks, which counts as none, and the order's number is used.
    WorkOrder silent = ofVehicle(3, 6, "completed", "2025-01-03T15:00:00Z");
    silent.customer_id = 1;
    silent.customer_phone = QStringLiteral("555-0111");
    ReportSources sources = groupingShop({owned, walkIn, silent});
    // Replaces the fixture's customers, who have no phone numbers.
    sources.customers = RecordList<Customer>({customer(1, "Ann", "Lee", QStringLiteral("  ")),
                                              customer(3, "Bob", "Ray", QStringLiteral("555-0123"))});

    const QList<FollowUp> rows = reportFigures(sources, {}, kNow).followUps;
    // The rows come by date of the last visit, oldest first, and not in the order of the list
    // passed in.
    QCOMPARE(rows, (QList<FollowUp>{{8, "Walk In", "2012 Ford Focus", "555-0199", "2025-01-01T15:00:00Z"},
                                    {5, "Bob Ray", "2019 Honda Civic", "555-0123", "2025-01-02T15:00:00Z"},
                                    {6, "Ann Lee", "2019 Ford Civic", "555-0111", "2025-01-03T15:00:00Z"}}));
}

void TestReports::periodFigures_data()
{
    QTest::addColumn<Orders>("orders");
    QTest::addColumn<int>("period");
    // Orders, average repair order, labor billed, hours, effective rate (-1: none).
    QTest::addColumn<QList<double>>("expected");

    // Sets labor apart from the total, which order() makes equal, so a mix-up of the two would
    // show.
    const auto withLabor = [](WorkOrder o, double labor, QList<PartLine> lines) {
        o.labor = labor;
        o.parts_lines = std::move(lines);
        return o;
    };
    // Hours per order are 2, 0.5, 9 and 5. The filter's quantity of 4 is no labor time and must
    // not add to them.
    const Orders shop{
        withLabor(completed(1, 300, "2026-05-02T15:00:00Z"), 200, {laborLine(1.5, 100), laborLine(0.5, 100)}),
        withLabor(completed(2, 100, "2026-01-10T15:00:00Z"), 50, {laborLine(0.5, 100), makePartLine("Filter", 4, 5)}),
        withLabor(completed(3, 900, "2025-06-10T15:00:00Z"), 900, {laborLine(9, 100)}),
        withLabor(order(4, "open", 500, "2026-05-03T15:00:00Z"), 500, {laborLine(5, 100)}),
    };
    // Orders 1 and 2 count: (300 + 100) / 2 = 200 on average, 200 + 50 = 250 of labor over 2.5
    // hours, so 100 an hour.
    QTest::newRow("6 months: open work and older orders left out")
        << shop << 6 << QList<double>{2, 200, 250, 2.5, 100};
    QTest::newRow("3 months") << shop << 3 << QList<double>{1, 300, 200, 2, 100};
    // The twelve months run from June 2025, so the order of 10 June 2025 comes in: three orders,
    // 1150 of labor and 11.5 hours.
    QTest::newRow("12 months") << shop << 12 << QList<double>{3, 1300.0 / 3, 1150, 11.5, 100};
    // 120 of labor without a labor line means 0 hours. The rate must then be unset, as dividing by
    // 0 hours has no meaning.
    QTest::newRow("labor without hours has no rate")
        << Orders{withLabor(completed(1, 120), 120, {})} << 6 << QList<double>{1, 120, 120, 0, -1};
    QTest::newRow("empty shop") << Orders{} << 6 << QList<double>{0, 0, 0, 0, -1};
}

void TestReports::periodFigures()
{
    QFETCH(Orders, orders);
    QFETCH(int, period);
    QFETCH(QList<double>, expected);
    const ReportFigures f = figuresOf(orders, {.periodMonths = period});
    // An unset rate becomes -1 so that it can stand in the list beside the other figures.
    QCOMPARE((QList<double>{double(f.periodOrders), f.averageRepairOrder, f.laborBilled, f.laborHours,
                            f.effectiveLaborRate.value_or(-1)}),
             expected);
}

void TestReports::approvalRate_data()
{
    QTest::addColumn<double>("approved");
    QTest::addColumn<double>("declined");
    QTest::addColumn<QString>("shown");

    QTest::newRow("3 approved, 1 declined") << 3.0 << 1.0 << "75%";
    // With nothing decided there is no rate, shown as a dash. The next row has four declined
    // items, which is a true 0%.
    QTest::newRow("nothing decided") << 0.0 << 0.0 << "—";
    QTest::newRow("all declined") << 0.0 << 4.0 << "0%";
    QTest::newRow("two thirds rounds up") << 2.0 << 1.0 << "67%";
    QTest::newRow("one third rounds down") << 1.0 << 2.0 << "33%";
}

void TestReports::approvalRate()
{
    QFETCH(double, approved);
    QFETCH(double, declined);
    QFETCH(QString, shown);
    QCOMPARE(::approvalRate(approved, declined), shown);
}

void TestReports::barHeight_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("largest");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("label");

    // 170 is the full height of the bar area; the other rows are shares of it.
    QTest::newRow("the largest month fills the area") << 12480.0 << 12480.0 << 170 << "$12,480";
    QTest::newRow("half of it") << 500.0 << 1000.0 << 85 << "$500";
    // The true share, 170 times 1 / 100000, would round to nothing. Any month with revenue gets at
    // least a height of 2.
    QTest::newRow("a tiny month still shows") << 1.0 << 100000.0 << 2 << "$1";
    // The scale never goes below one dollar, so 0.50 fills half the area: 0.5 / 1 times 170 is 85.
    // The label rounds it up to $1.
    QTest::newRow("largest below a dollar counts as one") << 0.5 << 0.5 << 85 << "$1";
    // The minimum height does not apply to 0, or empty months would look as if they had sales.
    QTest::newRow("an empty month has no bar") << 0.0 << 100.0 << 0 << "$0";
}

void TestReports::barHeight()
{
    QFETCH(double, total);
    QFETCH(double, largest);
    QFETCH(int, height);
    QFETCH(QString, label);
    QCOMPARE(RevenueChart::barHeight(total, largest), height);
    QCOMPARE(wholeDollars(total), label);
}

void TestReports::csvText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");

    QTest::newRow("plain") << "Ann Lee" << "Ann Lee";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("comma") << "Lee, Ann" << "\"Lee, Ann\"";
    // A quote inside the text is doubled and the whole cell put in quotes, the usual CSV form.
    QTest::newRow("quote doubled") << "The \"Boss\"" << "\"The \"\"Boss\"\"\"";
    QTest::newRow("line break") << "two\nlines" << "\"two\nlines\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    // A cell starting with an equals sign would be run as a formula by a spreadsheet. The
    // apostrophe in front keeps it as text, and the same goes for plus, minus, at and tab below.
    QTest::newRow("formula") << "=SUM(A1:A9)" << "'=SUM(A1:A9)";
    QTest::newRow("plus") << "+1 555 0100" << "'+1 555 0100";
    QTest::newRow("minus") << "-2+3" << "'-2+3";
    QTest::newRow("at") << "@cmd" << "'@cmd";
    QTest::newRow("tab") << "\t=1" << "'\t=1";
    // Both rules apply, the apostrophe first: it ends up inside the quotes. The other way round it
    // would stand before the opening quote, and the comma would split the cell.
    QTest::newRow("formula with a comma is neutralised and quoted") << "=HYPERLINK(\"x\",\"y\")"
                                                                    << "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"";
    QTest::newRow("an equals sign later is harmless") << "A=B" << "A=B";
}

void TestReports::csvText()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(::csvText(text), cell);
}

void TestReports::csvFile()
{
    // One customer name needs quotes and the other looks like a formula. The sums give 1234.50 - 5
    // = 1229.50.
    ReportFigures f = figuresOf({forCustomer(completed(1, 1234.5), std::nullopt, std::nullopt, QStringLiteral("Lee, Ann")),
                                 forCustomer(completed(2, -5), std::nullopt, std::nullopt, QStringLiteral("=2+5"))},
                                {.periodMonths = 3});
    TechnicianStats tom;
    tom.technician_name = QStringLiteral("Tom");
    tom.approved_count = 3;
    tom.declined_count = 1;
    tom.approved_total = 300;
    const QByteArray csv = reportCsv(f, {.periodMonths = 3}, {QList<TechnicianStats>{tom}, {}, 3}, QDate(2026, 5, 31));

    // The byte order mark lets spreadsheet programs recognise UTF-8. It takes three bytes, which
    // are cut off before the text is split into lines.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // No line feed may stand without a carriage return before it.
    QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QVERIFY(lines.contains(QStringLiteral("Total Revenue,1229.50")));
    // There are no labor hours, so the cell after the comma is empty; the dash used on screen is
    // not written to the file.
    QVERIFY(lines.contains(QStringLiteral("Effective labor rate (last 3 months),")));
    QVERIFY(lines.contains(QStringLiteral("2026-05,1229.50")));
    // A negative amount stays a number; a name that looks like a formula does not.
    QVERIFY(lines.contains(QStringLiteral("\"Lee, Ann\",1,1234.50")));
    // The same line holds both cases: the name gets an apostrophe, while -5.00 is written as a
    // plain number.
    QVERIFY(lines.contains(QStringLiteral("'=2+5,1,-5.00")));
    // The approval rate comes last and without a percent sign: 3 of 4 decided items make 75.
    QVERIFY(lines.contains(QStringLiteral("Tom,0,0,0,0.00,300.00,0.00,75")));
}

void TestReports::offlineOnlyTheInspectionPanelFails()
{
    OfflineClient client;
    fillSmallShop(client.rig.store);
    ReportsPage page(client.services());
    QSignalSpy inspections(&page, &ReportsPage::inspectionsShown);
    // The figures are not ready when the constructor returns, so this waits for them while events
    // are processed.
    QTRY_VERIFY(page.figures().has_value());
    QTRY_COMPARE(inspections.size(), 1);

    QVERIFY(page.inspectionsMessage()->text().startsWith(QStringLiteral("Needs a connection: ")));
    QVERIFY(!page.inspectionsMessage()->isHidden());
    // The page is never shown, so isHidden() is used: it reports whether the table itself was
    // hidden, whatever its parents do.
    QVERIFY(page.inspectionsTable()->isHidden());
    QCOMPARE(tileTexts(page), kSmallShopTiles);
    QCOMPARE(shownRows(page.topCustomersTable()), (QStringList{"Ann Lee|1 orders|$300.00", "Bo Chen|1 orders|$100.00"}));
    QCOMPARE(shownRows(page.techniciansTable()), (QStringList{"Tom Turner|2 done|$400.00"}));
    // The bar says the same thing in words for screen readers, which lets the test read it without
    // measuring pixels.
    QCOMPARE(page.statusBar(QStringLiteral("completed"))->accessibleDescription(), QStringLiteral("2 of 3 work orders"));
    const QDate today = QDate::currentDate();
    // Ends with the current month, as the newest bar is the last one described.
    QVERIFY(page.revenueChart()->accessibleDescription().endsWith(
        QStringLiteral("%1 %2: $400").arg(RevenueChart::monthName(today)).arg(today.year())));
    // The shop's orders name no vehicle, so nothing can be due and the notice takes the place of
    // rows.
    QVERIFY(!page.nobodyOverdue()->isHidden());
}

void TestReports::latestComputationWins()
{
    OfflineClient client;
    ReportsPage page(client.services());
    QSignalSpy shown(&page, &ReportsPage::figuresShown);
    // Changes that come faster than the figures are worked out: only the last one shows.
    for (int i = 1; i <= 20; ++i)
        client.rig.store.update({.workOrders = RecordList<WorkOrder>({completed(i, i)})});
    // The first tab is the three-month period. Changing it right after the updates adds one more
    // calculation, which must use both the last order and the new period.
    page.periodTabs()->setCurrentIndex(0);
    QTRY_VERIFY(page.figures() && page.figures()->totalRevenue == 20);
    // Gives a slower, older calculation time to finish. If it could still replace the newer
    // figures, the next check would fail.
    QTest::qWait(50);
    QCOMPARE(page.figures()->totalRevenue, 20.0);
    QCOMPARE(page.figures()->months.size(), 3);
    // There were 20 updates and a change of period, so fewer than 20 displays show that outdated
    // results were dropped.
    QVERIFY(shown.size() < 20);
}

void TestReports::exportSavesAndOpensTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    // Declared before the page, so the page is destroyed first and the real file functions return
    // only after that.
    FakeDesktop desktop(path);
    OfflineClient client;
    fillSmallShop(client.rig.store);
    ReportsPage page(client.services());
    QSignalSpy inspections(&page, &ReportsPage::inspectionsShown);
    QTRY_VERIFY(page.figures().has_value());
    // The inspection request must have failed before the export, because its message is expected
    // in the file.
    QTRY_COMPARE(inspections.size(), 1);

    QSignalSpy finished(&page, &ReportsPage::exportFinished);
    page.exportButton()->click();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(desktop.asked,
             QStringList{QStringLiteral("tavrel-report-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate))});
    QCOMPARE(desktop.opened, QStringList{path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The line ends on both sides make sure the text fills a whole line and is not part of a
    // longer one.
    QVERIFY(text.contains(QStringLiteral("\r\nUnpaid Balances,180.00\r\n")));
    // The export still succeeds without a connection; the file holds the message where the
    // inspection rows would be.
    QVERIFY(text.contains(QStringLiteral("\r\nNeeds a connection: ")));
    QVERIFY(page.errorBar()->error().isEmpty());
    QVERIFY(page.exportButton()->isEnabled());
}

void TestReports::screenShowsFiguresAndTheServersInspections()
{
    // Without a server program this test is skipped and does not fail.
    if (RealServer::bin().isEmpty())
        QSKIP("No tavrel-server to test against");
    RealServer server;
    QVERIFY(server.usable());
    QVERIFY(server.createShop());
    QVERIFY(server.start());
    SyncRig rig(server.address);
    const qint64 adaId = signIn(rig);
    QVERIFY(adaId > 0);
    // Returns the new record's id, or 0 when the call failed. The ids are checked together after
    // the third call, since each of the later records refers to one made before.
    const auto post = [&rig](const QString& path, const QJsonObject& body) {
        const Result<QJsonValue> answer = QCoro::waitFor(rig.api->post(path, body));
        return answer.ok() ? answer.value().toObject().value("id").toInteger() : 0;
    };
    // One completed inspection: a red item approved, a yellow one declined.
    const qint64 customerId = post("/customers", {{"first_name", "Ann"}, {"last_name", "Lee"}});
    const qint64 vehicleId = post("/vehicles", {{"customer_id", customerId}, {"make", "Honda"}});
    const qint64 orderId = post("/work-orders", {{"vehicle_id", vehicleId}, {"employee_id", adaId}});
    QVERIFY(customerId > 0 && vehicleId > 0 && orderId > 0);
    const QJsonArray results{
        QJsonObject{{"result_key", "r1"}, {"name", "Brake pads"}, {"condition", "red"}, {"estimate", 120},
                    {"decision", "approved"}},
        QJsonObject{{"result_key", "r2"}, {"name", "Wipers"}, {"condition", "yellow"}, {"estimate", 40},
                    {"decision", "declined"}}};
    const Result<QJsonValue> saved = QCoro::waitFor(rig.api->put(
        QStringLiteral("/work-orders/%1/inspection").arg(orderId),
        QJsonObject{{"technician_id", adaId}, {"status", "completed"}, {"results", results}}));
    QVERIFY2(saved.ok(), qPrintable(failure(saved)));

    // Asks for the same six months the page uses at first, so the server's own answer is what the
    // table is compared with.
    const Result<QJsonValue> expected = QCoro::waitFor(rig.api->get(QStringLiteral("/inspections/summary?months=6")));
    QVERIFY2(expected.ok(), qPrintable(failure(expected)));
    QStringList serverRows;
    for (const QJsonValue& value : expected.value().toArray()) {
        const TechnicianStats row = normTechnicianStats(value);
        // Columns and formats must follow the inspections table exactly, as the joined texts are
        // compared cell by cell.
        serverRows << QStringList{row.technician_name, formatNumber(row.inspections_completed, 0),
                                  formatNumber(row.red_items, 0), formatNumber(row.yellow_items, 0),
                                  formatMoney(row.recommended_total), formatMoney(row.approved_total),
                                  formatMoney(row.declined_total), ::approvalRate(row.approved_count, row.declined_count)}
                          .join(QLatin1Char('|'));
    }
    // Without this an empty answer and an empty table would match and prove nothing.
    QVERIFY(!serverRows.isEmpty());

    // Replaces the orders in the local state with the small shop, so the tiles have known values
    // whatever the server holds.
    fillSmallShop(rig.store);
    AdminServices services{rig.store, *rig.api, *rig.loader, rig.outbox.get()};
    ReportsPage page(services);
    QSignalSpy inspections(&page, &ReportsPage::inspectionsShown);
    QTRY_VERIFY(page.figures().has_value());
    QTRY_COMPARE_WITH_TIMEOUT(inspections.size(), 1, 10000);
    QCOMPARE(tileTexts(page), kSmallShopTiles);
    QVERIFY(page.inspectionsMessage()->isHidden());
    QVERIFY(!page.inspectionsTable()->isHidden());
    QCOMPARE(shownRows(page.inspectionsTable()), serverRows);

    // A new period asks again; the table stays until the answer.
    page.periodTabs()->setCurrentIndex(2);
    // Checked straight after the change of tab, before the event loop can deliver the new answer,
    // so it sees the table as it stands while waiting.
    QVERIFY(!page.inspectionsTable()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(inspections.size(), 2, 10000);
    QVERIFY(!page.inspectionsTable()->isHidden());
}

// As the test class is declared in this source file, its moc output has to be compiled along with
// it.
TAVREL_WIDGET_TEST_MAIN(TestReports)
#include "tst_reports.moc"
