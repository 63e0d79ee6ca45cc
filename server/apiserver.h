#pragma once

#include "database.h"
#include "router.h"
#include "vindecoder.h"

#include <QAbstractHttpServer>
#include <QTimer>

// The HTTP front: size limit, routing, sign-in check, idempotent replays, one transaction per
// change, JSON error answers and one log line per request.
class ApiServer : public QAbstractHttpServer {
public:
    explicit ApiServer(Database &db, QObject *parent = nullptr);

    static constexpr qsizetype kMaxBody = 32 * 1024 * 1024;

    // The outside VIN decoder to ask (vPIC "DecodeVinValues" form); without one, VINs are decoded
    // from what they encode themselves.
    void setVinDecoder(const QUrl &base) { m_vinDecoder.setRemote(base); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Outcome;
    Outcome dispatch(const QHttpServerRequest &request, const QString &method, const QString &path);
    // hash: of the request's method, path and body, stored with the answer under the key.
    Reply runChange(Request &req, const Route &route, const QString &idempotencyKey, const QString &hash);

    Database &m_db;
    VinDecoder m_vinDecoder;
    Router m_router;
    QTimer m_purge;
    qint64 m_requestEmployee = 0; // who the request being dispatched is from, for the log
};
