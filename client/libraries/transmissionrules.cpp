/*
 * Turns transmissions and specification rows into display texts, request bodies and new lists,
 * without changing its inputs. specSections() describes the tables once, and the form checks and
 * specRowBody() walk its columns, so labels come out in that order. Whether a field is numeric or
 * long text depends on its name alone, through two sets that must be kept in step with the
 * columns. A typed row should pass canAddSpecRow() before specRowBody(), which reports no errors
 * itself.
 */
#include "libraries/transmissionrules.h"

#include "records/values.h"

#include <QLocale>
#include <QSet>

#include <cmath>

namespace {

QString yearText(double year)
{
    return QString::number(year, 'f', QLocale::FloatingPointShortest);
}

SpecSection section(const char* title, const char* key, const char* path, QStringList required,
                    std::initializer_list<std::pair<const char*, const char*>> columns)
{
    // The braces fill SpecSection in its declared order of key, path, title, while the parameters
    // come as title, key, path. All three are strings, so a swap would still compile. fromUtf8()
    // is needed for labels such as "N·m".
    SpecSection s{QString::fromUtf8(key), QString::fromUtf8(path), QString::fromUtf8(title), std::move(required), {}};
    for (const auto& [field, label] : columns)
        s.columns.append({QString::fromUtf8(field), QString::fromUtf8(label)});
    return s;
}

} // namespace

QString yearRange(std::optional<double> start, std::optional<double> end)
{
    // An end year without a start, such as 2003 alone, also gives an empty text.
    if (!start)
        return {};
    if (!end)
        return yearText(*start) + QStringLiteral("–present");
    return yearText(*start) + QStringLiteral("–") + yearText(*end);
}

QString yearRange(const Transmission& transmission)
{
    return yearRange(transmission.year_start, transmission.year_end);
}

QJsonObject transmissionBody(const Transmission& transmission)
{
    // All eight keys are present in every body, so an emptied field is sent as null rather than
    // left out. The id is not part of the body.
    return {
        {QStringLiteral("name"), transmission.name},
        {QStringLiteral("manufacturer"), jsonOrNull(blankToNull(transmission.manufacturer))},
        {QStringLiteral("type"), jsonOrNull(blankToNull(transmission.type))},
        {QStringLiteral("drive_type"), jsonOrNull(blankToNull(transmission.drive_type))},
        {QStringLiteral("year_start"), jsonOrNull(transmission.year_start)},
        {QStringLiteral("year_end"), jsonOrNull(transmission.year_end)},
        {QStringLiteral("aka"), jsonOrNull(blankToNull(transmission.aka))},
        {QStringLiteral("overview"), jsonOrNull(blankToNull(transmission.overview))},
    };
}

QString transmissionSearchText(const Transmission& transmission)
{
    // Unset fields stay in as empty entries, so several spaces may follow one another. Years and
    // the overview text are not included.
    return QStringList{transmission.name, transmission.manufacturer.value_or(QString()),
                       transmission.aka.value_or(QString()), transmission.type.value_or(QString()),
                       transmission.drive_type.value_or(QString())}
        .join(QLatin1Char(' '));
}

QString transmissionSubtitle(const Transmission& transmission)
{
    QStringList parts;
    // Empty parts are skipped so that no separator stands alone: with no manufacturer or drive
    // type, "Automatic" and 1997 to 2003 give "Automatic · 1997–2003".
    for (const QString& part : {transmission.manufacturer.value_or(QString()), transmission.type.value_or(QString()),
                                transmission.drive_type.value_or(QString()), yearRange(transmission)}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

QString transmissionEmptyTitle(bool searching)
{
    return searching ? QStringLiteral("No matches") : QStringLiteral("No transmissions yet");
}

RecordList<Transmission> withTransmission(const RecordList<Transmission>& list, Transmission transmission)
{
    // Removing the id first keeps a single entry for it. Ids 1, 2, 3 with a new 2 become 1, 3, 2,
    // and an unknown id is simply appended. The id is read here, before the record is moved from.
    RecordList<Transmission> out = withoutTransmission(list, transmission.id);
    out.append(std::move(transmission));
    return out;
}

// Builds a new list and leaves the given one unchanged. The remaining records keep their order,
// and an id that isn't found drops nothing.
RecordList<Transmission> withoutTransmission(const RecordList<Transmission>& list, qint64 id)
{
    RecordList<Transmission> out;
    out.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id != id)
            out.append(list.shared(i));
    }
    return out;
}

