#include "benchdata.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

#include <array>

namespace {

const QStringList kFirstNames = {
    "James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David", "Elizabeth",
    "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas", "Sarah", "Charles", "Karen",
    "Christopher", "Lisa", "Daniel", "Nancy", "Matthew", "Betty", "Anthony", "Margaret", "Mark", "Sandra",
    "Donald", "Ashley", "Steven", "Kimberly", "Paul", "Emily", "Andrew", "Donna", "Joshua", "Michelle",
    "Kenneth", "Carol", "Kevin", "Amanda", "Brian", "Dorothy", "George", "Melissa", "Timothy", "Deborah",
    "José", "María", "Luis", "Ana", "Carlos", "Sofía", "Nguyen", "Mai", "Raj", "Priya"};

const QStringList kLastNames = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez", "Martinez",
    "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin",
    "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez", "Clark", "Ramirez", "Lewis", "Robinson",
    "Walker", "Young", "Allen", "King", "Wright", "Scott", "Torres", "Nguyen", "Hill", "Flores",
    "Green", "Adams", "Nelson", "Baker", "Hall", "Rivera", "Campbell", "Mitchell", "Carter", "Roberts",
    "Gómez", "Phillips", "Evans", "Turner", "Díaz", "Parker", "Cruz", "Edwards", "Collins", "Reyes",
    "Stewart", "Morris", "Morales", "Murphy", "Cook", "Rogers", "Gutierrez", "Ortiz", "Morgan", "Cooper",
    "Peterson", "Bailey", "Reed", "Kelly", "Howard", "Ramos", "Kim", "Cox", "Ward", "Richardson"};

const QStringList kStreets = {"Oak St", "Maple Ave", "Cedar Ln", "Elm Dr", "Pine Rd", "Lakeview Blvd",
                              "Main St", "2nd Ave", "Hillcrest Dr", "Sunset Blvd", "Park Pl", "Ridge Rd"};
const QStringList kCities = {"Austin, TX 78701", "Round Rock, TX 78664", "Cedar Park, TX 78613",
                             "Pflugerville, TX 78660", "Georgetown, TX 78626", "Leander, TX 78641"};

struct MakeModel
{
    const char* make;
    const char* model;
    const char* trim;
    const char* body;
};

const std::array<MakeModel, 30> kVehicles{{
    {"Ford", "F-150", "XLT", "Pickup"},          {"Ford", "Escape", "SE", "Sport Utility Vehicle (SUV)"},
    {"Ford", "Explorer", "Limited", "Sport Utility Vehicle (SUV)"}, {"Ford", "Focus", "SE", "Sedan/Saloon"},
    {"Chevrolet", "Silverado 1500", "LT", "Pickup"}, {"Chevrolet", "Equinox", "LT", "Sport Utility Vehicle (SUV)"},
    {"Chevrolet", "Malibu", "LS", "Sedan/Saloon"}, {"Chevrolet", "Tahoe", "LTZ", "Sport Utility Vehicle (SUV)"},
    {"Toyota", "Camry", "LE", "Sedan/Saloon"},    {"Toyota", "Corolla", "S", "Sedan/Saloon"},
    {"Toyota", "RAV4", "XLE", "Sport Utility Vehicle (SUV)"}, {"Toyota", "Tacoma", "TRD Off-Road", "Pickup"},
    {"Toyota", "Highlander", "Limited", "Sport Utility Vehicle (SUV)"}, {"Honda", "Civic", "EX", "Sedan/Saloon"},
    {"Honda", "Accord", "Sport", "Sedan/Saloon"}, {"Honda", "CR-V", "EX-L", "Sport Utility Vehicle (SUV)"},
    {"Honda", "Odyssey", "Touring", "Minivan"},    {"Nissan", "Altima", "2.5 S", "Sedan/Saloon"},
    {"Nissan", "Rogue", "SV", "Sport Utility Vehicle (SUV)"}, {"Nissan", "Frontier", "SV", "Pickup"},
    {"Ram", "1500", "Big Horn", "Pickup"},        {"Jeep", "Grand Cherokee", "Laredo", "Sport Utility Vehicle (SUV)"},
    {"Jeep", "Wrangler", "Sport", "Sport Utility Vehicle (SUV)"}, {"GMC", "Sierra 1500", "SLE", "Pickup"},
    {"Hyundai", "Elantra", "SEL", "Sedan/Saloon"}, {"Hyundai", "Tucson", "SE", "Sport Utility Vehicle (SUV)"},
    {"Kia", "Sorento", "LX", "Sport Utility Vehicle (SUV)"}, {"Subaru", "Outback", "Premium", "Wagon"},
    {"Volkswagen", "Jetta", "SE", "Sedan/Saloon"}, {"Mazda", "CX-5", "Touring", "Sport Utility Vehicle (SUV)"},
}};

