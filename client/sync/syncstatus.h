#pragma once

#include <QDateTime>
#include <QString>

struct AppState;

// What the sync status area says, worked out from the state alone.
struct SyncStatusText
{
    bool online = false;
    QString headline;    // "Syncing…", "Sync problem", "Up to date", "Offline — saving on this PC"
    bool warning = false; // the headline is yellow: a sync problem is recorded
    QString detail;      // "2 changes waiting", "Synced 5 min ago" or empty
};

SyncStatusText syncStatusText(const AppState& state, const QDateTime& now = QDateTime::currentDateTime());

// "1 change waiting", "2 changes waiting".
QString waitingText(qsizetype count);
