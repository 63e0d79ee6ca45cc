#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

// Lists of records in the local-cache form (T::toJson / T::fromJson) and from the server.

// Any list of records: QList<T> or RecordList<T>.
template<class List>
QJsonArray toJsonArray(const List& records)
{
    QJsonArray array;
    for (const auto& record : records)
        array.append(record.toJson());
    return array;
}

// Not a list gives the empty list.
template<class T>
QList<T> listFromJson(const QJsonValue& value)
{
    QList<T> records;
    if (!value.isArray())
        return records;
    const QJsonArray array = value.toArray();
    records.reserve(array.size());
    for (const QJsonValue& element : array)
        records.append(T::fromJson(element));
    return records;
}

// Each element through the normaliser; not a list gives the empty list.
template<class T>
QList<T> normList(const QJsonValue& value, T (*norm)(const QJsonValue&))
{
    QList<T> records;
    if (!value.isArray())
        return records;
    const QJsonArray array = value.toArray();
    records.reserve(array.size());
    for (const QJsonValue& element : array)
        records.append(norm(element));
    return records;
}
