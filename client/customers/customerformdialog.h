#pragma once

#include "customers/customerservices.h"
#include "records/customer.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Creates or edits one customer. Saving stores the record through the outbox (so it works
// without a connection), emits saved() with the stored record (a new one carries its negative
// local id) and closes; any other way of closing discards the input.
class CustomerFormDialog : public QDialog {
    Q_OBJECT
public:
    // No customer: a new one.
    explicit CustomerFormDialog(CustomerServices services, std::optional<Customer> customer = std::nullopt,
                                QWidget* parent = nullptr);

    // Shows the form modally; the stored record when it was saved.
    static std::optional<Customer> edit(QWidget* parent, CustomerServices services,
                                        std::optional<Customer> customer = std::nullopt);

    // The record as the fields hold it now.
    const Customer& record() const { return m_customer; }
    bool canSave() const;
    // What "Save" and Enter do; a form that may not be saved stays open as it is.
    void submit();

    QLineEdit* firstNameField() const { return m_firstName; }
    QLineEdit* lastNameField() const { return m_lastName; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* emailField() const { return m_email; }
    QPlainTextEdit* addressField() const { return m_address; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* emailNotice() const { return m_emailNotice; }

signals:
    void saved(const Customer& stored);

private:
    void updateSave();

    CustomerServices m_services;
    Customer m_customer;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QPlainTextEdit* m_address = nullptr;
    QLabel* m_emailNotice = nullptr;
    QPushButton* m_save = nullptr;
};
