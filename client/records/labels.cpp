#include "records/labels.h"

#include <QHash>

namespace {

QString lookup(const QHash<QString, QString>& table, const QString& key)
{
    return table.value(key, key);
}

} // namespace

const QStringList& workOrderStatuses()
{
    static const QStringList keys{QStringLiteral("open"), QStringLiteral("in_progress"),
                                  QStringLiteral("completed")};
    return keys;
}

QString statusLabel(const QString& status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("open"), QStringLiteral("Open")},
        {QStringLiteral("in_progress"), QStringLiteral("In Progress")},
        {QStringLiteral("completed"), QStringLiteral("Completed")},
    };
    return lookup(labels, status);
}

const QStringList& roles()
{
    static const QStringList keys{QStringLiteral("admin"), QStringLiteral("service_writer"),
                                  QStringLiteral("technician")};
    return keys;
}

QString roleLabel(const QString& role)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("admin"), QStringLiteral("Admin")},
        {QStringLiteral("service_writer"), QStringLiteral("Service Writer")},
        {QStringLiteral("technician"), QStringLiteral("Technician")},
    };
    return lookup(labels, role);
}

const QStringList& conditionOrder()
{
    static const QStringList keys{QStringLiteral("green"), QStringLiteral("yellow"),
                                  QStringLiteral("red"), QStringLiteral("na")};
    return keys;
}

QString conditionLabel(const QString& condition)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("green"), QStringLiteral("Good")},
        {QStringLiteral("yellow"), QStringLiteral("Needs attention soon")},
        {QStringLiteral("red"), QStringLiteral("Needs repair now")},
        {QStringLiteral("na"), QStringLiteral("Not applicable")},
    };
    return lookup(labels, condition);
}

QString conditionShortLabel(const QString& condition)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("green"), QStringLiteral("Good")},
        {QStringLiteral("yellow"), QStringLiteral("Soon")},
        {QStringLiteral("red"), QStringLiteral("Now")},
        {QStringLiteral("na"), QStringLiteral("N/A")},
    };
    return lookup(labels, condition);
}

QString conditionColor(const QString& condition)
{
    static const QHash<QString, QString> colors{
        {QStringLiteral("green"), QStringLiteral("#3FA66B")},
        {QStringLiteral("yellow"), QStringLiteral("#D9A62E")},
        {QStringLiteral("red"), QStringLiteral("#D9534F")},
        {QStringLiteral("na"), QStringLiteral("#8A8F98")},
    };
    return colors.value(condition);
}

const QStringList& decisions()
{
    static const QStringList keys{QStringLiteral("pending"), QStringLiteral("approved"),
                                  QStringLiteral("declined")};
    return keys;
}

QString decisionLabel(const QString& decision)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("pending"), QStringLiteral("Pending")},
        {QStringLiteral("approved"), QStringLiteral("Approved")},
        {QStringLiteral("declined"), QStringLiteral("Declined")},
    };
    return lookup(labels, decision);
}

const QStringList& paymentMethods()
{
    static const QStringList keys{QStringLiteral("cash_app"), QStringLiteral("cash"),
                                  QStringLiteral("card"), QStringLiteral("check"),
                                  QStringLiteral("other")};
    return keys;
}

QString paymentMethodLabel(const QString& method)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("cash_app"), QStringLiteral("Cash App")},
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("check"), QStringLiteral("Check")},
        {QStringLiteral("other"), QStringLiteral("Other")},
    };
    return lookup(labels, method);
}

QString signatureLabel(const QString& kind)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("total_due"), QStringLiteral("I approve the total due")},
        {QStringLiteral("terms"), QStringLiteral("I agree to the Terms & Conditions")},
    };
    return lookup(labels, kind);
}
