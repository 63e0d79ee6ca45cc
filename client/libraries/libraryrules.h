#pragma once

#include "records/library.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The rules of the shop-designed libraries that need no widget: keys, automatic titles, how a
// value is read, typed in and shown, what the search looks in, and the request bodies.

// The label of a field type ("Choice list" for "select"); the key itself for an unknown one.
QString fieldTypeLabel(const QString& type);

// The icons a library may carry, key and label, in the drop-down's order.
const QList<QPair<QString, QString>>& libraryIcons();
// The icon's label; "Book" for none or an unknown key.
QString libraryIconLabel(const std::optional<QString>& key);

// A library as "New Library" starts it: one empty "Identification" fields section.
Library newLibrary();
// By sort_order, then by name in the locale's order.
QList<Library> sortedLibraries(QList<Library> libraries);
// The local entries' count once they have been fetched, the server's count before that.
int libraryEntryCount(const Library& library, const QList<LibraryEntry>* localEntries);

// Lower case, runs of anything but a-z and 0-9 as one "_", no "_" at the ends, at most 60
// characters.
QString keyFromLabel(const QString& label);
// Gives every section and field without a key one made from its title or label, unique within
// its set; keys already given never change, so values filled in stay with their field.
LibraryTemplate assignKeys(LibraryTemplate tmpl);
// The pieces of a choices text between commas, trimmed, empty ones left out.
QStringList parseChoices(const QString& text);

// A title reference's section and field, when it names a field of a fields section.
struct ResolvedField {
    const TemplateSection* section = nullptr;
    const TemplateField* field = nullptr;
};
ResolvedField resolveTitleRef(const LibraryTemplate& tmpl, const QString& ref);
// The fields that can be picked as title fields: those with a key, in fields sections with a
// key, in template order. Each is "sectionKey.fieldKey" with its check-box label.
struct TitleFieldChoice {
    QString ref;
    QString label; // "1. Identification → Make" for the first title field
    bool checked = false;
};
QList<TitleFieldChoice> titleFieldChoices(const LibraryTemplate& tmpl);
// The title built from the identification fields; may be empty.
QString automaticTitle(const LibraryTemplate& tmpl, const QJsonObject& data);

// The value of a field of a fields section; null when anything on the way is missing.
QJsonValue entryFieldValue(const QJsonObject& data, const QString& sectionKey, const QString& fieldKey);
// The object rows of a table section.
QList<QJsonObject> entryTableRows(const QJsonObject& data, const QString& sectionKey);
// The data with one field of a fields section set (the section made an object when it was not).
QJsonObject withFieldValue(QJsonObject data, const QString& sectionKey, const QString& fieldKey,
                           const QJsonValue& value);
QJsonObject withTableRows(QJsonObject data, const QString& sectionKey, const QList<QJsonObject>& rows);

// "" for null, "Yes" / "No" for true / false, else the value's text.
QString valueText(const QJsonValue& value);
// The value text with a number field's unit: "5mm", "5 ft-lb".
QString withUnit(const QString& text, const std::optional<QString>& unit);
// What an editor's text stores for a field of `type`: a number field keeps a number when the
// text reads as one, else the text, and null when emptied (the empty text in a table cell); a
// date or choice is null when empty; the others keep the text.
QJsonValue valueFromInput(const QString& type, const QString& text, bool inTableCell = false);
// The address a link value opens: as typed when it begins with "http", else https:// in front.
QString linkAddress(const QString& text);
// A text shown cut to its first four lines with "Show more" under it.
bool needsShowMore(const QString& text);
QString firstLines(const QString& text, int lines = 4);

// The title, the subtitle and every value (at any depth) in lower case, for the search.
QString entrySearchText(const LibraryEntry& entry);
// Up to three field columns of the entry list: the first fields section's fields that are not
// long text.
QList<QPair<QString, TemplateField>> entryListColumns(const LibraryTemplate& tmpl);

// The title a save would send; empty means the save is refused.
QString titleInUse(const LibraryTemplate& tmpl, const LibraryEntry& working, bool automatic);
inline const QString kTitleMissing =
    QStringLiteral("Fill in a title (or the identification fields it comes from) before saving.");

QJsonObject templateBody(const LibraryTemplate& tmpl);
QJsonObject libraryBody(const Library& library);
QJsonObject entryBody(const LibraryEntry& entry, const QString& title);

// The entries with `entry` in place of the one with its id, or appended.
QList<LibraryEntry> withEntry(QList<LibraryEntry> entries, const LibraryEntry& entry);
QList<LibraryEntry> withoutEntry(QList<LibraryEntry> entries, qint64 entryId);
