#include "customers/customerformdialog.h"

#include "core/theme.h"
#include "customers/customerrules.h"
#include "core/widgets/formfields.h"
#include "sync/outbox.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::optional<QString> textOrNull(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

CustomerFormDialog::CustomerFormDialog(CustomerServices services, std::optional<Customer> customer, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_customer(customer ? *customer : normCustomer(QJsonObject{{QStringLiteral("id"), 0}}))
{
    setWindowTitle(m_customer.id == 0 ? QStringLiteral("New Customer") : QStringLiteral("Edit Customer"));
    setMinimumWidth(460);

    m_firstName = new QLineEdit(m_customer.first_name);
    m_lastName = new QLineEdit(m_customer.last_name);
    m_phone = new QLineEdit(m_customer.phone.value_or(QString()));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = new QLineEdit(m_customer.email.value_or(QString()));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_address = FormFields::shortText(2);
    m_address->setPlainText(m_customer.address.value_or(QString()));
    m_emailNotice = FormFields::notice(Theme::css(Theme::red));

    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    names->addWidget(FormFields::labelled(QStringLiteral("First name"), m_firstName));
    names->addWidget(FormFields::labelled(QStringLiteral("Last name"), m_lastName));

    m_save = new QPushButton(QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QHBoxLayout* buttons = FormFields::dialogButtons(cancel, m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addLayout(names);
    layout->addWidget(FormFields::labelled(QStringLiteral("Phone"), m_phone));
    layout->addWidget(FormFields::labelled(QStringLiteral("Email"), m_email));
    layout->addWidget(m_emailNotice);
    layout->addWidget(FormFields::labelled(QStringLiteral("Address"), m_address));
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_firstName, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_customer.first_name = text;
        updateSave();
    });
    connect(m_lastName, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_customer.last_name = text;
        updateSave();
    });
    connect(m_phone, &QLineEdit::textChanged, this, [this](const QString& text) { m_customer.phone = textOrNull(text); });
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& text) {
        // An e-mail field drops the blanks around its value.
        m_customer.email = textOrNull(text.trimmed());
        m_emailNotice->hide();
    });
    connect(m_address, &QPlainTextEdit::textChanged, this,
            [this] { m_customer.address = textOrNull(m_address->toPlainText()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CustomerFormDialog::submit);

    updateSave();
    m_firstName->setFocus();
}

std::optional<Customer> CustomerFormDialog::edit(QWidget* parent, CustomerServices services,
                                                 std::optional<Customer> customer)
{
    QPointer<CustomerFormDialog> dialog = new CustomerFormDialog(services, std::move(customer), parent);
    std::optional<Customer> stored;
    connect(dialog, &CustomerFormDialog::saved, dialog, [&stored](const Customer& c) { stored = c; });
    dialog->exec();
    delete dialog;
    return stored;
}

bool CustomerFormDialog::canSave() const
{
    return canSaveCustomer(m_customer);
}

void CustomerFormDialog::submit()
{
    if (!canSave())
        return;
    if (!isAcceptableEmail(m_customer.email.value_or(QString()))) {
        m_emailNotice->setText(QStringLiteral("Enter a valid e-mail address."));
        m_emailNotice->show();
        m_email->setFocus();
        return;
    }
    const Customer stored = m_services.outbox.saveCustomer(m_customer);
    emit saved(stored);
    accept();
}

void CustomerFormDialog::updateSave()
{
    m_save->setEnabled(canSave());
}
