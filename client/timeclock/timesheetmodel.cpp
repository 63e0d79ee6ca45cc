/*
 * Presents a timesheet as a table model whose last row is computed, not stored. setTimesheet()
 * replaces the rows and resets the views, while setFilter() only changes which rows are tinted.
 * data() checks the index and then answers by role, taking its words from text(). The total row's
 * number is one past the last employee, so code that reads an employee must rule that row out
 * first.
 */
#include "timeclock/timesheetmodel.h"

#include "core/theme.h"
#include "records/format.h"
#include "timeclock/timerules.h"

#include <QFont>

namespace {

// Looked up by column number, so the order must match the Column enum; the size also sets the
// column count.
const QStringList kHeaders{QStringLiteral("Employee"), QStringLiteral("Regular"), QStringLiteral("Overtime"),
                           QStringLiteral("Total"),    QStringLiteral("Rate"),    QStringLiteral("Est. Gross")};

// Keeps an unknown amount apart from a real zero, which is shown as money.
QString moneyOrDash(const std::optional<double>& amount)
{
    return amount ? formatMoney(amount) : QStringLiteral("—");
}

} // namespace

TimesheetModel::TimesheetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// The filter outlives the reset, so the same employee stays highlighted in the new sheet.
void TimesheetModel::setTimesheet(const Timesheet& sheet)
{
    beginResetModel();
    m_rows = sheet.employees;
    endResetModel();
}

void TimesheetModel::setFilter(std::optional<qint64> employeeId)
{
    m_filter = employeeId;
    // Every row is announced because both the old and the new highlight have to be repainted. An
    // empty model has no valid corner cells to name, hence the check.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

std::optional<qint64> TimesheetModel::employeeAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row).employee_id;
}

int TimesheetModel::rowCount(const QModelIndex& parent) const
{
    // Three employees give four rows, but an empty sheet gives none, not a lone total. A valid
    // parent gives 0 because cells have no children.
    return parent.isValid() || m_rows.isEmpty() ? 0 : int(m_rows.size()) + 1;
}

int TimesheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kHeaders.size());
}

QString TimesheetModel::text(int row, int column) const
{
    if (isTotalRow(row)) {
        // Summed afresh on each call, so the totals can't drift from the rows. The rate column has
        // no total and falls to the default.
        const TimesheetTotals totals = timesheetTotals(m_rows);
        switch (column) {
        case EmployeeColumn:
            return QStringLiteral("Total");
        case RegularColumn:
            return hoursText(totals.regular);
        case OvertimeColumn:
            return hoursText(totals.overtime);
        case TotalColumn:
            return hoursText(totals.hours);
        case PayColumn:
            return formatMoney(totals.pay);
        default:
            return {};
        }
    }
    const TimesheetRow& r = m_rows.at(row);
    switch (column) {
    case EmployeeColumn:
        return r.employee_id ? r.employee_name : r.employee_name + QStringLiteral(" (deleted)");
    case RegularColumn:
        return hoursText(r.regular_hours);
    case OvertimeColumn:
        return hoursText(r.overtime_hours);
    case TotalColumn:
        return hoursText(r.hours);
    case RateColumn:
        return moneyOrDash(r.hourly_rate);
    case PayColumn:
        return moneyOrDash(r.estimated_pay);
    default:
        return {};
    }
}

QVariant TimesheetModel::data(const QModelIndex& index, int role) const
{
    // Refuses indexes out of range or from another model, which is what makes the unchecked row
    // access below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const int column = index.column();
    const bool total = isTotalRow(row);
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::AccessibleTextRole: {
        QString spoken = kHeaders.at(column) + QStringLiteral(": ") + text(row, column);
        // `!total` must come before the row access, here and in the roles below, because the total
        // row has no entry in m_rows.
        if (column == EmployeeColumn && !total && m_rows.at(row).open_entries > 0)
            spoken += QStringLiteral(", on the clock");
        return spoken;
    }
    case Qt::TextAlignmentRole:
        return int((column == EmployeeColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::FontRole:
        if (total || column == TotalColumn) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        if (!total && column == OvertimeColumn && m_rows.at(row).overtime_hours > 0)
            return Theme::yellow;
        return {};
    case Qt::BackgroundRole:
        // m_filter is tested on its own because two empty optionals compare equal; without that,
        // rows of deleted employees would be tinted whenever no filter is set.
        if (!total && m_filter && m_rows.at(row).employee_id == m_filter)
            return Theme::withAlpha(Theme::navyBright, 0.13);
        return {};
    case TotalRowRole:
        return total;
    case OnTheClockRole:
        // True only in the name column, so the delegate adds its suffix once per row.
        return !total && column == EmployeeColumn && m_rows.at(row).open_entries > 0;
    default:
        return {};
    }
}

QVariant TimesheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kHeaders.size())
        return {};
    if (role == Qt::DisplayRole)
        return kHeaders.at(section);
    if (role == Qt::TextAlignmentRole)
        return int((section == EmployeeColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}
