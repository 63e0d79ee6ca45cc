/*
 * Accepts TCP or TLS connections, reads one HTTP request at a time from each and passes it to a
 * handler, whose answer comes back through an exchange, whole or in chunks. Each connection has
 * its own strand for reading, writing and closing; answers from other threads enter a queue under
 * a mutex, and a writer posted to the strand drains it. Sessions stay alive through the pending
 * operations and exchanges that hold them, while the shared list keeps weak pointers. Stopping
 * wakes blocked writers first and then joins the I/O threads.
 */
#include "httpfront.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <QDateTime>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

namespace {

// A streamed answer stops taking pieces while this much waits for a slow client.
constexpr std::size_t kHighWater = 1024 * 1024;

QByteArray headText(const HttpHead &head, std::optional<qint64> length, bool keepAlive)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(head.status) + ' ';
    const beast::string_view reason = bhttp::obsolete_reason(bhttp::int_to_status(unsigned(head.status)));
    out.append(reason.data(), qsizetype(reason.size()));
    out += "\r\n";
    for (const auto &[name, value] : head.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (head.status == 204 || head.status == 304)
        ; // no body, and no length either
    else if (length)
        out += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    else
        out += "Transfer-Encoding: chunked\r\n";
    if (!keepAlive)
        out += "Connection: close\r\n";
    out += "\r\n";
    return out;
}

// Whether a read failed on what the client sent, not on the connection.
bool isMalformed(const beast::error_code &ec)
{
    // bad_method only serves to name Beast's HTTP error category. The two exceptions belong to it
    // but mean that the client closed the connection, between requests or within one, so there is
    // nobody to answer.
    return ec.category() == beast::error_code(bhttp::error::bad_method).category() && ec != bhttp::error::end_of_stream
           && ec != bhttp::error::partial_message;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// What every connection shares: the cap and the idle connections that may make room.
class SessionBase;
struct Shared {
    HttpFront::Options options;
    HttpFront::Handler handler;
    std::mutex mutex;
    std::list<std::weak_ptr<SessionBase>> sessions;
    std::size_t count = 0;
};

class SessionBase : public std::enable_shared_from_this<SessionBase> {
public:
    explicit SessionBase(Shared &shared) : m_shared(shared) {}
    virtual ~SessionBase()
    {
        std::lock_guard lock(m_shared.mutex);
        if (m_registered) {
            m_shared.sessions.erase(m_self);
            --m_shared.count;
        }
    }
    // Cannot be done in the constructor: weak_from_this is empty until a shared_ptr owns the
    // object.
    void enroll()
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.sessions.push_front(weak_from_this());
        m_self = m_shared.sessions.begin();
        m_registered = true;
        ++m_shared.count;
    }
    // Closes the connection if it is between requests; from any thread.
    virtual void evict() = 0;
    bool idle() const { return m_idle.load(); }
    qint64 idleSince() const { return m_idleSince.load(); }

    // The way back from the handler's threads.
    // Pieces go out in order and whole; last ends the answer. The streamed form waits while too
    // much is queued, and answers false once the connection is gone.
    virtual void queue(QList<QByteArray> data, bool last) = 0;
    virtual bool queueStreamed(QList<QByteArray> data, bool last) = 0;
    // Closes the connection once what is queued has gone out.
    virtual void cutShort() = 0;
    // The I/O threads are stopping: no write will finish any more, so nothing may wait for one.
    virtual void abandon() = 0;

protected:
    void setIdle(bool idle)
    {
        // The time is stored before the flag, because makeRoom reads the flag first and must not
        // pair a fresh one with an old time.
        if (idle)
            m_idleSince.store(nowMs());
        m_idle.store(idle);
    }
    // A reference, so each session, and each exchange that holds one, must be gone before the
    // front is destroyed.
    Shared &m_shared;

private:
    std::list<std::weak_ptr<SessionBase>>::iterator m_self;
    bool m_registered = false;
    // A new session counts as idle since 0, so one still in its TLS handshake is the first choice
    // when room is needed.
    std::atomic<bool> m_idle{true};
    std::atomic<qint64> m_idleSince{0};
};

// Carries one answer through the states New, Open and Done. The state has no lock, so an exchange
// must be used by one thread at a time. Dropping it ends the answer: untouched, it sends a 500;
// opened, it sends the final chunk, so a handler that wants the client to see a broken answer must
// call abort first.
class Exchange : public HttpExchange {
public:
    Exchange(std::shared_ptr<SessionBase> session, bool keepAlive) : m_session(std::move(session)), m_keepAlive(keepAlive) {}
    ~Exchange() override
    {
        if (m_state == State::New) {
            HttpHead head;
            head.status = 500;
            head.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            send(head, R"({"error":"The server could not answer this request.","code":"server_error"})");
        } else if (m_state == State::Open) {
            finish();
        }
    }
    void send(const HttpHead &head, const QByteArray &body) override
    {
        if (m_state != State::New)
            return;
        m_state = State::Done;
        // Not the streamed form: a whole body is queued at once whatever its size, without waiting
        // for the client.
        m_session->queue({headText(head, body.size(), m_keepAlive), body}, true);
    }
    bool open(const HttpHead &head) override
    {
        if (m_state != State::New)
            return false;
        m_state = State::Open;
        return m_session->queueStreamed({headText(head, std::nullopt, m_keepAlive)}, false);
    }
    bool write(const QByteArray &piece) override
    {
        if (m_state != State::Open)
            return false;
        // A chunk of size zero would end the answer on the wire, so an empty piece is skipped. A
        // piece of 300 bytes goes out as "12c", CRLF, the piece, CRLF.
        if (piece.isEmpty())
            return true;
        // The piece itself is shared, not copied.
        return m_session->queueStreamed({QByteArray::number(piece.size(), 16) + "\r\n", piece, QByteArrayLiteral("\r\n")}, false);
    }
    void finish() override
    {
        if (m_state != State::Open)
            return;
        m_state = State::Done;
        m_session->queueStreamed({QByteArrayLiteral("0\r\n\r\n")}, true);
    }
    void abort() override
    {
        if (m_state != State::Open)
            return;
        // No final zero chunk is sent, so the client can tell from the closed connection that the
        // answer is incomplete.
        m_state = State::Done;
        m_session->cutShort();
    }

private:
    enum class State { New, Open, Done };
    std::shared_ptr<SessionBase> m_session;
    const bool m_keepAlive;
    State m_state = State::New;
};

// Alternates between reading a request and writing its answer: readRequest, onHeader, readBody,
// onBody, the handler, push, writeMore, answered, and back. No read is pending while the handler
// works, so a client that leaves is noticed only when a write fails. The callbacks hold self,
// which keeps the session alive until its last operation is over.
template <class Stream>
class Session : public SessionBase {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... Args>
    Session(Shared &shared, Args &&...args) : SessionBase(shared), m_stream(std::forward<Args>(args)...)
    {
    }

