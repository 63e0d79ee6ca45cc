#pragma once

#include "core/statestore.h"
#include "workorders/workorderlistfilter.h"
#include "workorders/workorderlistrow.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

// The work orders that pass the list's tab and search, in the order of the state's list
// (the table sorts them). Follows the state live: a save, a refresh or a server id shows
// at once. Filtering happens here, with one reset per change, so the table re-sorts once
// however many rows come or go.
class WorkOrderListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Date, Vehicle, Customer, Concern, Technician, Total, Status, ColumnCount };
    enum Role {
        IdRole = Qt::UserRole + 16,
        WaitingRole, // true while a change of the work order waits in the outbox
        StatusRole,  // the status value: "open", "in_progress", "completed"
    };

    explicit WorkOrderListModel(StateStore& store, WorkOrderTab tab = WorkOrderTab::Open,
                                QObject* parent = nullptr);

    WorkOrderTab tab() const { return m_tab; }
    void setTab(WorkOrderTab tab);
    QString query() const { return m_query; }
    void setQuery(const QString& query);

    // While paused (the screen is hidden under a detail page) changes of the state are only
    // noted, and applied in one go on resuming, so that saving in the editor above never
    // waits for tens of thousands of rows to be rebuilt and re-sorted.
    void setPaused(bool paused);

    qint64 idAt(int row) const;
    const WorkOrderListRow& rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void onStateChanged(StateFields fields);
    void rebuildRows();
    void refilter();
    QVariant sortValue(const WorkOrderListRow& row, int column) const;

    StateStore& m_store;
    WorkOrderTab m_tab;
    QString m_query;
    QList<WorkOrderListRow> m_all;
    QList<int> m_shown; // positions in m_all
    QSet<qint64> m_mine;
    QSet<qint64> m_waiting;
    // The state's lists the rows and sets above were made from (shared, so free to keep): a
    // change that hands back the same lists rebuilds nothing.
    QList<WorkOrder> m_fromOrders;
    QList<::Customer> m_fromCustomers;
    QList<::Vehicle> m_fromVehicles;
    QList<qint64> m_fromMine;
    QList<OutboxEntry> m_fromPending;
    bool m_paused = false;
    StateFields m_missed;
    bool m_filterStale = false; // tab or search changed while paused
};
