/*
 * Holds the rules for library templates, entry values and titles as free functions that keep no
 * state between calls. Section and field keys tie them together: assignKeys creates them, title
 * references join them as "section.field", and the value functions use them to reach into an
 * entry's JSON. That JSON has an object for each section of fields and an array of row objects for
 * each table. Functions that alter a template, an entry's data or a list work on a copy, so the
 * caller must use the result. The body functions turn the structs into JSON for saving.
 */
#include "libraries/libraryrules.h"

#include "records/values.h"

#include <QCollator>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kMaxKeyLength = 60;
constexpr int kShownLines = 4;
constexpr int kLongTextChars = 220;

// Appends until the key is free: with "year" and "year_x" taken, "year" becomes "year_x_x". The
// caller has to add the result to the set before asking for the next key.
QString uniqueKey(QString key, const QSet<QString>& taken)
{
    while (taken.contains(key))
        key += QStringLiteral("_x");
    return key;
}

// Any kind other than "table" counts as a section of fields. The pointer leads into the given
// template and holds only while that lives unchanged; it is null when there are only tables or no
// sections at all.
const TemplateSection* firstFieldsSection(const LibraryTemplate& tmpl)
{
    for (const TemplateSection& section : tmpl.sections) {
        if (section.kind != QLatin1String("table"))
            return &section;
    }
    return nullptr;
}

// Collects values at any depth but not their keys, so a search doesn't match field names. Values
// go through valueText, which means a yes/no field is found by the word "yes" or "no".
void flatten(const QJsonValue& value, QStringList& out)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            flatten(it.value(), out);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            flatten(item, out);
    } else {
        out << valueText(value);
    }
}

} // namespace

QString fieldTypeLabel(const QString& type)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("text"), QStringLiteral("Text")},
        {QStringLiteral("longtext"), QStringLiteral("Long text")},
        {QStringLiteral("number"), QStringLiteral("Number")},
        {QStringLiteral("bool"), QStringLiteral("Yes / No")},
        {QStringLiteral("select"), QStringLiteral("Choice list")},
        {QStringLiteral("date"), QStringLiteral("Date")},
        {QStringLiteral("link"), QStringLiteral("Link")},
    };
    // An unknown type is shown under its own name.
    return labels.value(type, type);
}

const QList<QPair<QString, QString>>& libraryIcons()
{
    static const QList<QPair<QString, QString>> icons{
        {QStringLiteral("engine"), QStringLiteral("Engine")},
        {QStringLiteral("car"), QStringLiteral("Car")},
        {QStringLiteral("stethoscope"), QStringLiteral("Diagnostics")},
        {QStringLiteral("bolt"), QStringLiteral("Electrical")},
        {QStringLiteral("gear"), QStringLiteral("Gears")},
        {QStringLiteral("wrench"), QStringLiteral("Wrench")},
        {QStringLiteral("brake"), QStringLiteral("Brakes")},
        {QStringLiteral("drop"), QStringLiteral("Fluids")},
        {QStringLiteral("thermometer"), QStringLiteral("Cooling / HVAC")},
        {QStringLiteral("fuel"), QStringLiteral("Fuel")},
        {QStringLiteral("truck"), QStringLiteral("Truck")},
        {QStringLiteral("book"), QStringLiteral("Book")},
        {QStringLiteral("doc"), QStringLiteral("Document")},
    };
    return icons;
}

// No icon and an unknown icon both read as "Book".
QString libraryIconLabel(const std::optional<QString>& key)
{
    for (const auto& [iconKey, label] : libraryIcons()) {
        if (key && *key == iconKey)
            return label;
    }
    return QStringLiteral("Book");
}

// The first section gets its key right away, so assignKeys leaves it alone and changing its title
// before the first save doesn't alter the key.
Library newLibrary()
{
    TemplateSection identification;
    identification.uid = localUid();
    identification.key = QStringLiteral("identification");
    identification.title = QStringLiteral("Identification");
    Library library;
    library.template_.sections = {identification};
    return library;
}

// The sort order decides first and the name only breaks ties: "Zinc" with order 1 comes before
// "alloy" with order 2. Libraries equal in both keep the order they came in.
QList<Library> sortedLibraries(QList<Library> libraries)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(libraries.begin(), libraries.end(), [&collator](const Library& a, const Library& b) {
        if (a.sort_order != b.sort_order)
            return a.sort_order < b.sort_order;
        return collator.compare(a.name, b.name) < 0;
    });
    return libraries;
}

// Entries held locally give the count when there are any. A null or empty list falls back to the
// count stored with the library, since an empty list alone doesn't tell whether entries were ever
// loaded.
int libraryEntryCount(const Library& library, const QList<LibraryEntry>* localEntries)
{
    if (localEntries && !localEntries->isEmpty())
        return int(localEntries->size());
    return int(library.entry_count);
}

