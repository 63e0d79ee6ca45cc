/*
 * Times a full refresh of the client against a server that has nothing new to say. ListServer
 * holds the lists as ready-made text and answers from its own thread, while the client under test
 * runs on the calling thread. One untimed refresh brings the data in, and the same call is then
 * measured for wall time and for the longest stall. Both sides agree on one fixed cursor, which
 * decides whether an answer carries a list or no changes.
 */
#include "benchclient.h"
#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include "core/statestore.h"
#include "sync/dataloader.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <qcoro/qcorotask.h>

namespace {

const QByteArray kCursor = QByteArrayLiteral("bench.1.100");

// The shop's lists over loopback HTTP, served from a thread of its own so the serving does not
// count as the client's work. A call without `since` gets the bare array; with the current
// cursor, an answer that carries nothing changed; with any other cursor, everything.
class ListServer
{
public:
    // Serialises everything up front, so that answering a request costs little more than a lookup
    // and a copy.
    explicit ListServer(const ShopData& data)
    {
        const auto text = [](const QJsonValue& value) {
            return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                   : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        };
        m_lists.insert("/work-orders", text(data.workOrders));
        m_lists.insert("/customers", text(data.customers));
        m_lists.insert("/vehicles", text(data.vehicles));
        m_lists.insert("/employees", text(data.employees));
        m_lists.insert("/inventory", text(data.inventory));
        m_other.insert("/jobs", text(data.jobs));
        m_other.insert("/audit-log", text(data.auditLog));
        m_other.insert("/inspection-items", text(data.inspectionItems));
        m_other.insert("/shop-settings", QByteArrayLiteral(R"({"labor_rate": 135})"));
        m_other.insert("/shop", QByteArrayLiteral(R"({"id": 1, "name": "Bench Auto", "has_logo": false})"));
        m_host.start();
        m_server.moveToThread(&m_host);
        // The server must listen on the thread it now lives in, as its socket events are delivered
        // there. The blocking call also makes sure m_port is set before the constructor returns,
        // so address() can read it without a lock.
        QMetaObject::invokeMethod(&m_server, [this] {
            QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
            m_server.listen(QHostAddress::LocalHost, 0);
            m_port = m_server.serverPort();
        }, Qt::BlockingQueuedConnection);
    }
    ~ListServer()
    {
        // Sockets have to be deleted on their own thread, so this runs while its event loop still
        // turns; only then is the thread told to quit and waited for.
        QMetaObject::invokeMethod(&m_server, [this] {
            m_server.close();
            qDeleteAll(m_server.findChildren<QTcpSocket*>());
        }, Qt::BlockingQueuedConnection);
        m_host.quit();
        m_host.wait();
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Keeps the socket among the server's children, which is where the destructor looks
            // for connections still open.
            socket->setParent(&m_server);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket* socket)
    {
        // A request head may arrive in pieces, or several in one read, so the bytes are gathered
        // per socket until a blank line ends a head.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            // The second word of the request line: "GET /customers?since=x HTTP/1.1" gives
            // "/customers?since=x". Only the head is consumed, so requests are expected to have no
            // body.
            const QByteArray target = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
            buffer.remove(0, end + 4);
            const QByteArray body = answer(target);
            // The length tells the client where the body ends, so the connection can stay open for
            // the next request.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n");
            socket->write(body);
        }
    }

    QByteArray answer(const QByteArray& target) const
    {
        const qsizetype mark = target.indexOf('?');
        const QByteArray path = mark < 0 ? target : target.left(mark);
        const QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);
        if (m_lists.contains(path)) {
            const QByteArray& list = m_lists[path];
            if (!query.startsWith("since="))
                return list;
            // Skips the six characters of "since=" and takes the rest as the cursor, so
            // "since=bench.1.100" yields an empty change list and any other value the full one.
            const bool current = QByteArray::fromPercentEncoding(query.mid(6)) == kCursor;
            return "{\"cursor\":\"" + kCursor + "\",\"full\":" + (current ? "false" : "true")
                + ",\"changed\":" + (current ? QByteArrayLiteral("[]") : list) + ",\"deleted\":[]}";
        }
        if (path == "/work-orders/mine")
            return query.startsWith("since=") ? "{\"cursor\":\"" + kCursor + "\",\"full\":true,\"changed\":[],\"deleted\":[]}"
                                              : QByteArrayLiteral("[]");
        // An unknown path gets an empty array with status 200, so it does not fail the refresh.
        return m_other.value(path, QByteArrayLiteral("[]"));
    }

    QHash<QByteArray, QByteArray> m_lists;
    QHash<QByteArray, QByteArray> m_other;
    QThread m_host;
    QTcpServer m_server;
    // Touched only from read(), which runs on the host thread, so it needs no lock.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    quint16 m_port = 0;
};

} // namespace

void runRefreshPassSteps(BenchTable& table, const ShopData& data)
{
    table.section(QStringLiteral("1b. A refresh pass over loopback HTTP when nothing changed on the server"));
    ListServer server(data);
    AppState initial = fullState(data);
    // Set before the client is built, because the client takes its state from this object.
    initial.server = server.address();
    BenchClient client(initial);
    // The first pass brings everything (and the cursors, where the client keeps them).
    require(QCoro::waitFor(client.loader().refresh()), "the first refresh completes");
    // Shared by both rows below, so the wall time and the stall describe the same work on the same
    // client.
    const auto pass = [&] { require(QCoro::waitFor(client.loader().refresh()), "the refresh completes"); };
    table.step(QStringLiteral("DataLoader::refresh, nothing changed (wall time)"), data.workOrders.size(), pass);
    table.stall(QStringLiteral("DataLoader::refresh, nothing changed (longest UI stall)"), data.workOrders.size(), pass);
}
