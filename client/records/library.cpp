#include "records/library.h"

#include "records/keys.h"
#include "records/list.h"
#include "records/values.h"

#include <QDateTime>

#include <atomic>

namespace {

QStringList textList(const QJsonValue& value)
{
    QStringList texts;
    if (!value.isArray())
        return texts;
    for (const QJsonValue& item : value.toArray())
        texts.append(strOr(item));
    return texts;
}

// The cache keeps the uids an editor may still refer to; the server never sends any.
QString keptUid(const QJsonObject& o)
{
    return blankToNull(str(o.value(QLatin1String("uid")))).value_or(localUid());
}

TemplateField normTemplateField(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TemplateField f;
    f.uid = localUid();
    f.key = strOr(o.value(QLatin1String("key")));
    f.label = strOr(o.value(QLatin1String("label")));
    const QString type = o.value(QLatin1String("type")).toString();
    f.type = templateFieldTypes().contains(type) ? type : QStringLiteral("text");
    f.unit = str(o.value(QLatin1String("unit")));
    f.options = textList(o.value(QLatin1String("options")));
    return f;
}

TemplateSection readSection(const QJsonValue& value, TemplateField (*readField)(const QJsonValue&))
{
    const QJsonObject o = value.toObject();
    TemplateSection s;
    s.uid = localUid();
    s.key = strOr(o.value(QLatin1String("key")));
    s.title = strOr(o.value(QLatin1String("title")));
    s.kind = o.value(QLatin1String("kind")).toString() == QLatin1String("table")
        ? QStringLiteral("table")
        : QStringLiteral("fields");
    s.fields = normList(o.value(QLatin1String("fields")), readField);
    return s;
}

TemplateSection normSection(const QJsonValue& value)
{
    return readSection(value, normTemplateField);
}

Library readLibrary(const QJsonValue& value, LibraryTemplate (*readTemplate)(const QJsonValue&))
{
    const QJsonObject o = value.toObject();
    Library l;
    l.id = intOf(o.value(QLatin1String("id")));
    l.name = strOr(o.value(QLatin1String("name")));
    l.description = str(o.value(QLatin1String("description")));
    l.icon = str(o.value(QLatin1String("icon")));
    l.sort_order = num(o.value(QLatin1String("sort_order")));
    l.template_ = readTemplate(o.value(QLatin1String("template")));
    l.entry_count = num(o.value(QLatin1String("entry_count")));
    return l;
}

} // namespace

Transmission normTransmission(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Transmission t;
    t.id = intOf(o.value(QLatin1String("id")));
    t.name = strOr(o.value(QLatin1String("name")));
    t.manufacturer = str(o.value(QLatin1String("manufacturer")));
    t.type = str(o.value(QLatin1String("type")));
    t.drive_type = str(o.value(QLatin1String("drive_type")));
    t.year_start = numOrNull(o.value(QLatin1String("year_start")));
    t.year_end = numOrNull(o.value(QLatin1String("year_end")));
    t.aka = str(o.value(QLatin1String("aka")));
    t.overview = str(o.value(QLatin1String("overview")));
    return t;
}

QJsonObject Transmission::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("name"), name},
        {QLatin1String("manufacturer"), jsonOrNull(manufacturer)},
        {QLatin1String("type"), jsonOrNull(type)},
        {QLatin1String("drive_type"), jsonOrNull(drive_type)},
        {QLatin1String("year_start"), jsonOrNull(year_start)},
        {QLatin1String("year_end"), jsonOrNull(year_end)},
        {QLatin1String("aka"), jsonOrNull(aka)},
        {QLatin1String("overview"), jsonOrNull(overview)},
    };
}

Transmission Transmission::fromJson(const QJsonValue& value)
{
    return normTransmission(value);
}

const QStringList& templateFieldTypes()
{
    static const QStringList types{
        QStringLiteral("text"),   QStringLiteral("longtext"), QStringLiteral("number"),
        QStringLiteral("bool"),   QStringLiteral("select"),   QStringLiteral("date"),
        QStringLiteral("link"),
    };
    return types;
}

