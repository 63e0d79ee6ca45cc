#pragma once

#include "core/outboxentry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the waiting-to-sync screen says about one entry beyond its summary, from the entry alone.

// For an entry in conflict, one line per field changed on both PCs:
// "Complaint — yours: “Noise up front”; other PC: “Rattle”". Empty for any other entry.
QStringList conflictLines(const OutboxEntry& entry);

// For an entry waiting out passing failures: "Tried 3 times · next try at 2:41:05 PM"; empty
// when it has not failed or may go at once.
QString retryLine(const OutboxEntry& entry, const QDateTime& now = QDateTime::currentDateTime());
