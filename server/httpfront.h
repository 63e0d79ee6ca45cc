#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// One request as it came off the wire, body complete.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString peer; // the client's IP address

    QByteArray header(const QByteArray &name) const;
};

// The answer's status line and headers. Content-Length (or chunked framing), Connection and Date
// are the front's.
struct HttpHead {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The way back to one request's client. Exactly one of send() or open()...finish() is used;
// any thread may call them. A request whose exchange is dropped unanswered gets a 500.
class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    // The whole answer at once.
    virtual void send(const HttpHead &head, const QByteArray &body) = 0;
    // A streamed answer (chunked): open, then write pieces as they are made, then finish. write()
    // waits while too much is queued for a slow client, and answers false once the client has
    // gone or stopped reading, so the work behind it can stop.
    virtual bool open(const HttpHead &head) = 0;
    virtual bool write(const QByteArray &piece) = 0;
    virtual void finish() = 0;
    // Ends a streamed answer that failed half-way: the connection closes without the last chunk,
    // so the client sees the answer cut short.
    virtual void abort() = 0;
};

// The HTTP/1.1 listener: a few I/O threads read requests and write answers; what a request means
// is the handler's business, which must not block (it hands the work to other threads).
class HttpFront {
public:
    struct Options {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 0;
        int ioThreads = 2;
        int maxConnections = 512;
        std::chrono::seconds headerTimeout{15}; // a new connection's first request head, a TLS handshake
        std::chrono::seconds idleTimeout{30};   // between requests on a kept-alive connection
        std::chrono::seconds transferTimeout{60}; // a request body, each piece of an answer
        qint64 maxBody = 32 * 1024 * 1024;
        qint64 maxHeader = 16 * 1024;
        QString tlsCertificate; // PEM chain; with tlsKey, the front speaks HTTPS only
        QString tlsKey;
    };
    using Handler = std::function<void(HttpRequest &&request, std::shared_ptr<HttpExchange> exchange)>;

    HttpFront(Options options, Handler handler);
    ~HttpFront();

    // Stops listening, closes every connection and joins the I/O threads. Answers still being
    // made elsewhere are dropped quietly.
    void stop();

    // Listens and starts the I/O threads; false with a reason when it can't.
    bool start(QString *error);
    quint16 port() const;
    bool secure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
