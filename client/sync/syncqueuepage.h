#pragma once

#include "core/widgets/pageframe.h"

class EmptyState;
class Outbox;
class QListView;
class QPushButton;
class QStackedWidget;
class StateStore;
class SyncQueueModel;

// The `syncQueue` screen "Waiting to Sync": every change saved on this PC that the server has
// not accepted yet, in the order it will be sent, with retry for all, discard for one, and the
// choice between this PC's and another PC's values for a change in conflict.
class SyncQueuePage : public PageFrame
{
    Q_OBJECT
public:
    SyncQueuePage(StateStore& store, Outbox& outbox, QWidget* parent = nullptr);

    SyncQueueModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    // Asks "Throw away this change?" and discards the row's entry when confirmed; not for the
    // entry being sent, nor for one that was sent while the question was open.
    void askToDiscard(int row);
    // Settles a conflict: this PC's values win ("Keep mine") or the other PC's stay ("Keep theirs").
    void resolve(int row, bool keepMine);

private:
    void showCurrent();

    StateStore& m_store;
    Outbox& m_outbox;
    SyncQueueModel* m_model = nullptr;
    QStackedWidget* m_stack = nullptr;
    EmptyState* m_empty = nullptr;
    QListView* m_list = nullptr;
    QPushButton* m_tryAgain = nullptr;
};
