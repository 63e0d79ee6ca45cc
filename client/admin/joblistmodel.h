#pragma once

#include "core/widgets/rowtablemodel.h"
#include "records/job.h"
#include "records/recordlist.h"

// One job of the Job List with the rate its total is priced at: a rate change changes every
// row's "Total" in place.
struct JobRow {
    Job job;
    double laborRate = 0;

    bool operator==(const JobRow&) const = default;
};

QList<JobRow> jobRows(const RecordList<Job>& jobs, double laborRate);

enum JobColumn {
    JobNameColumn,
    JobCategoryColumn,
    JobVehiclesColumn,
    JobHoursColumn,
    JobPartsColumn,
    JobTotalColumn,
    JobMenuColumn, // administrators only
};

class JobListModel : public RowTableModel<JobRow> {
public:
    // `withMenu`: the last column holds each row's menu button.
    explicit JobListModel(bool withMenu, QObject* parent = nullptr);
};
