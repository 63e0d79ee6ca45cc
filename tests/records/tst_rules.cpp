// Money totals, display rules, inspection and stock tests, labels and local keys.
#include "records/display.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/keys.h"
#include "records/labels.h"
#include "records/library.h"
#include "records/money.h"
#include "records/payment.h"
#include "records/shop.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using S = std::optional<QString>;
using OptDouble = std::optional<double>;
// Registers the two optional aliases with Qt's metatype system, which carries the typed columns
// from a _data function to QFETCH.
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(S)

namespace {

// Short form for the tables below. The type defaults to "part"; passing "labor" makes a line that
// laborLinesTotal counts and partsSubtotal leaves out.
PartLine line(const QString& description, double quantity, double unitCost,
              const QString& type = QStringLiteral("part"))
{
    return makePartLine(description, quantity, unitCost, type);
}

// QCOMPARE on doubles forgives the last digits, which is exactly where money goes wrong.
QString exactly(double value)
{
    // Seventeen significant digits are enough to tell any two different finite doubles apart, so
    // comparing the texts compares the values bit for bit. A plain 0.1 + 0.2 prints as
    // 0.30000000000000004 and cannot pass for 0.3.
    return QString::number(value, 'g', 17);
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. Many
// slots share their name with the free function under test, and inside the class the slot hides
// that function, so those calls need the leading ::.
class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void workOrderTotals()
    {
        WorkOrder w;
        w.labor = 350;
        w.parts_lines = {line("Pads", 2, 45.25), line("Labor — Brakes", 2.5, 120, "labor"),
                         line("   ", 1, 500),              // never sent, so never counted
                         line("Credit", 1, -10.5),         // negative prices count with their sign
                         line("", 1, 60, "labor")};
        // The parts subtotal is 2 x 45.25 = 90.5 less the credit of 10.5, so 80; the blank line's
        // 500 stays out. Blankness only drops part lines: the labor line with no description still
        // counts, giving 2.5 x 120 + 60 = 360.
        QCOMPARE(lineTotal(w.parts_lines.at(0)), 90.5);
        QCOMPARE(partsSubtotal(w), 80.0);
        QCOMPARE(laborLinesTotal(w.parts_lines), 360.0);

        const WorkOrder totals = recalcTotals(w);
        QCOMPARE(totals.parts, 80.0);
        // The total is the labor field plus the parts, 350 + 80. The 360 from the labor lines is
        // not added, so labor has to be kept up to date separately from those lines.
        QCOMPARE(totals.total, 430.0);
        // Recalculating keeps the lines as they were, the blank one included; it is skipped in the
        // sum, not removed.
        QCOMPARE(totals.parts_lines, w.parts_lines);
    }

    void balanceDue_data()
    {
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("balance");

        QTest::newRow("no payments") << 0.0 << 430.0;
        QTest::newRow("part paid") << 100.25 << 329.75;
        QTest::newRow("paid in full") << 430.0 << 0.0;
        // Paying more than the total leaves a balance of zero, not a negative one.
        QTest::newRow("overpaid") << 500.0 << 0.0;
    }

    void balanceDue()
    {
        QFETCH(double, paid);
        QFETCH(double, balance);
        WorkOrder w;
        w.labor = 350;
        // The total is 350 + 2 x 40 = 430, with the blank line's 999 left out. The order's own
        // parts and total fields are not filled in here, so the balance has to be worked out from
        // labor and the lines.
        w.parts_lines = {line("Pads", 2, 40), line(" ", 1, 999)};
        w.amount_paid = paid;
        // The one-argument form takes the payment from amount_paid, the other from its argument;
        // with the same amount both must agree.
        QCOMPARE(::balanceDue(w), balance);
        QCOMPARE(::balanceDue(w, paid), balance);
    }

    void jobTotals()
    {
        Job job;
        job.labor_hours = 2.5;
        job.parts = {JobPart{.description = "Pads", .quantity = 2, .unit_cost = 45},
                     JobPart{.description = " ", .quantity = 1, .unit_cost = 10}};
        // Unlike a work order's part lines, a job part with a blank description does count: 2 x 45
        // + 1 x 10 = 100. At a rate of 120 the 2.5 hours add 300, and at a rate of 0 only the
        // parts remain.
        QCOMPARE(jobPartsTotal(job), 100.0);
        QCOMPARE(jobTotal(job, 120), 400.0);
        QCOMPARE(jobTotal(job, 0), 100.0);
    }

    void toCents_data()
    {
        QTest::addColumn<double>("dollars");
        QTest::addColumn<qint64>("cents");

        QTest::newRow("whole") << 19.99 << qint64(1999);
        // The double nearest 1.005 lies slightly below it, and times 100 it gives
        // 100.49999999999999, which ordinary rounding would turn into 100 cents. The conversion
        // has to treat such a value as the half it was written as.
        QTest::newRow("stored a hair under the half (1.005)") << 1.005 << qint64(101);
        QTest::newRow("stored a hair under the half (2.675)") << 2.675 << qint64(268);
        QTest::newRow("negative half goes away from zero") << -1.005 << qint64(-101);
        QTest::newRow("exact half") << 0.125 << qint64(13);
        QTest::newRow("exact negative half") << -0.125 << qint64(-13);
        QTest::newRow("below the half") << 0.0049 << qint64(0);
        // In floating point 4.35 x 100 is 434.99999999999994, so cutting off the fraction would
        // lose a cent.
        QTest::newRow("scaling lands just under") << 4.35 << qint64(435);
        // A value that is not a number counts as zero, so it cannot spoil a sum.
        QTest::newRow("not a number") << qQNaN() << qint64(0);
    }
    void toCents()
    {
        QFETCH(double, dollars);
        QFETCH(qint64, cents);
        QCOMPARE(::toCents(dollars), cents);
    }

    // Sums that come out a hair off in binary floating point must come out exact.
    void sumMoney_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("sum");

        QTest::newRow("0.1 + 0.2") << QList<double>{0.1, 0.2} << 0.3;
        QTest::newRow("1.1 + 2.2") << QList<double>{1.1, 2.2} << 3.3;
        QTest::newRow("0.7 + 0.1") << QList<double>{0.7, 0.1} << 0.8;
        QTest::newRow("three at 19.99") << QList<double>{19.99, 19.99, 19.99} << 59.97;
        QTest::newRow("refund nearly cancels") << QList<double>{100.3, -100.2} << 0.1;
        // Added up as doubles, ten times 0.1 gives 0.9999999999999999. The repeated rows make such
        // small errors pile up, which a sum over whole cents avoids.
        QTest::newRow("ten dimes") << QList<double>(10, 0.1) << 1.0;
        QTest::newRow("a hundred pennies") << QList<double>(100, 0.01) << 1.0;
        QTest::newRow("a thousand payments of 0.07") << QList<double>(1000, 0.07) << 70.0;
        QTest::newRow("37 payments of 12.34") << QList<double>(37, 12.34) << 456.58;
        QTest::newRow("nothing") << QList<double>{} << 0.0;
        // Amounts no shop has, from a damaged answer: the sum holds at the end instead of wrapping.
        QTest::newRow("absurd amounts hold at the top")
            << QList<double>{1e17, 1e17, 5} << double(std::numeric_limits<qint64>::max()) / 100;
        // A single amount of 1e17 dollars is already 1e19 cents, beyond the qint64 limit of about
        // 9.22e18. The expected value is that limit turned back into dollars, at the top and at
        // the bottom alike.
        QTest::newRow("absurd refunds hold at the bottom")
            << QList<double>{-1e17, -1e17} << double(std::numeric_limits<qint64>::min()) / 100;
    }
    void sumMoney()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(double, sum);
        QCOMPARE(exactly(::sumMoney(amounts)), exactly(sum));

