#include "core/signin/signinoverlay.h"

#include "core/signin/signinform.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPainter>

SignInOverlay::SignInOverlay(Session& session, QWidget* window)
    : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("signInOverlay"));
    setWindowTitle(QStringLiteral("Sign in again"));
    setAccessibleName(QStringLiteral("Sign in again"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* layout = new QGridLayout(this);
    m_form = new SignInForm(session, SignInForm::Mode::Again, this);
    layout->addWidget(m_form, 0, 0, Qt::AlignCenter);

    if (window) {
        window->installEventFilter(this);
        cover();
    }
}

void SignInOverlay::dismiss()
{
    m_dismissing = true;
    done(QDialog::Accepted);
    deleteLater();
}

void SignInOverlay::reject()
{
    // Escape and the like: the session must be renewed first.
}

void SignInOverlay::closeEvent(QCloseEvent* event)
{
    if (m_dismissing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

bool SignInOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        cover();
    return QDialog::eventFilter(watched, event);
}

void SignInOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 150));
}

void SignInOverlay::cover()
{
    QWidget* window = parentWidget();
    setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
}
