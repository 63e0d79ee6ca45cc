/*
 * Turns one outbox entry into display text without changing it. conflictLines walks the conflict
 * details kept in the entry, naming each field through fieldLabel and each side's value through
 * valueText; retryLine works from the failure count and the time of the next attempt. Both return
 * an empty result when they have nothing to say, so a caller need not test the entry's state
 * first.
 */
#include "sync/entrytext.h"

#include "records/format.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace {

// "customer_phone" -> "Customer phone".
QString fieldLabel(const QString& field)
{
    // Names that the general rule below would render badly: employee_id would come out as
    // “Employee id”. Built once, on the first call.
    static const QHash<QString, QString> named{
        {QStringLiteral("parts_lines"), QStringLiteral("Line")},
        {QStringLiteral("payments"), QStringLiteral("Payment")},
        {QStringLiteral("results"), QStringLiteral("Inspection item")},
        {QStringLiteral("employee_id"), QStringLiteral("Technician")},
        {QStringLiteral("vehicle_id"), QStringLiteral("Vehicle")},
        {QStringLiteral("customer_id"), QStringLiteral("Customer")},
    };
    if (const auto it = named.constFind(field); it != named.cend())
        return *it;
    QString label = field;
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

QString valueText(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("(empty)");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    if (value.isDouble())
        return formatNumber(value.toDouble());
    if (value.isString())
        return value.toString().isEmpty() ? QStringLiteral("(empty)") : QStringLiteral("“") + value.toString() + QStringLiteral("”");
    if (value.isObject()) {
        // The first matching key decides. The texts go into one arg call, which fills the markers
        // in a single pass, so a “%2” typed in a description stays as typed. An object with none
        // of these keys falls through to “(changed)”.
        const QJsonObject o = value.toObject();
        // A line, a payment or an inspection result: what a person would recognise it by.
        if (o.contains(QLatin1String("description")))
            return QStringLiteral("“%1” %2 × %3")
                .arg(o.value(QLatin1String("description")).toString(),
                     formatNumber(o.value(QLatin1String("quantity")).toDouble()),
                     formatMoney(o.value(QLatin1String("unit_cost")).toDouble()));
        if (o.contains(QLatin1String("amount")))
            return formatMoney(o.value(QLatin1String("amount")).toDouble()) + QLatin1Char(' ')
                + o.value(QLatin1String("method")).toString();
        if (o.contains(QLatin1String("name")))
            return QStringLiteral("“%1” %2").arg(o.value(QLatin1String("name")).toString(),
                                                 o.value(QLatin1String("condition")).toString());
    }
    if (value.isArray())
        return QStringLiteral("%1 items").arg(value.toArray().size());
    return QStringLiteral("(changed)");
}

} // namespace

QStringList conflictLines(const OutboxEntry& entry)
{
    QStringList lines;
    if (entry.state != OutboxEntry::State::Conflict)
        return lines;
    for (const QJsonValue& item : entry.conflict.value(QLatin1String("conflicts")).toArray()) {
        const QJsonObject c = item.toObject();
        const QJsonValue mine = c.value(QLatin1String("mine"));
        const QJsonValue theirs = c.value(QLatin1String("theirs"));
        // Null has two meanings: for an item with a key, that side removed the element; otherwise
        // the field is blank. With field payments, a key and mine null, the line starts “Payment —
        // yours: removed”.
        lines << QStringLiteral("%1 — yours: %2; other PC: %3")
                     .arg(fieldLabel(c.value(QLatin1String("field")).toString()),
                          mine.isNull() && c.contains(QLatin1String("key")) ? QStringLiteral("removed") : valueText(mine),
                          theirs.isNull() && c.contains(QLatin1String("key")) ? QStringLiteral("removed") : valueText(theirs));
    }
    return lines;
}

QString retryLine(const OutboxEntry& entry, const QDateTime& now)
{
    if (entry.failures <= 0 || entry.nextTryMs <= now.toMSecsSinceEpoch() || entry.isParked())
        return {};
    const QDateTime next = QDateTime::fromMSecsSinceEpoch(entry.nextTryMs).toLocalTime();
    // The fixed locale keeps AM/PM in English whatever the PC's language; the hour is in the PC's
    // own time zone.
    const QString when = QLocale(QLocale::English, QLocale::UnitedStates).toString(next.time(), QStringLiteral("h:mm:ss AP"));
    return QStringLiteral("Tried %1 time%2 · next try at %3")
        .arg(entry.failures)
        .arg(entry.failures == 1 ? QString() : QStringLiteral("s"), when);
}
