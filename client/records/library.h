#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Transmission
{
    qint64 id = 0;
    QString name{};
    std::optional<QString> manufacturer{};
    std::optional<QString> type{};
    std::optional<QString> drive_type{};
    std::optional<double> year_start{};
    std::optional<double> year_end{};
    std::optional<QString> aka{};
    std::optional<QString> overview{};

    QJsonObject toJson() const;
    static Transmission fromJson(const QJsonValue& value);
    bool operator==(const Transmission&) const = default;
};

Transmission normTransmission(const QJsonValue& value);

// The seven field type keys, in display order.
const QStringList& templateFieldTypes();

// A field of a fields section, or a column of a table section.
struct TemplateField
{
    QString uid{}; // local id while editing (localUid); never sent
    QString key{}; // key in entry data; empty until the library is first saved with it
    QString label{};
    QString type = QStringLiteral("text"); // one of templateFieldTypes()
    std::optional<QString> unit{};
    QStringList options{}; // choices of a "select" field

    QJsonObject toJson() const;
    static TemplateField fromJson(const QJsonValue& value);
    bool operator==(const TemplateField&) const = default;
};

struct TemplateSection
{
    QString uid{}; // local id while editing (localUid); never sent
    QString key{};
    QString title{};
    QString kind = QStringLiteral("fields"); // "fields" or "table"
    QList<TemplateField> fields{};

    QJsonObject toJson() const;
    static TemplateSection fromJson(const QJsonValue& value);
    bool operator==(const TemplateSection&) const = default;
};

struct LibraryTemplate
{
    QList<TemplateSection> sections{};
    QStringList title_fields{}; // "sectionKey.fieldKey", in title order

    QJsonObject toJson() const;
    static LibraryTemplate fromJson(const QJsonValue& value);
    bool operator==(const LibraryTemplate&) const = default;
};

// Every call gives sections and fields new uids.
LibraryTemplate normTemplate(const QJsonValue& value);

struct Library
{
    qint64 id = 0;
    QString name{};
    std::optional<QString> description{};
    std::optional<QString> icon{};
    double sort_order = 0;
    LibraryTemplate template_{}; // JSON key "template"
    double entry_count = 0;

    QJsonObject toJson() const;
    static Library fromJson(const QJsonValue& value);
    bool operator==(const Library&) const = default;
};

Library normLibrary(const QJsonValue& value);

struct LibraryEntry
{
    qint64 id = 0; // 0 for an entry not yet saved
    qint64 library_id = 0;
    QString title{};
    std::optional<QString> subtitle{}; // searched, never shown
    QJsonObject data{};
    std::optional<QString> created_by_name{};
    std::optional<QString> updated_by_name{};
    std::optional<QString> updated_at{};
    double attachment_count = 0;

    QJsonObject toJson() const;
    static LibraryEntry fromJson(const QJsonValue& value);
    bool operator==(const LibraryEntry&) const = default;
};

LibraryEntry normLibraryEntry(const QJsonValue& value);

// "u", the time in ms and a counter, both base 36; unique within this run.
QString localUid();
