#include "records.h"

#include "rows.h"

std::optional<bool> belongsToShop(Database &db, const char *table, qint64 shopId, qint64 id)
{
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE shop_id = ? AND id = ?").arg(QLatin1String(table)), {shopId, id});
    if (!v)
        return std::nullopt;
    return v->toLongLong() > 0;
}

Fault notFound(const QString &kind)
{
    return {http::NotFound, QStringLiteral("That %1 does not exist.").arg(kind)};
}

QString customerDisplayName(const QVariant &first, const QVariant &last, const QVariant &id)
{
    const QString name = fullName(first, last);
    return name.isEmpty() ? QStringLiteral("Customer #%1").arg(id.toLongLong()) : name;
}
