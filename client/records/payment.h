#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct Payment
{
    QString payment_key{}; // identity shared with the server (newKey)
    double amount = 0;
    QString method = QStringLiteral("other"); // one of paymentMethods()
    std::optional<QString> reference{}; // check number, transaction id
    std::optional<QString> notes{};
    std::optional<QString> paid_at{};

    QJsonObject toJson() const;
    static Payment fromJson(const QJsonValue& value);
    bool operator==(const Payment&) const = default;
};

Payment normPayment(const QJsonValue& value);
// {"payments": [...]}: the whole list of a work order's payments.
QJsonObject paymentsBody(const QList<Payment>& payments);
