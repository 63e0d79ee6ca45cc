#pragma once

#include "core/appstate.h"
#include "core/outboxentry.h"
#include "core/statestore.h"

#include <QList>
#include <QString>

// Changes to the local copy made by the outbox, as pure functions on a copy of the state.

// Replaces the record with the same id in place, or puts it at the front.
template<class T>
void putRecord(RecordList<T>& list, const T& record)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == record.id) {
            list.replace(i, record);
            return;
        }
    }
    list.prepend(record);
}

// Takes the record of that kind and id out of the local copy (for inspection and payments:
// the work order's element of the map).
void removeLocally(AppState& state, const QString& kind, qint64 id);

// Lays one waiting change over the local copy: a delete removes the record, anything else puts
// the entry's record in place (and for payments sets the work order's amount_paid).
void layOver(AppState& state, const OutboxEntry& entry);

// The server's id replaces a local id in the records and references of the local copy and is
// noted in idRemaps; for a work order also in myOrderIds and the inspection and payments maps.
// (The queue is handled by replaceIdInQueue.)
void replaceIdInState(AppState& state, const QString& kind, qint64 localId, qint64 serverId);

double sumOfPayments(const QList<Payment>& payments);

// The record fields that differ between `held` (the store's state) and `s`, a changed copy of
// it, as one update. Fields the change left alone stay out of the patch, so that views of them
// (40,000 work orders behind a customer save) are not rebuilt for nothing.
StatePatch recordsPatch(const AppState& held, const AppState& s);
