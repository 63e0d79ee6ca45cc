#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class ErrorBar;
class QLabel;
class QLineEdit;
class QPushButton;
class Session;
class Spinner;

// The sign-in form: on the full sign-in screen, or in the sign-in-again overlay when the
// server stopped accepting the token (no server field there: the session stays as it is).
class SignInForm : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Screen, Again };

    SignInForm(Session& session, Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    QString error() const;

    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* submitButton() const { return m_submit; }
    // Only on the full screen; the field appears once the link is chosen.
    QPushButton* serverLink() const { return m_serverLink; }
    QLineEdit* serverField() const { return m_server; }

    // Submits as the button does; a form that cannot be submitted stays as it is.
    void submit();

signals:
    // A submitted sign-in ended; on success the form is about to disappear.
    void attemptFinished(bool signedIn);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> run(QString email, QString password);
    void revealServerField();
    void setBusy(bool busy);
    void updateSubmit();

    Session& m_session;
    Mode m_mode;
    bool m_busy = false;

    QLineEdit* m_email = nullptr;
    QLabel* m_emailNotice = nullptr;
    QLineEdit* m_password = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_submit = nullptr;
    Spinner* m_spinner = nullptr;
    QPushButton* m_serverLink = nullptr;
    QWidget* m_serverRow = nullptr;
    QLineEdit* m_server = nullptr;
};

// Whether a text has the form of an e-mail address (as an e-mail input field checks it).
bool looksLikeEmail(const QString& text);
