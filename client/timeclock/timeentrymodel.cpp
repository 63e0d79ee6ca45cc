/*
 * Answers a table view's questions about a list of time entries: texts for display, tooltips and
 * screen readers, plus custom roles that the list's delegate paints from. The texts come from the
 * shared time rules and are made on each request, so nothing has to be kept in step with the
 * entries. setEntries() replaces the whole list at once.
 */
#include "timeclock/timeentrymodel.h"

#include "timeclock/timerules.h"

TimeEntryModel::TimeEntryModel(bool withActions, QObject* parent)
    : QAbstractTableModel(parent)
    , m_withActions(withActions)
{
}

void TimeEntryModel::setEntries(QList<TimeEntry> entries, bool withNames)
{
    // The reset makes views discard their old indexes, and TimeEntryList takes its new height from
    // it. Both members change inside it, so no view sees new entries with the old name setting.
    beginResetModel();
    m_entries = std::move(entries);
    m_withNames = withNames;
    endResetModel();
}

int TimeEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TimeEntryModel::columnCount(const QModelIndex& parent) const
{
    // Fixed at construction, so a view can set up its columns once. A valid parent gets 0, as
    // table cells have no children.
    return parent.isValid() ? 0 : (m_withActions ? 4 : 2);
}

QVariant TimeEntryModel::data(const QModelIndex& index, int role) const
{
    // Also turns away rows and columns out of range, so at() below is in bounds and the action
    // cases are not reached in a two-column model.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TimeEntry& entry = m_entries.at(index.row());
    switch (index.column()) {
    case EntryColumn:
        switch (role) {
        case Qt::DisplayRole:
            return entryWhenText(entry, false);
        case NameRole:
            return m_withNames ? entry.employee_name : QString();
        case DetailRole:
            return entryDetailText(entry);
        case OpenRole:
            return entry.isOpen();
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return entrySpokenText(entry, m_withNames);
        default:
            return {};
        }
    case HoursColumn:
        switch (role) {
        case Qt::DisplayRole:
            return hoursText(entry.hours);
        case Qt::AccessibleTextRole:
            return QStringLiteral("Hours: ") + hoursText(entry.hours);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    case FixColumn:
    case DeleteColumn: {
        const bool fix = index.column() == FixColumn;
        const QString action = fix ? QStringLiteral("Fix") : QStringLiteral("Delete");
        switch (role) {
        // A name here is also what makes the delegate draw a button and accept clicks.
        case ActionRole:
            return fix ? QStringLiteral("pencil") : QStringLiteral("bin");
        case Qt::ToolTipRole:
            return action;
        case Qt::AccessibleTextRole:
            return action + QLatin1Char(' ') + entrySummaryText(entry);
        default:
            return {};
        }
    }
    default:
        return {};
    }
}
