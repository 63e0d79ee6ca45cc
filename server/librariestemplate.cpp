#include "librariestemplate.h"

#include "fields.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace librarytemplate {

namespace {

const QStringList kTypes{QStringLiteral("text"), QStringLiteral("longtext"), QStringLiteral("number"), QStringLiteral("bool"),
                         QStringLiteral("select"), QStringLiteral("date"), QStringLiteral("link")};

constexpr int kSections = 50;
constexpr int kFieldsPerSection = 100;
constexpr int kOptions = 200;
constexpr int kTitleFields = 20;
constexpr int kRowsPerTable = 500;
// One entry's values as stored; a page of a service manual fits many times over.
constexpr qsizetype kDataBytes = 1024 * 1024;

Fault bad(const QString &message)
{
    return Fault{http::BadRequest, message};
}

// A key as the client makes them: present and not blank; kept exactly as sent.
QString keyOf(Fields &f, const QString &what)
{
    const QVariant v = f.text(QStringLiteral("key"), limits::kCode);
    if (f.ok() && (!v.isValid() || v.toString().trimmed().isEmpty()))
        f.fail(QStringLiteral("%1 needs a key.").arg(what));
    return v.toString();
}

// One item of a list that must be text, checked like any other text field.
std::optional<QString> textItem(const QJsonValue &item, const QString &what, int maxLength, Fault *fault)
{
    Fields f(QJsonObject{{what, item}});
    const QVariant v = f.text(what, maxLength);
    if (!f.ok() || !v.isValid()) {
        *fault = f.ok() ? bad(QStringLiteral("%1 must be text.").arg(what)) : f.fault();
        return std::nullopt;
    }
    return v.toString();
}

Result<Field> readField(const QJsonValue &value)
{
    if (!value.isObject())
        return bad(QStringLiteral("Each field of a section must be an object."));
    Fields f(value.toObject());
    Field field;
    field.key = keyOf(f, QStringLiteral("Every field"));
    field.label = f.textOr(QStringLiteral("label"), limits::kName);
    field.type = f.choice(QStringLiteral("type"), kTypes, QStringLiteral("text"));
    const QString unit = f.textOr(QStringLiteral("unit"), limits::kCode).trimmed();
    const QJsonArray options = f.list(QStringLiteral("options"), kOptions);
    if (!f.ok())
        return f.fault();
    if (field.type == QLatin1String("number"))
        field.unit = unit;
    if (field.type == QLatin1String("select")) {
        for (const QJsonValue &o : options) {
            Fault fault;
            const auto option = textItem(o, QStringLiteral("A choice"), limits::kLine, &fault);
            if (!option)
                return fault;
            field.options << *option;
        }
    }
    return field;
}

Result<Section> readSection(const QJsonValue &value)
{
    if (!value.isObject())
        return bad(QStringLiteral("Each section must be an object."));
    Fields f(value.toObject());
    Section section;
    section.key = keyOf(f, QStringLiteral("Every section"));
    section.title = f.textOr(QStringLiteral("title"), limits::kName);
    section.table = f.choice(QStringLiteral("kind"), {QStringLiteral("fields"), QStringLiteral("table")}, QStringLiteral("fields")) == QLatin1String("table");
    const QJsonArray fields = f.list(QStringLiteral("fields"), kFieldsPerSection);
    if (!f.ok())
        return f.fault();
    QSet<QString> keys;
    for (const QJsonValue &v : fields) {
        auto field = readField(v);
        if (!field.ok())
            return field.fault();
        if (keys.contains(field->key))
            return bad(QStringLiteral("Two fields of %1 have the key %2.").arg(section.title, field->key));
        keys.insert(field->key);
        section.fields << *field;
    }
    return section;
}

QString nameOf(const Field &f)
{
    return f.label.trimmed().isEmpty() ? f.key : f.label;
}

// One value of an entry, by its field's type. A table cell takes text wherever the entry form's
// cell is a plain text box: every type but Yes / No, and numbers beside the typed text.
Result<QJsonValue> checkValue(const Field &field, const QJsonValue &value, bool inTable)
{
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    const QString name = nameOf(field);
    if (field.type == QLatin1String("bool")) {
        if (!value.isBool())
            return bad(QStringLiteral("%1 must be Yes or No (true or false).").arg(name));
        return value;
    }
    if (field.type == QLatin1String("number") && value.isDouble()) {
        if (!std::isfinite(value.toDouble()))
            return bad(QStringLiteral("%1 must be a number.").arg(name));
        return value;
    }
    if (!value.isString()) {
        if (field.type == QLatin1String("number"))
            return bad(QStringLiteral("%1 must be a number or text.").arg(name));
        return bad(QStringLiteral("%1 must be text.").arg(name));
    }
    const bool longText = field.type == QLatin1String("longtext") || field.type == QLatin1String("link");
    Fault fault;
    const auto text = textItem(value, name, longText ? limits::kLongText : limits::kLine, &fault);
    if (!text)
        return fault;
    if (field.type == QLatin1String("date") && !inTable) {
        if (text->isEmpty())
            return QJsonValue(QJsonValue::Null);
        if (text->size() != 10 || !QDate::fromString(*text, Qt::ISODate).isValid())
            return bad(QStringLiteral("%1 must be a date written year-month-day.").arg(name));
    }
    return QJsonValue(*text);
}

// The checked values of the section's fields that were sent, in an object.
Result<QJsonObject> checkMembers(const Section &section, const QJsonObject &sent, QJsonObject out, bool inTable)
{
    for (const Field &field : section.fields) {
        const QJsonValue v = sent.value(field.key);
        if (v.isUndefined())
            continue;
        const auto checked = checkValue(field, v, inTable);
        if (!checked.ok())
            return checked.fault();
        out.insert(field.key, *checked);
    }
    return out;
}

} // namespace

