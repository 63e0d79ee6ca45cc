#pragma once

#include "database.h"
#include "httpfront.h"
#include "recalllookup.h"
#include "router.h"
#include "vindecoder.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>

class WorkerPool;

// What requests mean: routing, sign-in check, idempotent replays, one transaction per change,
// JSON error answers and one log line per request. Requests arrive on the HTTP front's threads
// and run on the worker pool, each worker with its own database connection; changes run one at a
// time, so a merge never reads a record another change is writing. Several processes may serve
// one PostgreSQL database: a database lock per shop orders their changes (see runChange).
class ApiServer : public QObject {
public:
    // db: this thread's connection, for the hourly clean-up; dataDir: the server's data
    // directory, whose disk the storage figures describe.
    ApiServer(Database &db, WorkerPool &pool, const QString &dataDir, QObject *parent = nullptr);

    // The outside VIN decoder to ask (vPIC "DecodeVinValues" form); without one, VINs are decoded
    // from what they encode themselves.
    void setVinDecoder(const QUrl &base) { m_vinDecoder.setRemote(base); }
    // The recalls-by-vehicle service to ask, and how long to wait for it.
    void setRecallService(const QUrl &address, int timeoutMs)
    {
        m_recalls.setAddress(address);
        m_recalls.setTimeout(timeoutMs);
    }

    // From the HTTP front's threads; returns at once.
    void handle(HttpRequest &&request, std::shared_ptr<HttpExchange> exchange);

private:
    struct Outcome;
    void run(Database *db, const HttpRequest &request, const std::shared_ptr<HttpExchange> &exchange);
    Outcome dispatch(Database &db, const HttpRequest &request, const QString &method, const QUrl &url);
    // hash: of the request's method, path and body, stored with the answer under the key;
    // wholeShop: the change waits for the shop's other changes in every server process.
    Reply runChange(Request &req, const Handler &handler, const QString &idempotencyKey, const QString &hash, bool wholeShop);
    // A deferred route's database work (see Workers).
    void onWorker(const Request &req, Handler work, bool change, Respond then);

    Database &m_db;
    WorkerPool &m_pool;
    VinDecoder m_vinDecoder;
    RecallLookup m_recalls;
    Router m_router;
    QTimer m_purge;
    std::mutex m_changes; // one change at a time in this process
};
