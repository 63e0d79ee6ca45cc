#pragma once

#include "fault.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// A library's template (its sections of fields or table columns, each of a type) and the checks
// an entry's values get against it. No storage here: the library store keeps the template as the
// JSON text toJson() gives.
namespace librarytemplate {

struct Field {
    QString key;
    QString label;
    QString type; // text, longtext, number, bool, select, date, link
    QString unit; // empty for none
    QStringList options; // select only
};

struct Section {
    QString key;
    QString title;
    bool table = false;
    QList<Field> fields;
};

struct Template {
    QList<Section> sections;
    QStringList titleFields; // "section.field"
};

// A template as a client sends it: 400 for a wrong shape, a type outside the seven, a missing or
// repeated key. Keys are the client's to give; they are kept as sent.
Result<Template> read(const QJsonValue &value);
QJsonObject toJson(const Template &t);

// An entry's data as it is stored after a save. Members of the template's sections and fields
// come from sent, checked by type; members sent for anything else are dropped, while what stored
// holds for sections and fields the template no longer has is kept, so removing a field from the
// template never loses what was filled in.
Result<QJsonObject> entryData(const Template &t, const QJsonValue &sent, const QJsonObject &stored);

} // namespace librarytemplate