Result<Template> read(const QJsonValue &value)
{
    if (!value.isObject())
        return bad(QStringLiteral("template must be an object."));
    Fields f(value.toObject());
    const QJsonArray sections = f.list(QStringLiteral("sections"), kSections);
    const QJsonArray titles = f.list(QStringLiteral("title_fields"), kTitleFields);
    if (!f.ok())
        return f.fault();
    Template t;
    QSet<QString> keys;
    for (const QJsonValue &v : sections) {
        auto section = readSection(v);
        if (!section.ok())
            return section.fault();
        if (keys.contains(section->key))
            return bad(QStringLiteral("Two sections have the key %1.").arg(section->key));
        keys.insert(section->key);
        t.sections << *section;
    }
    // References that name no field are kept: the title simply skips them.
    for (const QJsonValue &v : titles) {
        Fault fault;
        const auto ref = textItem(v, QStringLiteral("A title field"), 2 * limits::kCode + 1, &fault);
        if (!ref)
            return fault;
        t.titleFields << *ref;
    }
    return t;
}

QJsonObject toJson(const Template &t)
{
    QJsonArray sections;
    for (const Section &s : t.sections) {
        QJsonArray fields;
        for (const Field &f : s.fields) {
            QJsonObject o{{QStringLiteral("key"), f.key}, {QStringLiteral("label"), f.label}, {QStringLiteral("type"), f.type}};
            if (!f.unit.isEmpty())
                o.insert(QStringLiteral("unit"), f.unit);
            if (f.type == QLatin1String("select"))
                o.insert(QStringLiteral("options"), QJsonArray::fromStringList(f.options));
            fields.append(o);
        }
        sections.append(QJsonObject{{QStringLiteral("key"), s.key},
                                    {QStringLiteral("title"), s.title},
                                    {QStringLiteral("kind"), s.table ? QStringLiteral("table") : QStringLiteral("fields")},
                                    {QStringLiteral("fields"), fields}});
    }
    return QJsonObject{{QStringLiteral("sections"), sections}, {QStringLiteral("title_fields"), QJsonArray::fromStringList(t.titleFields)}};
}

Result<QJsonObject> entryData(const Template &t, const QJsonValue &sent, const QJsonObject &stored)
{
    if (!sent.isUndefined() && !sent.isNull() && !sent.isObject())
        return bad(QStringLiteral("data must be an object."));
    const QJsonObject in = sent.toObject();

    QSet<QString> sectionKeys;
    for (const Section &s : t.sections)
        sectionKeys.insert(s.key);
    QJsonObject out;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!sectionKeys.contains(it.key()))
            out.insert(it.key(), it.value());
    }

    for (const Section &section : t.sections) {
        const QJsonValue v = in.value(section.key);
        if (section.table) {
            // Rows have no identity to match stored ones by: the sent rows are the table.
            if (v.isUndefined() || v.isNull())
                continue;
            if (!v.isArray())
                return bad(QStringLiteral("%1 must be a list of rows.").arg(section.title));
            const QJsonArray rows = v.toArray();
            if (rows.size() > kRowsPerTable)
                return bad(QStringLiteral("%1 has too many rows (at most %2).").arg(section.title).arg(kRowsPerTable));
            QJsonArray checkedRows;
            for (const QJsonValue &row : rows) {
                if (!row.isObject())
                    return bad(QStringLiteral("Each row of %1 must be an object.").arg(section.title));
                const auto checked = checkMembers(section, row.toObject(), QJsonObject(), true);
                if (!checked.ok())
                    return checked.fault();
                checkedRows.append(*checked);
            }
            out.insert(section.key, checkedRows);
            continue;
        }
        if (!v.isUndefined() && !v.isNull() && !v.isObject())
            return bad(QStringLiteral("%1 must be an object of fields.").arg(section.title));
        QSet<QString> fieldKeys;
        for (const Field &f : section.fields)
            fieldKeys.insert(f.key);
        QJsonObject kept;
        const QJsonObject before = stored.value(section.key).toObject();
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!fieldKeys.contains(it.key()))
                kept.insert(it.key(), it.value());
        }
        const auto checked = checkMembers(section, v.toObject(), kept, false);
        if (!checked.ok())
            return checked.fault();
        if (!checked->isEmpty())
            out.insert(section.key, *checked);
    }
    if (QJsonDocument(out).toJson(QJsonDocument::Compact).size() > kDataBytes)
        return bad(QStringLiteral("This entry holds too much (at most 1 MB of values)."));
    return out;
}

} // namespace librarytemplate
