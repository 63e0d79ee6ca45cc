#include "demo.h"

#include "accounts.h"
#include "checklist.h"
#include "customers.h"
#include "fields.h"
#include "inspections.h"
#include "inventory.h"
#include "jobs.h"
#include "libraries.h"
#include "passwords.h"
#include "payments.h"
#include "shop.h"
#include "transmissions.h"
#include "vehicles.h"
#include "workorders.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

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

// A few transmissions with spec rows, so the library has something to open. The units and
// figures are invented for the demo, and their overviews say so.
std::optional<Fault> seedTransmissions(Database &db, const Session &who)
{
    struct Unit {
        QJsonObject record;
        QList<QPair<const char *, QJsonObject>> rows; // section path, row
    };
    const QString demoNote = QStringLiteral("\n\nDemo data: the figures are made up. Use the unit's service manual for real work.");
    const QList<Unit> units{
        {{{"name", "4T-65D"}, {"manufacturer", "Halvorsen Gear Works"}, {"type", "4-speed automatic"}, {"drive_type", "FWD"},
          {"year_start", 1998}, {"year_end", 2008}, {"aka", "HGW 465, 4T65D, Halvorsen four-speed"},
          {"overview", "Transverse four-speed with a chain drive to the input. Known for worn drive-chain guides and a leaking "
                       "accumulator cover on high-mileage units." + demoNote}},
         {{"identification", {{"id_type", "Tag"}, {"value", "Stamped plate on the bell housing, code starts with HG4"}}},
          {"applications", {{"year_start", 1998}, {"year_end", 2004}, {"make", "Corvane"}, {"model", "Sedan LX"}, {"engine", "3.1L V6"}}},
          {"applications", {{"year_start", 2002}, {"year_end", 2008}, {"make", "Corvane"}, {"model", "Voyager Van"}, {"engine", "3.4L V6"}}},
          {"fluid", {{"fluid_type", "Dexron VI"}, {"pan_capacity_qt", 7.0}, {"total_capacity_qt", 11.5}, {"filter_wix", "58891"},
                     {"drain_interval", "50,000 mi"}}},
          {"clutch-packs", {{"pack_name", "Forward"}, {"steel_count", 5}, {"friction_count", 5}, {"clearance_min", 0.040}, {"clearance_max", 0.070}}},
          {"clutch-packs", {{"pack_name", "Direct"}, {"steel_count", 4}, {"friction_count", 4}, {"clearance_min", 0.035}, {"clearance_max", 0.065}}},
          {"torque", {{"category", "Case"}, {"component", "Pan bolts"}, {"torque_inlb", 106}, {"torque_nm", 12}}},
          {"failures", {{"symptom", "Slips into third under load"}, {"severity", "High"}, {"cause", "Worn 2-1 band"},
                        {"remedy", "Replace band and servo seals; check drum for scoring."}}}}},
        {{{"name", "6R-75"}, {"manufacturer", "Halvorsen Gear Works"}, {"type", "6-speed automatic"}, {"drive_type", "RWD"},
          {"year_start", 2009}, {"aka", "Torqline 6, 6R75"},
          {"overview", "Longitudinal six-speed with an internal valve body and a solenoid pack on a lead frame." + demoNote}},
         {{"fluid", {{"fluid_type", "Mercon LV"}, {"pan_capacity_qt", 6.0}, {"total_capacity_qt", 12.7}, {"filter_napa", "2-18112"}}},
          {"solenoids", {{"solenoid_name", "SSA"}, {"solenoid_type", "Variable force"}, {"resistance_ohms_min", 4.5}, {"resistance_ohms_max", 6.5},
                         {"location", "Lead frame, front"}, {"failure_symptoms", "Harsh 1-2 shift\nDelayed engagement"}}},
          {"solenoids", {{"solenoid_name", "TCC"}, {"solenoid_type", "Variable force"}, {"resistance_ohms_min", 4.0}, {"resistance_ohms_max", 6.0}}},
          {"torque", {{"category", "Valve body"}, {"component", "Valve body bolts"}, {"torque_inlb", 89}, {"sequence", "Center out"}}},
          {"rebuild-kits", {{"kit_type", "Overhaul"}, {"brand", "Demo Rebuild Co."}, {"part_number", "DRC-6R75-OH"}, {"description", "Gaskets, seals, frictions"}}},
          {"procedures", {{"procedure_name", "Fluid level check"}, {"step_order", 1}, {"content", "Engine running, fluid at 95-105 °F, check at the fill plug."}}}}},
        {{{"name", "CVX-200"}, {"manufacturer", "Kanto Drive Systems"}, {"type", "CVT"}, {"drive_type", "FWD"}, {"year_start", 2013},
          {"year_end", 2021}, {"aka", "KD-CVT2, CVX200"}, {"overview", "Belt and pulley CVT with a planetary reverse." + demoNote}},
         {{"fluid", {{"fluid_type", "KD CVT Fluid 2"}, {"total_capacity_qt", 8.2}, {"drain_interval", "30,000 mi severe service"}}},
          {"failures", {{"symptom", "Judder from a stop"}, {"severity", "Medium"}, {"cause", "Degraded fluid"}, {"remedy", "Fluid exchange and relearn"},
                        {"tsb_number", "KD-19-004"}}},
          {"check-balls", {{"location", "Upper valve body"}, {"ball_size", "1/4 in"}, {"function", "Reverse feed"}}}}},
        {{{"name", "5L-40"}, {"manufacturer", "Brenner Antrieb"}, {"type", "5-speed automatic"}, {"drive_type", "RWD"}, {"year_start", 2001},
          {"year_end", 2011}, {"overview", "Compact five-speed with an integrated mechatronic unit." + demoNote}},
         {{"bands", {{"band_name", "Intermediate"}, {"adjuster_type", "External screw"}, {"turns_back", 2.5}, {"initial_torque", 72},
                     {"lock_torque", 30}}},
          {"clearances", {{"component", "Output shaft end play"}, {"spec_min", 0.005}, {"spec_max", 0.025}, {"measure_method", "Dial indicator on the flange"}}},
          {"wiring", {{"system", "Mechatronic connector"}, {"notes", "13-pin, check for fluid wicking into the harness."}}}}},
        {{{"name", "A8-90"}, {"manufacturer", "Kanto Drive Systems"}, {"type", "8-speed automatic"}, {"drive_type", "AWD"}, {"year_start", 2016},
          {"overview", "Eight-speed with a transfer case on the back." + demoNote}},
         {{"hard-parts", {{"part_name", "Pump assembly"}, {"part_number", "KD-A890-PMP"}, {"category", "Pump"}, {"failure_rate", "Low"}}},
          {"valve-body", {{"component", "Line pressure regulator"}, {"common_issue", "Bore wear"}, {"fix", "Oversize valve kit"}}}}},
    };
    for (const Unit &u : units) {
        Fields f(u.record);
        const auto t = transmissions::create(db, who, f);
        if (!t.ok())
            return t.fault();
        const qint64 id = t->value(QStringLiteral("id")).toInteger();
        for (const auto &[path, row] : u.rows) {
            const auto &sections = transmissions::specSections();
            const auto s = std::find_if(sections.begin(), sections.end(), [path](const transmissions::SpecSection &x) { return qstrcmp(x.path, path) == 0; });
            if (s == sections.end())
                return storageFault();
            Fields r(row);
            if (const auto added = transmissions::addRow(db, who, id, *s, r); !added.ok())
                return added.fault();
        }
    }
    return std::nullopt;
}

