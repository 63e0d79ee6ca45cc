// Normalisers of the server's JSON: defaults, coercions, hostile input, and fresh local keys.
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

#include <cmath>
#include <functional>

namespace {

QJsonObject obj(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QJsonValue parse(const QByteArray& text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// Every number a normaliser hands out must be finite: totals and display rely on it.
bool allFinite(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (!allFinite(element))
                return false;
    }
    if (value.isObject()) {
        for (const QJsonValue& element : value.toObject())
            if (!allFinite(element))
                return false;
    }
    return true;
}

using Normaliser = std::function<QJsonObject(const QJsonValue&)>;

template<class T>
Normaliser viaCache(T (*norm)(const QJsonValue&))
{
    return [norm](const QJsonValue& v) { return T::fromJson(norm(v).toJson()).toJson(); };
}

template<class T>
Normaliser viaCacheOptional(std::optional<T> (*norm)(const QJsonValue&))
{
    return [norm](const QJsonValue& v) {
        const std::optional<T> record = norm(v);
        return record ? T::fromJson(record->toJson()).toJson() : QJsonObject();
    };
}

const QList<std::pair<const char*, Normaliser>>& normalisers()
{
    static const QList<std::pair<const char*, Normaliser>> all{
        {"customer", viaCache(normCustomer)},
        {"vehicle", viaCache(normVehicle)},
        {"part line", viaCache(normPartLine)},
        {"work order", viaCache(normWorkOrder)},
        {"recall check", viaCacheOptional(normRecallCheck)},
        {"photo", viaCache(normPhoto)},
        {"file", viaCache(normFile)},
        {"signature", viaCache(normSignature)},
        {"employee", viaCache(normEmployee)},
        {"inventory", viaCache(normInventory)},
        {"audit", viaCache(normAudit)},
        {"job", viaCache(normJob)},
        {"checklist item", viaCache(normChecklistItem)},
        {"inspection", viaCacheOptional(normInspection)},
        {"inspection result", viaCache(normInspectionResult)},
        {"declined item", viaCache(normDeclinedItem)},
        {"technician stats", viaCache(normTechnicianStats)},
        {"payment", viaCache(normPayment)},
        {"shop", viaCache(normShop)},
        {"transmission", viaCache(normTransmission)},
        {"library", viaCache(normLibrary)},
        {"library entry", viaCache(normLibraryEntry)},
    };
    return all;
}

// The same junk under every key any record reads, nested ones included.
QJsonObject junkEverywhere(const QJsonValue& junk)
{
    static const char* keys[] = {
        "id", "first_name", "last_name", "phone", "customer_id", "year", "mileage", "vin",
        "make", "model", "trim", "description", "quantity", "unit_cost", "line_type", "status",
        "labor", "parts", "total", "parts_lines", "recall_check", "recalls", "count",
        "NHTSACampaignNumber", "parkIt", "original_name", "size_bytes", "kind", "name", "role",
        "quantity_on_hand", "reorder_threshold", "entity_id", "labor_hours", "sort_order",
        "inventory_id", "active", "results", "condition", "decision", "estimate", "result_key", "line_key",
        "technician_id", "payment_key", "amount", "method", "has_logo", "setup_completed",
        "terms", "heading", "body", "template", "sections", "fields", "options", "title_fields",
        "type", "data", "entry_count", "attachment_count", "year_start", "red_items",
    };
    QJsonObject o;
    for (const char* key : keys)
        o.insert(QLatin1String(key), junk);
    return o;
}

} // namespace

class TestNormalise : public QObject
{
    Q_OBJECT

private slots:
    void hostileInputNeverBreaksARecord_data()
    {
        QTest::addColumn<QJsonValue>("input");

        const QList<std::pair<const char*, QByteArray>> junk{
            {"null", "null"},
            {"number", "42"},
            {"text", "\"x\""},
            {"list", "[1, {\"id\": \"x\"}, null]"},
            {"NaN text", "\"NaN\""},
            {"Infinity text", "\"-Infinity\""},
            {"overflowing text", "\"1e999\""},
            {"huge number", "1e308"},
            {"nested lists", "[[[[]]]]"},
            {"object", "{\"a\": {\"b\": []}}"},
            {"true", "true"},
        };
        for (const auto& [name, text] : junk) {
            QTest::addRow("%s as the record", name) << parse(text);
            QTest::addRow("%s under every key", name) << QJsonValue(junkEverywhere(parse(text)));
            QTest::addRow("list of %s under every key", name)
                << QJsonValue(junkEverywhere(QJsonArray{parse(text), junkEverywhere(parse(text))}));
        }
    }

