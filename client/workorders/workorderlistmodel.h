#pragma once

#include "core/statestore.h"
#include "core/widgets/keyedtablemodel.h"
#include "workorders/workorderlistfilter.h"
#include "workorders/workorderlistrow.h"

#include <QFutureWatcher>
#include <QList>
#include <QSet>

// Every work order on this PC, in the order of the state's list; the table sorts them, and
// searches them by TableRole::SearchText. Rows outside the tab say so through
// TableRole::Hidden. Follows the state live: a save, a refresh or a server id shows at once,
// as row insertions, changes and removals of the work orders concerned; only another user's
// records (or the first load) reset the model. A long list's first rows are made on a worker:
// the model is empty and loading() meanwhile, then takes them (one reset) and catches up with
// what changed in between.
class WorkOrderListModel : public KeyedTableModel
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

    // While paused (the screen is hidden under a detail page) changes of the state are only
    // noted, and applied in one go on resuming, so that saving in the editor above never
    // waits for the list.
    void setPaused(bool paused);

    bool loading() const { return m_build != nullptr; }

    qint64 idAt(int row) const;
    const WorkOrderListRow& rowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Lists up to this long are made on the spot.
    static constexpr qsizetype kRowsMadeInline = 2000;

signals:
    void loadingChanged(bool loading);

private:
    void takeBuiltRows();
    void onStateChanged(StateFields fields);
    void tabChanged();
    QVariant sortValue(const WorkOrderListRow& row, int column) const;

    StateStore& m_store;
    WorkOrderTab m_tab;
    QList<WorkOrderListRow> m_rows;
    QSet<qint64> m_mine;
    QSet<qint64> m_waiting;
    std::optional<qint64> m_userId;
    // The state's lists the rows and sets above were made from (shared, so free to keep): a
    // change that hands back the same lists rebuilds nothing, and any other rebuilds only the
    // rows of the records that changed.
    WorkOrderListSources m_from;
    QList<qint64> m_fromMine;
    QList<OutboxEntry> m_fromPending;
    bool m_paused = false;
    StateFields m_missed;
    QFutureWatcher<QList<WorkOrderListRow>>* m_build = nullptr; // the first rows, being made
    WorkOrderListSources m_building;                            // what they are made from
};
