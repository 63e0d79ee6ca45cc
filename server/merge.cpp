/*
 * Merges a record sent by one client with the stored one, field by field and then list item by
 * list item, collecting clashes instead of stopping at them. over runs the whole path: ask reads
 * and checks the options, the current callback fetches the stored record, and record merges the
 * two, handing the list to keyedList. Values are compared in the form normal gives them, but the
 * result is built from the raw values. No state is kept between calls.
 */
#include "merge.h"

#include "fields.h"

#include <QHash>

namespace merge {

QJsonObject Conflict::toJson() const
{
    QJsonObject o{{QStringLiteral("field"), field}, {QStringLiteral("mine"), mine}, {QStringLiteral("theirs"), theirs}};
    if (!key.isEmpty())
        o.insert(QStringLiteral("key"), key);
    return o;
}

Result<Ask> ask(const QJsonObject &body, const List *list)
{
    Ask a;
    const QJsonValue base = body.value(QStringLiteral("base"));
    if (base.isObject())
        a.base = base.toObject();
    else if (!base.isUndefined() && !base.isNull())
        return Fault{http::BadRequest, QStringLiteral("base must be an object.")};

    const QJsonValue resolve = body.value(QStringLiteral("resolve"));
    if (resolve.isString() && (resolve.toString() == QLatin1String("mine") || resolve.toString() == QLatin1String("theirs")))
        a.mineWins = resolve.toString() == QLatin1String("mine");
    else if (!resolve.isUndefined() && !resolve.isNull())
        return Fault{http::BadRequest, QStringLiteral("resolve must be one of: mine, theirs.")};

    if (list) {
        const QJsonValue removed = body.value(list->removedField);
        if (removed.isArray()) {
            // Set even for an empty array: sending [] is enough for merges() to be true, so the
            // list is merged by key.
            a.removedSent = true;
            for (const QJsonValue &k : removed.toArray()) {
                if (!k.isString() || k.toString().isEmpty())
                    return Fault{http::BadRequest, QStringLiteral("%1 must be a list of keys.").arg(list->removedField)};
                a.removed.insert(k.toString());
            }
        } else if (!removed.isUndefined() && !removed.isNull()) {
            return Fault{http::BadRequest, QStringLiteral("%1 must be a list of keys.").arg(list->removedField)};
        }
    }
    return a;
}

QJsonValue normal(const Field &field, const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull()) {
        if (field.fallback.isNull() || field.fallback.isUndefined())
            return QJsonValue::Null;
        // The copy has no fallback, so the recursion ends: a fallback that is itself blank, or not
        // among the choices, comes out as null.
        Field noFallback = field;
        noFallback.fallback = QJsonValue::Null;
        return normal(noFallback, field.fallback);
    }
    switch (field.kind) {
    case Kind::Text: {
        if (!value.isString())
            return value;
        // An unknown choice compares as the default: with choices a and b and fallback a, both "x"
        // and null become a.
        if (!field.choices.isEmpty() && !field.choices.contains(value.toString()))
            return normal(field, QJsonValue::Null);
        const QString s = value.toString().trimmed();
        return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
    }
    case Kind::Number:
        return value;
    case Kind::Money:
        return value.isDouble() ? QJsonValue(toCents(value.toDouble())) : value;
    case Kind::Whole:
        // toInteger keeps a whole number exact and uses its argument only when there is a
        // fraction: 2.6 becomes 3.
        return value.isDouble() ? QJsonValue(value.toInteger(std::llround(value.toDouble()))) : value;
    }
    return value;
}

bool sameItem(const Shape &shape, const QJsonObject &a, const QJsonObject &b)
{
    // Only the shape's fields count, so items that differ in some other member are still the same.
    for (const Field &f : shape) {
        if (normal(f, a.value(f.name)) != normal(f, b.value(f.name)))
            return false;
    }
    return true;
}

