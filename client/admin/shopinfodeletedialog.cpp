/*
 * Asks for the password and has the loader delete the shop. The button and the Return key both
 * start confirm(), which holds m_busy while the request is out; that one flag blocks a second
 * attempt, locks the controls and keeps the dialog open. An attempt that gets past the busy check
 * ends in deleteFinished, unless the dialog was destroyed during the wait.
 */
#include "admin/shopinfodeletedialog.h"

#include "admin/shopinforules.h"
#include "admin/shopinfowidgets.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "sync/dataloader.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

ShopDeleteDialog::ShopDeleteDialog(DataLoader& loader, const QString& shopName, QWidget* parent)
    : QDialog(parent)
    , m_loader(loader)
{
    setWindowTitle(deleteShopTitle(shopName));
    setMinimumWidth(440);

    auto* title = new QLabel(deleteShopTitle(shopName));
    title->setObjectName(QStringLiteral("confirmDialogTitle"));
    auto* text = new QLabel(QStringLiteral("All of this shop's data is deleted for good and everyone is signed out. "
                                           "Enter your password to confirm."));
    text->setWordWrap(true);
    text->setProperty("dim", true);

    m_password = new QLineEdit;
    m_password->setEchoMode(QLineEdit::Password);
    m_error = new ErrorBar;

    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_confirm = new BusyButton(QStringLiteral("Delete Everything"));
    QHBoxLayout* buttons = FormFields::dialogButtons(m_cancel, m_confirm);
    // The default button of the row, but red: it deletes everything.
    m_confirm->setProperty("variant", "danger");

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(FormFields::labelled(QStringLiteral("Your password"), m_password));
    layout->addWidget(m_error);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &ShopDeleteDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { confirm(); });
    m_password->setFocus();
}

QCoro::Task<> ShopDeleteDialog::confirm()
{
    if (m_busy)
        co_return;
    const QString password = m_password->text();
    if (password.isEmpty()) {
        m_error->setError(QStringLiteral("Enter your password to delete the shop account."));
        // An empty password sends no request but still reports an end, so a listener waiting for
        // deleteFinished is not left hanging.
        emit deleteFinished(false);
        co_return;
    }
    m_error->clear();
    setBusy(true);
    // Taken before the wait, since afterwards `this` may no longer be valid and only the guarded
    // pointer can tell.
    QPointer<ShopDeleteDialog> self(this);
    const Result<void> deleted = co_await m_loader.deleteShopAccount(password);
    // A deletion signs out, which takes the window and this dialog with it.
    if (!self)
        co_return;
    setBusy(false);
    if (!deleted.ok())
        m_error->setError(deleted.error().message);
    emit deleteFinished(deleted.ok());
    if (deleted.ok())
        accept();
}

// Cancel, Escape and the window's close button all arrive here in a QDialog, so dropping the call
// while busy covers every one of them.
void ShopDeleteDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void ShopDeleteDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_confirm->setEnabled(!busy);
    m_confirm->setBusy(busy);
    // Read-only rather than disabled: a disabled field would lose the focus, and a refused
    // password could not be retyped at once.
    m_password->setReadOnly(busy);
}
