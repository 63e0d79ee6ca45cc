#include "storage.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>

namespace storage {

namespace {

std::optional<qint64> databaseBytes(Database &db)
{
    if (db.dialect() == Dialect::Postgres) {
        const auto size = db.scalar(QStringLiteral("SELECT pg_database_size(current_database())"));
        if (!size || !size->isValid())
            return std::nullopt;
        return size->toLongLong();
    }
    // Committed pages may still sit in the write-ahead log until the next checkpoint: they are
    // the database's too.
    const QString file = db.connection().databaseName();
    qint64 bytes = QFileInfo(file).size();
    const QFileInfo wal(file + QStringLiteral("-wal"));
    if (wal.exists())
        bytes += wal.size();
    return bytes;
}

} // namespace

Result<QJsonObject> figures(Database &db, const QString &dataDir)
{
    const QStorageInfo volume(dataDir);
    if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0)
        return Fault{http::ServerError, QStringLiteral("The server could not read its disk's figures.")};
    const auto database = databaseBytes(db);
    if (!database)
        return storageFault();

    // As df counts them: blocks kept for the system are neither used nor free for the server,
    // so the share is of what the server can reach (used + free), not of the whole total.
    const qint64 total = volume.bytesTotal();
    const qint64 used = std::max<qint64>(0, total - volume.bytesFree());
    const qint64 free = std::max<qint64>(0, volume.bytesAvailable());
    const double percent = used + free > 0 ? std::round(double(used) * 1000.0 / double(used + free)) / 10.0 : 0.0;
    return QJsonObject{
        {QStringLiteral("total_bytes"), total},
        {QStringLiteral("used_bytes"), used},
        {QStringLiteral("free_bytes"), free},
        {QStringLiteral("percent_used"), percent},
        {QStringLiteral("database"),
         QJsonObject{{QStringLiteral("backend"), db.dialect() == Dialect::Postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite")},
                     {QStringLiteral("used_bytes"), *database}}},
    };
}

} // namespace storage
