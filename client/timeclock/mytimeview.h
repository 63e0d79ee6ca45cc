#pragma once

#include "timeclock/timeclockapi.h"
#include "timeclock/timeclockservices.h"
#include "timeclock/timerecords.h"

#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ErrorBar;
class LoadingPanel;
class QFrame;
class QLabel;
class QPushButton;
class Section;
class Spinner;
class TimeEntryList;
class TimeEntryModel;
class WorkOrderPicker;

// "My Time": the signed-in user's punch clock, today's and this week's hours, and their own
// time of the last two weeks. Every punch is one server call; the card shows the new state
// only once the load that follows it has the server's word.
class MyTimeView : public QWidget {
    Q_OBJECT
public:
    enum class Action { ClockIn, ClockOut, Switch };

    explicit MyTimeView(TimeClockServices services, QWidget* parent = nullptr);

    // Status first, then the two weeks' entries.
    QCoro::Task<> load();
    // One punch at a time: while one is out (its call and the load after it) this does nothing.
    QCoro::Task<> punch(Action action);

    bool isBusy() const { return m_busy; }
    const std::optional<TimeClockStatus>& status() const { return m_status; }
    // "Now" for the running time; the view refreshes it every 30 seconds.
    void setNow(const QDateTime& now);

    ErrorBar* errorBar() const { return m_error; }
    LoadingPanel* loadingPanel() const { return m_loading; }
    QFrame* card() const { return m_card; }
    QLabel* heading() const { return m_heading; }
    QLabel* runningLine() const { return m_running; }
    WorkOrderPicker* picker() const { return m_picker; }
    QPushButton* clockInButton() const { return m_clockIn; }
    QPushButton* clockOutButton() const { return m_clockOut; }
    QPushButton* switchButton() const { return m_switch; }
    QLabel* todayLabel() const { return m_today; }
    QLabel* weekLabel() const { return m_week; }
    QLabel* overtimeLabel() const { return m_overtime; }
    QPushButton* refreshButton() const { return m_refresh; }
    QLabel* emptyLabel() const { return m_empty; }
    TimeEntryModel* entriesModel() const { return m_entriesModel; }

signals:
    void loadFinished();
    void punchFinished();

private:
    void showStatus();
    void showEntries();
    void updateButtons();
    void setBusy(bool busy);

    TimeClockServices m_services;
    TimeClockApi m_api;
    std::optional<TimeClockStatus> m_status;
    QList<TimeEntry> m_entries;
    bool m_busy = false;
    bool m_loadRunning = false;
    QDateTime m_now;
    QTimer m_tick;

    ErrorBar* m_error = nullptr;
    LoadingPanel* m_loading = nullptr;
    QFrame* m_card = nullptr;
    QLabel* m_clockIcon = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_running = nullptr;
    WorkOrderPicker* m_picker = nullptr;
    QPushButton* m_clockIn = nullptr;
    QPushButton* m_clockOut = nullptr;
    QPushButton* m_switch = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_today = nullptr;
    QLabel* m_week = nullptr;
    QLabel* m_overtime = nullptr;
    Section* m_list = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_empty = nullptr;
    TimeEntryModel* m_entriesModel = nullptr;
    TimeEntryList* m_entriesView = nullptr;
};
