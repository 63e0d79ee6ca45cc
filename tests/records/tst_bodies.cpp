// Request bodies: blank texts go as null, derived and local fields never go at all.
#include "records/checklist.h"
#include "records/customer.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/job.h"
#include "records/payment.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QJsonArray>
#include <QTest>

using S = std::optional<QString>;

namespace {

QStringList sortedKeys(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

} // namespace

class TestBodies : public QObject
{
    Q_OBJECT

private slots:
    void customer()
    {
        const QJsonObject body = customerBody(Customer{5, " Ann ", "", "  ", S(), " 1 Main ", "t"});
        QCOMPARE(body, (QJsonObject{{"first_name", " Ann "}, {"last_name", ""},
                                    {"phone", QJsonValue::Null}, {"email", QJsonValue::Null},
                                    {"address", " 1 Main "}}));
    }

    void vehicleVin_data()
    {
        QTest::addColumn<S>("vin");
        QTest::addColumn<QJsonValue>("sent");

        QTest::newRow("lower case") << S("1ftfw1et5efa00001") << QJsonValue("1FTFW1ET5EFA00001");
        QTest::newRow("only spaces") << S("   ") << QJsonValue(QJsonValue::Null);
        QTest::newRow("null") << S() << QJsonValue(QJsonValue::Null);
    }

    void vehicleVin()
    {
        QFETCH(S, vin);
        QFETCH(QJsonValue, sent);
        Vehicle v;
        v.vin = vin;
        QCOMPARE(vehicleBody(v).value("vin"), sent);
    }

    void vehicle()
    {
        Vehicle v{.id = 3, .customer_id = -2, .year = 2014, .mileage = 1000.5,
                  .customer_name = "Ann", .make = " ", .model = "F-150", .plate = ""};
        v.trim = " ";
        v.engine_model = "Coyote";
        const QJsonObject body = vehicleBody(v);
        QVERIFY(!body.contains("id"));
        QVERIFY(!body.contains("customer_name"));
        QCOMPARE(body.value("customer_id"), QJsonValue(-2));
        QCOMPARE(body.value("year"), QJsonValue(2014));
        QCOMPARE(body.value("mileage"), QJsonValue(1000.5));
        QVERIFY(body.value("make").isNull());
        QVERIFY(body.value("plate").isNull());
        QCOMPARE(body.value("model"), QJsonValue("F-150"));
        QVERIFY(body.value("trim").isNull());
        QCOMPARE(body.value("engine_model"), QJsonValue("Coyote"));
        QVERIFY(body.contains("fuel_type"));
        QCOMPARE(body.size(), 7 + 12);
    }

    void workOrder()
    {
        WorkOrder w = normWorkOrder(QJsonObject{
            {"id", 42}, {"order_number", "1001"}, {"vehicle_id", 12}, {"status", "completed"},
            {"complaint", "  "}, {"diagnosis", " Worn "}, {"labor", 300}, {"parts", 99},
            {"total", 399}, {"amount_paid", 50}, {"customer_name", "Ann"}, {"make", "Ford"},
            {"technician_name", "Tom"}, {"recall_check", QJsonObject{}}, {"mileage", "12000"},
            {"parts_lines", QJsonArray{
                QJsonObject{{"id", 1}, {"line_key", "l1"}, {"description", " Pads "}, {"quantity", 2},
                            {"unit_cost", 45}},
                QJsonObject{{"id", 2}, {"description", "   "}, {"quantity", 1}, {"unit_cost", 9}},
                QJsonObject{{"description", "Labor — Brakes"}, {"quantity", 2.5},
                            {"unit_cost", 120}, {"line_type", "labor"}}}}});
        const QJsonObject body = workOrderBody(w);
        QCOMPARE(sortedKeys(body),
                 sorted({"vehicle_id", "employee_id", "status", "complaint", "diagnosis", "repair",
                         "labor", "advisor_notes", "technician_notes", "mileage", "parts_lines"}));
        QVERIFY(body.value("employee_id").isNull());
        QVERIFY(body.value("complaint").isNull());
        QCOMPARE(body.value("diagnosis"), QJsonValue(" Worn "));
        QCOMPARE(body.value("mileage"), QJsonValue(12000));
        const QJsonArray lines = body.value("parts_lines").toArray();
        QCOMPARE(lines.size(), 2);
        // Every line goes with its key, the server's or the one made here; never with its id.
        QCOMPARE(lines.at(0).toObject(), (QJsonObject{{"line_key", "l1"}, {"description", " Pads "},
                                                      {"quantity", 2}, {"unit_cost", 45}, {"line_type", "part"}}));
        QCOMPARE(lines.at(1).toObject().value("line_type"), QJsonValue("labor"));
        QCOMPARE(lines.at(1).toObject().value("line_key"), QJsonValue(w.parts_lines.at(2).key));
        QVERIFY(!w.parts_lines.at(2).key.isEmpty());
        // The blank line stays on this PC.
        QCOMPARE(w.parts_lines.size(), 3);
    }

