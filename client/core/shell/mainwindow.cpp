#include "core/shell/mainwindow.h"

#include "core/navigation.h"
#include "core/shell/contentarea.h"
#include "core/shell/sidebar.h"
#include "core/shell/sidebarsections.h"
#include "core/statestore.h"

#include <QHBoxLayout>

MainWindow::MainWindow(StateStore& state, Navigation& navigation, const ScreenRegistry& registry,
                       QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("mainWindow"));
    keepReachable();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_sidebar = new Sidebar(state, navigation, this);
    m_content = new ContentArea(navigation, registry, this);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_content, 1);

    // Connected after the content area, so it has followed the navigation first and the
    // correction below is simply one more step.
    connect(&m_navigation, &Navigation::changed, this, &MainWindow::keepReachable);
    connect(&m_state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::User | StateField::Shop))
            keepReachable();
    });
}

void MainWindow::keepReachable()
{
    const AppState& state = m_state.state();
    if (!screenReachable(currentRole(state), state.shop.id, m_navigation.screen()))
        m_navigation.go(Screens::dashboard);
}