const QStringList kComplaints = {
    "Check engine light on, runs rough at idle.",
    "Customer states brakes squeal when stopping, worse in the morning.",
    "Oil change and tire rotation.",
    "A/C blowing warm air on the driver side.",
    "Vibration at highway speed above 60 mph.",
    "Car pulls to the right while driving straight.",
    "Battery keeps dying overnight, had to jump it twice this week.",
    "Transmission slips between 2nd and 3rd gear.",
    "Coolant leak under the front of the vehicle, sweet smell.",
    "Grinding noise from the front left wheel when turning.",
    "State inspection and emissions.",
    "Power steering whine on cold start.",
    "Headlight out, passenger side. Also check wipers.",
    "Engine overheats in traffic, temperature gauge climbs.",
    "Clunk from rear suspension over bumps.",
    "Scheduled 60,000 mile service.",
    "Window regulator broken, driver window won't go up.",
    "Car hesitates on acceleration, fuel economy dropped.",
    "TPMS light on after tire change.",
    "Exhaust sounds loud, possible leak near the manifold.",
    "Key fob not detected intermittently.",
    "Brake pedal feels soft and goes close to the floor.",
    "Hard start in the morning, cranks long before it fires.",
    "Front end alignment after new tires.",
};

const QStringList kDiagnoses = {
    "Found misfire cylinder 3, coil pack failed. Spark plugs worn.",
    "Front pads at 2 mm, rotors scored below minimum thickness.",
    "Low refrigerant, leak at condenser found with dye.",
    "Tires out of balance, one wheel bent on the inner lip.",
    "Battery failed load test, parasitic draw normal.",
    "Water pump weeping at the weep hole, belt glazed.",
    "Outer tie rod end loose, alignment out of range.",
    "Rear sway bar links worn, bushings cracked.",
    "Transmission fluid burnt and low, no external leak found.",
    "Thermostat stuck closed, radiator partially clogged.",
};

const QStringList kRepairs = {
    "Replaced coil pack and all spark plugs, cleared codes, road tested OK.",
    "Replaced front pads and rotors, bled brakes, road tested.",
    "Replaced condenser, evacuated and recharged A/C system.",
    "Balanced all four wheels, replaced bent wheel.",
    "Replaced battery, tested charging system.",
    "Replaced water pump and serpentine belt, refilled coolant.",
    "Replaced outer tie rod ends, performed four-wheel alignment.",
    "Replaced rear sway bar links and bushings.",
    "Performed transmission fluid exchange, updated TCM software.",
    "Replaced thermostat and radiator, pressure tested cooling system.",
};

const QStringList kLaborOps = {"Diagnostic time", "Brake service labor", "A/C service labor", "Oil change labor",
                               "Tire rotation and balance", "Alignment", "Cooling system service",
                               "Electrical diagnosis", "Suspension labor", "Tune-up labor"};

