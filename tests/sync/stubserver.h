#pragma once
// A tiny HTTP/1.1 server on a free loopback port for forcing faults the real server never
// shows: a chosen status for one request, an answer without an id, a connection cut after the
// request arrived. Every request is recorded in arrival order; lines() shows them without
// their queries.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>

struct StubRequest {
    QByteArray method;
    QByteArray path;  // without the query
    QByteArray query; // after the '?', as sent
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QJsonValue json() const { return QJsonDocument::fromJson(body).object(); }
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // The `since` of a list call, decoded; none when the call has none.
    std::optional<QByteArray> since() const
    {
        for (const QByteArray& pair : query.split('&')) {
            if (pair.startsWith("since="))
                return QByteArray::fromPercentEncoding(pair.mid(6));
        }
        return std::nullopt;
    }
};

struct StubReply {
    int status = 200;
    QByteArray body = "{}";
    QList<QPair<QByteArray, QByteArray>> headers{}; // added to the answer (Retry-After)
    bool dropConnection = false; // close the socket without answering
    bool hang = false;           // never answer (for time limits)
};

class StubServer : public QObject {
public:
    std::function<StubReply(const StubRequest&)> handler = [](const StubRequest&) { return StubReply{}; };
    QList<StubRequest> requests;

    StubServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    QList<QByteArray> lines() const
    {
        QList<QByteArray> out;
        for (const StubRequest& r : requests)
            out << r.method + ' ' + r.path;
        return out;
    }

private:
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            StubRequest req;
            const QList<QByteArray> headLines = buffer.left(end).split('\n');
            const QList<QByteArray> first = headLines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            const QByteArray target = first.value(1);
            const qsizetype mark = target.indexOf('?');
            req.path = mark < 0 ? target : target.left(mark);
            req.query = mark < 0 ? QByteArray() : target.mid(mark + 1);
            for (qsizetype i = 1; i < headLines.size(); ++i) {
                const QByteArray line = headLines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            const qsizetype length = req.headers.value("content-length", "0").toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            req.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests << req;
            const StubReply reply = handler(req);
            if (reply.hang)
                return;
            if (reply.dropConnection) {
                m_buffers.remove(socket);
                socket->abort();
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
            out += "Content-Type: application/json\r\n";
            for (const auto& [name, value] : reply.headers)
                out += name + ": " + value + "\r\n";
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            out += "Connection: keep-alive\r\n\r\n";
            out += reply.body;
            socket->write(out);
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