    void start(QString peer)
    {
        m_peer = std::move(peer);
        enroll();
        net::dispatch(m_stream.get_executor(), [self = self()] {
            // Decided at compile time, because a plain tcp_stream has no async_handshake to call.
            if constexpr (kTls) {
                beast::get_lowest_layer(self->m_stream).expires_after(self->m_shared.options.headerTimeout);
                self->m_stream.async_handshake(ssl::stream_base::server, [self](beast::error_code ec) {
                    if (ec)
                        return self->close();
                    self->readRequest();
                });
            } else {
                self->readRequest();
            }
        });
    }

    void abandon() override
    {
        {
            // Only the flag is set here: the call comes from the thread that runs stop, and the
            // stream belongs to the strand.
            std::lock_guard lock(m_outMutex);
            m_closed = true;
        }
        m_drained.notify_all();
    }

    void evict() override
    {
        net::post(m_stream.get_executor(), [self = self()] {
            // Asked again on the strand, as a request may have arrived since makeRoom chose this
            // session.
            if (self->idle())
                self->close();
        });
    }

    void queue(QList<QByteArray> data, bool last) override { push(std::move(data), last, false); }
    bool queueStreamed(QList<QByteArray> data, bool last) override { return push(std::move(data), last, true); }
    void cutShort() override
    {
        {
            std::lock_guard lock(m_outMutex);
            m_cutShort = true;
        }
        // An empty push with last set: pieces already queued go out first, then answered sees the
        // flag and closes.
        push({}, true, false);
    }

private:
    std::shared_ptr<Session> self() { return std::static_pointer_cast<Session>(shared_from_this()); }
    auto &lowest() { return beast::get_lowest_layer(m_stream); }

