/*
 * Turns work order records into list rows and, after a change of the state, finds which rows can
 * be kept. Each builder goes through a RecordLookup, which indexes vehicles and customers by id
 * and points into their lists, so those lists must outlive it. Three ways of updating stand side
 * by side: splicedListRows takes one run of orders put in or taken out, changedListRows takes
 * changed records under an unchanged order of ids, and both return none when the change is of
 * another kind. The three-argument workOrderListRows takes any change and gives the whole list,
 * copying old rows where it can.
 */
#include "workorders/workorderlistrow.h"

#include "core/appstate.h"
#include "records/display.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <limits>

RecordLookup::RecordLookup(const AppState& state) : RecordLookup(state.vehicles, state.customers) {}

RecordLookup::RecordLookup(const RecordList<Vehicle>& vehicles, const RecordList<Customer>& customers)
{
    m_vehicles.reserve(vehicles.size());
    for (const Vehicle& vehicle : vehicles) {
        // QHash::insert would replace an earlier entry, so the check is what makes the first of
        // two records with one id win. changedIds follows the same rule.
        if (!m_vehicles.contains(vehicle.id))
            m_vehicles.insert(vehicle.id, &vehicle);
    }
    m_customers.reserve(customers.size());
    for (const Customer& customer : customers) {
        if (!m_customers.contains(customer.id))
            m_customers.insert(customer.id, &customer);
    }
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // January and February count as the last months of the year before, so a leap day falls at the
    // very end of a year and needs no special case.
    y -= m <= 2;
    // Division rounds toward zero, so a negative year is lowered by 399 first to land in the era
    // below: -1 gives era -1, not 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 2025-03-04 the era is 5, the year of the era 25, the day of the year 3 and the day of
    // the era 9134: 730485 + 9134 - 719468 = 20151.
    return era * 146097 + qint64(doe) - 719468;
}

// "2025-03-04T15:00:00Z" or with milliseconds, as the server writes its times; none otherwise.
std::optional<qint64> utcMilliseconds(QStringView t)
{
    // Gives -1 as soon as a character is not an ASCII digit. The caller finds a bad field by
    // taking the smallest of all the values.
    const auto digits = [&t](qsizetype at, qsizetype count) -> int {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    // The size is tested first, which keeps the fixed positions after it within the text.
    if (t.size() < 20 || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' || t[16] != u':'
        || t.back() != u'Z')
        return std::nullopt;
    int ms = 0;
    if (t.size() == 24 && t[19] == u'.')
        ms = digits(20, 3);
    else if (t.size() != 20)
        return std::nullopt;
    const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
              s = digits(17, 2);
    if (std::min({y, mo, d, h, mi, s, ms}) < 0 || mo < 1 || mo > 12 || d < 1 || d > 31)
        return std::nullopt;
    // The day count is 64 bits wide and carries the whole sum with it. 2025-03-04T15:00:00Z is day
    // 20151, hour 483639, minute 29018340, so 1741100400000.
    return ((daysFromCivil(y, unsigned(mo), unsigned(d)) * 24 + h) * 60 + mi) * 60'000 + s * 1000 + ms;
}

} // namespace

