/*
 * Works out the report's totals, monthly bars, rankings and follow-up list in one pass over the
 * work orders. Customers and vehicles are indexed by id first, so that each order finds its names
 * quickly. Money is added up in whole cents and turned back into dollars only at the end, which
 * keeps rounding errors from piling up. The pass also notes each vehicle's latest completed visit,
 * from which the overdue ones are then picked and sorted.
 */
#include "admin/reportfigures.h"

#include "records/display.h"
#include "records/format.h"
#include "records/money.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

const QString kCompleted = QStringLiteral("completed");

// A month as one number, so that "n months back" is a subtraction.
int monthIndex(const QDate& date)
{
    // January 2026 is 24312; one less is 24311, which monthStart turns back into December 2025,
    // with no special case at the turn of the year.
    return date.year() * 12 + date.month() - 1;
}

QDate monthStart(int index)
{
    return QDate(index / 12, index % 12 + 1, 1);
}

// The instant in `zone`; a time sent without an offset is a wall-clock time there.
std::optional<QDateTime> inZone(const std::optional<QString>& text, const QTimeZone& zone)
{
    // A time with an offset keeps its instant and may change its day: 02:00 UTC on 1 August is
    // still 31 July in New York and counts for July. A time without one keeps its clock reading
    // and only gains the zone.
    const std::optional<QDateTime> parsed = parseDate(text);
    if (!parsed)
        return std::nullopt;
    if (parsed->timeSpec() == Qt::LocalTime)
        return QDateTime(parsed->date(), parsed->time(), zone);
    return parsed->toTimeZone(zone);
}

// Groups in the order their first order comes, then by total, largest first; the sort is
// stable, so equal totals keep that order.
class Grouping {
public:
    void add(const QString& name, qint64 cents)
    {
        // Orders without a name share one group under the dash.
        const QString key = name.isEmpty() ? QStringLiteral("—") : name;
        auto it = m_index.constFind(key);
        if (it == m_index.constEnd()) {
            it = m_index.insert(key, m_groups.size());
            m_groups.append({key, 0, 0});
        }
        Group& group = m_groups[*it];
        group.count += 1;
        group.cents = addCents(group.cents, cents);
    }
    // Sorting moves the groups and leaves the positions in m_index stale, so this may only be
    // called on a Grouping that is given up: hence the && and the std::move at the calls. A
    // negative limit returns all groups; a limit of 8 with 5 groups returns 5.
    QList<RevenueGroup> ranked(qsizetype limit = -1) &&
    {
        std::stable_sort(m_groups.begin(), m_groups.end(),
                         [](const Group& a, const Group& b) { return a.cents > b.cents; });
        QList<RevenueGroup> out;
        const qsizetype n = limit < 0 ? m_groups.size() : std::min(limit, m_groups.size());
        out.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            out.append({m_groups.at(i).name, m_groups.at(i).count, fromCents(m_groups.at(i).cents)});
        return out;
    }

private:
    struct Group {
        QString name;
        int count = 0;
        qint64 cents = 0;
    };
    // Maps a name to its position in m_groups. Positions hold while orders are added, since groups
    // are only appended.
    QHash<QString, qsizetype> m_index;
    QList<Group> m_groups;
};

// The order points into the source list, so a LastVisit must not outlive reportFigures; the
// results copy what they need from it.
struct LastVisit {
    const WorkOrder* order = nullptr;
    QDateTime at;
};

} // namespace

QDate followUpCutoffDay(const QDate& today, int months)
{
    // Counting days from the first of the month gives the roll-over; QDate::addMonths would stop
    // at the month's last day instead. 18 December less 6 months is 1 June plus 17 days, 18 June.
    const QDate first = monthStart(monthIndex(today) - months);
    return first.addDays(today.day() - 1);
}