    void hostileInputNeverBreaksARecord()
    {
        QFETCH(QJsonValue, input);
        for (const auto& [name, normalise] : normalisers()) {
            const QJsonObject cached = normalise(input);
            QVERIFY2(allFinite(cached), name);
        }
    }

    void nonObjectsGiveNoInspectionOrRecallCheck()
    {
        for (const QJsonValue& v : {QJsonValue(), QJsonValue(QJsonArray{}), QJsonValue(3),
                                    QJsonValue(QStringLiteral("{}"))}) {
            QVERIFY(!normInspection(v));
            QVERIFY(!normRecallCheck(v));
        }
        QVERIFY(normInspection(QJsonObject{}));
        QVERIFY(normWorkOrder(obj(R"({"recall_check": null})")).recall_check == std::nullopt);
    }

    void numbersFromTexts()
    {
        const PartLine line = normPartLine(obj(R"({"quantity": "2.5", "unit_cost": ""})"));
        QCOMPARE(line.quantity, 2.5);
        QCOMPARE(line.unit_cost, 0.0);
        QCOMPARE(normJobPart(obj(R"({"quantity": ""})")).quantity, 1.0);
        QCOMPARE(normJobPart(obj(R"({})")).quantity, 1.0);
        QCOMPARE(normJobPart(obj(R"({"quantity": 0})")).quantity, 0.0);
        QCOMPARE(normCustomer(obj(R"({"id": "17"})")).id, 17);
        QCOMPARE(normCustomer(obj(R"({})")).id, 0);
        QCOMPARE(normVehicle(obj(R"({"year": "2019", "mileage": ""})")).year, qint64(2019));
        QCOMPARE(normVehicle(obj(R"({"mileage": ""})")).mileage, std::nullopt);
        QCOMPARE(normInventory(obj(R"({"reorder_threshold": "abc"})")).reorder_threshold, std::nullopt);
    }

    void enumerations_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("status kept") << "status" << "completed" << "completed";
        QTest::newRow("status unknown") << "status" << "done" << "open";
        QTest::newRow("inspection status unknown") << "inspection" << "open" << "in_progress";
        QTest::newRow("inspection status kept") << "inspection" << "completed" << "completed";
        QTest::newRow("condition kept") << "condition" << "na" << "na";
        QTest::newRow("condition unknown") << "condition" << "purple" << "<null>";
        QTest::newRow("condition upper case") << "condition" << "RED" << "<null>";
        QTest::newRow("decision unknown") << "decision" << "maybe" << "pending";
        QTest::newRow("decision kept") << "decision" << "declined" << "declined";
        QTest::newRow("method unknown") << "method" << "bitcoin" << "other";
        QTest::newRow("method kept") << "method" << "cash_app" << "cash_app";
        QTest::newRow("line type labor") << "line_type" << "labor" << "labor";
        QTest::newRow("line type other") << "line_type" << "service" << "part";
        QTest::newRow("field type kept") << "field" << "longtext" << "longtext";
        QTest::newRow("field type unknown") << "field" << "textarea" << "text";
        QTest::newRow("section table") << "section" << "table" << "table";
        QTest::newRow("section other") << "section" << "grid" << "fields";
    }

