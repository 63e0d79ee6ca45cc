#include "sync/syncqueuemodel.h"

#include "core/statestore.h"
#include "records/format.h"
#include "sync/entrytext.h"

SyncQueueModel::SyncQueueModel(StateStore& store, QObject* parent)
    : QAbstractListModel(parent), m_store(store), m_entries(store.state().pending)
{
    connect(&m_store, &StateStore::changed, this, [this] {
        if (m_store.state().pending != m_entries)
            reload();
    });
}

void SyncQueueModel::reload()
{
    beginResetModel();
    m_entries = m_store.state().pending;
    endResetModel();
}

void SyncQueueModel::setSendingId(const QString& entryId)
{
    if (entryId == m_sendingId)
        return;
    m_sendingId = entryId;
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), {SendingRole});
}

int SyncQueueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SyncQueueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const OutboxEntry& entry = m_entries[index.row()];
    const bool conflict = entry.state == OutboxEntry::State::Conflict;
    const QString error = conflict ? QStringLiteral("Changed on another PC")
        : entry.lastError           ? QStringLiteral("The server said: ") + *entry.lastError
                                    : QString();
    switch (role) {
    case Qt::DisplayRole:
    case SummaryRole:
        return entry.summary;
    case SavedRole:
        return QStringLiteral("Saved ") + formatDateTime(entry.createdAt);
    case ErrorRole:
        return error;
    case EntryIdRole:
        return entry.id;
    case SendingRole:
        return !m_sendingId.isEmpty() && entry.id == m_sendingId;
    case ConflictRole:
        return conflictLines(entry);
    case RetryRole:
        return retryLine(entry);
    case Qt::AccessibleTextRole: {
        QStringList parts{entry.summary};
        if (!error.isEmpty())
            parts << error;
        parts << conflictLines(entry);
        if (const QString retry = retryLine(entry); !retry.isEmpty())
            parts << retry;
        return parts.join(QStringLiteral(". "));
    }
    default:
        return {};
    }
}
