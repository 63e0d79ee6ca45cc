/*
 * Chooses the page body by role and tab. The constructor gives administrators a tab bar that
 * drives showTab(), which builds a new view on each call and hands it to setBody().
 */
#include "timeclock/timeclockpage.h"

#include "core/appstate.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "timeclock/mytimeview.h"
#include "timeclock/teamview.h"

#include <QTabBar>

TimeClockPage::TimeClockPage(TimeClockServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::timeClock), parent)
    , m_services(services)
{
    setBodyMargins(QMargins(20, 16, 20, 20));
    if (isAdmin(services.state.state())) {
        m_tabs = new QTabBar;
        m_tabs->setAccessibleName(QStringLiteral("Time Clock views"));
        m_tabs->addTab(QStringLiteral("My Time"));
        m_tabs->addTab(QStringLiteral("Team"));
        m_tabs->setDrawBase(false);
        m_tabs->setExpanding(false);
        setCentre(m_tabs);
        connect(m_tabs, &QTabBar::currentChanged, this, &TimeClockPage::showTab);
    }
    // Called by hand: the first addTab() already made tab 0 current before the connection existed,
    // and without a tab bar no signal would come.
    showTab(0);
}

MyTimeView* TimeClockPage::myTime() const
{
    return m_myTime;
}

TeamView* TimeClockPage::team() const
{
    return m_team;
}

// The index follows the addTab() order above: 1 is "Team", anything else "My Time".
void TimeClockPage::showTab(int tab)
{
    if (tab == 1) {
        m_team = new TeamView(m_services);
        setBody(m_team);
    } else {
        m_myTime = new MyTimeView(m_services);
        setBody(m_myTime);
    }
}
