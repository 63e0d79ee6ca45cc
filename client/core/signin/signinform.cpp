#include "core/signin/signinform.h"

#include "core/defaults.h"
#include "core/shell/productmark.h"
#include "core/signin/session.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString exampleEmail = QStringLiteral("you@yourshop.com");

QLabel* fieldLabel(const QString& text, QLineEdit* field, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    label->setProperty("dim", true);
    field->setAccessibleName(text);
    return label;
}

} // namespace

bool looksLikeEmail(const QString& text)
{
    // The rule e-mail input fields apply: a local part, "@", and dot-separated host labels.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)"
        R"((?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$)"));
    return pattern.match(text).hasMatch();
}

SignInForm::SignInForm(Session& session, Mode mode, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("signInForm"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(380);
    setStyleSheet(QStringLiteral(
                      "#signInForm { background: %1; border: 1px solid %2; border-radius: 10px; }"
                      "#signInHeading { font-size: 20px; font-weight: 600; }"
                      "#emailNotice { color: %3; font-size: 11px; }")
                      .arg(Theme::css(Theme::panel), Theme::css(Theme::border), Theme::css(Theme::yellow)));

    const bool again = mode == Mode::Again;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 28);
    layout->setSpacing(6);

    layout->addWidget(new ProductMark(ProductMark::Size::Large, this), 0, Qt::AlignLeft);
    layout->addSpacing(14);

    auto* heading = new QLabel(again ? QStringLiteral("Sign in again") : QStringLiteral("Sign in"), this);
    heading->setObjectName(QStringLiteral("signInHeading"));
    layout->addWidget(heading);
    auto* subline = new QLabel(again ? QStringLiteral("Your sign-in expired. Nothing you saved is lost.")
                                     : QStringLiteral("by Orlenby"),
                               this);
    subline->setProperty("dim", true);
    subline->setWordWrap(true);
    layout->addWidget(subline);
    layout->addSpacing(14);

    m_email = new QLineEdit(this);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    if (!again)
        m_email->setPlaceholderText(exampleEmail);
    layout->addWidget(fieldLabel(QStringLiteral("Email"), m_email, this));
    layout->addWidget(m_email);
    m_emailNotice = new QLabel(QStringLiteral("Enter an email address, like %1.").arg(exampleEmail), this);
    m_emailNotice->setObjectName(QStringLiteral("emailNotice"));
    m_emailNotice->hide();
    layout->addWidget(m_emailNotice);
    layout->addSpacing(6);

    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(fieldLabel(QStringLiteral("Password"), m_password, this));
    layout->addWidget(m_password);
    layout->addSpacing(10);

    m_error = new ErrorBar(this);
    layout->addWidget(m_error);

    m_submit = new QPushButton(QStringLiteral("Sign In"), this);
    m_submit->setAccessibleName(QStringLiteral("Sign In"));
    m_submit->setProperty("variant", QStringLiteral("primary"));
    m_submit->setDefault(true);
    m_submit->setMinimumHeight(40);
    auto* spinnerLayout = new QHBoxLayout(m_submit);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(m_submit);
    m_spinner->setAccessibleName(QStringLiteral("Signing in"));
    m_spinner->hide();
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    layout->addWidget(m_submit);

    if (!again) {
        layout->addSpacing(8);
        m_serverLink = new QPushButton(QStringLiteral("Server settings"), this);
        m_serverLink->setAccessibleName(QStringLiteral("Server settings"));
        m_serverLink->setProperty("link", true);
        m_serverLink->setCursor(Qt::PointingHandCursor);
        m_serverLink->setAutoDefault(false);
        layout->addWidget(m_serverLink, 0, Qt::AlignLeft);

        m_serverRow = new QWidget(this);
        auto* serverLayout = new QVBoxLayout(m_serverRow);
        serverLayout->setContentsMargins(0, 0, 0, 0);
        serverLayout->setSpacing(4);
        m_server = new QLineEdit(m_serverRow);
        m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
        serverLayout->addWidget(fieldLabel(QStringLiteral("Server"), m_server, m_serverRow));
        serverLayout->addWidget(m_server);
        auto* hint = new QLabel(QStringLiteral("Normally ") + kDefaultServer, m_serverRow);
        hint->setProperty("dim", true);
        hint->setProperty("small", true);
        serverLayout->addWidget(hint);
        m_serverRow->hide();
        layout->addWidget(m_serverRow);

        connect(m_serverLink, &QPushButton::clicked, this, &SignInForm::revealServerField);
        connect(m_server, &QLineEdit::returnPressed, this, &SignInForm::submit);
    }

    connect(m_email, &QLineEdit::textChanged, this, [this] {
        m_emailNotice->hide();
        updateSubmit();
    });
    connect(m_password, &QLineEdit::textChanged, this, &SignInForm::updateSubmit);
    connect(m_email, &QLineEdit::returnPressed, this, &SignInForm::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &SignInForm::submit);
    connect(m_submit, &QPushButton::clicked, this, &SignInForm::submit);
    updateSubmit();
}

QString SignInForm::error() const
{
    return m_error->error();
}

void SignInForm::submit()
{
    if (!m_submit->isEnabled())
        return;
    const QString email = m_email->text().trimmed();
    if (!looksLikeEmail(email)) {
        m_emailNotice->show();
        m_email->setFocus();
        return;
    }
    run(email, m_password->text());
}

QCoro::Task<> SignInForm::run(QString email, QString password)
{
    setBusy(true);
    m_error->clear();

    if (m_server) {
        const QString server = m_server->text().trimmed();
        // Saved before the attempt, so a corrected address stays even when signing in fails.
        // The field is empty until it is revealed.
        if (!server.isEmpty() && server != m_session.server())
            m_session.saveServer(server);
    }

    QPointer<SignInForm> self(this);
    // The same question the sidebar asks before signing out: the changes are the previous
    // user's, and whoever signs in now may not know they are there.
    const auto mayDrop = [self](qsizetype waiting) {
        return self && ConfirmDialog::askYesNo(self, QStringLiteral("Sign in"), otherPersonSignInQuestion(waiting));
    };
    const Result<SignInOutcome> result = co_await m_session.signIn(email, password, mayDrop);
    if (!self)
        co_return;
    if (!result.ok())
        m_error->setError(result.error().message);
    setBusy(false);
    emit attemptFinished(result.ok() && result.value() == SignInOutcome::SignedIn);
}

void SignInForm::revealServerField()
{
    m_server->setText(m_session.server());
    m_serverLink->hide();
    m_serverRow->show();
    m_server->setFocus();
}

void SignInForm::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setText(busy ? QString() : QStringLiteral("Sign In"));
    m_spinner->setVisible(busy);
    updateSubmit();
}

void SignInForm::updateSubmit()
{
    m_submit->setEnabled(!m_busy && !m_email->text().trimmed().isEmpty() && !m_password->text().isEmpty());
}

void SignInForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the window has become active, or the focus would not stick.
    QTimer::singleShot(0, m_email, [email = QPointer<QLineEdit>(m_email)] {
        if (email)
            email->setFocus();
    });
}