    void enumerations()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString got;
        if (kind == "status")
            got = normWorkOrder(QJsonObject{{"status", input}}).status;
        else if (kind == "inspection")
            got = normInspection(QJsonObject{{"status", input}})->status;
        else if (kind == "condition")
            got = normInspectionResult(QJsonObject{{"condition", input}}).condition.value_or("<null>");
        else if (kind == "decision")
            got = normInspectionResult(QJsonObject{{"decision", input}}).decision;
        else if (kind == "method")
            got = normPayment(QJsonObject{{"method", input}}).method;
        else if (kind == "line_type")
            got = normPartLine(QJsonObject{{"line_type", input}}).line_type;
        else if (kind == "field" || kind == "section") {
            const QJsonObject field{{"type", input}};
            const QJsonObject section{{"kind", input}, {"fields", QJsonArray{field}}};
            const LibraryTemplate t = normTemplate(QJsonObject{{"sections", QJsonArray{section}}});
            got = kind == "field" ? t.sections.at(0).fields.at(0).type : t.sections.at(0).kind;
        }
        QCOMPARE(got, expected);
    }

    void checklistActive_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("active");

        QTest::newRow("absent") << QByteArray("{}") << true;
        QTest::newRow("null") << QByteArray(R"({"active": null})") << true;
        QTest::newRow("true") << QByteArray(R"({"active": true})") << true;
        QTest::newRow("text true") << QByteArray(R"({"active": "true"})") << true;
        QTest::newRow("one") << QByteArray(R"({"active": 1})") << true;
        QTest::newRow("text false") << QByteArray(R"({"active": "false"})") << false;
        QTest::newRow("zero") << QByteArray(R"({"active": 0})") << false;
        QTest::newRow("yes") << QByteArray(R"({"active": "yes"})") << false;
        QTest::newRow("false") << QByteArray(R"({"active": false})") << false;
    }

    void checklistActive()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, active);
        QCOMPARE(normChecklistItem(obj(item)).active, active);
    }

    void shop()
    {
        QVERIFY(normShop(obj("{}")).setup_completed);
        QVERIFY(!normShop(obj(R"({"setup_completed": null})")).setup_completed);
        QCOMPARE(normShop(obj("{}")), Shop{});

        const Shop s = normShop(obj(R"({"id": "3", "name": null, "phone": "  ", "email": 5,
            "tagline": " Since 1990 ", "has_logo": 1,
            "terms": [{"heading": "Warranty", "body": null}, 7]})"));
        QCOMPARE(s.id, 3);
        QCOMPARE(s.name, QString());
        QCOMPARE(s.phone, std::nullopt);
        QCOMPARE(s.email, std::optional<QString>("5"));
        QCOMPARE(s.tagline, std::optional<QString>(" Since 1990 "));
        QVERIFY(s.has_logo);
        QCOMPARE(s.terms, (QList<ShopTerm>{{"Warranty", ""}, {"", ""}}));
    }

    void recallCheck()
    {
        const RecallCheck nhtsa = *normRecallCheck(obj(R"({"checked_by": "Ann",
            "recalls": [{"NHTSACampaignNumber": "24V123", "Component": "BRAKES",
                         "parkIt": true, "parkOutSide": ""},
                        {"campaign": "20V1", "NHTSACampaignNumber": "ignored", "park_it": 0}]})"));
        QCOMPARE(nhtsa.count, 2.0);
        QCOMPARE(nhtsa.checked_by, std::optional<QString>("Ann"));
        QCOMPARE(nhtsa.recalls.at(0).campaign, std::optional<QString>("24V123"));
        QCOMPARE(nhtsa.recalls.at(0).component, std::optional<QString>("BRAKES"));
        QVERIFY(nhtsa.recalls.at(0).park_it);
        QVERIFY(!nhtsa.recalls.at(0).park_outside);
        QCOMPARE(nhtsa.recalls.at(1).campaign, std::optional<QString>("20V1"));
        QVERIFY(!nhtsa.recalls.at(1).park_it);

        const RecallCheck counted = *normRecallCheck(
            obj(R"({"checked_by_name": "Bo", "checked_by": "7", "count": "5", "recalls": {}})"));
        QCOMPARE(counted.count, 5.0);
        QCOMPARE(counted.checked_by, std::optional<QString>("Bo"));
        QVERIFY(counted.recalls.isEmpty());
    }

    void normalisingAgainGivesNewKeysOnly()
    {
        const QJsonObject order = obj(R"({"id": 9, "parts_lines": [
            {"id": 1, "description": "Filter", "quantity": 1, "unit_cost": 8},
            {"id": 2, "description": "Oil", "quantity": 5, "unit_cost": 6}]})");
        WorkOrder first = normWorkOrder(order);
        WorkOrder second = normWorkOrder(order);
        QCOMPARE(first.parts_lines.size(), 2);
        QVERIFY(first.parts_lines.at(0).key != first.parts_lines.at(1).key);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(first.parts_lines.at(i).key != second.parts_lines.at(i).key);
            second.parts_lines[i].key = first.parts_lines.at(i).key;
        }
        QCOMPARE(second, first);

        const QJsonObject library = obj(R"({"id": 1, "template": {"sections": [
            {"key": "spec", "title": "Specs", "fields": [{"key": "fluid", "label": "Fluid"}]}],
            "title_fields": ["spec.fluid"]}})");
        const Library a = normLibrary(library);
        Library b = normLibrary(library);
        QVERIFY(a.template_.sections.at(0).uid != b.template_.sections.at(0).uid);
        QVERIFY(a.template_.sections.at(0).fields.at(0).uid
                != b.template_.sections.at(0).fields.at(0).uid);
        b.template_.sections[0].uid = a.template_.sections.at(0).uid;
        b.template_.sections[0].fields[0].uid = a.template_.sections.at(0).fields.at(0).uid;
        QCOMPARE(b, a);
    }

    void serverKeysAreKept()
    {
        QCOMPARE(normPayment(obj(R"({"payment_key": "abc"})")).payment_key, QString("abc"));
        QCOMPARE(normInspectionResult(obj(R"({"result_key": "r1"})")).result_key, QString("r1"));
        // Missing or blank keys get distinct fresh ones, so two results never merge.
        const QString a = normInspectionResult(obj(R"({"result_key": " "})")).result_key;
        const QString b = normInspectionResult(obj("{}")).result_key;
        QVERIFY(!a.trimmed().isEmpty());
        QVERIFY(a != b);
        QVERIFY(normPayment(obj("{}")).payment_key != normPayment(obj("{}")).payment_key);
    }

    // A work-order line's key as the server sends it ("line_key") and as the cache keeps it ("key").
    void lineKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<QString>("key"); // empty: a fresh key of this PC

        QTest::newRow("server's key") << QByteArray(R"({"line_key": "l12"})") << false << "l12";
        QTest::newRow("no key from the server") << QByteArray(R"({"id": 12})") << false << "";
        QTest::newRow("blank key from the server") << QByteArray(R"({"line_key": "  "})") << false << "";
        QTest::newRow("null key from the server") << QByteArray(R"({"line_key": null})") << false << "";
        QTest::newRow("cache") << QByteArray(R"({"key": "p1"})") << true << "p1";
        QTest::newRow("cache of a line that never had one") << QByteArray(R"({"id": 3})") << true << "";
    }
    void lineKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, fromCache);
        QFETCH(QString, key);
        const auto read = [&] { return fromCache ? PartLine::fromJson(obj(json)) : normPartLine(obj(json)); };
        const QString first = read().key;
        const QString second = read().key;
        if (key.isEmpty()) {
            QVERIFY(first.startsWith(u'p'));
            QVERIFY(first != second);
        } else {
            QCOMPARE(first, key);
            QCOMPARE(second, key);
        }
        // Whatever the line got, it keeps through the cache and goes back to the server.
        const PartLine line = read();
        QCOMPARE(PartLine::fromJson(line.toJson()).key, line.key);
        WorkOrder order;
        order.parts_lines = {line};
        order.parts_lines[0].description = QStringLiteral("Pads");
        const QJsonArray sent = workOrderBody(order).value("parts_lines").toArray();
        QCOMPARE(sent.at(0).toObject().value("line_key").toString(), line.key);
    }

    void libraryShapes_data()
    {
        QTest::addColumn<QByteArray>("library");

        QTest::newRow("no template") << QByteArray(R"({"id": 1})");
        QTest::newRow("template null") << QByteArray(R"({"template": null})");
        QTest::newRow("template a list") << QByteArray(R"({"template": []})");
        QTest::newRow("sections not a list")
            << QByteArray(R"({"template": {"sections": {"a": 1}, "title_fields": "x.y"}})");
    }

    void libraryShapes()
    {
        QFETCH(QByteArray, library);
        QCOMPARE(normLibrary(obj(library)).template_, LibraryTemplate{});
    }

    void templateFields()
    {
        const LibraryTemplate t = normTemplate(obj(R"({"sections": [
            {"key": 5, "kind": "table", "fields": [
                {"key": "torque", "label": "Torque", "type": "number", "unit": "Nm",
                 "options": "none"},
                {"type": "select", "options": ["A", 2, null, true]}]},
            "junk"], "title_fields": ["a.b", 3]})"));
        QCOMPARE(t.sections.size(), 2);
        QCOMPARE(t.sections.at(0).key, QString("5"));
        const TemplateField& torque = t.sections.at(0).fields.at(0);
        QCOMPARE(torque.unit, std::optional<QString>("Nm"));
        QVERIFY(torque.options.isEmpty());
        QCOMPARE(t.sections.at(0).fields.at(1).options, (QStringList{"A", "2", "", "true"}));
        QCOMPARE(t.sections.at(1).kind, QString("fields"));
        QCOMPARE(t.title_fields, (QStringList{"a.b", "3"}));
    }

    void libraryEntryData_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QJsonObject>("data");

        QTest::newRow("object") << QByteArray(R"({"data": {"a": [1]}})")
                                << QJsonObject{{"a", QJsonArray{1}}};
        QTest::newRow("list") << QByteArray(R"({"data": [{"a": 1}]})") << QJsonObject{};
        QTest::newRow("number") << QByteArray(R"({"data": 3})") << QJsonObject{};
        QTest::newRow("null") << QByteArray(R"({"data": null})") << QJsonObject{};
        QTest::newRow("text") << QByteArray(R"({"data": "{}"})") << QJsonObject{};
    }

    void libraryEntryData()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QJsonObject, data);
        QCOMPARE(normLibraryEntry(obj(entry)).data, data);
    }

    void listsOfRecords()
    {
        QCOMPARE(normList(parse("{\"id\": 1}"), normCustomer).size(), 0);
        const QList<Customer> customers = normList(parse(R"([{"id": 1}, null, 5])"), normCustomer);
        QCOMPARE(customers.size(), 3);
        QCOMPARE(customers.at(1), Customer{});
        QVERIFY(listFromJson<Customer>(QJsonValue("x")).isEmpty());
    }

    void newRecords()
    {
        const Vehicle v = emptyVehicle(7);
        QCOMPARE(v.id, 0);
        QCOMPARE(v.customer_id, std::optional<qint64>(7));
        QCOMPARE(emptyVehicle(std::nullopt), Vehicle{});
        QCOMPARE(emptyWorkOrder(), WorkOrder{});
        QCOMPARE(emptyWorkOrder().status, QString("open"));
    }
};

QTEST_GUILESS_MAIN(TestNormalise)
#include "tst_normalise.moc"