const QStringList kPartNames = {"Oil filter", "Synthetic oil 5W-30 quart", "Front brake pads", "Rear brake pads",
                                "Brake rotor", "Spark plug", "Ignition coil", "Air filter", "Cabin air filter",
                                "Serpentine belt", "Water pump", "Thermostat", "Radiator", "Battery group 48",
                                "Wiper blade 22in", "Headlight bulb H11", "Outer tie rod end", "Sway bar link",
                                "Wheel bearing hub", "CV axle", "Brake fluid DOT 3", "Coolant 50/50 gallon",
                                "ATF gallon", "A/C condenser", "Refrigerant R-134a", "TPMS sensor"};

const QStringList kNotes = {"Customer waiting.", "Call before any additional work.", "Loaner requested.",
                            "Return customer, prefers text messages.", "Declined rear brakes, recheck next visit.",
                            "Parts on order, ETA Thursday.", "Warranty repair, keep old parts."};

const QStringList kVinChars = [] {
    QStringList chars;
    for (QChar c : QStringLiteral("ABCDEFGHJKLMNPRSTUVWXYZ0123456789"))
        chars.append(QString(c));
    return chars;
}();

class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    int below(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }
    double between(double low, double high) { return low + m_random.bounded(high - low); }
    double money(double low, double high) { return std::round(between(low, high) * 100) / 100; }
    const QString& pick(const QStringList& list) { return list.at(below(int(list.size()))); }

    QString vin()
    {
        QString text;
        for (int i = 0; i < 17; ++i)
            text += pick(kVinChars);
        return text;
    }
    QString plate()
    {
        QString text;
        for (int i = 0; i < 7; ++i)
            text += pick(kVinChars);
        return text;
    }
    QString phone() { return QStringLiteral("(512) %1-%2").arg(200 + below(800)).arg(below(10000), 4, 10, QLatin1Char('0')); }

private:
    QRandomGenerator m_random;
};

QString iso(const QDateTime& time)
{
    return time.toString(Qt::ISODateWithMs);
}

const QDateTime kStart(QDate(2015, 1, 2), QTime(8, 0), Qt::UTC);
constexpr qint64 kTenYearsSecs = qint64(3652) * 24 * 3600;

QJsonValue orNull(bool present, const QJsonValue& value)
{
    return present ? value : QJsonValue();
}

} // namespace

