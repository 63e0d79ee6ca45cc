#pragma once

#include <QTimer>
#include <QWidget>

class Outbox;
class QLabel;
class QToolButton;
class StateStore;

// The sync status area at the foot of the sidebar: online or not, syncing or stuck, how many
// changes wait, and "Sync now".
class SyncStatusPanel : public QWidget
{
    Q_OBJECT
public:
    SyncStatusPanel(StateStore& store, Outbox& outbox, QWidget* parent = nullptr);

    QString headline() const;
    QString detail() const;
    QToolButton* syncButton() const { return m_syncNow; }

private:
    void redraw();

    StateStore& m_store;
    QLabel* m_icon = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_detail = nullptr;
    QToolButton* m_syncNow = nullptr;
    QTimer m_clock; // keeps "Synced 5 min ago" current
};
