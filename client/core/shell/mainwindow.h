#pragma once

#include <QWidget>

class ContentArea;
class Navigation;
class ScreenRegistry;
class Sidebar;
class StateStore;

// What a signed-in user sees: the sidebar and the content area beside it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(StateStore& state, Navigation& navigation, const ScreenRegistry& registry,
               QWidget* parent = nullptr);

    Sidebar* sidebar() const { return m_sidebar; }
    ContentArea* content() const { return m_content; }

private:
    // A screen outside the user's sidebar is never shown; the Dashboard is.
    void keepReachable();

    StateStore& m_state;
    Navigation& m_navigation;
    Sidebar* m_sidebar = nullptr;
    ContentArea* m_content = nullptr;
};
