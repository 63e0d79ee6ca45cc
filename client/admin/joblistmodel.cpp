/*
 * Turns a list of jobs into table rows and describes the columns that show them. jobRows() pairs
 * each job with the labor rate, and the column functions work out their text and values from that
 * pair alone, so the model holds no rate of its own. The model adds only how a row is identified
 * and searched, plus the optional menu column.
 */
#include "admin/joblistmodel.h"

#include "admin/inventorycells.h"
#include "admin/jobrules.h"
#include "records/format.h"
#include "records/money.h"

namespace {

QList<TableColumn<JobRow>> columns(bool withMenu)
{
    using Column = TableColumn<JobRow>;
    // The order here must match JobColumn, because the page sizes and sorts columns by those
    // numbers: Job is 0, Total is 5. A column inserted in one place only would shift those after
    // it.
    QList<Column> list{
        Column(QStringLiteral("Job"), [](const JobRow& r) { return r.job.name; },
               [](const JobRow& r) { return QVariant(r.job.name); }, 240, Qt::AlignLeft,
               [](const JobRow&, int role) { return TableCells::bold(role); }),
        Column(QStringLiteral("Category"), [](const JobRow& r) { return r.job.category.value_or(QString()); },
               [](const JobRow& r) { return QVariant(r.job.category.value_or(QString())); }, 140),
        Column(QStringLiteral("For"), [](const JobRow& r) { return r.job.vehicles.value_or(QString()); }, nullptr,
               180, Qt::AlignLeft, [](const JobRow&, int role) { return TableCells::dimmed(role); }),
        Column(QStringLiteral("Hours"), [](const JobRow& r) { return formatNumber(r.job.labor_hours); },
               [](const JobRow& r) { return QVariant(r.job.labor_hours); }, 80, Qt::AlignRight),
        Column(QStringLiteral("Parts"), [](const JobRow& r) { return formatMoney(jobPartsTotal(r.job)); },
               [](const JobRow& r) { return QVariant(jobPartsTotal(r.job)); }, 110, Qt::AlignRight),
        Column(QStringLiteral("Total"), [](const JobRow& r) { return formatMoney(jobTotal(r.job, r.laborRate)); },
               [](const JobRow& r) { return QVariant(jobTotal(r.job, r.laborRate)); }, 110, Qt::AlignRight,
               [](const JobRow&, int role) { return TableCells::bold(role); }),
    };
    if (withMenu) {
        // Appended last so the six indexes before it are the same with or without the menu. Its
        // cells have no text, so the job's name goes into the accessible text to tell one row's
        // button from another's.
        list.append(Column(QString(), [](const JobRow&) { return QString(); }, nullptr, 48, Qt::AlignCenter,
                           [](const JobRow& r, int role) -> QVariant {
                               if (role == Qt::ToolTipRole)
                                   return QStringLiteral("More actions");
                               if (role == Qt::AccessibleTextRole)
                                   return QStringLiteral("More actions for ") + r.job.name;
                               return {};
                           }));
    }
    return list;
}

} // namespace

QList<JobRow> jobRows(const RecordList<Job>& jobs, double laborRate)
{
    QList<JobRow> rows;
    rows.reserve(jobs.size());
    for (const Job& job : jobs)
        rows.append(JobRow{job, laborRate});
    return rows;
}

JobListModel::JobListModel(bool withMenu, QObject* parent)
    : RowTableModel<JobRow>(columns(withMenu), parent)
{
    // Rows are told apart by id, not by name, since two jobs may share a name.
    setIdentity([](const JobRow& row) { return row.job.id; });
    setSearchText([](const JobRow& row) { return jobSearchText(row.job); });
}
