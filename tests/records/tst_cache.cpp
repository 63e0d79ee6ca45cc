// The local cache keeps every record exactly, local keys and nulls included.
#include "records/audit.h"
#include "records/checklist.h"
#include "records/customer.h"
#include "records/declined.h"
#include "records/employee.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/job.h"
#include "records/library.h"
#include "records/list.h"
#include "records/media.h"
#include "records/payment.h"
#include "records/reports.h"
#include "records/shop.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QJsonDocument>
#include <QTest>

using S = std::optional<QString>;

namespace {

// Through the stored text, as the cache goes to disk and back.
QJsonValue throughText(const QJsonObject& object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

template<class T>
void addRow(const char* name, const T& record)
{
    const T back = T::fromJson(throughText(record.toJson()));
    QTest::newRow(name) << (back == record) << record.toJson() << back.toJson();
}

PartLine line(QString key, std::optional<qint64> id, QString description, double q, double c,
              QString type)
{
    return {std::move(key), id, std::move(description), q, c, std::move(type)};
}

} // namespace

class TestCache : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<bool>("equal");
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<QJsonObject>("restored");

        addRow("customer", Customer{-4, " Ann", "Lee ", "555-0100", S(), "1 Main St\nTown", "2025-01-02T03:04:05Z"});
        addRow("empty customer", Customer{});

        Vehicle vehicle{.id = 12, .customer_id = -4, .year = 2014, .mileage = 123456.7,
                        .customer_name = "Ann Lee", .make = "Ford", .model = "F-150",
                        .vin = "1FTFW1ET5EFA00001", .plate = ""};
        for (const VehicleSpecField& spec : vehicleSpecFields)
            vehicle.*spec.member = QString(spec.label) + " value";
        vehicle.cylinders = std::nullopt;
        addRow("vehicle", vehicle);

        RecallCheck recall{.checked_at = "2025-03-01T10:00:00Z", .checked_by = "Bo", .year = 2014,
                           .make = "FORD", .model = "F-150", .model_searched = "F150", .vin = S(),
                           .count = 3,
                           .recalls = {Recall{"24V1", "BRAKES", "s", "c", "r", "2024-01-01", true, false},
                                       Recall{}}};
        addRow("recall check", recall);

        WorkOrder order{.id = -2, .order_number = S(), .vehicle_id = 12, .employee_id = 5,
                        .status = "in_progress", .complaint = "Noise", .diagnosis = "", .repair = S(),
                        .labor = 300, .parts = 47.5, .total = 347.5, .advisor_notes = "call first",
                        .technician_notes = S(), .created_at = "2025-03-05T15:07:00.123Z",
                        .parts_lines = {line("p1", std::nullopt, "", 1, 9.99, "part"),
                                        line("p2", 77, "Labor — Brakes", 2.5, 120, "labor")},
                        .mileage = 99999.5, .year = 2014, .make = "Ford", .model = "F-150",
                        .vin = "VIN", .customer_id = -4, .customer_name = "Ann Lee",
                        .customer_phone = "555", .customer_email = "a@b.c",
                        .technician_name = "Tom", .amount_paid = 100.25, .recall_check = recall};
        addRow("work order", order);
        addRow("empty work order", WorkOrder{});

        Inspection inspection{.technician_id = 5, .technician_name = "Tom", .status = "completed",
                              .notes = "ok", .started_at = "s", .completed_at = S()};
        inspection.results = {
            InspectionResult{"k-1", 3, 8, "Brakes", "Front pads", "red", "2 mm", "worn", "Replace",
                             180.5, "declined", "Ann", "2025-03-05", 44, 0},
            InspectionResult{.result_key = "k-2", .name = "Wipers", .sort_order = 1},
        };
        addRow("inspection", inspection);
        addRow("payment", Payment{"pay-1", 50.5, "cash_app", "txn 9", S(), "2025-03-05T12:00:00Z"});
        addRow("photo", Photo{4, "Pads", "k-1", "Tom", "2025-03-05"});
        addRow("file", WorkOrderFile{5, "invoice.pdf", "application/pdf", 1572864, S(), "t"});
        addRow("signature", Signature{6, "terms", "Ann Lee", "2025-03-05"});
        addRow("employee", Employee{7, "Tom", "t@x.y", "technician", S()});
        addRow("inventory part", InventoryPart{8, "BP-1", "Brake pads", 0, 0, 45.25, "u"});
        addRow("inventory part without threshold", InventoryPart{.id = 9, .description = "Oil"});
        addRow("audit entry", AuditEntry{10, "Ann", "update", "work_order", 42, "Changed", "t"});
        addRow("job", Job{11, "Brake job", "Brakes", "Most cars", S(), 2.5, 3,
                          {JobPart{"p9", 8, "Pads", 2, 45.25, 4}, JobPart{.key = "p10"}}});
        addRow("checklist item", ChecklistItem{12, "Tires", "Tread", "Depth (32nds)", 4, false});
        addRow("declined item", DeclinedItem{13, "Pads", "Brakes", "red", "Replace", 180, "d", 42,
                                             "1001", "2025-03-01", 12, 2014, "Ford", "F-150", -4,
                                             "Ann Lee", "555"});
        addRow("technician stats", TechnicianStats{"Tom", 5, 1, 2, 3, 4, 5, 6.5, 7, 8.5, 9, 10.5});
        addRow("shop", Shop{1, "Tavrel Transmissions", "1 Main", " ", "555", S(), "w", "Since 1990",
                            true, false, {ShopTerm{"Warranty", "12 months"}, ShopTerm{}}});
        addRow("empty shop", Shop{});
        addRow("transmission", Transmission{14, "4L60E", "GM", "4-speed automatic", "RWD", 1992,
                                            std::nullopt, "4L60-E, M30", "Line 1\nLine 2"});

        LibraryTemplate tmpl{
            {TemplateSection{"u1", "spec", "Specs", "fields",
                             {TemplateField{"u2", "fluid", "Fluid", "select", S(), {"ATF+4", "Dexron"}},
                              TemplateField{"u3", "", "Capacity", "number", "qt", {}}}},
             TemplateSection{"u4", "", "Bolts", "table", {}}},
            {"spec.fluid"}};
        addRow("library", Library{15, "Fluids", S(), "droplet", 2, tmpl, 31});
        addRow("library entry", LibraryEntry{16, 15, "ATF+4", S(),
                                             QJsonObject{{"spec", QJsonObject{{"fluid", "ATF+4"}}}},
                                             "Ann", "Bo", "2025-03-05", 2});
    }

    void roundTrip()
    {
        QFETCH(bool, equal);
        QFETCH(QJsonObject, stored);
        QFETCH(QJsonObject, restored);
        QCOMPARE(restored, stored);
        QVERIFY(equal);
    }

    void storedFormKeepsNulls()
    {
        const QJsonObject stored = Customer{}.toJson();
        QVERIFY(stored.contains("phone"));
        QVERIFY(stored.value("phone").isNull());
    }

    void listsRoundTrip()
    {
        const QList<Payment> payments{Payment{"a", 1, "cash", S(), S(), S()},
                                      Payment{"b", 2, "card", "r", "n", "t"}};
        QCOMPARE(listFromJson<Payment>(toJsonArray(payments)), payments);
    }
};

QTEST_GUILESS_MAIN(TestCache)
#include "tst_cache.moc"
