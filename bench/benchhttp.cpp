#include "benchhttp.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

constexpr qsizetype kMaxHead = 64 * 1024;

} // namespace

bool HttpReplyReader::feed(const QByteArray& bytes)
{
    if (m_state == State::Done || m_state == State::Failed)
        return m_state == State::Done;
    m_buffer.append(bytes);
    bool progress = true;
    while (progress && m_state != State::Done && m_state != State::Failed) {
        const qsizetype available = m_buffer.size() - m_offset;
        QByteArray line;
        progress = false;
        switch (m_state) {
        case State::Head:
            progress = readHead();
            break;
        case State::Body:
        case State::ChunkData: {
            const qsizetype n = qsizetype(qMin<qint64>(m_remaining, available));
            if (n > 0 || m_remaining == 0) {
                take(n);
                m_remaining -= n;
                progress = true;
            }
            if (m_remaining == 0)
                m_state = m_state == State::Body ? State::Done : State::ChunkEnd;
            break;
        }
        case State::UntilClose:
            take(available);
            break;
        case State::ChunkSize:
            if (takeLine(line)) {
                const qsizetype semicolon = line.indexOf(';');
                bool ok = false;
                m_remaining = (semicolon < 0 ? line : line.left(semicolon)).trimmed().toLongLong(&ok, 16);
                m_state = !ok || m_remaining < 0 ? State::Failed : m_remaining == 0 ? State::Trailer : State::ChunkData;
                progress = true;
            }
            break;
        case State::ChunkEnd:
            if (takeLine(line)) {
                m_state = line.isEmpty() ? State::ChunkSize : State::Failed;
                progress = true;
            }
            break;
        case State::Trailer:
            if (takeLine(line)) {
                if (line.isEmpty())
                    m_state = State::Done;
                progress = true;
            }
            break;
        case State::Done:
        case State::Failed:
            break;
        }
    }
    // What was read goes, so a long body never sits in the buffer whole.
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > 1024 * 1024) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return m_state != State::Failed;
}

void HttpReplyReader::closed()
{
    if (m_state == State::UntilClose)
        m_state = State::Done;
    else if (m_state != State::Done)
        m_state = State::Failed;
}

bool HttpReplyReader::readHead()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n", m_offset);
    if (end < 0) {
        if (m_buffer.size() - m_offset > kMaxHead)
            m_state = State::Failed;
        return false;
    }
    const QList<QByteArray> lines = m_buffer.mid(m_offset, end - m_offset).split('\n');
    m_offset = end + 4;
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    bool ok = false;
    m_status = statusLine.size() >= 2 && statusLine.first().startsWith("HTTP/1.") ? statusLine.at(1).toInt(&ok) : 0;
    if (!ok) {
        m_state = State::Failed;
        return false;
    }
    // An interim answer (100 Continue) is followed by the real one.
    if (m_status >= 100 && m_status < 200)
        return true;
    qint64 length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& header = lines.at(i);
        const qsizetype colon = header.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = header.left(colon).trimmed().toLower();
        const QByteArray value = header.mid(colon + 1).trimmed().toLower();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "transfer-encoding")
            chunked = value.contains("chunked");
    }
    if (m_status == 204 || m_status == 304)
        m_state = State::Done;
    else if (chunked)
        m_state = State::ChunkSize;
    else if (length >= 0) {
        m_remaining = length;
        m_state = State::Body;
    } else {
        m_state = State::UntilClose;
    }
    return true;
}

bool HttpReplyReader::takeLine(QByteArray& line)
{
    const qsizetype end = m_buffer.indexOf("\r\n", m_offset);
    if (end < 0) {
        if (m_buffer.size() - m_offset > kMaxHead)
            m_state = State::Failed;
        return false;
    }
    line = m_buffer.mid(m_offset, end - m_offset);
    m_offset = end + 2;
    return true;
}

void HttpReplyReader::take(qsizetype n)
{
    if (m_keepBody)
        m_body.append(QByteArrayView(m_buffer).sliced(m_offset, n));
    m_bodyBytes += n;
    m_offset += n;
}

QByteArray httpRequest(const HttpTarget& target, const QByteArray& method, const QByteArray& path,
                       const QByteArray& token, const QByteArray& jsonBody)
{
    QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: " + target.host.toString().toLatin1() + ':'
        + QByteArray::number(target.port) + "\r\nConnection: close\r\nAccept: application/json\r\n";
    if (!token.isEmpty())
        out += "Authorization: Bearer " + token + "\r\n";
    if (!jsonBody.isEmpty() || method == "POST" || method == "PUT")
        out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(jsonBody.size()) + "\r\n";
    return out + "\r\n" + jsonBody;
}

HttpExchange httpExchange(const HttpTarget& target, const QByteArray& request, bool keepBody, int timeoutMs)
{
    HttpExchange out;
    QTcpSocket socket;
    socket.connectToHost(target.host, target.port);
    if (!socket.waitForConnected(timeoutMs))
        return out;
    HttpReplyReader reader(keepBody);
    QElapsedTimer clock;
    clock.start();
    socket.write(request);
    bool first = true;
    while (!reader.done() && !reader.failed()) {
        if (socket.bytesAvailable() == 0) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                break;
            if (!socket.waitForReadyRead(int(left))) {
                if (socket.bytesAvailable() > 0)
                    continue;
                if (socket.state() != QAbstractSocket::ConnectedState)
                    reader.closed();
                break;
            }
        }
        const QByteArray bytes = socket.readAll();
        if (first && !bytes.isEmpty()) {
            out.firstByteMs = double(clock.nsecsElapsed()) / 1e6;
            first = false;
        }
        reader.feed(bytes);
    }
    out.lastByteMs = double(clock.nsecsElapsed()) / 1e6;
    out.ok = reader.done();
    out.status = reader.status();
    out.bodyBytes = reader.bodyBytes();
    out.body = reader.body();
    socket.abort();
    return out;
}

