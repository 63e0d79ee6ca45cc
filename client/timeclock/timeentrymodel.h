#pragma once

#include "timeclock/timerecords.h"

#include <QAbstractTableModel>
#include <QList>

// Time entries, one per row, in the order the server sent them: the entry's two lines, its
// hours and, when the list offers them, the "Fix" and "Delete" cells. A screen reader hears a
// row's whole line and each action with the entry it acts on.
class TimeEntryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { EntryColumn, HoursColumn, FixColumn, DeleteColumn };
    enum Role {
        DetailRole = Qt::UserRole + 1, // the dim second line
        OpenRole,                      // bool: still on the clock
        NameRole,                      // the bold name in front, when names are shown
        ActionRole,                    // an action cell's icon name
    };

    explicit TimeEntryModel(bool withActions, QObject* parent = nullptr);

    void setEntries(QList<TimeEntry> entries, bool withNames);
    const QList<TimeEntry>& entries() const { return m_entries; }
    bool withNames() const { return m_withNames; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<TimeEntry> m_entries;
    bool m_withActions = false;
    bool m_withNames = false;
};