QJsonObject TemplateField::toJson() const
{
    return {
        {QLatin1String("uid"), uid},
        {QLatin1String("key"), key},
        {QLatin1String("label"), label},
        {QLatin1String("type"), type},
        {QLatin1String("unit"), jsonOrNull(unit)},
        {QLatin1String("options"), QJsonArray::fromStringList(options)},
    };
}

TemplateField TemplateField::fromJson(const QJsonValue& value)
{
    TemplateField f = normTemplateField(value);
    f.uid = keptUid(value.toObject());
    return f;
}

QJsonObject TemplateSection::toJson() const
{
    return {
        {QLatin1String("uid"), uid},
        {QLatin1String("key"), key},
        {QLatin1String("title"), title},
        {QLatin1String("kind"), kind},
        {QLatin1String("fields"), toJsonArray(fields)},
    };
}

TemplateSection TemplateSection::fromJson(const QJsonValue& value)
{
    TemplateSection s = readSection(value, TemplateField::fromJson);
    s.uid = keptUid(value.toObject());
    return s;
}

LibraryTemplate normTemplate(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    LibraryTemplate t;
    t.sections = normList(o.value(QLatin1String("sections")), normSection);
    t.title_fields = textList(o.value(QLatin1String("title_fields")));
    return t;
}

QJsonObject LibraryTemplate::toJson() const
{
    return {
        {QLatin1String("sections"), toJsonArray(sections)},
        {QLatin1String("title_fields"), QJsonArray::fromStringList(title_fields)},
    };
}

LibraryTemplate LibraryTemplate::fromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    LibraryTemplate t;
    t.sections = listFromJson<TemplateSection>(o.value(QLatin1String("sections")));
    t.title_fields = textList(o.value(QLatin1String("title_fields")));
    return t;
}

Library normLibrary(const QJsonValue& value)
{
    return readLibrary(value, normTemplate);
}

QJsonObject Library::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("name"), name},
        {QLatin1String("description"), jsonOrNull(description)},
        {QLatin1String("icon"), jsonOrNull(icon)},
        {QLatin1String("sort_order"), sort_order},
        {QLatin1String("template"), template_.toJson()},
        {QLatin1String("entry_count"), entry_count},
    };
}

Library Library::fromJson(const QJsonValue& value)
{
    return readLibrary(value, LibraryTemplate::fromJson);
}

LibraryEntry normLibraryEntry(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    LibraryEntry e;
    e.id = intOf(o.value(QLatin1String("id")));
    e.library_id = intOf(o.value(QLatin1String("library_id")));
    e.title = strOr(o.value(QLatin1String("title")));
    e.subtitle = str(o.value(QLatin1String("subtitle")));
    e.data = o.value(QLatin1String("data")).toObject();
    e.created_by_name = str(o.value(QLatin1String("created_by_name")));
    e.updated_by_name = str(o.value(QLatin1String("updated_by_name")));
    e.updated_at = str(o.value(QLatin1String("updated_at")));
    e.attachment_count = num(o.value(QLatin1String("attachment_count")));
    return e;
}

QJsonObject LibraryEntry::toJson() const
{
    return {
        {QLatin1String("id"), id},
        {QLatin1String("library_id"), library_id},
        {QLatin1String("title"), title},
        {QLatin1String("subtitle"), jsonOrNull(subtitle)},
        {QLatin1String("data"), data},
        {QLatin1String("created_by_name"), jsonOrNull(created_by_name)},
        {QLatin1String("updated_by_name"), jsonOrNull(updated_by_name)},
        {QLatin1String("updated_at"), jsonOrNull(updated_at)},
        {QLatin1String("attachment_count"), attachment_count},
    };
}

LibraryEntry LibraryEntry::fromJson(const QJsonValue& value)
{
    return normLibraryEntry(value);
}

QString localUid()
{
    static std::atomic<quint64> counter{0};
    return QLatin1Char('u') + base36(quint64(QDateTime::currentMSecsSinceEpoch()))
        + base36(counter.fetch_add(1));
}
