#include "sync/syncstatus.h"

#include "core/appstate.h"
#include "records/format.h"

QString waitingText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" change waiting") : QStringLiteral(" changes waiting"));
}

SyncStatusText syncStatusText(const AppState& state, const QDateTime& now)
{
    SyncStatusText text;
    text.online = state.online;
    text.warning = state.lastError.has_value();
    if (state.syncing)
        text.headline = QStringLiteral("Syncing…");
    else if (state.online)
        text.headline = state.lastError ? QStringLiteral("Sync problem") : QStringLiteral("Up to date");
    else
        text.headline = QStringLiteral("Offline — saving on this PC");
    if (!state.pending.isEmpty())
        text.detail = waitingText(state.pending.size());
    else if (state.lastRefresh)
        text.detail = QStringLiteral("Synced ") + formatRelative(state.lastRefresh, now);
    return text;
}
