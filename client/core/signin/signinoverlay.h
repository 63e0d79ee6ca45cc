#pragma once

#include <QDialog>

class Session;
class SignInForm;

// The sign-in-again dialog: laid over the dimmed window, which stays as it is underneath
// with its open page and unsaved input. It cannot be dismissed; it closes when a sign-in
// succeeds (or the user is signed out).
class SignInOverlay : public QDialog {
    Q_OBJECT
public:
    SignInOverlay(Session& session, QWidget* window);

    SignInForm* form() const { return m_form; }
    // Closes and deletes the dialog; the only way it goes away.
    void dismiss();

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cover();

    SignInForm* m_form = nullptr;
    bool m_dismissing = false;
};
