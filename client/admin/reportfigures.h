#pragma once

#include "records/customer.h"
#include "records/recordlist.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The figures of the Reports screen, worked out from the local copy alone. Pure and
// thread-safe: the screen runs them on a worker over a snapshot of the lists.

struct ReportSources {
    RecordList<WorkOrder> workOrders;
    RecordList<Customer> customers;
    RecordList<Vehicle> vehicles;
};

struct ReportSettings {
    int periodMonths = 6;   // 3, 6 or 12: monthly bars and the period figures
    int followUpMonths = 6; // 3, 6 or 12: how long since the last visit
    bool operator==(const ReportSettings&) const = default;
};

struct MonthTotal {
    QDate month; // its first day
    double total = 0;
    bool operator==(const MonthTotal&) const = default;
};

// A group of completed orders: by customer name or by technician.
struct RevenueGroup {
    QString name;
    int count = 0;
    double total = 0;
    bool operator==(const RevenueGroup&) const = default;
};

// A vehicle whose last completed visit is older than the follow-up cutoff.
struct FollowUp {
    qint64 vehicleId = 0;
    QString customer;
    QString vehicle;
    QString phone;
    QString lastVisit; // the order's created_at as sent, for formatDate
    bool operator==(const FollowUp&) const = default;
};

struct ReportFigures {
    static constexpr int kTopCustomers = 8;

    double totalRevenue = 0;
    int completedOrders = 0;
    double thisMonthRevenue = 0;
    int thisMonthOrders = 0;
    double averageTicket = 0;
    double unpaidBalances = 0;
    int allOrders = 0;
    int openOrders = 0;
    int inProgressOrders = 0;

    QList<MonthTotal> months; // oldest first, the current month last
    QList<RevenueGroup> topCustomers;
    QList<RevenueGroup> technicians;
    QList<FollowUp> followUps; // oldest visit first

    // The completed orders created in the months of the period.
    int periodOrders = 0;
    double periodRevenue = 0;
    double averageRepairOrder = 0; // 0 without orders
    double laborBilled = 0;
    double laborHours = 0;
    std::optional<double> effectiveLaborRate; // none without billed hours

    bool operator==(const ReportFigures&) const = default;
};

// The follow-up cutoff's day: today's day of the month, `months` months back; a day the
// earlier month lacks rolls over into the next one (31 May less 3 months is 3 March).
QDate followUpCutoffDay(const QDate& today, int months);

// Every figure as of `now`, whose time zone is the one months and midnights are taken in.
// Times sent without an offset are read as wall-clock times of that zone.
ReportFigures reportFigures(const ReportSources& sources, const ReportSettings& settings, const QDateTime& now);

// "$12,480": a bar's label, whole dollars with grouping.
QString wholeDollars(double amount);
// A technician's approved share of decided items, "75%", or "—" when nothing was decided.
QString approvalRate(double approved, double declined);
