#pragma once

// A tiny HTTP/1.1 server on a free loopback port for client tests: records every
// request it gets and answers each with the reply set by the test (or never, to
// test time limits).

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class HttpStub : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body{};
        QList<QPair<QByteArray, QByteArray>> headers{};
        bool silent = false; // accept the request and never answer
    };

    HttpStub()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &HttpStub::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void setReply(Reply reply) { m_reply = std::move(reply); }
    const QList<Request>& requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;

        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        request.method = start.value(0);
        request.path = start.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        m_buffers.remove(socket);
        m_requests.append(request);

        if (m_reply.silent)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_reply.status) + " Stub\r\n";
        for (const auto& [name, value] : m_reply.headers)
            answer += name + ": " + value + "\r\n";
        answer += "Content-Length: " + QByteArray::number(m_reply.body.size()) + "\r\n";
        answer += "Connection: close\r\n\r\n" + m_reply.body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Reply m_reply;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