struct HttpLoad::Exchange
{
    QTcpSocket* socket;
    HttpReplyReader reader;
    int client;
};

HttpLoad::HttpLoad(const HttpTarget& target, int clients, double ratePerSecond, Next next)
    : m_target(target), m_clients(clients), m_rate(ratePerSecond), m_next(std::move(next))
{
}

std::unique_ptr<HttpLoad> HttpLoad::atRate(const HttpTarget& target, int clients, double ratePerSecond, Next next)
{
    return std::unique_ptr<HttpLoad>(new HttpLoad(target, clients, ratePerSecond, std::move(next)));
}

std::unique_ptr<HttpLoad> HttpLoad::backToBack(const HttpTarget& target, int clients, Next next)
{
    return std::unique_ptr<HttpLoad>(new HttpLoad(target, clients, 0, std::move(next)));
}

HttpLoad::~HttpLoad()
{
    if (m_thread)
        stop();
}

void HttpLoad::start()
{
    m_thread = new QThread;
    moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(this, [this] { begin(); }, Qt::QueuedConnection);
}

HttpLoad::Counts HttpLoad::stop(int drainMs)
{
    if (!m_thread)
        return m_counts;
    QMetaObject::invokeMethod(this, [this] { halt(); }, Qt::BlockingQueuedConnection);
    m_counts.unansweredAtStop = m_openNow.load();
    QElapsedTimer drain;
    drain.start();
    while (m_openNow.load() > 0 && drain.elapsed() < drainMs)
        QThread::msleep(10);
    m_counts.drainSeconds = double(drain.nsecsElapsed()) / 1e9;
    QMetaObject::invokeMethod(this, [this] { end(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    return m_counts;
}

void HttpLoad::begin()
{
    m_running = true;
    m_clock.start();
    if (m_rate > 0) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(2);
        connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer->start();
        tick();
    } else {
        for (int client = 0; client < m_clients; ++client)
            send(client);
    }
}

void HttpLoad::halt()
{
    m_running = false;
    m_counts.seconds = double(m_clock.nsecsElapsed()) / 1e9;
    delete m_timer;
    m_timer = nullptr;
}

void HttpLoad::end()
{
    for (Exchange* exchange : std::as_const(m_open)) {
        m_counts.bodyBytes += exchange->reader.bodyBytes();
        exchange->socket->disconnect(this);
        exchange->socket->abort();
        delete exchange;
    }
    m_open.clear();
    m_openNow = 0;
    // Sockets whose deleteLater the ending thread would not get to.
    qDeleteAll(findChildren<QTcpSocket*>());
    moveToThread(QCoreApplication::instance()->thread());
}

void HttpLoad::tick()
{
    // The requests due by now, however late the timer fired.
    const qint64 due = qint64(double(m_clock.nsecsElapsed()) * m_rate / 1e9) + 1;
    while (m_counts.sent < due) {
        send(m_turn);
        m_turn = (m_turn + 1) % m_clients;
    }
}

void HttpLoad::send(int client)
{
    const Attempt attempt = m_next(m_counts.sent, client);
    ++m_counts.sent;
    auto* exchange = new Exchange{new QTcpSocket(this), HttpReplyReader(false), client};
    m_open.append(exchange);
    ++m_openNow;
    QTcpSocket* socket = exchange->socket;
    if (!attempt.from.isNull() && !socket->bind(attempt.from)) {
        finish(exchange, false);
        return;
    }
    connect(socket, &QTcpSocket::connected, this, [socket, request = attempt.request] { socket->write(request); });
    connect(socket, &QTcpSocket::readyRead, this, [this, exchange] {
        if (!exchange->reader.feed(exchange->socket->readAll()) || exchange->reader.done())
            finish(exchange, exchange->reader.done());
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, exchange] {
        exchange->reader.feed(exchange->socket->readAll());
        exchange->reader.closed();
        finish(exchange, exchange->reader.done());
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, exchange](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            finish(exchange, false);
    });
    socket->connectToHost(m_target.host, m_target.port);
}

void HttpLoad::finish(Exchange* exchange, bool ok)
{
    if (!m_open.removeOne(exchange))
        return;
    --m_openNow;
    if (ok) {
        ++m_counts.answered;
        ++m_answeredNow;
        ++m_counts.byStatus[exchange->reader.status()];
        m_counts.bodyBytes += exchange->reader.bodyBytes();
    } else {
        ++m_counts.failed;
    }
    const int client = exchange->client;
    exchange->socket->disconnect(this);
    exchange->socket->abort();
    exchange->socket->deleteLater();
    delete exchange;
    if (m_running && m_rate <= 0) {
        // A client that cannot get through waits a little before its next try.
        if (ok)
            send(client);
        else
            QTimer::singleShot(100, this, [this, client] {
                if (m_running)
                    send(client);
            });
    }
}