// Returns a copy of the first match, so the caller can keep it while the list is replaced, as the
// page does during its delete question.
std::optional<Transmission> transmissionById(const RecordList<Transmission>& list, qint64 id)
{
    for (const Transmission& transmission : list) {
        if (transmission.id == id)
            return transmission;
    }
    return std::nullopt;
}

const QList<SpecSection>& specSections()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. Each required name must also be among the columns, because missingSpecColumns()
    // walks only those and would never report it otherwise. A new numeric or long-text field also
    // needs its name in the matching set below.
    static const QList<SpecSection> sections{
        section("Identification", "identification", "identification", {"id_type", "value"},
                {{"id_type", "ID Type"}, {"value", "Value"}, {"image_url", "Image URL"}, {"notes", "Notes"}}),
        section("Applications", "applications", "applications", {"year_start", "make", "model"},
                {{"year_start", "Year Start"}, {"year_end", "Year End"}, {"make", "Make"}, {"model", "Model"},
                 {"engine", "Engine"}, {"notes", "Notes"}}),
        section("Fluid & Filter", "fluid", "fluid", {"fluid_type"},
                {{"fluid_type", "Fluid Type"}, {"pan_capacity_qt", "Pan Capacity (qt)"},
                 {"total_capacity_qt", "Total Capacity (qt)"}, {"filter_wix", "WIX Filter"},
                 {"filter_napa", "NAPA Filter"}, {"filter_fram", "FRAM Filter"}, {"filter_acdelco", "ACDelco Filter"},
                 {"filter_notes", "Filter Notes"}, {"drain_interval", "Drain Interval"}, {"notes", "Notes"}}),
        section("Clutch Packs", "clutchPacks", "clutch-packs", {"pack_name"},
                {{"pack_name", "Pack"}, {"steel_count", "Steels"}, {"friction_count", "Frictions"},
                 {"clearance_min", "Clearance Min"}, {"clearance_max", "Clearance Max"},
                 {"selective_snap_ring", "Selective Snap Ring"}, {"snap_ring_sizes", "Snap Ring Sizes"},
                 {"notes", "Notes"}}),
        section("Bands", "bands", "bands", {"band_name"},
                {{"band_name", "Band"}, {"adjuster_type", "Adjuster"}, {"servo_size", "Servo Size"},
                 {"turns_back", "Turns Back"}, {"initial_torque", "Initial Torque"}, {"lock_torque", "Lock Torque"},
                 {"notes", "Notes"}}),
        section("Torque Specs", "torque", "torque", {"component"},
                {{"category", "Category"}, {"component", "Component"}, {"torque_ftlb", "ft-lb"},
                 {"torque_inlb", "in-lb"}, {"torque_nm", "N·m"}, {"sequence", "Sequence"}, {"notes", "Notes"}}),
        section("Clearances", "clearances", "clearances", {"component"},
                {{"component", "Component"}, {"spec_min", "Min"}, {"spec_max", "Max"},
                 {"measure_method", "How to Measure"}, {"correction", "Correction"}, {"notes", "Notes"}}),
        section("Solenoids", "solenoids", "solenoids", {"solenoid_name"},
                {{"solenoid_name", "Solenoid"}, {"solenoid_type", "Type"}, {"resistance_ohms_min", "Ohms Min"},
                 {"resistance_ohms_max", "Ohms Max"}, {"location", "Location"}, {"operation", "Operation"},
                 {"failure_symptoms", "Failure Symptoms"}, {"notes", "Notes"}}),
        section("Valve Body", "valveBody", "valve-body", {"component"},
                {{"component", "Component"}, {"spec", "Spec"}, {"common_issue", "Common Issue"}, {"fix", "Fix"},
                 {"sonnax_part", "Sonnax Part"}, {"notes", "Notes"}}),
        section("Check Balls", "checkBalls", "check-balls", {"location"},
                {{"location", "Location"}, {"ball_size", "Size"}, {"function", "Function"}, {"notes", "Notes"}}),
        section("Common Failures", "failures", "failures", {"symptom"},
                {{"symptom", "Symptom"}, {"severity", "Severity"}, {"cause", "Cause"}, {"remedy", "Remedy"},
                 {"tsb_number", "TSB #"}, {"notes", "Notes"}}),
        section("Rebuild Kits", "rebuildKits", "rebuild-kits", {"brand", "part_number"},
                {{"kit_type", "Kit Type"}, {"brand", "Brand"}, {"part_number", "Part #"},
                 {"description", "Description"}, {"notes", "Notes"}}),
        section("Hard Parts", "hardParts", "hard-parts", {"part_name"},
                {{"part_name", "Part"}, {"part_number", "Part #"}, {"brand", "Brand"}, {"category", "Category"},
                 {"failure_rate", "Failure Rate"}, {"description", "Description"}, {"notes", "Notes"}}),
        section("Wiring", "wiring", "wiring", {"system"},
                {{"system", "System"}, {"image_url", "Image URL"}, {"notes", "Notes"}}),
        section("Procedures", "procedures", "procedures", {"procedure_name", "content"},
                {{"procedure_name", "Procedure"}, {"step_order", "Step"}, {"content", "Content"},
                 {"image_url", "Image URL"}, {"notes", "Notes"}}),
    };
    return sections;
}

