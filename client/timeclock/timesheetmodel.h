#pragma once

#include "timeclock/timerecords.h"

#include <QAbstractTableModel>

#include <optional>

// The week's timesheet: one row per employee in the order received, then the "Total" row.
// A screen reader hears each cell with its column's name.
class TimesheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { EmployeeColumn, RegularColumn, OvertimeColumn, TotalColumn, RateColumn, PayColumn };
    enum Role {
        TotalRowRole = Qt::UserRole + 1, // bool: the "Total" row
        OnTheClockRole,                  // bool: the employee has an open entry
    };

    explicit TimesheetModel(QObject* parent = nullptr);

    void setTimesheet(const Timesheet& sheet);
    void setFilter(std::optional<qint64> employeeId);
    // The employee of a row; none for a deleted employee's row and the total row.
    std::optional<qint64> employeeAt(int row) const;
    bool isTotalRow(int row) const { return row == int(m_rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;

    QList<TimesheetRow> m_rows;
    std::optional<qint64> m_filter;
};
