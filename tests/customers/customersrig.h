/*
 * Lets a test run the customer pages and form on the real state, cache and outbox classes, with a
 * local HTTP server in place of the back end. A test builds the rig first, loads records through
 * setRecords, hands services() to a page or dialog, then reads the outcome from the state, the
 * navigation or the server's list of calls. The free functions build records from just the fields
 * a test cares about, and read back what a table shows, either as rows or as one column's texts.
 */
#pragma once
// A client without a window for the customer and vehicle pages: a temporary store, the state,
// the outbox and navigation, with the API client pointed at an in-process HTTP server whose
// answers the test sets. Signed in without a token, so no sync pass ever runs and whatever a
// save queues stays in `pending` to be read.

#include "core/apiclient.h"
#include "core/kvstore.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/widgets/recordlistpage.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "customers/customerservices.h"
#include "records/display.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/outbox.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

struct ServerCall {
    QString path;  // with its query
    // Empty when the request carried no JSON object, as with a plain GET.
    QJsonObject body;
};

// Answers POST /vehicles/decode-vin, GET /inspections/declined and
// POST /inspections/results/{id}/resolve with what the test sets, and records every call.
struct FakeServer {
    // The route handlers capture this, so the object must stay where it was built. They read the
    // answer functions at each request, so a test can swap one while the server is already
    // listening.
    FakeServer()
    {
        server.route(QStringLiteral("/vehicles/decode-vin"), QHttpServerRequest::Method::Post,
                     [this](const QHttpServerRequest& request) { return answer(request, decodeAnswer); });
        server.route(QStringLiteral("/inspections/declined"), QHttpServerRequest::Method::Get,
                     [this](const QHttpServerRequest& request) { return answer(request, declinedAnswer); });
        server.route(QStringLiteral("/inspections/results/<arg>/resolve"), QHttpServerRequest::Method::Post,
                     [this](qint64, const QHttpServerRequest& request) { return answer(request, resolveAnswer); });
        // No port is named, so the system picks a free one and test programs running side by side
        // don't collide; address() depends on the number returned here.
        port = server.listen(QHostAddress::LocalHost);
    }

    // Records the call before it builds the reply, so a reply function already finds its own
    // request in calls. A query is put back behind the path, giving for example
    // /inspections/declined?a=1.
    QHttpServerResponse answer(const QHttpServerRequest& request, const std::function<QHttpServerResponse()>& reply)
    {
        QString path = request.url().path();
        if (request.url().hasQuery())
            path += QLatin1Char('?') + request.url().query();
        calls.append({path, QJsonDocument::fromJson(request.body()).object()});
        return reply();
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    QHttpServer server;
    quint16 port = 0;
    QList<ServerCall> calls;
    std::function<QHttpServerResponse()> decodeAnswer = [] { return QHttpServerResponse(QJsonObject()); };
    std::function<QHttpServerResponse()> declinedAnswer = [] { return QHttpServerResponse(QJsonArray()); };
    std::function<QHttpServerResponse()> resolveAnswer = [] { return QHttpServerResponse(QJsonObject{{"ok", true}}); };
};

// Member order matters: the objects behind the pointers use ones declared above them, and
// destruction runs in reverse, so outbox goes first and the store, the directory and the server
// outlast it.
struct CustomersRig {
    explicit CustomersRig(const QString& role = QStringLiteral("admin"))
    {
        keyValues = std::make_unique<KeyValueStore>(dir.path());
        // The endpoint is a callback that reads the store, not a fixed value, because the server's
        // address enters the state only at the end of this constructor.
        api = std::make_unique<ApiClient>(
            [this] { return ApiEndpoint{store.state().server, store.state().token}; }, &network);
        api->setTimeout(5000);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
        outbox = std::make_unique<Outbox>(store, *api, *keyValues, *cache, *loader);
        StatePatch p;
        p.server = fake.address();
        p.user = std::optional(SessionUser{1, QStringLiteral("Sam"), role});
        store.update(p);
    }
    ~CustomersRig()
    {
        // Both calls run while all members still exist: requests are aborted first, then the cache
        // is flushed with the store and the directory still in place.
        api->abortAll();
        cache->flush();
    }

    CustomerServices services() { return {store, *api, navigation, *outbox}; }
    const AppState& state() const { return store.state(); }

    // Replaces all three lists in one update, so a page never sees vehicles or orders without the
    // customers that came with them. Leaving out orders assigns an empty list.
    void setRecords(QList<Customer> customers, QList<Vehicle> vehicles, QList<WorkOrder> orders = {})
    {
        StatePatch p;
        p.workOrders = orders;
        p.customers = customers;
        p.vehicles = vehicles;
        store.update(p);
    }

    FakeServer fake;
    QTemporaryDir dir;
    StateStore store;
    QNetworkAccessManager network;
    Navigation navigation;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
    std::unique_ptr<Outbox> outbox;
};

inline Customer customer(qint64 id, const QString& first, const QString& last,
                         std::optional<QString> phone = std::nullopt, std::optional<QString> email = std::nullopt,
                         std::optional<QString> address = std::nullopt)
{
    Customer c;
    c.id = id;
    c.first_name = first;
    c.last_name = last;
    c.phone = phone;
    c.email = email;
    c.address = address;
    return c;
}

inline Vehicle vehicle(qint64 id, std::optional<qint64> owner, std::optional<qint64> year,
                       std::optional<QString> make, std::optional<QString> model = std::nullopt)
{
    Vehicle v;
    v.id = id;
    v.customer_id = owner;
    v.year = year;
    v.make = make;
    v.model = model;
    return v;
}

inline WorkOrder workOrder(qint64 id, std::optional<qint64> vehicleId, double total,
                           std::optional<qint64> customerId = std::nullopt, const QString& createdAt = {})
{
    WorkOrder w;
    w.id = id;
    w.vehicle_id = vehicleId;
    w.customer_id = customerId;
    w.total = total;
    // Without a date the field is left as the record's default, not set to an empty string.
    if (!createdAt.isEmpty())
        w.created_at = createdAt;
    return w;
}

// A column's display texts in the order the table shows them.
// The records a list page shows for its search, in the state's order.
template <typename Row>
QList<Row> shownRows(const RowListPage<Row>& page)
{
    // The proxy holds only the rows that pass the search, in sorted order. Each is mapped to its
    // source row, because the model is indexed that way, and sorting those numbers undoes the
    // table's order: proxy rows mapping to 2, 0 give records 0, 2.
    const TableSortProxy* proxy = page.table()->proxy();
    QList<int> sourceRows;
    for (int row = 0; row < proxy->rowCount(); ++row)
        sourceRows << proxy->mapToSource(proxy->index(row, 0)).row();
    std::sort(sourceRows.begin(), sourceRows.end());
    QList<Row> rows;
    for (int row : std::as_const(sourceRows))
        rows << page.model()->row(row);
    return rows;
}

// The order is that of the model passed in: a proxy gives the sorted and filtered view, a source
// model its own order.
inline QStringList shownColumn(const QAbstractItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}
