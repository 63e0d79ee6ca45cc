#include "core/shell/rootview.h"

#include "core/navigation.h"
#include "core/shell/mainwindow.h"
#include "core/shell/sidebar.h"
#include "core/signin/session.h"
#include "core/signin/signinform.h"
#include "core/signin/signinoverlay.h"
#include "core/statestore.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>

namespace {

bool signedIn(const AppState& state)
{
    return state.user.has_value() && state.token.has_value();
}

bool needsFirstRunSetup(const AppState& state)
{
    return isAdmin(state) && state.shop.id > 0 && !state.shop.setup_completed;
}

// Replaced pages go later: the change that replaces them may come from inside them.
void discard(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace

RootView::RootView(StateStore& state, Navigation& navigation, Session& session, const ScreenRegistry& registry,
                   QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_navigation(navigation)
    , m_session(session)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("rootView"));
    m_layout = new QStackedLayout(this);

    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, &m_navigation, &Navigation::back);
    qApp->installEventFilter(this);

    connect(&m_state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::User | StateField::Token | StateField::SessionExpired | StateField::Shop))
            follow();
    });
    follow();
}

RootView::~RootView()
{
    qApp->removeEventFilter(this);
}

void RootView::setStatusAreaFactory(std::function<QWidget*()> factory)
{
    m_statusAreaFactory = std::move(factory);
    if (m_main && m_statusAreaFactory)
        m_main->sidebar()->setStatusArea(m_statusAreaFactory());
}

void RootView::setFirstRunSetupFactory(std::function<QDialog*(QWidget*)> factory)
{
    m_firstRunFactory = std::move(factory);
    followDialogs();
}

SignInForm* RootView::signInForm() const
{
    return m_signInForm;
}

MainWindow* RootView::mainWindow() const
{
    return m_main;
}

SignInOverlay* RootView::overlay() const
{
    return m_overlay;
}

QDialog* RootView::firstRunSetup() const
{
    return m_firstRun;
}

bool RootView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window()) {
            m_navigation.back();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::follow()
{
    if (signedIn(m_state.state()))
        showMain();
    else
        showSignIn();
    followDialogs();
}

void RootView::showSignIn()
{
    discard(m_main);
    m_main = nullptr;
    m_mainUser.reset();
    if (m_signIn)
        return;

    // A fresh form each time: nothing typed by the previous user survives a sign-out.
    m_signIn = new QWidget(this);
    m_signIn->setObjectName(QStringLiteral("signInScreen"));
    auto* layout = new QGridLayout(m_signIn);
    m_signInForm = new SignInForm(m_session, SignInForm::Mode::Screen, m_signIn);
    layout->addWidget(m_signInForm, 0, 0, Qt::AlignCenter);
    m_layout->addWidget(m_signIn);
    m_layout->setCurrentWidget(m_signIn);
}

void RootView::showMain()
{
    discard(m_signIn);
    m_signIn = nullptr;
    m_signInForm = nullptr;

    const qint64 user = m_state.state().user->id;
    if (m_main && m_mainUser == user)
        return;
    // Another user's pages must not survive; the navigation was reset with the sign-in.
    discard(m_main);
    m_main = new MainWindow(m_state, m_navigation, m_registry, this);
    m_mainUser = user;
    if (m_statusAreaFactory)
        m_main->sidebar()->setStatusArea(m_statusAreaFactory());
    connect(m_main->sidebar(), &Sidebar::signOutRequested, &m_session, &Session::signOut);
    m_layout->addWidget(m_main);
    m_layout->setCurrentWidget(m_main);
}

void RootView::followDialogs()
{
    const AppState& state = m_state.state();
    const bool in = signedIn(state);

    const bool wantSetup = in && needsFirstRunSetup(state) && m_firstRunFactory;
    if (wantSetup && !m_firstRun) {
        m_firstRun = m_firstRunFactory(window());
        if (m_firstRun) {
            m_firstRun->setAttribute(Qt::WA_DeleteOnClose);
            m_firstRun->open();
        }
    } else if (!wantSetup && m_firstRun) {
        m_firstRun->close();
        m_firstRun = nullptr;
    }

    const bool wantOverlay = in && state.sessionExpired;
    if (wantOverlay && !m_overlay) {
        m_overlay = new SignInOverlay(m_session, window());
        m_overlay->open();
        m_overlay->raise();
    } else if (!wantOverlay && m_overlay) {
        m_overlay->dismiss();
        m_overlay = nullptr;
    }
}
