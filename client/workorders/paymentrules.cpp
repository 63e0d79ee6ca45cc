#include "workorders/paymentrules.h"

#include "records/format.h"
#include "records/keys.h"
#include "records/money.h"


#include <algorithm>

double orderTotal(const WorkOrder& order) { return sumMoney({order.labor, partsSubtotal(order)}); }

double paymentsSum(const QList<Payment>& payments) { return sumMoney(payments, &Payment::amount); }

double openBalance(double total, const QList<Payment>& payments)
{
    return std::max(0.0, sumMoney({total, -paymentsSum(payments)}));
}

QString paymentsSummary(double total, const QList<Payment>& payments)
{
    return QStringLiteral("Paid ") + formatMoney(paymentsSum(payments)) + QStringLiteral(" · Balance ")
           + formatMoney(openBalance(total, payments));
}

QList<Payment> recordPayment(QList<Payment> payments, double total, const QDateTime& now)
{
    Payment p;
    p.payment_key = newKey();
    p.amount = openBalance(total, payments);
    p.method = QStringLiteral("cash_app");
    p.paid_at = now.toUTC().toString(Qt::ISODateWithMs);
    payments.append(p);
    return payments;
}

QList<Payment> changePayment(QList<Payment> payments, const Payment& payment)
{
    for (Payment& p : payments) {
        if (p.payment_key == payment.payment_key) {
            p = payment;
            break;
        }
    }
    return payments;
}

QList<Payment> removePayment(QList<Payment> payments, const QString& key)
{
    payments.removeIf([&key](const Payment& p) { return p.payment_key == key; });
    return payments;
}

QDate paidDay(const std::optional<QString>& paidAt, const QDate& today)
{
    const std::optional<QDateTime> time = parseDate(paidAt);
    return time ? time->toLocalTime().date() : today;
}

std::optional<QString> paidAtOf(const QDate& day)
{
    if (!day.isValid())
        return std::nullopt;
    const QDateTime noon(day, QTime(12, 0), Qt::LocalTime);
    return noon.toUTC().toString(Qt::ISODateWithMs);
}