QJsonArray keyedList(const List &list, const QJsonArray &mine, const std::optional<QJsonArray> &base, const QSet<QString> &removed,
                     const QJsonArray &current, bool mineWins, QList<Conflict> *conflicts)
{
    auto byKey = [&list](const QJsonArray &items, QStringList *order) {
        QHash<QString, QJsonObject> out;
        for (const QJsonValue &v : items) {
            const QString k = v.toObject().value(list.keyField).toString();
            if (k.isEmpty() || out.contains(k))
                continue;
            out.insert(k, v.toObject());
            if (order)
                order->append(k);
        }
        return out;
    };
    const QHash<QString, QJsonObject> baseItems = base ? byKey(*base, nullptr) : QHash<QString, QJsonObject>();
    QStringList currentOrder;
    const QHash<QString, QJsonObject> currentItems = byKey(current, &currentOrder);

    QJsonArray out;
    QSet<QString> mineKeys;
    for (const QJsonValue &v : mine) {
        const QJsonObject item = v.toObject();
        const QString k = item.value(list.keyField).toString();
        if (k.isEmpty()) { // new, and the server names it
            out.append(item);
            continue;
        }
        mineKeys.insert(k);
        if (removed.contains(k))
            continue;
        const auto stored = currentItems.constFind(k);
        const bool isStored = stored != currentItems.constEnd();
        const auto was = baseItems.constFind(k);
        const bool inBase = was != baseItems.constEnd();
        if (inBase && sameItem(list.shape, item, *was)) {
            // Not changed here: whatever happened elsewhere stands, a removal included.
            if (isStored)
                out.append(*stored);
            continue;
        }
        // A clash needs a stored item that is not as base had it (or that base lacks) and that
        // also differs from the one sent. With base 1, sent 2 and stored 3 it is a clash; with
        // stored 1 or 2 the sent item is simply taken. Without a base there are no clashes.
        if (base && isStored && !(inBase && sameItem(list.shape, *stored, *was)) && !sameItem(list.shape, *stored, item)) {
            if (!mineWins)
                conflicts->append({list.name, k, item, *stored});
            out.append(mineWins ? item : *stored);
            continue;
        }
        // Also reached by an item changed here but removed elsewhere: the change brings it back.
        out.append(item);
    }
    for (const QString &k : std::as_const(currentOrder)) {
        // A key in base that was not sent was removed here, and goes even if its stored item has
        // changed since.
        if (mineKeys.contains(k) || removed.contains(k) || baseItems.contains(k))
            continue; // sent, or removed here
        out.append(currentItems.value(k)); // added elsewhere
    }
    return out;
}

QJsonObject record(const Shape &shape, const List *list, const QJsonObject &body, const Ask &ask, const QJsonObject &current,
                   QList<Conflict> *conflicts)
{
    QJsonObject out;
    if (!ask.base) {
        out = body; // no base: the fields replace the record as they always did
    } else {
        const QJsonObject &base = *ask.base;
        for (const Field &f : shape) {
            // Starting from the stored value keeps the fields the body leaves out. A field the
            // stored record lacks stays absent, as inserting an undefined value adds no member.
            out.insert(f.name, current.value(f.name));
            if (!body.contains(f.name))
                continue;
            const QJsonValue mine = body.value(f.name);
            if (!base.contains(f.name)) {
                out.insert(f.name, mine);
                continue;
            }
            const QJsonValue m = normal(f, mine), b = normal(f, base.value(f.name)), c = normal(f, current.value(f.name));
            if (m == b)
                continue; // not changed here
            // Either nobody else changed it or both sides made the same change: base 5, sent 7 and
            // stored 5 or 7 all give 7.
            if (c == b || c == m) {
                out.insert(f.name, mine);
                continue;
            }
            if (ask.mineWins) // this PC was shown the conflict and chose its own values
                out.insert(f.name, mine);
            else
                conflicts->append({f.name, QString(), mine, current.value(f.name)});
        }
    }
    if (!list)
        return out;
    const QJsonValue mine = body.value(list->name);
    if (!mine.isArray() && !ask.removedSent) {
        out.insert(list->name, current.value(list->name)); // the list was not sent: it stays as stored
        return out;
    }
    std::optional<QJsonArray> baseList;
    if (ask.base && ask.base->value(list->name).isArray())
        baseList = ask.base->value(list->name).toArray();
    // With removed keys alone and no base, mine is an empty array here, so the stored items stay
    // except the ones listed.
    out.insert(list->name, keyedList(*list, mine.toArray(), baseList, ask.removed, current.value(list->name).toArray(), ask.mineWins, conflicts));
    return out;
}

Result<std::optional<QJsonObject>> over(const Shape &shape, const List *list, const QJsonObject &body,
                                        const std::function<std::optional<QJsonObject>()> &current, const Fault &missing,
                                        QList<Conflict> *conflicts)
{
    const auto asked = ask(body, list);
    if (!asked.ok())
        return asked.fault();
    // An empty optional is a success: the body is to be saved as sent, and the stored record is
    // not even fetched.
    if (!asked->merges())
        return std::optional<QJsonObject>();
    const std::optional<QJsonObject> stored = current();
    if (!stored)
        return missing;
    // Conflicts do not make this fail: the merged record holds the stored values in the disputed
    // places, and conflicts says which they are.
    return std::optional(record(shape, list, body, *asked, *stored, conflicts));
}

} // namespace merge
