#pragma once

#include "core/outboxentry.h"

#include <QAbstractListModel>
#include <QList>

class StateStore;

// The outbox as a list, in the order it will be sent; follows the state live.
class SyncQueueModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        SummaryRole = Qt::UserRole + 1,
        SavedRole,   // "Saved " and the time of the first save
        ErrorRole,   // "The server said: …", or empty
        EntryIdRole,
        SendingRole, // true while the entry's request is on the wire: it can no longer be discarded
        ConflictRole, // QStringList: the fields changed on this PC and on another; empty for none
        RetryRole,    // "Tried 3 times · next try at …", or empty
    };

    explicit SyncQueueModel(StateStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    OutboxEntry entryAt(int row) const { return m_entries.value(row); }
    // The id of the entry being sent now (empty for none).
    void setSendingId(const QString& entryId);

private:
    void reload();

    StateStore& m_store;
    QList<OutboxEntry> m_entries;
    QString m_sendingId;
};
