#include "demo.h"

#include "accounts.h"
#include "checklist.h"
#include "customers.h"
#include "fields.h"
#include "inspections.h"
#include "inventory.h"
#include "jobs.h"
#include "passwords.h"
#include "payments.h"
#include "shop.h"
#include "vehicles.h"
#include "workorders.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace {

struct Account {
    QString first, last, email, role, password;
    qint64 id = 0;
};

// Runs a store call on a JSON body and gives the stored record's id.
template <class F>
std::optional<qint64> make(F &&store, const QJsonObject &body, Fault *fault)
{
    Fields f(body);
    const auto r = store(f);
    if (!r.ok()) {
        *fault = r.fault();
        return std::nullopt;
    }
    return r->value(QStringLiteral("id")).toInteger();
}

QString key()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

Result<QString> createDemo(Database &db)
{
    const auto existing = db.scalar(QStringLiteral("SELECT id FROM shops WHERE is_demo = 1 ORDER BY id"));
    if (!existing)
        return storageFault();
    if (existing->isValid())
        return QStringLiteral("The demo shop already exists (shop id %1); nothing was changed.\n").arg(existing->toLongLong());

    QList<Account> people{
        {QStringLiteral("Dana"), QStringLiteral("Whitfield"), QStringLiteral("admin@demo.tavrel.example"), QStringLiteral("admin"), passwords::generate()},
        {QStringLiteral("Luis"), QStringLiteral("Ortega"), QStringLiteral("writer@demo.tavrel.example"), QStringLiteral("service_writer"), passwords::generate()},
        {QStringLiteral("Sam"), QStringLiteral("Keller"), QStringLiteral("tech@demo.tavrel.example"), QStringLiteral("technician"), passwords::generate()},
    };

    Transaction tx(db);
    if (!tx.isOpen())
        return storageFault();
    const auto shopId = accounts::createShop(db, QStringLiteral("Demo"), {people[0].first, people[0].last, people[0].email, people[0].password}, true);
    if (!shopId.ok())
        return shopId.fault();
    auto admin = db.scalar(QStringLiteral("SELECT id FROM employees WHERE shop_id = ? AND role = 'admin'"), {*shopId});
    if (!admin)
        return storageFault();
    people[0].id = admin->toLongLong();
    for (int i = 1; i < people.size(); ++i) {
        const auto id = accounts::addEmployee(db, *shopId, people[i].first, people[i].last, people[i].email, people[i].role, people[i].password);
        if (!id.ok())
            return id.fault();
        people[i].id = *id;
    }
    const Session who{*shopId, people[0].id, QStringLiteral("admin"), people[0].first + QLatin1Char(' ') + people[0].last};
    Fault fault;

    Fields details(QJsonObject{{QStringLiteral("name"), QStringLiteral("Demo")},
                               {QStringLiteral("tagline"), QStringLiteral("Transmissions & General Repair")},
                               {QStringLiteral("address"), QStringLiteral("1200 Industrial Pkwy")},
                               {QStringLiteral("city_state_zip"), QStringLiteral("Springfield, IL 62704")},
                               {QStringLiteral("phone"), QStringLiteral("(217) 555-0142")},
                               {QStringLiteral("email"), QStringLiteral("service@demo.tavrel.example")}});
    Fields rate(QJsonObject{{QStringLiteral("labor_rate"), 135.0}});
    if (!shop::update(db, who, details).ok() || !shop::updateSettings(db, who, rate).ok())
        return storageFault();

    const QList<QJsonObject> customerBodies{
        {{"first_name", "Maria"}, {"last_name", "Lopez"}, {"phone", "(217) 555-0101"}, {"email", "maria.lopez@example.com"}, {"address", "44 Elm St, Springfield, IL"}},
        {{"first_name", "James"}, {"last_name", "Carter"}, {"phone", "(217) 555-0117"}, {"email", "jcarter@example.com"}},
        {{"first_name", "Priya"}, {"last_name", "Shah"}, {"phone", "(217) 555-0133"}},
        {{"first_name", "Tom"}, {"last_name", "Becker"}, {"phone", "(217) 555-0150"}, {"email", "tbecker@example.com"}},
        {{"first_name", "Alicia"}, {"last_name", "Nguyen"}, {"phone", "(217) 555-0168"}},
    };
    QList<qint64> customerIds;
    for (const QJsonObject &b : customerBodies) {
        const auto id = make([&](Fields &f) { return customers::create(db, who, f); }, b, &fault);
        if (!id)
            return fault;
        customerIds << *id;
    }

    const QList<QJsonObject> vehicleBodies{
        {{"customer_id", customerIds[0]}, {"year", 2016}, {"make", "Nissan"}, {"model", "Altima"}, {"vin", "1N4AL3AP5GC123456"}, {"plate", "IL 4KT 219"}, {"mileage", 112480}, {"transmission_style", "CVT"}},
        {{"customer_id", customerIds[1]}, {"year", 2012}, {"make", "Ford"}, {"model", "F-150"}, {"vin", "1FTFW1ET0CFA12345"}, {"mileage", 158900}, {"transmission_model", "6R80"}},
        {{"customer_id", customerIds[2]}, {"year", 2019}, {"make", "Honda"}, {"model", "CR-V"}, {"mileage", 64210}},
        {{"customer_id", customerIds[3]}, {"year", 2014}, {"make", "Chevrolet"}, {"model", "Silverado 1500"}, {"mileage", 131050}},
        {{"customer_id", customerIds[4]}, {"year", 2017}, {"make", "Toyota"}, {"model", "Camry"}, {"mileage", 88400}},
        {{"customer_id", customerIds[0]}, {"year", 2010}, {"make", "Honda"}, {"model", "Accord"}, {"mileage", 171300}},
    };
    QList<qint64> vehicleIds;
    for (const QJsonObject &b : vehicleBodies) {
        const auto id = make([&](Fields &f) { return vehicles::create(db, who, f); }, b, &fault);
        if (!id)
            return fault;
        vehicleIds << *id;
    }

    const QList<QJsonObject> partBodies{
        {{"part_number", "NS-3"}, {"description", "Nissan NS-3 CVT fluid (qt)"}, {"quantity_on_hand", 24}, {"reorder_threshold", 12}, {"unit_cost", 14.5}},
        {{"part_number", "MERC-LV"}, {"description", "Mercon LV ATF (qt)"}, {"quantity_on_hand", 30}, {"reorder_threshold", 12}, {"unit_cost", 9.75}},
        {{"part_number", "FK-6R80"}, {"description", "6R80 filter kit"}, {"quantity_on_hand", 3}, {"reorder_threshold", 2}, {"unit_cost", 42.0}},
        {{"part_number", "BP-F150"}, {"description", "Front brake pads, F-150"}, {"quantity_on_hand", 4}, {"reorder_threshold", 2}, {"unit_cost", 58.0}},
        {{"part_number", "OF-51394"}, {"description", "Oil filter"}, {"quantity_on_hand", 2}, {"reorder_threshold", 6}, {"unit_cost", 6.25}},
        {{"part_number", "SO-5W30"}, {"description", "Synthetic oil 5W-30 (qt)"}, {"quantity_on_hand", 40}, {"unit_cost", 7.5}},
    };
    QList<qint64> partIds;
    for (const QJsonObject &b : partBodies) {
        const auto id = make([&](Fields &f) { return inventory::create(db, who, f); }, b, &fault);
        if (!id)
            return fault;
        partIds << *id;
    }

    const QList<QJsonObject> jobBodies{
        {{"name", "CVT fluid service"}, {"category", "Transmission"}, {"vehicles", "Nissan CVT 2013-2020"}, {"labor_hours", 1.2},
         {"parts", QJsonArray{QJsonObject{{"inventory_id", partIds[0]}, {"description", "NS-3 CVT fluid"}, {"quantity", 6}, {"unit_cost", 14.5}}}}},
        {{"name", "6R80 fluid and filter"}, {"category", "Transmission"}, {"vehicles", "Ford 6R80"}, {"labor_hours", 2.0},
         {"parts", QJsonArray{QJsonObject{{"inventory_id", partIds[2]}, {"description", "6R80 filter kit"}, {"quantity", 1}, {"unit_cost", 42.0}},
                              QJsonObject{{"inventory_id", partIds[1]}, {"description", "Mercon LV"}, {"quantity", 12}, {"unit_cost", 9.75}}}}},
        {{"name", "Oil change, synthetic"}, {"category", "Maintenance"}, {"labor_hours", 0.5},
         {"parts", QJsonArray{QJsonObject{{"inventory_id", partIds[4]}, {"description", "Oil filter"}, {"quantity", 1}, {"unit_cost", 6.25}},
                              QJsonObject{{"inventory_id", partIds[5]}, {"description", "Synthetic oil"}, {"quantity", 5}, {"unit_cost", 7.5}}}}},
    };
    for (const QJsonObject &b : jobBodies) {
        if (!make([&](Fields &f) { return jobs::create(db, who, f); }, b, &fault))
            return fault;
    }

    const QList<QStringList> items{
        {"Under Hood", "Engine oil level & condition", ""}, {"Under Hood", "Transmission fluid", ""}, {"Under Hood", "Coolant", ""},
        {"Under Hood", "Battery", "V"}, {"Under Hood", "Belts & hoses", ""},
        {"Under Vehicle", "Brake pads front", "mm"}, {"Under Vehicle", "Brake pads rear", "mm"}, {"Under Vehicle", "Exhaust", ""},
        {"Under Vehicle", "Transmission leaks", ""}, {"Tires", "Tread depth", "32nds"}, {"Tires", "Tire pressure", "PSI"},
        {"Exterior", "Lights", ""}, {"Exterior", "Wiper blades", ""},
    };
    QList<QJsonObject> itemRecords;
    for (int i = 0; i < items.size(); ++i) {
        QJsonObject b{{"category", items[i][0]}, {"name", items[i][1]}, {"sort_order", i + 1}, {"active", true}};
        if (!items[i][2].isEmpty())
            b.insert(QStringLiteral("measure_label"), items[i][2]);
        const auto id = make([&](Fields &f) { return checklist::create(db, who, f); }, b, &fault);
        if (!id)
            return fault;
        b.insert(QStringLiteral("id"), *id);
        itemRecords << b;
    }

    const qint64 tech = people[2].id;
    const QList<QJsonObject> orderBodies{
        {{"vehicle_id", vehicleIds[0]}, {"employee_id", tech}, {"status", "in_progress"}, {"mileage", 112480},
         {"complaint", "Shudders when accelerating from a stop."}, {"diagnosis", "CVT fluid dark and burnt; judder on road test."},
         {"labor", 162.0},
         {"parts_lines", QJsonArray{QJsonObject{{"description", "NS-3 CVT fluid NS-3"}, {"quantity", 6}, {"unit_cost", 14.5}, {"line_type", "part"}},
                                    QJsonObject{{"description", "CVT fluid service"}, {"quantity", 1.2}, {"unit_cost", 135}, {"line_type", "labor"}}}}},
        {{"vehicle_id", vehicleIds[1]}, {"employee_id", tech}, {"status", "open"}, {"mileage", 158900},
         {"complaint", "Harsh 2-3 shift, check engine light."}},
        {{"vehicle_id", vehicleIds[2]}, {"status", "open"}, {"complaint", "Oil change and inspection."}, {"labor", 67.5},
         {"parts_lines", QJsonArray{QJsonObject{{"description", "Oil filter OF-51394"}, {"quantity", 1}, {"unit_cost", 6.25}, {"line_type", "part"}},
                                    QJsonObject{{"description", "Synthetic oil SO-5W30"}, {"quantity", 5}, {"unit_cost", 7.5}, {"line_type", "part"}}}}},
        {{"vehicle_id", vehicleIds[3]}, {"employee_id", tech}, {"status", "completed"}, {"mileage", 131050},
         {"complaint", "Grinding noise when braking."}, {"diagnosis", "Front pads worn to backing plate."}, {"repair", "Replaced front pads."},
         {"labor", 180.0},
         {"parts_lines", QJsonArray{QJsonObject{{"description", "Front brake pads BP-F150"}, {"quantity", 1}, {"unit_cost", 58}, {"line_type", "part"}}}}},
    };
    QList<qint64> orderIds;
    for (const QJsonObject &b : orderBodies) {
        const auto id = make([&](Fields &f) { return workorders::create(db, who, f); }, b, &fault);
        if (!id)
            return fault;
        orderIds << *id;
    }

    QJsonArray results;
    for (int i = 0; i < itemRecords.size(); ++i) {
        const QJsonObject &item = itemRecords[i];
        QJsonObject r{{"result_key", key()}, {"item_id", item.value("id")}, {"category", item.value("category")}, {"name", item.value("name")},
                      {"condition", "green"}, {"estimate", 0}, {"decision", "pending"}, {"sort_order", i}};
        if (item.value("name") == QLatin1String("Transmission fluid")) {
            r.insert("condition", "red");
            r.insert("recommendation", "CVT fluid service");
            r.insert("estimate", 249.0);
            r.insert("decision", "approved");
        } else if (item.value("name") == QLatin1String("Wiper blades")) {
            r.insert("condition", "yellow");
            r.insert("recommendation", "Replace wiper blades");
            r.insert("estimate", 39.0);
            r.insert("decision", "declined");
        }
        results.append(r);
    }
    Fields inspection(QJsonObject{{"technician_id", tech}, {"status", "completed"}, {"notes", "Road tested before and after."}, {"results", results}});
    Fields paid(QJsonObject{{"payments", QJsonArray{QJsonObject{{"payment_key", key()}, {"amount", 238.0}, {"method", "card"}, {"paid_at", "2024-01-01T12:00:00.000Z"}}}}});
    Fields deposit(QJsonObject{{"payments", QJsonArray{QJsonObject{{"payment_key", key()}, {"amount", 100.0}, {"method", "cash"}, {"reference", "Deposit"}}}}});
    if (!inspections::put(db, who, orderIds[0], inspection).ok() || !payments::put(db, who, orderIds[3], paid).ok()
        || !payments::put(db, who, orderIds[0], deposit).ok())
        return storageFault();
    if (!db.run(QStringLiteral("UPDATE shops SET setup_completed = 1 WHERE id = ?"), {*shopId}))
        return storageFault();
    if (!tx.commit())
        return storageFault();

    QString text = QStringLiteral("Created the demo shop \"Demo\" (shop id %1). Sign in with one of these accounts;\n"
                                  "the passwords are shown only this once:\n").arg(*shopId);
    for (const Account &a : people)
        text += QStringLiteral("  %1  %2  password: %3\n").arg(a.role.leftJustified(15), a.email.leftJustified(28), a.password);
    return text;
}
