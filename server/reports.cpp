#include "reports.h"

#include "clock.h"
#include "fields.h"
#include "rows.h"

#include <QDateTime>

#include <algorithm>

namespace reports {

namespace {

// What counts, all over the period that starts `months` calendar months before now:
// - An inspection belongs to the period when it was started or completed within it, so one
//   started before and finished within is the period's work too and `inspections_completed`
//   never exceeds `inspections_total`.
// - inspections_total: the period's inspections; inspections_completed: those of them with the
//   status completed and completed_at within the period (reopening one clears completed_at).
// - red_items, yellow_items: the period's inspections' results of that condition.
// - A result is recommended when its condition is yellow or red, its recommendation is not
//   blank or its estimate is above 0. recommendations counts them and recommended_total sums
//   their estimates; approved_* and declined_* do the same for those with that decision. A
//   decision on a result that recommends nothing adds to no figure.
// Stored times are fixed-width UTC texts, so the bound cutoff compares the same on SQLite and
// PostgreSQL. The sums are cast so both dialects answer whole numbers (PostgreSQL's SUM of a
// BIGINT is NUMERIC).
const QString kRecommended = QStringLiteral(
    "(r.condition IN ('yellow', 'red') OR TRIM(COALESCE(r.recommendation, '')) <> '' OR r.estimate_cents > 0)");

QString summarySql()
{
    const QString rec = kRecommended;
    return QStringLiteral(
               "SELECT i.technician_id, e.first_name, e.last_name, "
               "COUNT(DISTINCT CASE WHEN i.status = 'completed' AND i.completed_at >= ? THEN i.id END) AS inspections_completed, "
               "COUNT(DISTINCT i.id) AS inspections_total, "
               "CAST(SUM(CASE WHEN r.condition = 'red' THEN 1 ELSE 0 END) AS BIGINT) AS red_items, "
               "CAST(SUM(CASE WHEN r.condition = 'yellow' THEN 1 ELSE 0 END) AS BIGINT) AS yellow_items, "
               "CAST(SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS BIGINT) AS recommendations, "
               "CAST(SUM(CASE WHEN %1 THEN r.estimate_cents ELSE 0 END) AS BIGINT) AS recommended_cents, "
               "CAST(SUM(CASE WHEN %1 AND r.decision = 'approved' THEN 1 ELSE 0 END) AS BIGINT) AS approved_count, "
               "CAST(SUM(CASE WHEN %1 AND r.decision = 'approved' THEN r.estimate_cents ELSE 0 END) AS BIGINT) AS approved_cents, "
               "CAST(SUM(CASE WHEN %1 AND r.decision = 'declined' THEN 1 ELSE 0 END) AS BIGINT) AS declined_count, "
               "CAST(SUM(CASE WHEN %1 AND r.decision = 'declined' THEN r.estimate_cents ELSE 0 END) AS BIGINT) AS declined_cents "
               "FROM inspections i "
               "LEFT JOIN inspection_results r ON r.shop_id = i.shop_id AND r.inspection_id = i.id "
               "LEFT JOIN employees e ON e.shop_id = i.shop_id AND e.id = i.technician_id "
               "WHERE i.shop_id = ? AND (COALESCE(i.started_at, i.created_at) >= ? OR i.completed_at >= ?) "
               "GROUP BY i.technician_id, e.first_name, e.last_name")
        .arg(rec);
}

struct Row {
    QString name;
    qint64 technicianId = 0; // 0: unassigned
    QJsonObject json;
};

} // namespace

Result<QJsonArray> inspectionSummary(Database &db, const Session &who, int months)
{
    const QString cutoff = isoTime(QDateTime::currentDateTimeUtc().addMonths(-months));
    auto q = db.run(summarySql(), {cutoff, who.shopId, cutoff, cutoff});
    if (!q)
        return storageFault();
    QList<Row> rows;
    while (q->next()) {
        Row row;
        row.technicianId = q->value(0).isNull() ? 0 : q->value(0).toLongLong();
        row.name = row.technicianId ? fullName(q->value(1), q->value(2)) : QStringLiteral("Unassigned");
        if (row.name.isEmpty())
            row.name = QStringLiteral("Technician #%1").arg(row.technicianId);
        auto whole = [&q](const char *column) { return QJsonValue(q->value(QLatin1String(column)).toLongLong()); };
        auto dollars = [&q](const char *column) { return QJsonValue(toDollars(q->value(QLatin1String(column)).toLongLong())); };
        row.json = QJsonObject{
            {QStringLiteral("technician_name"), row.name},
            {QStringLiteral("technician_id"), row.technicianId ? QJsonValue(row.technicianId) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("inspections_completed"), whole("inspections_completed")},
            {QStringLiteral("inspections_total"), whole("inspections_total")},
            {QStringLiteral("red_items"), whole("red_items")},
            {QStringLiteral("yellow_items"), whole("yellow_items")},
            {QStringLiteral("recommendations"), whole("recommendations")},
            {QStringLiteral("recommended_total"), dollars("recommended_cents")},
            {QStringLiteral("approved_count"), whole("approved_count")},
            {QStringLiteral("approved_total"), dollars("approved_cents")},
            {QStringLiteral("declined_count"), whole("declined_count")},
            {QStringLiteral("declined_total"), dollars("declined_cents")},
        };
        rows.append(row);
    }
    // Sorted here rather than in SQL: the two databases collate names differently.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if ((a.technicianId == 0) != (b.technicianId == 0))
            return b.technicianId == 0;
        if (const int byName = a.name.compare(b.name, Qt::CaseInsensitive))
            return byName < 0;
        return a.technicianId < b.technicianId;
    });
    QJsonArray out;
    for (const Row &row : std::as_const(rows))
        out.append(row.json);
    return out;
}

} // namespace reports