    void inventory()
    {
        const QJsonObject body = inventoryBody(InventoryPart{8, " ", "Pads", 3, std::nullopt, 45, "t"});
        QCOMPARE(body, (QJsonObject{{"part_number", QJsonValue::Null}, {"description", "Pads"},
                                    {"quantity_on_hand", 3}, {"reorder_threshold", QJsonValue::Null},
                                    {"unit_cost", 45}}));
        QCOMPARE(inventoryBody(InventoryPart{.reorder_threshold = 0}).value("reorder_threshold"),
                 QJsonValue(0));
    }

    void job()
    {
        const Job job{11, "  Brake job ", " ", "Most cars", S(), 2.5, 3,
                      {JobPart{"p1", 8, "Pads", 2, 45, 4}, JobPart{"p2", std::nullopt, "", 1, 0, std::nullopt}}};
        const QJsonObject body = jobBody(job);
        QCOMPARE(body.value("name"), QJsonValue("Brake job"));
        QVERIFY(body.value("category").isNull());
        QCOMPARE(body.value("vehicles"), QJsonValue("Most cars"));
        QVERIFY(!body.contains("id"));
        const QJsonArray parts = body.value("parts").toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).toObject(), (QJsonObject{{"inventory_id", 8}, {"description", "Pads"},
                                                      {"quantity", 2}, {"unit_cost", 45}}));
        QVERIFY(parts.at(1).toObject().value("inventory_id").isNull());
    }

    void checklistItem()
    {
        QCOMPARE(checklistItemBody(ChecklistItem{12, "Tires", " Tread ", " ", 4, false}),
                 (QJsonObject{{"category", "Tires"}, {"name", " Tread "},
                              {"measure_label", QJsonValue::Null}, {"sort_order", 4},
                              {"active", false}}));
    }

    void inspection()
    {
        Inspection i{.technician_id = 5, .technician_name = "Tom", .status = "completed",
                     .notes = " ", .started_at = "s", .completed_at = "c"};
        i.results = {InspectionResult{"k-1", 3, 8, " ", "Pads", "red", "", " ", "Replace", 180,
                                      "approved", "Ann", "d", 44, 2}};
        const QJsonObject body = inspectionBody(i);
        QCOMPARE(sortedKeys(body), sorted({"technician_id", "status", "notes", "results"}));
        QVERIFY(body.value("notes").isNull());
        QCOMPARE(body.value("results").toArray().at(0).toObject(),
                 (QJsonObject{{"result_key", "k-1"}, {"item_id", 8}, {"category", QJsonValue::Null},
                              {"name", "Pads"}, {"condition", "red"},
                              {"measurement", QJsonValue::Null}, {"notes", QJsonValue::Null},
                              {"recommendation", "Replace"}, {"estimate", 180},
                              {"decision", "approved"}, {"sort_order", 2}}));
    }

    void payments()
    {
        const QJsonObject body = paymentsBody({Payment{"a", 50.5, "card", " ", "n", "t"}});
        QCOMPARE(body, (QJsonObject{{"payments", QJsonArray{QJsonObject{
                                        {"payment_key", "a"}, {"amount", 50.5}, {"method", "card"},
                                        {"reference", QJsonValue::Null}, {"notes", "n"},
                                        {"paid_at", "t"}}}}}));
        QCOMPARE(paymentsBody({}), (QJsonObject{{"payments", QJsonArray{}}}));
    }
};

QTEST_GUILESS_MAIN(TestBodies)
#include "tst_bodies.moc"