bool isNumericSpecField(const QString& field)
{
    // A name missing here is sent as text: "servo_size" and "ball_size" may hold any wording, and
    // "sequence" is text although "step_order" is a number.
    static const QSet<QString> numeric{
        "year_start",    "year_end",      "pan_capacity_qt", "total_capacity_qt",   "steel_count",
        "friction_count", "clearance_min", "clearance_max",   "turns_back",          "initial_torque",
        "lock_torque",   "torque_ftlb",   "torque_inlb",     "torque_nm",           "spec_min",
        "spec_max",      "resistance_ohms_min", "resistance_ohms_max", "step_order",
    };
    return numeric.contains(field);
}

bool isLongTextSpecField(const QString& field)
{
    // Shares no name with the numeric set, so a field is never both. The row dialog asks for long
    // text first.
    static const QSet<QString> longText{"notes", "content", "description", "operation",
                                        "failure_symptoms", "remedy", "cause", "fix"};
    return longText.contains(field);
}

NumericInput readNumericInput(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> number = parseNumberText(text);
    // Blank and unreadable text both come back without a value, so only `readable` tells them
    // apart: true for blank, false for a text that is no number.
    return {number, number.has_value()};
}

QStringList missingSpecColumns(const SpecSection& section, const SpecRowTexts& texts)
{
    QStringList missing;
    for (const SpecColumn& column : section.columns) {
        // A field absent from the map counts as blank, since value() then gives an empty text. In
        // Rebuild Kits, a brand of three spaces with part number "123" reports "Brand".
        if (section.isRequired(column.field) && texts.value(column.field).trimmed().isEmpty())
            missing.append(column.label);
    }
    return missing;
}

// Blank numbers count as readable, so this never reports an empty field. In Applications, a blank
// first year is reported by missingSpecColumns(), while "19x" is reported here.
QStringList unreadableSpecNumbers(const SpecSection& section, const SpecRowTexts& texts)
{
    QStringList unreadable;
    for (const SpecColumn& column : section.columns) {
        if (isNumericSpecField(column.field) && !readNumericInput(texts.value(column.field)).readable)
            unreadable.append(column.label);
    }
    return unreadable;
}

bool canAddSpecRow(const SpecSection& section, const SpecRowTexts& texts)
{
    return missingSpecColumns(section, texts).isEmpty() && unreadableSpecNumbers(section, texts).isEmpty();
}

// Does no checking: a number that can't be read has no value and would go out as null, just like a
// blank one.
QJsonObject specRowBody(const SpecSection& section, const SpecRowTexts& texts)
{
    QJsonObject body;
    // Columns left blank are included too. Check Balls with location "Case" and size "1/4" gives
    // those two texts plus null for "function" and "notes".
    for (const SpecColumn& column : section.columns) {
        const QString text = texts.value(column.field).trimmed();
        if (text.isEmpty())
            body.insert(column.field, QJsonValue::Null);
        else if (isNumericSpecField(column.field))
            body.insert(column.field, jsonOrNull(readNumericInput(text).value));
        else
            body.insert(column.field, text);
    }
    return body;
}

QString specCellText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        // The limit of 1e15 keeps the cast to qint64 in range and below 2^53, up to which a double
        // holds every whole number exactly. A value such as 0.035 fails the whole-number test and
        // takes the second return.
        const double number = value.toDouble();
        // Whole numbers as integers ("2001", not "2001.0"); others in their shortest exact form.
        if (std::isfinite(number) && std::abs(number) < 1e15 && number == std::trunc(number))
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null and undefined end here, and so do arrays and objects, which therefore show as an empty
    // cell.
    default:
        return {};
    }
}
