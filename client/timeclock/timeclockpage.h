#pragma once

#include "core/widgets/pageframe.h"
#include "timeclock/timeclockservices.h"

#include <QPointer>

class MyTimeView;
class QTabBar;
class TeamView;

// "Time Clock": the punch clock for everyone; administrators also get the "Team" tab. Each
// tab's view is made when the tab is chosen and dropped when it is left, so coming back loads
// afresh.
class TimeClockPage : public PageFrame {
    Q_OBJECT
public:
    explicit TimeClockPage(TimeClockServices services, QWidget* parent = nullptr);

    // Null for roles without tabs.
    QTabBar* tabs() const { return m_tabs; }
    // The view of the open tab; the other one is null.
    MyTimeView* myTime() const;
    TeamView* team() const;

private:
    void showTab(int tab);

    TimeClockServices m_services;
    QTabBar* m_tabs = nullptr;
    QPointer<MyTimeView> m_myTime;
    QPointer<TeamView> m_team;
};
