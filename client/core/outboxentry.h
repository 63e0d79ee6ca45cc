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

// "<ms since 1970 in base 36>-<6 random base-36 characters>"; also the Idempotency-Key.
QString newEntryId();

QJsonArray outboxToJson(const QList<OutboxEntry>& entries);
// Elements that are not objects are dropped; they cannot be sent. An entry without an id, or
// with the id of an earlier entry, gets a fresh one: the id is what a success removes and what
// the server's Idempotency-Key holds, so it must name one entry only. `renamed` tells whether
// that happened (the caller then stores the outbox again, so a resend keeps the new key).
QList<OutboxEntry> outboxFromJson(const QJsonArray& array, bool* renamed = nullptr);
