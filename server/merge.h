#pragma once

#include <functional>

#include "fault.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

// Three-way merge of a record saved from one PC while another may have changed it meanwhile.
//
// A PUT body may carry "base": the record as this PC had it before its change, in the body's own
// shape. Each value is compared after normalising (texts trimmed, blank as null, absent or null
// as the field's default, money in cents), so "changed" means a different normalised value:
//   - changed here:      the body's value differs from base's (a field base lacks counts as changed);
//   - changed elsewhere: the stored value differs from base's;
//   - conflict:          changed on both sides to different values. The stored value stays and the
//                        conflict is reported, while the rest of the change is still applied; with
//                        "resolve": "mine" this PC's value is taken instead and nothing is reported.
// Keyed lists (part lines, payments, inspection results) merge per key, each item as one value:
// an item only in the body was added here, one only in base was removed here (so are keys listed
// in "removed_<x>_keys"), one stored but in neither was added elsewhere and stays.
namespace merge {

enum class Kind { Text, Number, Money, Whole };

struct Field {
    QString name;
    Kind kind = Kind::Text;
    QJsonValue fallback = QJsonValue::Null; // what absent or null stands for
    QStringList choices = {}; // when set, any other value counts as the fallback
};
using Shape = QList<Field>;

struct List {
    QString name; // "parts_lines"
    QString keyField; // "line_key"
    QString removedField; // "removed_line_keys"
    Shape shape;
};

struct Conflict {
    QString field;
    QString key; // the item's key for a list; empty for a plain field
    QJsonValue mine, theirs;

    QJsonObject toJson() const;
};

// What a body asks of the merge besides the record itself.
struct Ask {
    std::optional<QJsonObject> base;
    QSet<QString> removed; // keys listed in the list's removed_*_keys
    bool removedSent = false;
    bool mineWins = false;

    // Without base or removed keys a save replaces the record as it always did.
    bool merges() const { return base.has_value() || removedSent; }
};

// Reads base, resolve and the list's removed keys; a 400 for a wrong shape.
Result<Ask> ask(const QJsonObject &body, const List *list = nullptr);

// A value as compared: equal normalised values count as the same.
QJsonValue normal(const Field &field, const QJsonValue &value);
// Whether two list items are the same in every field of the shape.
bool sameItem(const Shape &shape, const QJsonObject &a, const QJsonObject &b);

// The body to save in place of the one sent: the current record's fields with this PC's changes
// merged in, and the list merged by key. current is the record as stored, in the wire form.
// Fields the body leaves out keep their current values once base is sent.
QJsonObject record(const Shape &shape, const List *list, const QJsonObject &body, const Ask &ask, const QJsonObject &current,
                   QList<Conflict> *conflicts);

// The list alone: the body's items in its order, then those added elsewhere in stored order.
QJsonArray keyedList(const List &list, const QJsonArray &mine, const std::optional<QJsonArray> &base, const QSet<QString> &removed,
                     const QJsonArray &current, bool mineWins, QList<Conflict> *conflicts);

// For a save of a whole record: nothing when the body asks for no merge (it is applied as
// sent), else the body merged over the current record, which `current` gives (nullopt from it
// answers `missing`).
Result<std::optional<QJsonObject>> over(const Shape &shape, const List *list, const QJsonObject &body,
                                        const std::function<std::optional<QJsonObject>()> &current, const Fault &missing,
                                        QList<Conflict> *conflicts);

// A save's outcome: the record as a read would answer it, and what conflicted.
struct Saved {
    QJsonValue record;
    QList<Conflict> conflicts;
};

} // namespace merge
