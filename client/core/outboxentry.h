#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One change waiting to reach the server, as kept in the outbox record.
struct OutboxEntry
{
    QString kind{};   // "customer", "vehicle", "workOrder", "inventory", "inspection" or "payments"
    QString action{}; // "create", "update" or "delete"
    qint64 entityId = 0; // the record's id (the work order's for inspection and payments)
    QJsonObject body{};    // the request body; empty for a delete
    QJsonValue record{};   // the local record as saved (a list for payments); null for a delete
    QString summary{};
    QString id{};          // the entry's own identity
    QString createdAt{};   // ISO 8601, UTC
    std::optional<QString> lastError{};

    QJsonObject toJson() const;
    static OutboxEntry fromJson(const QJsonValue& value);
    bool operator==(const OutboxEntry&) const = default;
};

QJsonArray outboxToJson(const QList<OutboxEntry>& entries);
// Elements that are not objects are dropped; they cannot be sent.
QList<OutboxEntry> outboxFromJson(const QJsonArray& array);