// Each run of other characters becomes one underscore, and those at the ends go: "Engine Code
// (new)" turns into "engine_code_new". A label without any Latin letter or digit gives an empty
// key, for which the caller needs a substitute.
QString keyFromLabel(const QString& label)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString key = label.toLower().replace(others, QStringLiteral("_"));
    while (key.startsWith(QLatin1Char('_')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('_')))
        key.chop(1);
    return key.left(kMaxKeyLength);
}

// Fills in missing keys only. Existing ones stay even when the title or label has changed, because
// entry data and title references are stored under them and would otherwise lose their field.
LibraryTemplate assignKeys(LibraryTemplate tmpl)
{
    // All existing keys are gathered before any new one is made. A new section "Engine" placed
    // ahead of an older one with the key "engine" therefore becomes "engine_x", and the older one
    // keeps its data.
    QSet<QString> sectionKeys;
    for (const TemplateSection& section : std::as_const(tmpl.sections)) {
        if (!section.key.isEmpty())
            sectionKeys.insert(section.key);
    }
    for (qsizetype s = 0; s < tmpl.sections.size(); ++s) {
        TemplateSection& section = tmpl.sections[s];
        if (section.key.isEmpty()) {
            QString key = keyFromLabel(section.title);
            // The substitute counts from 1, so a third section without a usable title becomes
            // "section_3", or "section_3_x" if that is taken.
            if (key.isEmpty())
                key = QStringLiteral("section_%1").arg(s + 1);
            section.key = uniqueKey(key, sectionKeys);
            sectionKeys.insert(section.key);
        }
        // Field keys need to be unique only within their section, as values and title references
        // always carry the section key as well.
        QSet<QString> fieldKeys;
        for (const TemplateField& field : std::as_const(section.fields)) {
            if (!field.key.isEmpty())
                fieldKeys.insert(field.key);
        }
        for (qsizetype f = 0; f < section.fields.size(); ++f) {
            TemplateField& field = section.fields[f];
            if (!field.key.isEmpty())
                continue;
            QString key = keyFromLabel(field.label);
            if (key.isEmpty())
                key = QStringLiteral("field_%1").arg(f + 1);
            field.key = uniqueKey(key, fieldKeys);
            fieldKeys.insert(field.key);
        }
    }
    return tmpl;
}

// "Red, , Blue," gives Red and Blue. Repeated choices are kept, and a choice can't contain a
// comma.
QStringList parseChoices(const QString& text)
{
    QStringList choices;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString choice = piece.trimmed();
        if (!choice.isEmpty())
            choices << choice;
    }
    return choices;
}

// Splits at the first dot, which is sound for keys made by keyFromLabel because they contain none.
// Tables never match, as their many rows offer no single value. The result points into the
// template, so the template must outlive it; with no match its field is unset, which callers test.
ResolvedField resolveTitleRef(const LibraryTemplate& tmpl, const QString& ref)
{
    const qsizetype dot = ref.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString sectionKey = ref.left(dot);
    const QString fieldKey = ref.mid(dot + 1);
    for (const TemplateSection& section : tmpl.sections) {
        if (section.key != sectionKey || section.kind == QLatin1String("table"))
            continue;
        for (const TemplateField& field : section.fields) {
            if (field.key == fieldKey)
                return {&section, &field};
        }
    }
    return {};
}

// Sections and fields without a key are left out, since no reference to them can be formed; new
// ones appear once assignKeys has run.
QList<TitleFieldChoice> titleFieldChoices(const LibraryTemplate& tmpl)
{
    QList<TitleFieldChoice> choices;
    for (const TemplateSection& section : tmpl.sections) {
        if (section.key.isEmpty() || section.kind == QLatin1String("table"))
            continue;
        for (const TemplateField& field : section.fields) {
            if (field.key.isEmpty())
                continue;
            TitleFieldChoice choice;
            choice.ref = section.key + QLatin1Char('.') + field.key;
            choice.label = section.title + QStringLiteral(" → ") + field.label;
            // The label shows the field's place in the title: if "identification.year" is second
            // in title_fields, it reads "2. Identification → Year".
            const qsizetype position = tmpl.title_fields.indexOf(choice.ref);
            choice.checked = position >= 0;
            if (choice.checked)
                choice.label = QStringLiteral("%1. ").arg(position + 1) + choice.label;
            choices << choice;
        }
    }
    return choices;
}