ReportFigures reportFigures(const ReportSources& sources, const ReportSettings& settings, const QDateTime& now)
{
    const QTimeZone zone = now.timeZone();
    const QDate today = now.toTimeZone(zone).date();
    const int thisMonth = monthIndex(today);
    // At least one month, so monthCents has a slot for the current month. The period includes that
    // month: 6 in December starts in July.
    const int period = std::max(1, settings.periodMonths);
    const int firstMonth = thisMonth - (period - 1);

    QHash<qint64, const Customer*> customers;
    customers.reserve(sources.customers.size());
    // The first record with an id wins, as in customerById.
    for (const Customer& customer : sources.customers) {
        if (!customers.contains(customer.id))
            customers.insert(customer.id, &customer);
    }
    QHash<qint64, const Vehicle*> vehicles;
    vehicles.reserve(sources.vehicles.size());
    for (const Vehicle& vehicle : sources.vehicles) {
        if (!vehicles.contains(vehicle.id))
            vehicles.insert(vehicle.id, &vehicle);
    }
    const auto vehicleOf = [&](const WorkOrder& order) -> const Vehicle* {
        return order.vehicle_id ? vehicles.value(*order.vehicle_id, nullptr) : nullptr;
    };
    const auto customerOf = [&](const WorkOrder& order, const Vehicle* vehicle) -> const Customer* {
        // The vehicle's present owner goes before the customer on the order. The order's own id is
        // used only when the vehicle is unknown or has no owner.
        const std::optional<qint64> id = vehicle && vehicle->customer_id ? vehicle->customer_id : order.customer_id;
        return id ? customers.value(*id, nullptr) : nullptr;
    };
    // The customer record's name is preferred; the name kept on the order stands in when no record
    // is found.
    const auto customerNameOf = [&](const WorkOrder& order, const Vehicle* vehicle) {
        if (const Customer* customer = customerOf(order, vehicle))
            return customerName(customer);
        return order.customer_name.value_or(QString());
    };

    ReportFigures f;
    qint64 revenue = 0, thisMonthRevenue = 0, unpaid = 0, periodRevenue = 0, laborBilled = 0;
    QList<qint64> monthCents(period, 0);
    Grouping byCustomer;
    Grouping byTechnician;
    QHash<qint64, LastVisit> lastVisits;
    QList<qint64> vehicleOrder; // first met first, so equal visits keep the state's order

    for (const WorkOrder& order : sources.workOrders) {
        ++f.allOrders;
        if (order.status == QLatin1String("open"))
            ++f.openOrders;
        else if (order.status == QLatin1String("in_progress"))
            ++f.inProgressOrders;
        // An overpaid order owes nothing; it does not make up for another's balance.
        unpaid = addCents(unpaid, std::max<qint64>(0, toCents(order.total) - toCents(order.amount_paid)));
        // The counts and unpaid balance above take in orders of any status; from here on only
        // completed ones count.
        if (order.status != kCompleted)
            continue;

        const qint64 cents = toCents(order.total);
        ++f.completedOrders;
        revenue = addCents(revenue, cents);
        const Vehicle* vehicle = vehicleOf(order);
        byCustomer.add(customerNameOf(order, vehicle), cents);
        byTechnician.add(order.technician_name.value_or(QStringLiteral("Unassigned")), cents);

        // Without a readable creation time the order stays in the overall, customer and technician
        // totals, but can't be placed in a month or count as a visit.
        const std::optional<QDateTime> created = inZone(order.created_at, zone);
        if (!created)
            continue;
        const int month = monthIndex(created->date());
        if (month == thisMonth) {
            ++f.thisMonthOrders;
            thisMonthRevenue = addCents(thisMonthRevenue, cents);
        }
        // Both bounds are needed: they keep the index below within monthCents, and an order dated
        // in a coming month out of the period.
        if (month >= firstMonth && month <= thisMonth) {
            monthCents[month - firstMonth] = addCents(monthCents[month - firstMonth], cents);
            ++f.periodOrders;
            periodRevenue = addCents(periodRevenue, cents);
            laborBilled = addCents(laborBilled, toCents(order.labor));
            // Hours come from the labor lines, while the money billed comes from the order's own
            // labor amount.
            for (const PartLine& line : order.parts_lines) {
                if (line.line_type == QLatin1String("labor"))
                    f.laborHours += line.quantity;
            }
        }
        if (order.vehicle_id) {
            auto it = lastVisits.find(*order.vehicle_id);
            if (it == lastVisits.end()) {
                lastVisits.insert(*order.vehicle_id, {&order, *created});
                // The vehicle is noted only on its first visit, so it appears once in the list. A
                // later visit replaces the stored one; an equally late one doesn't.
                vehicleOrder.append(*order.vehicle_id);
            } else if (*created > it->at) {
                *it = {&order, *created};
            }
        }
    }

    f.totalRevenue = fromCents(revenue);
    f.thisMonthRevenue = fromCents(thisMonthRevenue);
    f.averageTicket = f.completedOrders > 0 ? f.totalRevenue / f.completedOrders : 0;
    f.unpaidBalances = fromCents(unpaid);
    // Months without orders are added too, with a total of 0, so the chart has a slot for every
    // month of the period.
    for (int i = 0; i < period; ++i)
        f.months.append({monthStart(firstMonth + i), fromCents(monthCents.at(i))});
    f.topCustomers = std::move(byCustomer).ranked(ReportFigures::kTopCustomers);
    f.technicians = std::move(byTechnician).ranked();

    f.periodRevenue = fromCents(periodRevenue);
    f.averageRepairOrder = f.periodOrders > 0 ? f.periodRevenue / f.periodOrders : 0;
    f.laborBilled = fromCents(laborBilled);
    if (f.laborHours > 0)
        f.effectiveLaborRate = f.laborBilled / f.laborHours;

    // The cutoff is the start of its day. With 18 June, a visit on 17 June at 23:59 is overdue and
    // one on 18 June at 08:00 is not.
    const QDateTime cutoff(followUpCutoffDay(today, settings.followUpMonths), QTime(0, 0), zone);
    QList<LastVisit> overdue;
    // Walks the noted order, because a QHash gives its entries in no fixed order and equal visits
    // would change places between runs.
    for (qint64 vehicleId : std::as_const(vehicleOrder)) {
        const LastVisit visit = lastVisits.value(vehicleId);
        if (visit.at < cutoff)
            overdue.append(visit);
    }
    std::stable_sort(overdue.begin(), overdue.end(), [](const LastVisit& a, const LastVisit& b) { return a.at < b.at; });
    f.followUps.reserve(overdue.size());
    for (const LastVisit& visit : std::as_const(overdue)) {
        const WorkOrder& order = *visit.order;
        const Vehicle* vehicle = vehicleOf(order);
        const Customer* customer = customerOf(order, vehicle);
        // A phone of nothing but spaces counts as missing and gives way to the one on the order.
        // The trimming is for the test only; the number is passed on as stored.
        const QString phone = customer && customer->phone && !customer->phone->trimmed().isEmpty()
            ? *customer->phone
            : order.customer_phone.value_or(QString());
        // The vehicle id can be read without a check: only orders that have one were entered in
        // lastVisits.
        f.followUps.append({*order.vehicle_id, customerNameOf(order, vehicle), orderVehicleTitle(order, vehicle), phone,
                            order.created_at.value_or(QString())});
    }
    return f;
}

QString wholeDollars(double amount)
{
    // Rounded to the nearest dollar, halves away from zero: 12479.5 becomes $12,480.
    return QStringLiteral("$") + QLocale(QLocale::English, QLocale::UnitedStates).toString(std::round(amount), 'f', 0);
}

QString approvalRate(double approved, double declined)
{
    const double decided = approved + declined;
    // Returns before the division when nothing was decided. 3 approved and 1 declined give 75%.
    if (decided <= 0)
        return QStringLiteral("—");
    return QStringLiteral("%1%").arg(std::lround(approved / decided * 100));
}
