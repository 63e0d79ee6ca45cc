// The client's normalisers, which turn whatever the server sends into records, and what the
// client does next with those records: keeps them in its cache (toJson / fromJson), adds up
// their money and shows them.
// Input: one JSON document, given whole to every normaliser, and item by item when a list.
#include "fuzzcheck.h"

#include "records/audit.h"
#include "records/checklist.h"
#include "records/customer.h"
#include "records/declined.h"
#include "records/display.h"
#include "records/employee.h"
#include "records/format.h"
#include "records/inspection.h"
#include "records/inventory.h"
#include "records/job.h"
#include "records/labels.h"
#include "records/library.h"
#include "records/list.h"
#include "records/media.h"
#include "records/money.h"
#include "records/payment.h"
#include "records/reports.h"
#include "records/shop.h"
#include "records/vehicle.h"
#include "records/workorder.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// The clock is fixed so that formatRelative works from the same moment whenever an input is
// replayed.
const QDateTime kNow = QDateTime(QDate(2025, 3, 5), QTime(15, 7), QTimeZone::utc());

// The cache keeps a record as toJson writes it; reading it back must give the same record.
template<class T>
T cached(const T& record)
{
    // Every T goes through toJson and fromJson, but only types with an operator== are compared
    // afterwards; for the others this shows no more than that both conversions get through.
    const T back = T::fromJson(record.toJson());
    if constexpr (std::equality_comparable<T>)
        FUZZ_CHECK(back == record, "a record changes on its way through the cache");
    return back;
}

// Every normaliser on the value, and on each item when it is a list.
template<class T>
QList<T> each(const QJsonValue& value, T (*norm)(const QJsonValue&))
{
    // The value itself is normalised too, even when it is a list, so each normaliser also meets
    // JSON of a shape it does not expect. The returned list therefore holds at least one record.
    QList<T> records = normList(value, norm);
    records.append(norm(value));
    for (const T& r : std::as_const(records))
        cached(r);
    return records;
}

void shown(const std::optional<QString>& date)
{
    // parseDate and formatDate must agree on what is a date: text that one can read has to give a
    // non-empty day from the other, and absent or unreadable text an empty one. The two calls
    // after the check are run only to see that they cope with the same text.
    const std::optional<QDateTime> parsed = parseDate(date);
    const QString day = formatDate(date);
    FUZZ_CHECK(parsed.has_value() == !day.isEmpty(), "a readable date shown as nothing, or the reverse");
    formatDateTime(date);
    formatRelative(date, kNow);
}

void checkAmount(double dollars)
{
    // NaN and both infinities stop here, before they reach formatMoney.
    FUZZ_CHECK(std::isfinite(dollars), "an amount that is not finite");
    formatMoney(dollars);
}

void workOrders(const QJsonValue& value)
{
    for (const WorkOrder& order : each(value, normWorkOrder)) {
        FUZZ_CHECK(workOrderStatuses().contains(order.status), "a status the client does not know");
        // The checks on parts, total and balance look at the order recalcTotals returns, not at
        // the totals as they came in the input.
        const WorkOrder totalled = recalcTotals(order);
        checkAmount(totalled.parts);
        checkAmount(totalled.total);
        // Sums are kept in whole cents, which must not wrap round past the largest one.
        const bool noneNegative = order.labor >= 0
            && std::all_of(order.parts_lines.begin(), order.parts_lines.end(), [](const PartLine& l) { return lineTotal(l) >= 0; });
        // A negative labor amount or line may rightly pull a total below zero, so the sign is
        // checked only when there is none.
        if (noneNegative)
            FUZZ_CHECK(totalled.parts >= 0 && totalled.total >= 0, "a total of amounts none of them negative came out negative");
        const double due = balanceDue(totalled);
        checkAmount(due);
        // Unlike the totals, the balance has no exception: it may not be negative even when some
        // of the order's lines are.
        FUZZ_CHECK(due >= 0, "a negative balance");
        checkAmount(laborLinesTotal(order.parts_lines));
        for (const PartLine& line : order.parts_lines) {
            FUZZ_CHECK(!line.key.isEmpty(), "a line without a key");
            checkAmount(lineTotal(line));
        }
        displayNumber(order);
        orderVehicleTitle(order, nullptr);
        // The null vehicle above and this lookup that finds nobody cover an order whose vehicle
        // and customer are not at hand.
        orderCustomerName(order, nullptr, [](qint64) { return nullptr; });
        statusLabel(order.status);
        shown(order.created_at);
        formatNumber(order.mileage);
        workOrderBody(order);
        if (order.recall_check)
            shown(order.recall_check->checked_at);
    }
}