// Joins the filled title fields with spaces. A code "AB12" followed by the number 2.4 with the
// unit "L" gives "AB12 2.4L"; with nothing filled in the title is empty.
QString automaticTitle(const LibraryTemplate& tmpl, const QJsonObject& data)
{
    QList<ResolvedField> fields;
    // The order of the references sets the order of the words, not the order of fields in the
    // template. References to fields that have been removed are passed over.
    for (const QString& ref : tmpl.title_fields) {
        if (const ResolvedField resolved = resolveTitleRef(tmpl, ref); resolved.field)
            fields << resolved;
    }
    if (fields.isEmpty()) {
        if (const TemplateSection* first = firstFieldsSection(tmpl)) {
            for (const TemplateField& field : first->fields)
                fields << ResolvedField{first, &field};
        }
    }
    // Without chosen title fields the first three filled ones make a title short enough to read.
    const qsizetype limit = tmpl.title_fields.isEmpty() ? 3 : fields.size();
    QStringList pieces;
    for (const ResolvedField& resolved : std::as_const(fields)) {
        // The limit counts the pieces collected, not the fields visited, so an empty field doesn't
        // use up a place.
        if (pieces.size() >= limit)
            break;
        const QJsonValue value = entryFieldValue(data, resolved.section->key, resolved.field->key);
        // A bare "Yes" or "No" would say nothing in a title.
        if (value.isBool())
            continue;
        QString piece = valueText(value).trimmed();
        if (piece.isEmpty())
            continue;
        // The whole text was trimmed above, so its first line has content even when the value was
        // typed after blank lines.
        if (resolved.field->type == QLatin1String("longtext"))
            piece = piece.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (resolved.field->type == QLatin1String("number"))
            piece = withUnit(piece, resolved.field->unit);
        pieces << piece;
    }
    return pieces.join(QLatin1Char(' '));
}

// A missing section, a section that isn't an object and a missing field all read as null, so
// callers have one empty case to handle.
QJsonValue entryFieldValue(const QJsonObject& data, const QString& sectionKey, const QString& fieldKey)
{
    const QJsonValue section = data.value(sectionKey);
    if (!section.isObject())
        return QJsonValue::Null;
    const QJsonValue value = section.toObject().value(fieldKey);
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// Anything that isn't a JSON array reads as no rows, and items that aren't objects are dropped.
QList<QJsonObject> entryTableRows(const QJsonObject& data, const QString& sectionKey)
{
    QList<QJsonObject> rows;
    const QJsonValue section = data.value(sectionKey);
    if (!section.isArray())
        return rows;
    for (const QJsonValue& row : section.toArray()) {
        if (row.isObject())
            rows << row.toObject();
    }
    return rows;
}

QJsonObject withFieldValue(QJsonObject data, const QString& sectionKey, const QString& fieldKey,
                           const QJsonValue& value)
{
    // A missing section reads as an empty object here, so the first value written creates it. What
    // toObject returns is a copy, which is why the section has to be inserted again after the
    // change.
    QJsonObject section = data.value(sectionKey).toObject();
    section.insert(fieldKey, value);
    data.insert(sectionKey, section);
    return data;
}

// Replaces the section's rows as a whole, so the list has to include the unchanged ones.
QJsonObject withTableRows(QJsonObject data, const QString& sectionKey, const QList<QJsonObject>& rows)
{
    QJsonArray list;
    for (const QJsonObject& row : rows)
        list.append(row);
    data.insert(sectionKey, list);
    return data;
}

// The one text form of a value, shared by table cells, titles and the search. Null and missing
// values become an empty string, which automaticTitle relies on to skip unfilled fields.
QString valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QJsonValue::Double:
        // Uses the fewest digits that still read back as the same number, so 2.4 stays "2.4" and
        // 3.0 becomes "3".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// Units of one or two characters are attached directly and longer ones get a space: "2.4L", but "2
// bar". Empty text stays empty, so a unit never stands alone.
QString withUnit(const QString& text, const std::optional<QString>& unit)
{
    const QString trimmed = unit.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || text.isEmpty())
        return text;
    return trimmed.size() <= 2 ? text + trimmed : text + QLatin1Char(' ') + trimmed;
}

// Decides what is stored for typed text. Outside tables, an empty number, choice or date becomes
// null; in a table cell it stays a string.
QJsonValue valueFromInput(const QString& type, const QString& text, bool inTableCell)
{
    if (type == QLatin1String("number")) {
        if (text.trimmed().isEmpty())
            return inTableCell ? QJsonValue(text) : QJsonValue(QJsonValue::Null);
        if (const std::optional<double> number = parseNumberText(text))
            return *number;
        // Text that doesn't parse as a number is stored as typed, so a number field can hold a
        // string and readers must allow for that.
        return text;
    }
    if (!inTableCell && (type == QLatin1String("select") || type == QLatin1String("date")))
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    return text;
}