qint64 timeSortKey(const std::optional<QString>& iso)
{
    if (!iso || iso->isEmpty())
        return std::numeric_limits<qint64>::min();
    // The fixed layout is tried first because it needs no QDateTime. Other ISO forms, such as one
    // with an offset, fall through to Qt's parser.
    if (const std::optional<qint64> fast = utcMilliseconds(*iso))
        return *fast;
    const QDateTime time = QDateTime::fromString(*iso, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

const Vehicle* RecordLookup::vehicle(std::optional<qint64> id) const
{
    return id ? m_vehicles.value(*id, nullptr) : nullptr;
}

const Customer* RecordLookup::customer(qint64 id) const
{
    return m_customers.value(id, nullptr);
}

QString RecordLookup::vehicleTitle(const WorkOrder& order, const Vehicle* vehicle) const
{
    // Without a vehicle the title comes from the order itself, so it must not be kept for other
    // orders.
    if (!vehicle)
        return orderVehicleTitle(order, nullptr);
    // Keyed by the record's address, so the title made for the first order is handed to each later
    // order of that vehicle. Filling this cache in a const method means that one lookup must not
    // be used by two threads at once.
    auto it = m_titles.constFind(vehicle);
    if (it == m_titles.cend())
        it = m_titles.insert(vehicle, orderVehicleTitle(order, vehicle));
    return *it;
}

QString RecordLookup::customerName(const WorkOrder& order, const Vehicle* vehicle) const
{
    // A vehicle that was found decides the customer; the order's own customer counts only when
    // there is none. The update functions below repeat this choice and must change together with
    // it.
    const std::optional<qint64> id = vehicle ? vehicle->customer_id : order.customer_id;
    const Customer* customer = id ? this->customer(*id) : nullptr;
    if (!customer)
        return orderCustomerName(order, vehicle, {});
    auto it = m_names.constFind(customer);
    // The customer is already found, so the callback returns it whatever id it is asked for.
    if (it == m_names.cend())
        it = m_names.insert(customer, orderCustomerName(order, vehicle, [customer](qint64) { return customer; }));
    return *it;
}

QString WorkOrderListRow::searchText() const
{
    return QStringList{number, vehicle, customer, vin.value_or(QString()), complaint, technician}
        .join(QLatin1Char(' '))
        .toLower();
}

WorkOrderListRow workOrderListRow(const WorkOrder& order, const RecordLookup& lookup)
{
    const Vehicle* vehicle = lookup.vehicle(order.vehicle_id);
    WorkOrderListRow row;
    row.id = order.id;
    row.order_number = order.order_number;
    row.created_at = order.created_at;
    row.createdKey = timeSortKey(order.created_at);
    row.number = displayNumber(order);
    row.vehicle = lookup.vehicleTitle(order, vehicle);
    row.customer = lookup.customerName(order, vehicle);
    row.complaint = order.complaint.value_or(QString());
    row.technician = order.technician_name.value_or(QString());
    row.total = order.total;
    row.status = order.status;
    row.vin = order.vin;
    return row;
}

QList<WorkOrderListRow> workOrderListRows(const AppState& state)
{
    return workOrderListRows(WorkOrderListSources{state.workOrders, state.vehicles, state.customers});
}

QList<WorkOrderListRow> workOrderListRows(const WorkOrderListSources& sources)
{
    // The lookup lives only for this call. The rows hold texts of their own and keep no pointer
    // into the sources.
    const RecordLookup lookup(sources.vehicles, sources.customers);
    QList<WorkOrderListRow> rows;
    rows.reserve(sources.workOrders.size());
    for (const WorkOrder& order : sources.workOrders)
        rows.append(workOrderListRow(order, lookup));
    return rows;
}

namespace {

// The ids whose first record (the one a RecordLookup finds) differs between the lists, or is
// in one list only. May name more ids than that, never fewer.
template <typename Record>
QSet<qint64> changedIds(const RecordList<Record>& before, const RecordList<Record>& after)
{
    QSet<qint64> changed;
    // Lists that still share their data cannot differ, so the usual save of a work order costs
    // nothing for vehicles and customers.
    if (before.isSharedWith(after))
        return changed;
    // With the same ids in the same places the records are compared pairwise, without building
    // hashes. If id 7 occurs twice and only the second record changed, 7 is still named, which
    // costs a needless rebuild but never leaves a stale row.
    if (before.size() == after.size()) {
        bool aligned = true;
        for (qsizetype i = 0; aligned && i < before.size(); ++i)
            aligned = before.at(i).id == after.at(i).id;
        if (aligned) {
            for (qsizetype i = 0; i < before.size(); ++i) {
                if (!before.equalAt(i, after, i))
                    changed.insert(after.at(i).id);
            }
            return changed;
        }
    }
    auto firstById = [](const RecordList<Record>& records) {
        QHash<qint64, const Record*> byId;
        byId.reserve(records.size());
        for (const Record& record : records)
            if (!byId.contains(record.id))
                byId.insert(record.id, &record);
        return byId;
    };
    const QHash<qint64, const Record*> was = firstById(before);
    const QHash<qint64, const Record*> is = firstById(after);
    for (auto it = is.cbegin(); it != is.cend(); ++it) {
        const Record* old = was.value(it.key(), nullptr);
        if (!old || !(*old == *it.value()))
            changed.insert(it.key());
    }
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        if (!is.contains(it.key()))
            changed.insert(it.key());
    }
    return changed;
}

} // namespace

std::optional<QList<std::pair<qsizetype, WorkOrderListRow>>>
changedListRows(const AppState& state, const WorkOrderListSources& before, const QList<WorkOrderListRow>& rows)
{
    const qsizetype count = state.workOrders.size();
    // Rows are matched by index from here on, so all three lists must have the same length.
    if (before.workOrders.size() != count || rows.size() != count)
        return std::nullopt;
    for (qsizetype i = 0; i < count; ++i) {
        if (!state.workOrders.sameElement(i, before.workOrders, i) && state.workOrders.at(i).id != before.workOrders.at(i).id)
            return std::nullopt;
    }
    const QSet<qint64> vehicles = changedIds(before.vehicles, state.vehicles);
    const QSet<qint64> customers = changedIds(before.customers, state.customers);
    // Built on first need, since indexing all vehicles and customers is wasted when no row has to
    // be made.
    std::optional<RecordLookup> lookup;
    QList<std::pair<qsizetype, WorkOrderListRow>> changed;
    for (qsizetype i = 0; i < count; ++i) {
        const WorkOrder& order = state.workOrders.at(i);
        bool same = state.workOrders.equalAt(i, before.workOrders, i)
            && !(order.vehicle_id && vehicles.contains(*order.vehicle_id));
        // Reached only if the order and its vehicle are unchanged, so the owner found in the new
        // state is also the one the old row was made with.
        if (same && !customers.isEmpty()) {
            if (!lookup)
                lookup.emplace(state);
            const Vehicle* vehicle = lookup->vehicle(order.vehicle_id);
            const std::optional<qint64> customer = vehicle ? vehicle->customer_id : order.customer_id;
            same = !(customer && customers.contains(*customer));
        }
        if (same)
            continue;
        if (!lookup)
            lookup.emplace(state);
        WorkOrderListRow row = workOrderListRow(order, *lookup);
        // A record can change in a field that no row shows; comparing the rows keeps such a change
        // out of the result.
        if (!(row == rows.at(i)))
            changed.append({i, std::move(row)});
    }
    return changed;
}

std::optional<ListRowsSplice> splicedListRows(const AppState& state, const WorkOrderListSources& before)
{
    const RecordList<WorkOrder>& now = state.workOrders;
    const RecordList<WorkOrder>& was = before.workOrders;
    // Rows that stay are not looked at again, so they must have been made with these same vehicles
    // and customers. Equal sizes cannot come from a pure insertion or removal.
    if (!state.vehicles.isSharedWith(before.vehicles) || !state.customers.isSharedWith(before.customers)
        || now.size() == was.size())
        return std::nullopt;
    qsizetype head = 0;
    while (head < now.size() && head < was.size() && now.sameElement(head, was, head))
        ++head;
    // The tail may only use what the head left over, so no element is counted twice. From A, B, C
    // to N, A, B, C the head is 0 and the tail 3: nothing removed, one added at 0.
    qsizetype tail = 0;
    while (tail < now.size() - head && tail < was.size() - head
           && now.sameElement(now.size() - 1 - tail, was, was.size() - 1 - tail))
        ++tail;
    const qsizetype removed = was.size() - head - tail;
    const qsizetype added = now.size() - head - tail;
    if (removed > 0 && added > 0)
        return std::nullopt;
    ListRowsSplice splice{head, removed, {}};
    if (added > 0) {
        const RecordLookup lookup(state);
        splice.inserted.reserve(added);
        for (qsizetype i = head; i < head + added; ++i)
            splice.inserted.append(workOrderListRow(now.at(i), lookup));
    }
    return splice;
}

QList<WorkOrderListRow> workOrderListRows(const AppState& state, const WorkOrderListSources& before,
                                          const QList<WorkOrderListRow>& rows)
{
    if (before.workOrders.size() != rows.size())
        return workOrderListRows(state);
    const QSet<qint64> vehicles = changedIds(before.vehicles, state.vehicles);
    const QSet<qint64> customers = changedIds(before.customers, state.customers);
    std::optional<RecordLookup> lookup;
    auto lookUp = [&lookup, &state]() -> const RecordLookup& {
        if (!lookup)
            lookup.emplace(state);
        return *lookup;
    };
    // A work order's old place: usually the same place; else found by id.
    std::optional<QHash<qint64, qsizetype>> places;
    // With one order added in front the shift is 1, so the order now at place 5 is looked for at
    // old place 4.
    const qsizetype shift = state.workOrders.size() - before.workOrders.size();
    auto oldPlace = [&before, &places, shift](qsizetype i, qint64 id) -> qsizetype {
        if (i < before.workOrders.size() && before.workOrders.at(i).id == id)
            return i;
        // Past work orders added or removed in front.
        if (const qsizetype j = i - shift; j >= 0 && j < before.workOrders.size() && before.workOrders.at(j).id == id)
            return j;
        // The index by id is made at most once per call, when both guesses have missed, as they do
        // for a new work order.
        if (!places) {
            places.emplace();
            places->reserve(before.workOrders.size());
            for (qsizetype j = 0; j < before.workOrders.size(); ++j)
                if (!places->contains(before.workOrders.at(j).id))
                    places->insert(before.workOrders.at(j).id, j);
        }
        return places->value(id, -1);
    };

    QList<WorkOrderListRow> result;
    result.reserve(state.workOrders.size());
    for (qsizetype i = 0; i < state.workOrders.size(); ++i) {
        const WorkOrder& order = state.workOrders.at(i);
        const qsizetype old = oldPlace(i, order.id);
        // An old place of -1 marks a new order and must be ruled out before the records are
        // compared.
        bool same = old >= 0 && state.workOrders.equalAt(i, before.workOrders, old)
            && !(order.vehicle_id && vehicles.contains(*order.vehicle_id));
        if (same && !customers.isEmpty()) {
            // The name comes from the vehicle's owner, else from the order's own customer.
            const Vehicle* vehicle = lookUp().vehicle(order.vehicle_id);
            const std::optional<qint64> customer = vehicle ? vehicle->customer_id : order.customer_id;
            same = !(customer && customers.contains(*customer));
        }
        result.append(same ? rows.at(old) : workOrderListRow(order, lookUp()));
    }
    return result;
}