void inspections(const QJsonValue& value)
{
    // normInspection may return nothing, which does not fit each(), so the value and its items are
    // gathered by hand and sent through the cache below.
    QList<Inspection> all;
    if (const auto one = normInspection(value))
        all.append(*one);
    // toArray gives an empty array for a value that is not a list, so an object is normalised only
    // once, above.
    for (const QJsonValue& item : value.toArray()) {
        if (const auto one = normInspection(item))
            all.append(*one);
    }
    for (const Inspection& inspection : std::as_const(all)) {
        cached(inspection);
        const ConditionCounts counts = conditionCounts(inspection);
        // A result may count under one colour at most: 3 green and 2 red out of 4 results would
        // fail. The sum may fall short, since a result can have no condition.
        FUZZ_CHECK(counts.green + counts.yellow + counts.red <= inspection.results.size(), "more conditions counted than results");
        for (const InspectionResult& r : inspection.results) {
            FUZZ_CHECK(!r.result_key.isEmpty(), "a result without a key");
            FUZZ_CHECK(decisions().contains(r.decision), "a decision the client does not know");
            needsAttention(r);
            conditionLabel(r.condition.value_or(QString()));
            decisionLabel(r.decision);
        }
        inspectionBody(inspection);
    }
    // A new inspection from the checklist the value describes.
    const Inspection fresh = newInspection(each(value, normChecklistItem), 7);
    // The keys must be there even when the checklist items were normalised from JSON that
    // describes no checklist.
    for (const InspectionResult& r : fresh.results)
        FUZZ_CHECK(!r.result_key.isEmpty(), "a new result without a key");
}

void payments(const QJsonValue& value)
{
    const QList<Payment> list = each(value, normPayment);
    const double paid = sumMoney(list, &Payment::amount);
    checkAmount(paid);
    // Payments of 50 and -80 may well add up to -30, so the sign of the sum is checked only when
    // no payment is negative.
    if (std::all_of(list.begin(), list.end(), [](const Payment& p) { return p.amount >= 0; }))
        FUZZ_CHECK(paid >= 0, "a sum of payments none of them negative came out negative");
    for (const Payment& p : list) {
        FUZZ_CHECK(paymentMethods().contains(p.method), "a payment method the client does not know");
        FUZZ_CHECK(!p.payment_key.isEmpty(), "a payment without a key");
        paymentMethodLabel(p.method);
        shown(p.paid_at);
    }
    paymentsBody(list);
}

void jobs(const QJsonValue& value)
{
    for (const Job& job : each(value, normJob)) {
        checkAmount(jobPartsTotal(job));
        // The second argument comes from the input as well, so the total must stay finite whatever
        // number is found there.
        checkAmount(jobTotal(job, job.sort_order));
        jobBody(job);
    }
}

void people(const QJsonValue& value)
{
    for (const Customer& c : each(value, normCustomer)) {
        customerName(c);
        customerBody(c);
    }
    for (const Vehicle& v : each(value, normVehicle)) {
        vehicleTitle(v);
        vehicleBody(v);
        formatNumber(v.mileage);
    }
    for (const Employee& e : each(value, normEmployee))
        roleLabel(e.role.value_or(QString()));
    for (const TechnicianStats& t : each(value, normTechnicianStats))
        formatMoney(t.approved_total);
}

void everythingElse(const QJsonValue& value)
{
    for (const DeclinedItem& d : each(value, normDeclinedItem))
        shown(d.decided_at);
    for (const AuditEntry& a : each(value, normAudit))
        cached(a);
    each(value, normInventory);
    each(value, normJobPart);
    each(value, normTransmission);
    each(value, normTemplate);
    each(value, normLibrary);
    for (const LibraryEntry& e : each(value, normLibraryEntry))
        shown(e.updated_at);
    each(value, normPhoto);
    // Converting a double outside qint64's range is undefined behaviour, so the size is first held
    // within 1e15 either way, far inside the limit of about 9.2e18.
    for (const WorkOrderFile& f : each(value, normFile))
        formatBytes(qint64(std::clamp(f.size_bytes, -1e15, 1e15)));
    for (const Signature& s : each(value, normSignature))
        signatureLabel(s.kind);
    for (const Shop& s : each(value, normShop))
        shopContactLine(s);
    each(value, normRecall);
    // A recall check may be absent, so it makes its trip through the cache here instead of in
    // each().
    if (const auto check = normRecallCheck(value))
        cached(*check);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size), &error);
    // Text that Qt cannot parse ends the run quietly: it is no failure, as the normalisers only
    // take parsed JSON.
    if (error.error != QJsonParseError::NoError)
        return 0;
    const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    workOrders(value);
    inspections(value);
    payments(value);
    jobs(value);
    people(value);
    everythingElse(value);
    return 0;
}