QString linkAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http")) ? text : QStringLiteral("https://") + text;
}

// Four line breaks mean a fifth line, one more than is shown, so three breaks still fit. Long text
// without breaks passes the limit at 221 characters.
bool needsShowMore(const QString& text)
{
    return text.size() > kLongTextChars || text.count(QLatin1Char('\n')) >= kShownLines;
}

// The number of lines must be at least 1. With 0 the end index becomes -1, which QString::section
// takes as the last piece, and the whole text comes back.
QString firstLines(const QString& text, int lines)
{
    return text.section(QLatin1Char('\n'), 0, lines - 1);
}

// The result is lower-case, so a plain comparison needs a lower-case search term as well.
QString entrySearchText(const LibraryEntry& entry)
{
    QStringList values;
    flatten(entry.data, values);
    return (entry.title + QLatin1Char(' ') + entry.subtitle.value_or(QString()) + QLatin1Char(' ')
            + values.join(QLatin1Char(' ')))
        .toLower();
}

// Only the first section of fields supplies columns. Long text is passed over without counting, so
// text, long text, number and date fields give three columns: text, number and date. The fields
// are copies and don't depend on the template afterwards.
QList<QPair<QString, TemplateField>> entryListColumns(const LibraryTemplate& tmpl)
{
    QList<QPair<QString, TemplateField>> columns;
    const TemplateSection* first = firstFieldsSection(tmpl);
    if (!first)
        return columns;
    for (const TemplateField& field : first->fields) {
        if (field.type == QLatin1String("longtext"))
            continue;
        columns.append({first->key, field});
        if (columns.size() == 3)
            break;
    }
    return columns;
}

// In automatic mode the title is worked out from the current data on each call, and the entry's
// own title is ignored.
QString titleInUse(const LibraryTemplate& tmpl, const LibraryEntry& working, bool automatic)
{
    return automatic ? automaticTitle(tmpl, working.data) : working.title;
}

// Keys are written as they stand, so assignKeys has to run first. The local uids are left out.
QJsonObject templateBody(const LibraryTemplate& tmpl)
{
    QJsonArray sections;
    for (const TemplateSection& section : tmpl.sections) {
        QJsonArray fields;
        for (const TemplateField& field : section.fields) {
            QJsonObject body{
                {QStringLiteral("key"), field.key},
                {QStringLiteral("label"), field.label},
                {QStringLiteral("type"), field.type},
            };
            if (field.unit && !field.unit->trimmed().isEmpty())
                body.insert(QStringLiteral("unit"), *field.unit);
            // Choices left over from a time when the field was a choice list are not sent once it
            // has another type.
            if (field.type == QLatin1String("select"))
                body.insert(QStringLiteral("options"), QJsonArray::fromStringList(field.options));
            fields.append(body);
        }
        sections.append(QJsonObject{
            {QStringLiteral("key"), section.key},
            {QStringLiteral("title"), section.title},
            {QStringLiteral("kind"), section.kind},
            {QStringLiteral("fields"), fields},
        });
    }
    return {
        {QStringLiteral("sections"), sections},
        {QStringLiteral("title_fields"), QJsonArray::fromStringList(tmpl.title_fields)},
    };
}

// The id and the entry count are not part of the body.
QJsonObject libraryBody(const Library& library)
{
    return {
        {QStringLiteral("name"), library.name},
        {QStringLiteral("description"), jsonOrNull(blankToNull(library.description))},
        {QStringLiteral("icon"), jsonOrNull(library.icon)},
        {QStringLiteral("sort_order"), library.sort_order},
        {QStringLiteral("template"), templateBody(library.template_)},
    };
}

// The title comes in separately, so the caller can pass an automatic one without changing the
// entry. The subtitle is always sent as null, whatever the entry holds.
QJsonObject entryBody(const LibraryEntry& entry, const QString& title)
{
    return {
        {QStringLiteral("title"), title.trimmed()},
        {QStringLiteral("subtitle"), QJsonValue::Null},
        {QStringLiteral("data"), entry.data},
    };
}

// An entry with a known id is replaced where it stands, so the order of the list is kept; a new
// one goes to the end.
QList<LibraryEntry> withEntry(QList<LibraryEntry> entries, const LibraryEntry& entry)
{
    for (LibraryEntry& held : entries) {
        if (held.id == entry.id) {
            held = entry;
            return entries;
        }
    }
    entries.append(entry);
    return entries;
}

// An unknown id leaves the list as it was.
QList<LibraryEntry> withoutEntry(QList<LibraryEntry> entries, qint64 entryId)
{
    entries.removeIf([entryId](const LibraryEntry& e) { return e.id == entryId; });
    return entries;
}
