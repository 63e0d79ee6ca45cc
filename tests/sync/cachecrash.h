#pragma once
// What the cache crash test's victim does to its records, one generation at a time, so the test
// can tell a consistent snapshot from a torn one: in generation g every "marked" customer's phone
// reads "g<g>", lastRefresh reads g, and the work orders marked are exactly the last kWindow
// generations' (ids kOrderBase + 1 .. kOrderBase + g).

#include "core/appstate.h"

#include <algorithm>

namespace cachecrash {

constexpr int kMarkedCustomers = 4000;
constexpr qint64 kCustomerBase = 1'000'000;
constexpr qint64 kOrderBase = 2'000'000;
constexpr int kWindow = 30;

inline QString phoneOf(int generation)
{
    return QStringLiteral("g%1").arg(generation);
}

inline int generationOf(const AppState& state)
{
    return state.lastRefresh ? state.lastRefresh->toInt() : 0;
}

inline bool isMarkedOrder(qint64 id)
{
    return id > kOrderBase && id <= kOrderBase + 1'000'000;
}

// The state of generation `g` from that of generation g - 1 (or none: 0).
inline void advance(AppState& s, int g)
{
    QList<Customer> customers;
    customers.reserve(s.customers.size() + kMarkedCustomers);
    int marked = 0;
    for (Customer c : s.customers) {
        if (c.id > kCustomerBase && c.id <= kCustomerBase + kMarkedCustomers) {
            c.phone = phoneOf(g);
            ++marked;
        }
        customers.append(c);
    }
    for (int i = marked; i < kMarkedCustomers; ++i) {
        Customer c;
        c.id = kCustomerBase + 1 + i;
        c.first_name = QStringLiteral("Marked");
        c.last_name = QString::number(i);
        c.phone = phoneOf(g);
        customers.append(c);
    }
    s.customers = customers;
    QList<WorkOrder> orders = s.workOrders.toList();
    orders.removeIf([g](const WorkOrder& o) { return isMarkedOrder(o.id) && o.id <= kOrderBase + g - kWindow; });
    WorkOrder order;
    order.id = kOrderBase + g;
    order.complaint = QStringLiteral("generation %1").arg(g);
    orders.prepend(order);
    s.workOrders = orders;
    s.lastRefresh = QString::number(g);
}

} // namespace cachecrash
