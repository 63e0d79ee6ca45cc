/*
 * Builds the four table models of the reports page and sizes their tables. Each model is a list of
 * columns, where a function turns a row into its text, followed by optional settings such as width
 * and alignment. The models start without rows: the page fills them with setRows and then calls
 * fitRows, which has to be repeated after every change in the number of rows.
 */
#include "admin/reporttables.h"

#include "core/theme.h"
#include "core/widgets/sortabletable.h"
#include "records/format.h"

#include <QHeaderView>
#include <QScrollBar>

namespace {

constexpr Qt::Alignment kRight = Qt::AlignRight;

// Answers the text colour role alone and gives an empty QVariant for other roles, which leaves
// them unset. The colour is captured by value because the column keeps this function after the
// call returns.
TableColumn<TechnicianStats>::Extra coloured(const QColor& colour)
{
    return [colour](const TechnicianStats&, int role) { return role == Qt::ForegroundRole ? QVariant(colour) : QVariant(); };
}

QString count(double value)
{
    return formatNumber(value, 0);
}

} // namespace

RowTableModel<RevenueGroup>* topCustomersModel(QObject* parent)
{
    return new RowTableModel<RevenueGroup>(
        {{QStringLiteral("Customer"), [](const RevenueGroup& g) { return g.name; }},
         {QStringLiteral("Orders"), [](const RevenueGroup& g) { return QStringLiteral("%1 orders").arg(g.count); },
          nullptr, 110, kRight},
         {QStringLiteral("Revenue"), [](const RevenueGroup& g) { return formatMoney(g.total); }, nullptr, 120, kRight}},
        parent);
}

RowTableModel<RevenueGroup>* techniciansModel(QObject* parent)
{
    return new RowTableModel<RevenueGroup>(
        {{QStringLiteral("Technician"), [](const RevenueGroup& g) { return g.name; }},
         {QStringLiteral("Done"), [](const RevenueGroup& g) { return QStringLiteral("%1 done").arg(g.count); }, nullptr,
          110, kRight},
         {QStringLiteral("Revenue"), [](const RevenueGroup& g) { return formatMoney(g.total); }, nullptr, 120, kRight}},
        parent);
}

// The columns must stay in the order of InspectionColumn, since the page picks the technician
// column by that index.
RowTableModel<TechnicianStats>* inspectionsModel(QObject* parent)
{
    using Row = TechnicianStats;
    return new RowTableModel<Row>(
        {{QStringLiteral("Technician"), [](const Row& r) { return r.technician_name; }},
         {QStringLiteral("Done"), [](const Row& r) { return count(r.inspections_completed); }, nullptr, 80, kRight},
         {QStringLiteral("Red"), [](const Row& r) { return count(r.red_items); }, nullptr, 80, kRight,
          coloured(Theme::red)},
         {QStringLiteral("Yellow"), [](const Row& r) { return count(r.yellow_items); }, nullptr, 80, kRight,
          coloured(Theme::yellow)},
         {QStringLiteral("Recommended"), [](const Row& r) { return formatMoney(r.recommended_total); }, nullptr, 130,
          kRight},
         {QStringLiteral("Approved"), [](const Row& r) { return formatMoney(r.approved_total); }, nullptr, 120, kRight,
          coloured(Theme::green)},
         {QStringLiteral("Declined"), [](const Row& r) { return formatMoney(r.declined_total); }, nullptr, 120, kRight,
          coloured(Theme::red)},
         {QStringLiteral("Approval"), [](const Row& r) { return approvalRate(r.approved_count, r.declined_count); },
          nullptr, 100, kRight}},
        parent);
}

RowTableModel<FollowUp>* followUpsModel(QObject* parent)
{
    auto* model = new RowTableModel<FollowUp>(
        {{QStringLiteral("Customer"), [](const FollowUp& f) { return f.customer; }},
         {QStringLiteral("Vehicle"), [](const FollowUp& f) { return f.vehicle; }},
         {QStringLiteral("Phone"), [](const FollowUp& f) { return f.phone; }, nullptr, 150},
         {QStringLiteral("Last visit"),
          [](const FollowUp& f) { return QStringLiteral("Last visit ") + formatDate(f.lastVisit); }, nullptr, 190,
          kRight}},
        parent);
    // One row per vehicle: a refresh moves rows instead of rebuilding the list.
    model->setIdentity([](const FollowUp& f) { return f.vehicleId; });
    return model;
}

// Fixes the height at header, rows, scroll bar and frame. With 25 rows, a maximum of 12, rows of
// 30, a header of 28, a scroll bar of 14 and a frame of 1, that is 28 + 360 + 14 + 2 = 404.
void fitRows(SortableTable* table, int maxRows)
{
    // Without a source model the count is 0, which leaves just the header, scroll bar and frame.
    const int rows = std::min(table->sourceModel() ? table->sourceModel()->rowCount() : 0, maxRows);
    const int header = table->horizontalHeader()->isHidden() ? 0 : table->horizontalHeader()->sizeHint().height();
    // Reserved whether or not the bar is showing, so that it does not cover the last row when it
    // appears.
    const int scrollBar = table->horizontalScrollBar()->sizeHint().height();
    table->setFixedHeight(header + rows * table->verticalHeader()->defaultSectionSize() + scrollBar
                          + 2 * table->frameWidth());
}
