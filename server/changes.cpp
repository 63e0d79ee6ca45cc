#include "changes.h"

#include "clock.h"
#include "rows.h"

#include <QDateTime>
#include <QStringList>

namespace changes {

namespace {

// A client away longer than this refreshes in full.
constexpr int kTombstoneDays = 90;

} // namespace

std::optional<qint64> next(Database &db, qint64 shopId)
{
    const auto v = db.scalar(QStringLiteral("UPDATE shops SET change_seq = change_seq + 1 WHERE id = ? RETURNING change_seq"), {shopId});
    if (!v || !v->isValid())
        return std::nullopt;
    return v->toLongLong();
}

bool stamp(Database &db, const char *table, qint64 shopId, qint64 seq, const QString &where, const QVariantList &args)
{
    QVariantList all{seq, shopId};
    all << args;
    return db.run(QStringLiteral("UPDATE %1 SET change_seq = ? WHERE shop_id = ? AND (%2)").arg(QLatin1String(table), where), all).has_value();
}

bool tombstone(Database &db, qint64 shopId, const char *kind, qint64 recordId, qint64 seq)
{
    if (!db.run(QStringLiteral("INSERT INTO tombstones (shop_id, kind, record_id, change_seq, deleted_at) VALUES (?, ?, ?, ?, ?)"),
                {shopId, QLatin1String(kind), recordId, seq, nowIso()}))
        return false;
    // Dropped by number, up to the newest old one, so that "purged up to" is exact.
    const auto old = db.scalar(QStringLiteral("SELECT MAX(change_seq) FROM tombstones WHERE shop_id = ? AND deleted_at < ?"),
                               {shopId, isoTime(QDateTime::currentDateTimeUtc().addDays(-kTombstoneDays))});
    if (!old)
        return false;
    if (old->isNull())
        return true;
    const qint64 upTo = old->toLongLong();
    return db.run(QStringLiteral("DELETE FROM tombstones WHERE shop_id = ? AND change_seq <= ?"), {shopId, upTo})
        && db.run(QStringLiteral("UPDATE shops SET tombstones_purged_seq = ? WHERE id = ? AND tombstones_purged_seq < ?"), {upTo, shopId, upTo});
}

std::optional<Window> window(Database &db, qint64 shopId, const QString &cursor)
{
    const auto epoch = db.scalar(QStringLiteral("SELECT epoch FROM sync_epoch WHERE id = ?"), {1});
    auto q = db.run(QStringLiteral("SELECT change_seq, tombstones_purged_seq FROM shops WHERE id = ?"), {shopId});
    if (!epoch || !epoch->isValid() || !q || !q->next())
        return std::nullopt;
    const qint64 counter = q->value(0).toLongLong();
    const qint64 purged = q->value(1).toLongLong();
    const QString ours = epoch->toString();
    const QString shop = QString::number(shopId);

    Window w;
    w.cursor = ours + QLatin1Char('.') + shop + QLatin1Char('.') + QString::number(counter);
    const QStringList parts = cursor.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[0] != ours || parts[1] != shop)
        return w;
    bool ok = false;
    const qint64 seq = parts[2].toLongLong(&ok);
    // Only the digits this server writes: "+5" or "05" is not a cursor it gave.
    if (!ok || parts[2] != QString::number(seq) || seq < purged || seq > counter)
        return w;
    w.full = false;
    w.after = seq;
    return w;
}

std::optional<QList<qint64>> deleted(Database &db, qint64 shopId, const char *kind, qint64 after)
{
    auto q = db.run(QStringLiteral("SELECT record_id FROM tombstones WHERE shop_id = ? AND kind = ? AND change_seq > ? ORDER BY record_id"),
                    {shopId, QLatin1String(kind), after});
    if (!q)
        return std::nullopt;
    QList<qint64> ids;
    while (q->next())
        ids.append(q->value(0).toLongLong());
    return ids;
}

Result<QJsonObject> since(Database &db, const Session &who, const QString &cursor, const char *kind, const Rows &rows)
{
    const Snapshot snapshot(db);
    if (!snapshot.isOpen())
        return storageFault();
    const auto w = window(db, who.shopId, cursor);
    if (!w)
        return storageFault();
    const auto changed = rows(w->full ? std::nullopt : std::optional<qint64>(w->after));
    if (!changed.ok())
        return changed.fault();
    QJsonArray gone;
    if (!w->full) {
        const auto ids = deleted(db, who.shopId, kind, w->after);
        if (!ids)
            return storageFault();
        for (const qint64 id : *ids)
            gone.append(id);
    }
    return QJsonObject{{QStringLiteral("cursor"), w->cursor}, {QStringLiteral("full"), w->full},
                       {QStringLiteral("changed"), *changed}, {QStringLiteral("deleted"), gone}};
}

QByteArray head(const Window &w)
{
    QByteArray out("{\"cursor\":");
    jsontext::appendString(out, w.cursor);
    out += w.full ? ",\"full\":true,\"changed\":[" : ",\"full\":false,\"changed\":[";
    return out;
}

QByteArray tail(const QList<qint64> &deleted)
{
    QByteArray out("],\"deleted\":[");
    for (qsizetype i = 0; i < deleted.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QByteArray::number(deleted[i]);
    }
    out += "]}";
    return out;
}

Result<QJsonArray> rows(Database &db, qint64 shopId, std::optional<qint64> after, const QString &select, const QString &alias,
                        const QString &filter, QJsonObject (*convert)(const QSqlQuery &))
{
    QVariantList args{shopId};
    QString where = QStringLiteral("WHERE %1shop_id = ? %2").arg(alias, filter);
    if (after) {
        where += QStringLiteral("AND %1change_seq > ? ").arg(alias);
        args << *after;
    }
    auto q = db.run(select + where + QStringLiteral("ORDER BY %1id").arg(alias), args);
    if (!q)
        return storageFault();
    QJsonArray out;
    while (q->next())
        out.append(convert(*q));
    return out;
}

} // namespace changes