// One small library of the shop's own, with its template and a few entries.
std::optional<Fault> seedPaintCodes(Database &db, const Session &who)
{
    const QJsonObject layout{
        {"sections",
         QJsonArray{QJsonObject{{"key", "identification"}, {"title", "Identification"}, {"kind", "fields"},
                                {"fields", QJsonArray{QJsonObject{{"key", "make"}, {"label", "Make"}, {"type", "text"}},
                                                      QJsonObject{{"key", "code"}, {"label", "Code"}, {"type", "text"}},
                                                      QJsonObject{{"key", "color"}, {"label", "Color"}, {"type", "text"}},
                                                      QJsonObject{{"key", "finish"}, {"label", "Finish"}, {"type", "select"},
                                                                  {"options", QJsonArray{"Solid", "Metallic", "Pearl", "Tri-coat"}}},
                                                      QJsonObject{{"key", "years"}, {"label", "Years"}, {"type", "text"}},
                                                      QJsonObject{{"key", "tag_location"}, {"label", "Where the tag is"}, {"type", "longtext"}}}}},
                    QJsonObject{{"key", "touch_up"}, {"title", "Touch-up"}, {"kind", "table"},
                                {"fields", QJsonArray{QJsonObject{{"key", "product"}, {"label", "Product"}, {"type", "text"}},
                                                      QJsonObject{{"key", "size"}, {"label", "Size"}, {"type", "number"}, {"unit", "oz"}},
                                                      QJsonObject{{"key", "in_stock"}, {"label", "In stock"}, {"type", "bool"}}}}}}},
        {"title_fields", QJsonArray{"identification.make", "identification.code", "identification.color"}},
    };
    Fields body(QJsonObject{{"name", "Paint Codes"}, {"description", "Factory colors we match for touch-ups"}, {"icon", "car"}, {"sort_order", 1},
                            {"template", layout}});
    const auto library = libraries::create(db, who, body);
    if (!library.ok())
        return library.fault();
    const qint64 id = library->value(QStringLiteral("id")).toInteger();
    struct Paint {
        const char *make, *code, *color, *finish, *years;
        QJsonArray touchUp;
    };
    const QList<Paint> paints{
        {"Corvane", "WA-8624", "Summit White", "Solid", "2009-2020",
         {QJsonObject{{"product", "Touch-up pen"}, {"size", 0.5}, {"in_stock", true}}}},
        {"Corvane", "GBA-11", "Midnight Onyx", "Metallic", "2015-2022",
         {QJsonObject{{"product", "Touch-up pen"}, {"size", 0.5}, {"in_stock", false}}, QJsonObject{{"product", "Aerosol"}, {"size", 11}, {"in_stock", true}}}},
        {"Kanto", "R-513", "Ember Red", "Pearl", "2018-", {}},
        {"Halvorsen", "TC-7", "Glacier Blue", "Tri-coat", "2020-", {QJsonObject{{"product", "Three-stage kit"}, {"size", 2}, {"in_stock", false}}}},
    };
    for (const Paint &p : paints) {
        QJsonObject data{{"identification", QJsonObject{{"make", p.make}, {"code", p.code}, {"color", p.color}, {"finish", p.finish}, {"years", p.years},
                                                       {"tag_location", "Driver door jamb, lower label"}}}};
        if (!p.touchUp.isEmpty())
            data.insert("touch_up", p.touchUp);
        Fields entry(QJsonObject{{"title", QStringLiteral("%1 %2 %3").arg(QLatin1String(p.make), QLatin1String(p.code), QLatin1String(p.color))},
                                 {"data", data}});
        if (const auto made = libraries::createEntry(db, who, id, entry); !made.ok())
            return made.fault();
    }
    return std::nullopt;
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
    if (const auto failed = seedTransmissions(db, who))
        return *failed;
    if (const auto failed = seedPaintCodes(db, who))
        return *failed;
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
