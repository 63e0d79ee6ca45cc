#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QThread;
class QTimer;

#include <atomic>
#include <functional>
#include <memory>

// Plain HTTP/1.1 over QTcpSocket, so the bench sees the first and the last byte of an answer
// itself, and can choose the address a request comes from (the server throttles per address).
// Only what HTTP promises is relied on: a Content-Length body, a chunked one, or one that ends
// when the server closes.

// Reads one answer as its bytes arrive.
class HttpReplyReader
{
public:
    explicit HttpReplyReader(bool keepBody) : m_keepBody(keepBody) {}

    // False when the bytes are not an HTTP answer.
    bool feed(const QByteArray& bytes);
    // The server closed the connection: that ends a body without length.
    void closed();

    bool done() const { return m_state == State::Done; }
    bool failed() const { return m_state == State::Failed; }
    int status() const { return m_status; }
    qint64 bodyBytes() const { return m_bodyBytes; }
    const QByteArray& body() const { return m_body; }

private:
    enum class State { Head, Body, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Failed };

    bool readHead();
    // A line ending in CRLF from the buffer, without it; false when none is complete yet.
    bool takeLine(QByteArray& line);
    void take(qsizetype n);

    bool m_keepBody;
    State m_state = State::Head;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    int m_status = 0;
    qint64 m_remaining = 0;
    qint64 m_bodyBytes = 0;
    QByteArray m_body;
};

struct HttpTarget
{
    QHostAddress host = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;
};

// The bytes of a request; a body is sent as JSON.
QByteArray httpRequest(const HttpTarget& target, const QByteArray& method, const QByteArray& path,
                       const QByteArray& token = {}, const QByteArray& jsonBody = {});

struct HttpExchange
{
    bool ok = false; // a whole answer arrived
    int status = 0;
    double firstByteMs = 0; // from sending the request
    double lastByteMs = 0;
    qint64 bodyBytes = 0;
    QByteArray body; // when kept
};

// One request on a new connection, waiting for the answer in this thread.
HttpExchange httpExchange(const HttpTarget& target, const QByteArray& request, bool keepBody, int timeoutMs = 120'000);

// Requests sent from a thread of their own while the caller measures something else. Either at a
// fixed rate, each on its own connection whether or not earlier ones were answered (so a slow
// server does not slow the load down), or by a number of clients that each send the next
// request when the last one is answered.
class HttpLoad : public QObject
{
    Q_OBJECT
public:
    struct Attempt
    {
        QByteArray request;
        QHostAddress from; // null: any
    };
    // n counts the requests sent so far; client is the one sending it.
    using Next = std::function<Attempt(qint64 n, int client)>;

    struct Counts
    {
        qint64 sent = 0;
        qint64 answered = 0;
        qint64 failed = 0; // no whole answer (refused, reset, malformed)
        QHash<int, qint64> byStatus;
        qint64 bodyBytes = 0; // answers cut off at the end count too
        double seconds = 0;     // of sending
        qint64 unansweredAtStop = 0;
        double drainSeconds = 0; // from the last request sent to the last answer waited for
    };

    // clients take turns at ratePerSecond in all.
    static std::unique_ptr<HttpLoad> atRate(const HttpTarget& target, int clients, double ratePerSecond, Next next);
    // each client sends again as soon as it has its answer.
    static std::unique_ptr<HttpLoad> backToBack(const HttpTarget& target, int clients, Next next);
    ~HttpLoad() override;

    void start();
    // Sends no more, waits up to drainMs for the answers still due (so the server is left idle),
    // then drops the rest.
    Counts stop(int drainMs = 0);
    // Whole answers so far; callable from any thread.
    qint64 answered() const { return m_answeredNow.load(); }

private:
    HttpLoad(const HttpTarget& target, int clients, double ratePerSecond, Next next);
    void begin();
    void halt();
    void end();
    void tick();
    void send(int client);
    struct Exchange;
    void finish(Exchange* exchange, bool ok);

    HttpTarget m_target;
    int m_clients;
    double m_rate; // 0: back to back
    Next m_next;
    QThread* m_thread = nullptr;
    Counts m_counts;
    QList<Exchange*> m_open;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    int m_turn = 0;
    bool m_running = false;
    std::atomic<qint64> m_answeredNow{0};
    std::atomic<qint64> m_openNow{0};
};
