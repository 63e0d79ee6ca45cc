#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class MainWindow;
class Navigation;
class QDialog;
class QStackedLayout;
class ScreenRegistry;
class Session;
class SignInForm;
class SignInOverlay;
class StateStore;

// The window's content, decided again on every change of the session: the sign-in screen
// without a signed-in user, else the main window, with the first-run setup over it for the
// administrator of a new shop and the sign-in-again dialog over everything while the
// session is expired. Alt+Left and the mouse's back button go back a page.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(StateStore& state, Navigation& navigation, Session& session, const ScreenRegistry& registry,
             QWidget* parent = nullptr);
    ~RootView() override;

    // Builds the sync status area each new sidebar shows.
    void setStatusAreaFactory(std::function<QWidget*()> factory);
    // Builds the first-run setup dialog; closing it is the dialog's business, once the shop
    // is set up it is not shown again.
    void setFirstRunSetupFactory(std::function<QDialog*(QWidget* parent)> factory);

    // What is shown now; null when not.
    SignInForm* signInForm() const;
    MainWindow* mainWindow() const;
    SignInOverlay* overlay() const;
    QDialog* firstRunSetup() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void showSignIn();
    void showMain();
    void followDialogs();

    StateStore& m_state;
    Navigation& m_navigation;
    Session& m_session;
    const ScreenRegistry& m_registry;
    std::function<QWidget*()> m_statusAreaFactory;
    std::function<QDialog*(QWidget*)> m_firstRunFactory;

    QStackedLayout* m_layout = nullptr;
    QPointer<QWidget> m_signIn;
    QPointer<SignInForm> m_signInForm;
    QPointer<MainWindow> m_main;
    std::optional<qint64> m_mainUser; // whose main window m_main is
    QPointer<SignInOverlay> m_overlay;
    QPointer<QDialog> m_firstRun;
};
