#include "records/payment.h"

#include "records/keys.h"
#include "records/labels.h"
#include "records/values.h"

Payment normPayment(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    Payment p;
    // A blank key would merge distinct payments on the server, so it counts as missing.
    p.payment_key = blankToNull(str(o.value(QLatin1String("payment_key")))).value_or(newKey());
    p.amount = num(o.value(QLatin1String("amount")));
    const QString method = o.value(QLatin1String("method")).toString();
    p.method = paymentMethods().contains(method) ? method : QStringLiteral("other");
    p.reference = str(o.value(QLatin1String("reference")));
    p.notes = str(o.value(QLatin1String("notes")));
    p.paid_at = str(o.value(QLatin1String("paid_at")));
    return p;
}

QJsonObject Payment::toJson() const
{
    return {
        {QLatin1String("payment_key"), payment_key},
        {QLatin1String("amount"), amount},
        {QLatin1String("method"), method},
        {QLatin1String("reference"), jsonOrNull(reference)},
        {QLatin1String("notes"), jsonOrNull(notes)},
        {QLatin1String("paid_at"), jsonOrNull(paid_at)},
    };
}

Payment Payment::fromJson(const QJsonValue& value)
{
    return normPayment(value);
}

QJsonObject paymentsBody(const QList<Payment>& payments)
{
    QJsonArray list;
    for (const Payment& p : payments) {
        list.append(QJsonObject{
            {QLatin1String("payment_key"), p.payment_key},
            {QLatin1String("amount"), p.amount},
            {QLatin1String("method"), p.method},
            {QLatin1String("reference"), jsonOrNull(blankToNull(p.reference))},
            {QLatin1String("notes"), jsonOrNull(blankToNull(p.notes))},
            {QLatin1String("paid_at"), jsonOrNull(p.paid_at)},
        });
    }
    return {{QLatin1String("payments"), list}};
}