        // The same rows go through the overload that reads the amount from a member of each
        // record, so both forms must give the same sum.
        QList<Payment> payments;
        for (double amount : amounts)
            payments.append(Payment{.amount = amount});
        QCOMPARE(exactly(::sumMoney(payments, &Payment::amount)), exactly(sum));
    }

    // A braced list of amounts must work directly, without the caller building a QList first.
    void sumMoneyOfListedAmounts() { QCOMPARE(exactly(::sumMoney({0.1, 0.2})), exactly(0.3)); }

    // quantity x unit cost, rounded to the cent, the same for part lines, labor lines and job parts.
    void lineTotals_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("unitCost");
        QTest::addColumn<double>("total");

        QTest::newRow("3 x 19.99") << 3.0 << 19.99 << 59.97;
        QTest::newRow("7 x 0.1") << 7.0 << 0.1 << 0.7;
        QTest::newRow("3 x 0.1") << 3.0 << 0.1 << 0.3;
        QTest::newRow("100 x 4.35") << 100.0 << 4.35 << 435.0;
        // 1.5 x 33.33 is 49.995, and the half cent rounds to 50.00. The two rows after it show the
        // direction: 0.005 becomes 0.01 and -0.005 becomes -0.01, away from zero as in toCents.
        QTest::newRow("1.5 h x 33.33: the half cent goes up") << 1.5 << 33.33 << 50.0;
        QTest::newRow("half of a cent") << 0.5 << 0.01 << 0.01;
        QTest::newRow("a credit's half cent goes down") << -0.5 << 0.01 << -0.01;
        QTest::newRow("a third of an hour") << 1.0 / 3 << 90.0 << 30.0;
    }
    void lineTotals()
    {
        QFETCH(double, quantity);
        QFETCH(double, unitCost);
        QFETCH(double, total);
        QCOMPARE(exactly(lineTotal(line("Pads", quantity, unitCost))), exactly(total));
        // The labor line is left without a description on purpose of the rule above: blank labor
        // still counts.
        QCOMPARE(exactly(laborLinesTotal({line("", quantity, unitCost, "labor")})), exactly(total));
        Job job;
        job.parts = {JobPart{.description = "Pads", .quantity = quantity, .unit_cost = unitCost}};
        QCOMPARE(exactly(jobPartsTotal(job)), exactly(total));
        // With the parts gone, the job total is hours times rate alone, so the same row now checks
        // the rounding of labor.
        job.parts.clear();
        job.labor_hours = quantity;
        QCOMPARE(exactly(jobTotal(job, unitCost)), exactly(total));
    }

    // Each step here is off in floating point: 60.370000000000005, 0.10000000000000142, ...
    void workOrderTotalsAreExact()
    {
        WorkOrder w;
        w.labor = 0.1;
        w.parts_lines = {line("Oil", 3, 19.99), line("Filter", 1, 0.1), line("Washer", 1, 0.2),
                         line("Labor", 1.5, 33.33, "labor")};
        const WorkOrder totals = recalcTotals(w);
        // Parts are 59.97 + 0.1 + 0.2 = 60.27, and the labor field's 0.1 makes 60.37. The labor
        // line comes to 50.00 on its own and stays out of both.
        QCOMPARE(exactly(totals.parts), exactly(60.27));
        QCOMPARE(exactly(totals.total), exactly(60.37));
        QCOMPARE(exactly(laborLinesTotal(w.parts_lines)), exactly(50.0));
        // amount_paid is not set on this order, so these results depend on the payment passed in:
        // 60.37 - 60.27 = 0.1 and 60.37 - 0.3 = 60.07.
        QCOMPARE(exactly(::balanceDue(w, 60.27)), exactly(0.1));
        QCOMPARE(exactly(::balanceDue(w, 0.3)), exactly(60.07));
        QCOMPARE(exactly(::balanceDue(w, 60.37)), exactly(0.0));

        Job job;
        job.labor_hours = 1.5;
        job.parts = {JobPart{.description = "Oil", .quantity = 3, .unit_cost = 19.99}};
        // Parts of 59.97 plus labor of 1.5 x 33.33, rounded to 50.00, make 109.97.
        QCOMPARE(exactly(jobTotal(job, 33.33)), exactly(109.97));
    }

    void vehicleTitle_data()
    {
        QTest::addColumn<std::optional<qint64>>("year");
        QTest::addColumn<S>("make");
        QTest::addColumn<S>("model");
        QTest::addColumn<QString>("title");

        QTest::newRow("all") << std::optional<qint64>(2014) << S("Ford") << S("F-150") << "2014 Ford F-150";
        // Empty, blank and unset parts are left out together with their space, so no title ends in
        // a space or has a gap. Only when all three are missing does the id stand in, as in
        // "Vehicle #12".
        QTest::newRow("empty model") << std::optional<qint64>(2014) << S("Ford") << S("") << "2014 Ford";
        QTest::newRow("blank make") << std::optional<qint64>() << S("  ") << S("Civic") << "Civic";
        QTest::newRow("nothing") << std::optional<qint64>() << S() << S(" ") << "Vehicle #12";
    }

    void vehicleTitle()
    {
        QFETCH(std::optional<qint64>, year);
        QFETCH(S, make);
        QFETCH(S, model);
        QFETCH(QString, title);
        const Vehicle v{.id = 12, .year = year, .make = make, .model = model};
        QCOMPARE(::vehicleTitle(v), title);
    }

    void customerName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("name");

        QTest::newRow("both") << "Ann" << "Lee" << "Ann Lee";
        // Both names are trimmed before joining; if nothing is left, the id is shown instead.
        QTest::newRow("first only") << " Ann " << "" << "Ann";
        QTest::newRow("both blank") << " " << "  " << "Customer #7";
    }

    void customerName()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, name);
        QCOMPARE(::customerName(Customer{.id = 7, .first_name = first, .last_name = last}), name);
    }

    void noneGivesEmptyNames()
    {
        // The cast selects the overload that takes a pointer. No record at all gives an empty
        // string, whereas a record with blank names gives the fallback with its id.
        QCOMPARE(::customerName(static_cast<const Customer*>(nullptr)), QString());
        QCOMPARE(::vehicleTitle(static_cast<const Vehicle*>(nullptr)), QString());
    }

    void displayNumber_data()
    {
        QTest::addColumn<S>("orderNumber");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("shown");

        QTest::newRow("order number") << S("1001") << qint64(42) << "#1001";
        // A blank order number counts as none, and then the id decides: a negative one, given to
        // an order made locally, shows "Pending", while zero or more shows the number itself.
        QTest::newRow("spaces, local id") << S("   ") << qint64(-3) << "Pending";
        QTest::newRow("spaces, server id") << S("   ") << qint64(42) << "#42";
        QTest::newRow("null, new") << S() << qint64(0) << "#0";
    }

    void displayNumber()
    {
        QFETCH(S, orderNumber);
        QFETCH(qint64, id);
        QFETCH(QString, shown);
        QCOMPARE(::displayNumber(WorkOrder{.id = id, .order_number = orderNumber}), shown);
    }

    void orderLookups()
    {
        const Customer owner{.id = 1, .first_name = "Ann", .last_name = "Lee"};
        const Customer other{.id = 2, .first_name = "Bo", .last_name = "Ray"};
        // Lookup passed to orderCustomerName; an unknown id gives null, which the function has to
        // handle.
        const auto byId = [&](qint64 id) -> const Customer* {
            return id == 1 ? &owner : id == 2 ? &other : nullptr;
        };
        const Vehicle vehicle{.id = 12, .customer_id = 1, .year = 2014, .make = "Ford"};
        // The order's own vehicle and customer fields disagree with the vehicle and its owner, so
        // every result below shows which source was used.
        const WorkOrder order{.id = 5, .vehicle_id = 12, .year = 1999, .make = "Old",
                              .customer_id = 2, .customer_name = "Server Name"};

        // A vehicle that is passed in wins over the year and make on the order. Without one the
        // order's own fields are used, and with nothing to show the missing vehicle id counts as
        // 0.
        QCOMPARE(orderVehicleTitle(order, &vehicle), "2014 Ford");
        QCOMPARE(orderVehicleTitle(order, nullptr), "1999 Old");
        QCOMPARE(orderVehicleTitle(WorkOrder{.vehicle_id = std::nullopt}, nullptr), "Vehicle #0");

        // The name is looked up through the vehicle's customer first, through the order's
        // customer_id only when there is no vehicle, and last comes the name stored on the order.
        // If that is missing too, the result is empty.
        QCOMPARE(orderCustomerName(order, &vehicle, byId), "Ann Lee");
        QCOMPARE(orderCustomerName(order, nullptr, byId), "Bo Ray");
        const auto nobody = [](qint64) -> const Customer* { return nullptr; };
        QCOMPARE(orderCustomerName(order, &vehicle, nobody), "Server Name");
        QCOMPARE(orderCustomerName(WorkOrder{}, nullptr, nobody), QString());
        // The vehicle's owner wins even when that customer is not known here.
        const Vehicle unowned{.id = 13};
        // byId would find Bo Ray for the order's customer_id, yet the stored name is expected:
        // once a vehicle is given, the order's customer_id is not consulted, even if the vehicle
        // has no owner.
        QCOMPARE(orderCustomerName(order, &unowned, byId), "Server Name");
    }

    void shopContactLine()
    {
        Shop shop;
        shop.tagline = "Since 1990";
        shop.address = "1 Main St";
        shop.city_state_zip = "";
        shop.phone = "555-0100";
        shop.email = "not@shown";
        // Empty fields are skipped along with their separator, and the email is not part of the
        // line. The separator is not ASCII, hence the explicit UTF-8 conversion.
        QCOMPARE(::shopContactLine(shop), QString::fromUtf8("Since 1990 · 1 Main St · 555-0100"));
        QCOMPARE(::shopContactLine(Shop{}), QString());
    }

    void newInspection()
    {
        const QList<ChecklistItem> items{
            ChecklistItem{.id = 9, .category = "Tires", .name = "Tread", .sort_order = 2},
            ChecklistItem{.id = 3, .category = "Brakes", .name = "Pads", .sort_order = 1},
            ChecklistItem{.id = 1, .category = "Brakes", .name = "Off", .sort_order = 0, .active = false},
            ChecklistItem{.id = 2, .category = "Brakes", .name = "Rotors", .sort_order = 1},
        };
        // The inactive item is dropped although its sort_order is lowest. Pads and Rotors tie on
        // sort_order 1, and Rotors comes first because its id is lower, not because of its place
        // in the list.
        const Inspection i = ::newInspection(items, 5);
        QCOMPARE(i.technician_id, std::optional<qint64>(5));
        QCOMPARE(i.status, QString("in_progress"));
        QCOMPARE(i.technician_name, std::nullopt);
        QCOMPARE(i.results.size(), 3);
        const QStringList names{i.results.at(0).name, i.results.at(1).name, i.results.at(2).name};
        QCOMPARE(names, (QStringList{"Rotors", "Pads", "Tread"}));
        for (int n = 0; n < 3; ++n) {
            const InspectionResult& r = i.results.at(n);
            // Results are numbered afresh from 0 in their final order; the checklist's own
            // sort_order values are not copied, so Tread goes from 2 to 2 only by position and
            // Rotors from 1 to 0.
            QCOMPARE(r.sort_order, double(n));
            QCOMPARE(r.condition, std::nullopt);
            QCOMPARE(r.decision, QString("pending"));
            QCOMPARE(r.estimate, 0.0);
            QCOMPARE(r.id, std::nullopt);
        }
        QCOMPARE(i.results.at(0).item_id, std::optional<qint64>(2));
        QCOMPARE(i.results.at(0).category, S("Brakes"));
        // The results have no id yet, so the result_key has to tell them apart.
        QVERIFY(i.results.at(0).result_key != i.results.at(1).result_key);
        QVERIFY(::newInspection({}, std::nullopt).results.isEmpty());
    }

    void needsAttention_data()
    {
        QTest::addColumn<S>("condition");
        QTest::addColumn<S>("recommendation");
        QTest::addColumn<double>("estimate");
        QTest::addColumn<bool>("needs");

        QTest::newRow("good") << S("green") << S() << 0.0 << false;
        QTest::newRow("soon") << S("yellow") << S() << 0.0 << true;
        QTest::newRow("now") << S("red") << S() << 0.0 << true;
        // One reason is enough: a yellow or red condition, a recommendation that is not blank, or
        // an estimate above zero. Green or "na" does not cancel the other two, and a negative
        // estimate is no reason.
        QTest::newRow("recommendation") << S("green") << S("Rotate") << 0.0 << true;
        QTest::newRow("blank recommendation") << S() << S("  ") << 0.0 << false;
        QTest::newRow("estimate") << S("na") << S() << 20.0 << true;
        QTest::newRow("negative estimate") << S() << S() << -5.0 << false;
    }

    void needsAttention()
    {
        QFETCH(S, condition);
        QFETCH(S, recommendation);
        QFETCH(double, estimate);
        QFETCH(bool, needs);
        InspectionResult r;
        r.condition = condition;
        r.recommendation = recommendation;
        r.estimate = estimate;
        QCOMPARE(::needsAttention(r), needs);
    }

    void conditionCounts()
    {
        Inspection i;
        for (const S& c : {S("green"), S("red"), S("na"), S(), S("red"), S("yellow")}) {
            InspectionResult r;
            r.condition = c;
            i.results.append(r);
        }
        // One green, one yellow and two reds are counted; "na" and the unset condition belong to
        // none of the three.
        QCOMPARE(::conditionCounts(i), (ConditionCounts{1, 1, 2}));
    }

    void lowStock_data()
    {
        QTest::addColumn<double>("onHand");
        QTest::addColumn<OptDouble>("threshold");
        QTest::addColumn<bool>("low");

        // Stock is low at the threshold as well as below it. A threshold of 0 is a real one and
        // differs from none, with which a part is not low even at -3 on hand.
        QTest::newRow("threshold 0, none on hand") << 0.0 << OptDouble(0) << true;
        QTest::newRow("at threshold") << 5.0 << OptDouble(5) << true;
        QTest::newRow("above threshold") << 6.0 << OptDouble(5) << false;
        QTest::newRow("no threshold") << -3.0 << OptDouble() << false;
    }

    void lowStock()
    {
        QFETCH(double, onHand);
        QFETCH(OptDouble, threshold);
        QFETCH(bool, low);
        QCOMPARE(isLowStock(InventoryPart{.quantity_on_hand = onHand, .reorder_threshold = threshold}), low);
    }

    void labels()
    {
        QCOMPARE(statusLabel("in_progress"), "In Progress");
        QCOMPARE(roleLabel("service_writer"), "Service Writer");
        // The comparison covers the order as well as the contents, here and for the payment
        // methods.
        QCOMPARE(conditionOrder(), (QStringList{"green", "yellow", "red", "na"}));
        QCOMPARE(conditionLabel("yellow"), "Needs attention soon");
        QCOMPARE(conditionShortLabel("na"), "N/A");
        QCOMPARE(conditionColor("red"), "#D9534F");
        QCOMPARE(decisionLabel("declined"), "Declined");
        QCOMPARE(paymentMethods(), (QStringList{"cash_app", "cash", "card", "check", "other"}));
        QCOMPARE(paymentMethodLabel("cash_app"), "Cash App");
        QCOMPARE(signatureLabel("terms"), "I agree to the Terms & Conditions");
        QCOMPARE(signatureLabel("total_due"), "I approve the total due");
        // This role comes back unchanged, without the capital letters the other label gets.
        QCOMPARE(roleLabel("owner"), "owner");
    }

    void localKeys()
    {
        static const QRegularExpression partKey(QStringLiteral("^p[0-9a-z]+$"));
        static const QRegularExpression uid(QStringLiteral("^u[0-9a-z]+$"));
        // The fixed 4 is the version digit of a random UUID, and the group after it starts with 8,
        // 9, a or b, which marks the standard variant.
        static const QRegularExpression uuid4(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int n = 0; n < 1000; ++n) {
            const QString p = newPartKey();
            const QString u = localUid();
            const QString k = newKey();
            QVERIFY2(partKey.match(p).hasMatch(), qPrintable(p));
            QVERIFY2(uid.match(u).hasMatch(), qPrintable(u));
            QVERIFY2(uuid4.match(k).hasMatch(), qPrintable(k));
            // All three kinds go into one set, so a repeat within a kind would make it smaller
            // than 3 x 1000. The kinds cannot clash with each other, since neither p nor u is a
            // hex digit.
            seen << p << u << k;
        }
        QCOMPARE(seen.size(), 3000);
        // 35 is the highest single digit, z; 36 is the first number that needs two.
        QCOMPARE(base36(35), "z");
        QCOMPARE(base36(36), "10");
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
