#pragma once

#include "records/library.h"
#include "records/recordlist.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The transmission library's rules, apart from any widget: what the list and the pages show,
// what goes to the server, and what the forms accept.

// "1997–2003", "2001–present", or empty when the first year is unknown.
QString yearRange(std::optional<double> start, std::optional<double> end);
QString yearRange(const Transmission& transmission);

// The body of the create and update calls: blank optional texts go as null, years as held.
QJsonObject transmissionBody(const Transmission& transmission);
// What the list's search looks in: name, manufacturer, aka, type and drive type.
QString transmissionSearchText(const Transmission& transmission);
// The detail page's subtitle: manufacturer, type, drive type and years that are set, " · " between.
QString transmissionSubtitle(const Transmission& transmission);
// The list's empty title: "No matches" while searching, else "No transmissions yet".
QString transmissionEmptyTitle(bool searching);

// The local list after the server accepted `transmission`: any of the same id replaced by it,
// at the end.
RecordList<Transmission> withTransmission(const RecordList<Transmission>& list, Transmission transmission);
RecordList<Transmission> withoutTransmission(const RecordList<Transmission>& list, qint64 id);
std::optional<Transmission> transmissionById(const RecordList<Transmission>& list, qint64 id);

// One column of a specification table: the row field and its label.
struct SpecColumn {
    QString field;
    QString label;
};

// One of the fifteen specification tables under a transmission.
struct SpecSection {
    QString key;   // under which the page holds its rows
    QString path;  // the last step of its server address
    QString title;
    QStringList required; // fields a new row must have
    QList<SpecColumn> columns;

    bool isRequired(const QString& field) const { return required.contains(field); }
};

// The fifteen sections, in the order the detail page shows them.
const QList<SpecSection>& specSections();
// Fields sent as numbers and right-aligned, wherever they occur.
bool isNumericSpecField(const QString& field);
// Fields typed in two-line areas and shown with their line breaks.
bool isLongTextSpecField(const QString& field);

// What a number field holds for its text: nothing for blank text, the number it reads as
// (blanks around it allowed), or nothing with `readable` false for anything else ("1.2-1.5").
struct NumericInput {
    std::optional<double> value;
    bool readable = true;
    bool operator==(const NumericInput&) const = default;
};
NumericInput readNumericInput(const QString& text);

// A new row's texts as typed, by field.
using SpecRowTexts = QHash<QString, QString>;

// The labels of the required columns still blank after trimming, in column order.
QStringList missingSpecColumns(const SpecSection& section, const SpecRowTexts& texts);
// The labels of the numeric columns whose text is not a number, in column order.
QStringList unreadableSpecNumbers(const SpecSection& section, const SpecRowTexts& texts);
// Every required column filled and every number readable. Refusing unreadable numbers keeps a
// range such as "0.030-0.050" from reaching the server as an empty value.
bool canAddSpecRow(const SpecSection& section, const SpecRowTexts& texts);
// Every column of the section: trimmed text, null when empty, numbers for numeric fields.
QJsonObject specRowBody(const SpecSection& section, const SpecRowTexts& texts);

// A cell of a row as received: texts as they are, numbers as the server wrote them, nothing
// for a missing value.
QString specCellText(const QJsonValue& value);