    void readRequest()
    {
        const HttpFront::Options &o = m_shared.options;
        // A Beast parser reads one message, so each request gets a new one. m_buffer is kept,
        // because it may already hold the start of the next request.
        m_parser.emplace();
        m_parser->header_limit(std::uint32_t(o.maxHeader));
        m_parser->body_limit(std::uint64_t(o.maxBody));
        // Idle lasts until the whole header has arrived, so a connection partway through sending
        // one can still be evicted.
        setIdle(true);
        lowest().expires_after(m_requests == 0 ? o.headerTimeout : o.idleTimeout);
        bhttp::async_read_header(m_stream, m_buffer, *m_parser, [self = self()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec)
    {
        setIdle(false);
        if (ec)
            return readFailed(ec);
        // Refused from the header alone: not one byte of an oversize body is read.
        const auto &req = m_parser->get();
        if (const auto length = m_parser->content_length(); length && *length > std::uint64_t(m_shared.options.maxBody))
            return refuse(413, tooLarge(), "too_large");
        lowest().expires_after(m_shared.options.transferTimeout);
        if (beast::iequals(req[bhttp::field::expect], "100-continue")) {
            // The client may wait for this line before it sends the body. Writing directly is
            // possible because the previous answer has ended and this one has not begun. The
            // callback holds cont, since the buffer must outlive the write.
            auto cont = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            net::async_write(m_stream, net::buffer(*cont), [self = self(), cont](beast::error_code e, std::size_t) {
                if (e)
                    return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody()
    {
        bhttp::async_read(m_stream, m_buffer, *m_parser, [self = self()](beast::error_code ec, std::size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec)
    {
        if (ec)
            return readFailed(ec);
        // No deadline runs while the handler works; writeMore sets one again.
        lowest().expires_never();
        ++m_requests;
        auto message = m_parser->release();
        HttpRequest r;
        r.method = QByteArray(message.method_string().data(), qsizetype(message.method_string().size()));
        r.target = QByteArray(message.target().data(), qsizetype(message.target().size()));
        for (const auto &field : message)
            r.headers.append({QByteArray(field.name_string().data(), qsizetype(field.name_string().size())),
                              QByteArray(field.value().data(), qsizetype(field.value().size()))});
        r.body = QByteArray(message.body().data(), qsizetype(message.body().size()));
        r.peer = m_peer;
        m_keepAlive = message.keep_alive();
        // Runs on an I/O thread, within the strand. The handler must leave open, write and finish
        // to another thread: they may wait in push for the queue to drain, and draining needs this
        // strand.
        m_shared.handler(std::move(r), std::make_shared<Exchange>(shared_from_this(), m_keepAlive));
    }

    // The size is fixed text while the checks use options.maxBody, so the two must be changed
    // together.
    static const char *tooLarge() { return "The request is too large (at most 32 MB)."; }

    // A request too large or malformed gets an answer; a timeout or a client that left does not.
    void readFailed(beast::error_code ec)
    {
        if (ec == bhttp::error::header_limit)
            return refuse(431, "The request's headers are too large.", "too_large");
        if (ec == bhttp::error::body_limit)
            return refuse(413, tooLarge(), "too_large");
        if (isMalformed(ec))
            return refuse(400, "The request could not be read.", "invalid");
        close();
    }

    // Answers a request the front itself refuses and closes the connection after it.
    void refuse(int status, const char *message, const char *code)
    {
        // Part of the request may be unread, so the start of a next one could not be found on this
        // connection. message and code enter the JSON unescaped and must hold no quotes or
        // backslashes.
        m_keepAlive = false;
        HttpHead head;
        head.status = status;
        head.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        head.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
        const QByteArray body = QByteArray(R"({"error":")") + message + R"(","code":")" + code + "\"}";
        push({headText(head, body.size(), false), body}, true, false);
    }

    // From any thread: data to send in order; last ends the answer.
    bool push(QList<QByteArray> data, bool last, bool wait)
    {
        std::unique_lock lock(m_outMutex);
        // Room is tested before the pieces are added: with 1,048,575 bytes waiting a large piece
        // still goes in whole, with 1,048,576 the caller sleeps. Closing wakes it too, and it then
        // gets false.
        if (wait)
            m_drained.wait(lock, [this] { return m_closed || m_outBytes < kHighWater; });
        if (m_closed)
            return false;
        for (QByteArray &piece : data) {
            m_outBytes += std::size_t(piece.size());
            m_out.push_back(std::move(piece));
        }
        if (last)
            m_answerQueued = true;
        // m_writing keeps a single write in flight, as the stream allows no two at once. writeMore
        // clears it under the lock and only with the queue empty, so a piece added later starts a
        // new writer.
        if (!m_writing) {
            m_writing = true;
            net::post(m_stream.get_executor(), [self = self()] { self->writeMore(); });
        }
        return true;
    }

    void writeMore()
    {
        std::vector<net::const_buffer> buffers;
        {
            std::lock_guard lock(m_outMutex);
            // m_sending owns the bytes until the write is over; buffers only points into it.
            m_sending.clear();
            while (!m_out.empty() && m_sending.size() < 64) {
                m_sending.push_back(std::move(m_out.front()));
                m_out.pop_front();
            }
            if (m_sending.empty()) {
                m_writing = false;
                const bool done = m_answerQueued;
                m_answerQueued = false;
                // Posted, not called: answered takes m_outMutex, which is held here. If the queue
                // is empty but the answer has not ended, the writer rests until the next push.
                if (done)
                    net::post(m_stream.get_executor(), [self = self()] { self->answered(); });
                return;
            }
        }
        for (const QByteArray &s : m_sending)
            buffers.emplace_back(net::buffer(s.constData(), std::size_t(s.size())));
        // Each batch gets a new deadline, so a long stream may outlast transferTimeout as long as
        // the client keeps taking it.
        lowest().expires_after(m_shared.options.transferTimeout);
        net::async_write(m_stream, buffers, [self = self()](beast::error_code ec, std::size_t written) {
            {
                std::lock_guard lock(self->m_outMutex);
                // Bytes count as waiting until they are written, so the pieces in m_sending still
                // weigh against kHighWater. min keeps the unsigned count from wrapping.
                self->m_outBytes -= std::min(self->m_outBytes, written);
                if (ec)
                    self->m_closed = true;
            }
            self->m_drained.notify_all();
            if (ec)
                return self->close();
            self->writeMore();
        });
    }

    void answered()
    {
        lowest().expires_never();
        bool cut = false;
        {
            std::lock_guard lock(m_outMutex);
            cut = m_cutShort;
        }
        if (cut)
            return close();
        if (m_keepAlive && !isClosed())
            return readRequest();
        // Let the client read the answer before the connection goes: stop sending, then read
        // (and drop) what it still sends for a moment.
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once for the whole of linger, not for each read, so a client that keeps sending
        // cannot extend it. Closing with unread data can make TCP reset the connection and lose
        // the answer.
        lowest().expires_after(std::chrono::seconds(5));
        linger();
    }

    void linger()
    {
        // With maxBody at 33554432 and 16384 bytes of scratch, the cap is 4096 reads.
        m_stream.async_read_some(net::buffer(m_scratch), [self = self()](beast::error_code ec, std::size_t) {
            // A refused upload may still be on its way: drop it, as much as a body may be.
            if (ec || ++self->m_lingerReads > 2 * self->m_shared.options.maxBody / qint64(self->m_scratch.size()))
                return self->close();
            self->linger();
        });
    }

    bool isClosed()
    {
        std::lock_guard lock(m_outMutex);
        return m_closed;
    }

    // Runs on the strand and may run twice: closing cancels a pending read or write, whose
    // callback comes back here with an error. The flag goes first, so that waiting writers wake
    // and return false.
    void close()
    {
        {
            std::lock_guard lock(m_outMutex);
            m_closed = true;
        }
        m_drained.notify_all();
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
    }

    Stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<bhttp::request_parser<bhttp::string_body>> m_parser;
    QString m_peer;
    bool m_keepAlive = false;
    int m_requests = 0;
    int m_lingerReads = 0;
    std::array<char, 16384> m_scratch{};

    // Guards the queue, its byte count and the flags below, which other threads reach through
    // push. m_sending is also read without it, but only on the strand.
    std::mutex m_outMutex;
    std::condition_variable m_drained;
    std::deque<QByteArray> m_out;
    std::vector<QByteArray> m_sending;
    std::size_t m_outBytes = 0;
    bool m_writing = false;
    bool m_answerQueued = false;
    bool m_closed = false;
    bool m_cutShort = false;
};

using PlainSession = Session<beast::tcp_stream>;
using TlsSession = Session<beast::ssl_stream<beast::tcp_stream>>;

} // namespace

struct HttpFront::Impl {
    // Declared before ioc and so destroyed after it: callbacks destroyed with ioc may release the
    // last hold on a session, whose destructor locks shared.mutex.
    Shared shared;
    net::io_context ioc;
    tcp::acceptor acceptor{ioc};
    net::steady_timer retry{ioc};
    std::optional<ssl::context> tls;
    std::vector<std::thread> threads;
    std::atomic<bool> stopped{false};

    void accept()
    {
        // One strand per connection: with several I/O threads, the callbacks of one session still
        // run one at a time.
        acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted)
                return;
            if (ec) {
                // Out of descriptors, say: wait a moment instead of spinning on the error.
                retry.expires_after(std::chrono::milliseconds(100));
                retry.async_wait([this](beast::error_code e) {
                    if (!e)
                        accept();
                });
                return;
            }
            admit(std::move(socket));
            accept();
        });
    }

    void admit(tcp::socket socket)
    {
        if (!makeRoom()) {
            beast::error_code ignored;
            socket.close(ignored);
            return;
        }
        beast::error_code ec;
        const auto remote = socket.remote_endpoint(ec);
        if (ec)
            return;
        socket.set_option(tcp::no_delay(true), ec);
        const QString peer = QString::fromStdString(remote.address().to_string());
        if (tls) {
            auto s = std::make_shared<TlsSession>(shared, std::move(socket), *tls);
            s->start(peer);
        } else {
            auto s = std::make_shared<PlainSession>(shared, std::move(socket));
            s->start(peer);
        }
    }

    // At the cap, the connection idle the longest gives way to the new one; when every
    // connection is busy, the new one is turned away.
    bool makeRoom()
    {
        std::shared_ptr<SessionBase> oldest;
        {
            std::lock_guard lock(shared.mutex);
            if (shared.count < std::size_t(shared.options.maxConnections))
                return true;
            for (const auto &weak : shared.sessions) {
                auto s = weak.lock();
                if (s && s->idle() && (!oldest || s->idleSince() < oldest->idleSince()))
                    oldest = std::move(s);
            }
        }
        if (!oldest)
            return false;
        // evict only posts the close, and the count falls when that session is destroyed, so the
        // new connection may enroll first and take the count past the cap.
        oldest->evict();
        return true;
    }
};

HttpFront::HttpFront(Options options, Handler handler) : d(std::make_unique<Impl>())
{
    d->shared.options = std::move(options);
    d->shared.handler = std::move(handler);
}

HttpFront::~HttpFront()
{
    stop();
}

void HttpFront::stop()
{
    // A second call, such as the destructor's after an explicit stop, returns at once. stop must
    // not run on an I/O thread, which would then join itself.
    if (d->stopped.exchange(true))
        return;
    // A worker may be waiting for a slow client to take more of a long answer.
    std::vector<std::shared_ptr<SessionBase>> open;
    {
        std::lock_guard lock(d->shared.mutex);
        for (const auto &weak : d->shared.sessions) {
            if (auto s = weak.lock())
                open.push_back(std::move(s));
        }
    }
    for (const auto &s : open)
        s->abandon();
    // Released outside the lock, because destroying a session locks the same mutex.
    open.clear();
    net::post(d->ioc, [this] {
        beast::error_code ignored;
        d->acceptor.close(ignored);
    });
    d->ioc.stop();
    for (std::thread &t : d->threads)
        t.join();
    d->threads.clear();
}

bool HttpFront::start(QString *error)
{
    const Options &o = d->shared.options;
    // Either path alone asks for TLS; the other then fails to load and start reports an error
    // instead of serving plain HTTP.
    if (!o.tlsCertificate.isEmpty() || !o.tlsKey.isEmpty()) {
        try {
            d->tls.emplace(ssl::context::tls_server);
            d->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3
                                | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
            d->tls->use_certificate_chain_file(o.tlsCertificate.toStdString());
            d->tls->use_private_key_file(o.tlsKey.toStdString(), ssl::context::pem);
        } catch (const std::exception &e) {
            *error = QStringLiteral("cannot use the TLS certificate and key: %1").arg(QString::fromLocal8Bit(e.what()));
            return false;
        }
    }
    beast::error_code ec;
    // Names are not resolved, so a host such as localhost is refused.
    const auto address = net::ip::make_address(o.host.toStdString(), ec);
    if (ec) {
        *error = QStringLiteral("%1 is not an IP address").arg(o.host);
        return false;
    }
    const tcp::endpoint endpoint(address, o.port);
    d->acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        d->acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        d->acceptor.bind(endpoint, ec);
    if (!ec)
        d->acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        *error = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    // The first accept must be pending before the threads run, because io_context::run returns at
    // once when it has no work. A front is started once: after stop, ioc stays stopped.
    d->accept();
    for (int i = 0; i < std::max(1, o.ioThreads); ++i)
        d->threads.emplace_back([this] { d->ioc.run(); });
    return true;
}

quint16 HttpFront::port() const
{
    beast::error_code ec;
    const auto endpoint = d->acceptor.local_endpoint(ec);
    // When options ask for port 0, this gives the port the system chose; a result of 0 means that
    // no endpoint could be read.
    return ec ? 0 : endpoint.port();
}

bool HttpFront::secure() const
{
    return d->tls.has_value();
}
