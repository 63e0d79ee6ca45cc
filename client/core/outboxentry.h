#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One change waiting to reach the server. Each entry is stored as its own row and carries
// where it stands, so nothing about it lives in a second list.
struct OutboxEntry
{
    // Where an entry stands.
    //  waiting:  not sent, or sent and provably not applied; folds later edits in.
    //  sending:  on the wire, or sent without a definite answer (timeout, cut connection,
    //            crash). The server may have applied it, so it is resent unchanged under the
    //            same key and never folded into.
    //  parked:   refused for good (a validation message, a missing record); waits for the
    //            user's Retry or Discard while changes of other records go past it.
    //  conflict: another PC changed the same field; waits for "Keep mine" or "Keep theirs".
    enum class State { Waiting, Sending, Parked, Conflict };

    QString kind{};   // "customer", "vehicle", "workOrder", "inventory", "inspection" or "payments"
    QString action{}; // "create", "update" or "delete"
    qint64 entityId = 0; // the record's id (the work order's for inspection and payments)
    QJsonObject body{};    // the request body; empty for a delete
    QJsonValue record{};   // the local record as saved (a list for payments); null for a delete
    QString summary{};
    QString id{};          // the entry's own identity
    QString createdAt{};   // ISO 8601, UTC
    std::optional<QString> lastError{};

    State state = State::Waiting;
    int failures = 0;      // passing failures in a row (no connection, busy or failing server)
    qint64 nextTryMs = 0;  // ms since 1970 before which no automatic pass sends it; 0: any time
    QJsonObject conflict{}; // the server's 409 answer: "conflicts" and the current "record"
    qint64 seq = 0;        // the place in the queue; kept when later edits fold in

    QJsonObject toJson() const;
    static OutboxEntry fromJson(const QJsonValue& value);
    bool operator==(const OutboxEntry&) const = default;

    bool isParked() const { return state == State::Parked || state == State::Conflict; }
};

QString stateName(OutboxEntry::State state);

// "<ms since 1970 in base 36>-<6 random base-36 characters>"; also the Idempotency-Key.
QString newEntryId();

QJsonArray outboxToJson(const QList<OutboxEntry>& entries);
// Elements that are not objects are dropped; they cannot be sent. An entry without an id, or
// with the id of an earlier entry, gets a fresh one: the id is what a success removes and what
// the server's Idempotency-Key holds, so it must name one entry only. `renamed` tells whether
// that happened (the caller then stores the outbox again, so a resend keeps the new key).
QList<OutboxEntry> outboxFromJson(const QJsonArray& array, bool* renamed = nullptr);