ShopData generateShop(const ShopSize& size, quint32 seed)
{
    Generator g(seed);
    ShopData data;

    QStringList employeeNames;
    QList<int> technicians;
    for (int i = 1; i <= size.employees; ++i) {
        const QString first = g.pick(kFirstNames);
        const QString last = g.pick(kLastNames);
        const QString role = i <= 3 ? QStringLiteral("admin") : i <= 13 ? QStringLiteral("service_writer")
                                                                        : QStringLiteral("technician");
        if (role == QLatin1String("technician"))
            technicians.append(i);
        employeeNames.append(first + QLatin1Char(' ') + last);
        data.employees.append(QJsonObject{
            {"id", i}, {"name", employeeNames.last()},
            {"email", QStringLiteral("%1.%2@shop.example").arg(first.toLower(), last.toLower())},
            {"role", role}, {"created_at", iso(kStart.addDays(g.below(3000)))}});
    }

    QStringList customerNames;
    QStringList customerPhones;
    QStringList customerEmails;
    for (int i = 1; i <= size.customers; ++i) {
        const QString first = g.pick(kFirstNames);
        const QString last = g.pick(kLastNames);
        customerNames.append(first + QLatin1Char(' ') + last);
        customerPhones.append(g.phone());
        customerEmails.append(g.chance(80) ? QStringLiteral("%1.%2%3@mail.example").arg(first.toLower(), last.toLower()).arg(i)
                                           : QString());
        data.customers.append(QJsonObject{
            {"id", i}, {"first_name", first}, {"last_name", last}, {"phone", customerPhones.last()},
            {"email", orNull(!customerEmails.last().isEmpty(), customerEmails.last())},
            {"address", orNull(g.chance(70), QStringLiteral("%1 %2, %3").arg(100 + g.below(9900)).arg(g.pick(kStreets), g.pick(kCities)))},
            {"created_at", iso(kStart.addSecs(qint64(i) * kTenYearsSecs / size.customers))},
            {"updated_at", iso(kStart.addSecs(qint64(i) * kTenYearsSecs / size.customers + 3600))}});
    }

    struct VehicleFacts
    {
        int owner;
        int model;
        int year;
        QString vin;
    };
    QList<VehicleFacts> vehicleFacts;
    for (int i = 1; i <= size.vehicles; ++i) {
        // Most customers own one vehicle, some two or three.
        const int owner = i <= size.customers ? i : 1 + g.below(size.customers);
        const int model = g.below(int(kVehicles.size()));
        const MakeModel& mm = kVehicles[size_t(model)];
        const int year = 1998 + g.below(27);
        vehicleFacts.append({owner, model, year, g.vin()});
        const bool decoded = g.chance(60);
        QJsonObject v{
            {"id", i}, {"customer_id", owner}, {"year", year}, {"mileage", 20000 + g.below(200000)},
            {"customer_name", customerNames.at(owner - 1)}, {"make", mm.make}, {"model", mm.model},
            {"vin", vehicleFacts.last().vin}, {"plate", g.plate()},
            {"trim", orNull(decoded, mm.trim)}, {"series", QJsonValue()}, {"body_class", orNull(decoded, mm.body)},
            {"drive_type", orNull(decoded, QStringLiteral("4x2"))},
            {"transmission_style", orNull(decoded, QStringLiteral("Automatic"))},
            {"transmission_speeds", orNull(decoded, QStringLiteral("6"))}, {"transmission_model", QJsonValue()},
            {"engine_model", orNull(decoded, QStringLiteral("2GR-FE"))},
            {"displacement_liters", orNull(decoded, QStringLiteral("3.5"))},
            {"cylinders", orNull(decoded, QStringLiteral("6"))}, {"fuel_type", orNull(decoded, QStringLiteral("Gasoline"))},
            {"engine_brake_hp", orNull(decoded, QStringLiteral("268"))},
            {"created_at", iso(kStart.addSecs(qint64(i) * kTenYearsSecs / size.vehicles))}};
        data.vehicles.append(v);
    }

    QStringList partNumbers;
    for (int i = 1; i <= size.inventory; ++i) {
        partNumbers.append(QStringLiteral("%1-%2").arg(QChar('A' + g.below(26))).arg(10000 + i));
        data.inventory.append(QJsonObject{
            {"id", i}, {"part_number", partNumbers.last()},
            {"description", g.pick(kPartNames) + QLatin1Char(' ') + partNumbers.last()},
            {"quantity_on_hand", g.below(40)}, {"reorder_threshold", orNull(g.chance(50), g.below(6))},
            {"unit_cost", g.money(3, 400)}, {"updated_at", iso(kStart.addDays(3000 + g.below(650)))}});
    }

    for (int i = 1; i <= size.jobs; ++i) {
        QJsonArray parts;
        for (int p = 0, n = 1 + g.below(4); p < n; ++p) {
            const int part = 1 + g.below(size.inventory);
            parts.append(QJsonObject{{"inventory_id", part}, {"description", data.inventory.at(part - 1)["description"]},
                                     {"quantity", 1 + g.below(4)}, {"unit_cost", data.inventory.at(part - 1)["unit_cost"]},
                                     {"quantity_on_hand", data.inventory.at(part - 1)["quantity_on_hand"]}});
        }
        data.jobs.append(QJsonObject{
            {"id", i}, {"name", g.pick(kLaborOps) + QStringLiteral(" #%1").arg(i)},
            {"category", g.pick(QStringList{"Brakes", "Engine", "Maintenance", "Electrical", "Suspension", "HVAC"})},
            {"vehicles", orNull(g.chance(40), QStringLiteral("Most domestic trucks"))},
            {"notes", orNull(g.chance(30), g.pick(kNotes))}, {"labor_hours", std::round(g.between(0.3, 6) * 10) / 10},
            {"sort_order", i}, {"parts", parts}});
    }

    // Ids ascend with time; the server answers newest first.
    const int openFrom = size.workOrders - 120; // the last weeks are still in the shop
    QList<QJsonObject> orders;
    orders.reserve(size.workOrders);
    for (int i = 1; i <= size.workOrders; ++i) {
        const int vehicle = 1 + g.below(size.vehicles);
        const VehicleFacts& facts = vehicleFacts.at(vehicle - 1);
        const MakeModel& mm = kVehicles[size_t(facts.model)];
        const int tech = technicians.at(g.below(int(technicians.size())));
        const QDateTime created = kStart.addSecs(qint64(i) * kTenYearsSecs / size.workOrders + g.below(3600));
        const QString status = i < openFrom ? (g.chance(1) ? QStringLiteral("open") : QStringLiteral("completed"))
                                            : g.chance(50) ? QStringLiteral("in_progress") : QStringLiteral("open");
        QJsonArray lines;
        double labor = 0;
        double parts = 0;
        for (int l = 0, n = 4 + g.below(5); l < n; ++l) {
            const bool isLabor = l == 0 || g.chance(30);
            const double quantity = isLabor ? std::round(g.between(0.3, 4) * 10) / 10 : double(1 + g.below(6));
            const double unitCost = isLabor ? 135.0 : g.money(4, 350);
            (isLabor ? labor : parts) += quantity * unitCost;
            lines.append(QJsonObject{{"id", i * 10 + l}, {"description", isLabor ? g.pick(kLaborOps) : g.pick(kPartNames)},
                                     {"quantity", quantity}, {"unit_cost", unitCost},
                                     {"line_type", isLabor ? "labor" : "part"}});
        }
        const bool done = status == QLatin1String("completed");
        QJsonValue recall;
        if (g.chance(3)) {
            recall = QJsonObject{
                {"checked_at", iso(created)}, {"checked_by", employeeNames.at(tech - 1)}, {"year", facts.year},
                {"make", mm.make}, {"model", mm.model}, {"model_searched", mm.model}, {"vin", facts.vin}, {"count", 1},
                {"recalls", QJsonArray{QJsonObject{
                                {"campaign", QStringLiteral("%1V%2000").arg(facts.year % 100).arg(g.below(900))},
                                {"component", "AIR BAGS"},
                                {"summary", "The passenger air bag inflator may rupture during deployment."},
                                {"consequence", "Metal fragments may strike occupants, increasing the risk of injury."},
                                {"remedy", "Dealers will replace the inflator free of charge."},
                                {"report_date", "2019-05-14"}, {"park_it", false}, {"park_outside", false}}}}};
        }
        orders.append(QJsonObject{
            {"id", i}, {"order_number", QString::number(1000 + i)}, {"vehicle_id", vehicle}, {"employee_id", tech},
            {"status", status}, {"complaint", g.pick(kComplaints)},
            {"diagnosis", orNull(done || g.chance(50), g.pick(kDiagnoses))},
            {"repair", orNull(done, g.pick(kRepairs))}, {"labor", labor}, {"parts", parts}, {"total", labor + parts},
            {"advisor_notes", orNull(g.chance(30), g.pick(kNotes))},
            {"technician_notes", orNull(g.chance(25), g.pick(kNotes))},
            {"created_at", iso(created)}, {"updated_at", iso(created.addDays(done ? 1 : 0))},
            {"parts_lines", lines}, {"mileage", 20000 + g.below(200000)}, {"year", facts.year},
            {"make", mm.make}, {"model", mm.model}, {"vin", facts.vin}, {"customer_id", facts.owner},
            {"customer_name", customerNames.at(facts.owner - 1)}, {"customer_phone", customerPhones.at(facts.owner - 1)},
            {"customer_email", orNull(!customerEmails.at(facts.owner - 1).isEmpty(), customerEmails.at(facts.owner - 1))},
            {"technician_name", employeeNames.at(tech - 1)}, {"amount_paid", done ? labor + parts : 0.0},
            {"recall_check", recall}});
    }
    for (auto it = orders.crbegin(); it != orders.crend(); ++it)
        data.workOrders.append(*it);

    for (int i = 0; i < size.auditLog; ++i) {
        const int id = size.workOrders - i;
        data.auditLog.append(QJsonObject{
            {"id", 900000 - i}, {"actor_name", g.pick(employeeNames)}, {"action", "update"}, {"entity_type", "work_order"},
            {"entity_id", id}, {"summary", QStringLiteral("Updated work order #%1").arg(1000 + id)},
            {"created_at", iso(kStart.addSecs(kTenYearsSecs - i * 600))}});
    }

    const QStringList categories = {"Under hood", "Brakes", "Tires", "Suspension", "Lights", "Interior"};
    for (int i = 1; i <= 40; ++i) {
        data.inspectionItems.append(QJsonObject{{"id", i}, {"category", categories.at((i - 1) / 7 % categories.size())},
                                                {"name", QStringLiteral("Check item %1").arg(i)},
                                                {"measure_label", orNull(i % 5 == 0, QStringLiteral("mm"))},
                                                {"sort_order", i}, {"active", true}});
    }

    // The most recent orders are the ones people open, so they have details on this PC.
    for (int i = 0; i < size.openedWithPayments; ++i) {
        const QJsonObject order = data.workOrders.at(i).toObject();
        QJsonArray payments;
        for (int p = 0, n = 1 + g.below(2); p < n; ++p) {
            payments.append(QJsonObject{
                {"payment_key", QStringLiteral("6f1c2a4e-0000-4000-8000-%1").arg(i * 2 + p, 12, 10, QLatin1Char('0'))},
                {"amount", std::round(order["total"].toDouble() / n * 100) / 100},
                {"method", g.pick(QStringList{"cash", "card", "check"})},
                {"reference", orNull(g.chance(50), QString::number(100000 + g.below(900000)))},
                {"notes", QJsonValue()}, {"paid_at", order["updated_at"]}});
        }
        data.payments.append(QJsonObject{{"work_order_id", order["id"]}, {"payments", payments}});
    }
    for (int i = 0; i < size.openedWithInspection; ++i) {
        const QJsonObject order = data.workOrders.at(i).toObject();
        QJsonArray results;
        for (int r = 0; r < 25; ++r) {
            const QJsonObject item = data.inspectionItems.at(r).toObject();
            const bool red = g.chance(10);
            results.append(QJsonObject{
                {"result_key", QStringLiteral("0b5e7d3a-0000-4000-8000-%1").arg(i * 25 + r, 12, 10, QLatin1Char('0'))},
                {"id", i * 25 + r + 1}, {"item_id", item["id"]}, {"category", item["category"]}, {"name", item["name"]},
                {"condition", red ? "red" : g.chance(20) ? "yellow" : "green"},
                {"measurement", orNull(item["measure_label"].isString(), QString::number(2 + g.below(9)))},
                {"notes", orNull(red, QStringLiteral("Worn, replace soon."))},
                {"recommendation", orNull(red, QStringLiteral("Replace"))}, {"estimate", red ? g.money(50, 600) : 0.0},
                {"decision", "pending"}, {"decided_by_name", QJsonValue()}, {"decided_at", QJsonValue()},
                {"resolved_work_order_id", QJsonValue()}, {"sort_order", r}});
        }
        data.inspections.append(QJsonObject{
            {"work_order_id", order["id"]},
            {"inspection", QJsonObject{{"technician_id", order["employee_id"]}, {"technician_name", order["technician_name"]},
                                       {"status", "completed"}, {"notes", QJsonValue()},
                                       {"started_at", order["created_at"]}, {"completed_at", order["updated_at"]},
                                       {"results", results}}}});
    }
    return data;
}
