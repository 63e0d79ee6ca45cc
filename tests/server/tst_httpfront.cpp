// The HTTP layer against a real server process: what one client can do to everyone else.

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// What came back on a raw connection, and whether the server closed it.
struct Raw {
    QByteArray data;
    // True only once the socket has left the connected state and its buffer is empty; false means
    // the deadline passed first.
    bool closed = false;
};

Raw readUntilClosed(QAbstractSocket &socket, int ms)
{
    Raw out;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // A socket can be disconnected while bytes still wait in its buffer, so both are checked:
        // the rest is drained in one pass and the close is recorded in the next.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) {
            out.closed = true;
            break;
        }
        // Waits in slices of 1 to 100 ms: with 30 ms left the wait is 30, and a deadline that has
        // just run out still gives 1.
        socket.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
        out.data += socket.readAll();
    }
    return out;
}

} // namespace

class TestHttpFront : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_bin;
    std::unique_ptr<QProcess> m_server;
    QUrl m_base;
    quint16 m_port = 0;

    // Starts the server with extra options; the first line it prints names its address.
    bool start(const QStringList &extra)
    {
        // Each run uses the same data directory, so the previous process has to end before the
        // next one starts.
        stop();
        m_server = std::make_unique<QProcess>();
        // Error output goes straight to the test's own, which leaves only standard output for
        // readLine() below.
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the system pick a free port, so the real one has to be read back from the
        // output.
        m_server->start(m_bin, QStringList{"serve", "--data-dir", m_dir.path(), "--listen", "127.0.0.1:0"} + extra);
        if (!m_server->waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(30000);
        // Waits for a whole line, but gives up when the process exits or 30 seconds pass.
        while (!m_server->canReadLine() && m_server->state() == QProcess::Running && !deadline.hasExpired())
            m_server->waitForReadyRead(100);
        const QString line = QString::fromUtf8(m_server->readLine()).trimmed();
        m_base = QUrl(line.section(QLatin1Char(' '), 2, 2));
        m_port = quint16(m_base.port());
        return m_port > 0;
    }
    void stop()
    {
        if (m_server && m_server->state() == QProcess::Running) {
            m_server->terminate();
            m_server->waitForFinished(10000);
        }
        // Destroying the QProcess kills a server that is still running after the ten seconds.
        m_server.reset();
    }
    std::unique_ptr<QTcpSocket> connectRaw()
    {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QStringLiteral("127.0.0.1"), m_port);
        // The caller owns the socket and must check for null; letting go of it closes the
        // connection.
        return s->waitForConnected(5000) ? std::move(s) : nullptr;
    }
    // GET /health on a connection of its own.
    int health()
    {
        auto s = connectRaw();
        if (!s)
            return -1;
        s->write("GET /health HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
        const Raw r = readUntilClosed(*s, 5000);
        // "HTTP/1.1 " is nine characters, so the status sits at offset 9: "HTTP/1.1 200 OK" gives
        // 200. The result is 0 when connected but not answered in HTTP, and -1 when there was no
        // connection at all.
        return r.data.startsWith("HTTP/1.1 ") ? r.data.mid(9, 3).toInt() : 0;
    }

private slots:
    void initTestCase()
    {
        // The environment variable overrides the path built in at compile time.
        m_bin = qEnvironmentVariable("TAVREL_SERVER_BIN", QStringLiteral(TAVREL_SERVER_BIN_DEFAULT));
        QVERIFY2(QFile::exists(m_bin), qPrintable(m_bin));
        QVERIFY(start({"--idle-timeout", "1", "--max-connections", "4"}));
    }
    void cleanupTestCase() { stop(); }

    // The size is refused from the header: not one byte of the body is sent, and the answer
    // still comes.
    void oversizeBodyIsRefusedBeforeItArrives_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("Content-Length") << QByteArray("POST /customers HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
                                                      "Content-Length: 314572800\r\n\r\n");
        // 33554433 is 32 * 1024 * 1024 + 1. No credentials are sent, yet the expected answer is
        // about the size.
        QTest::newRow("unauthenticated sign-in") << QByteArray("POST /employees/login HTTP/1.1\r\nHost: t\r\n"
                                                               "Content-Type: application/json\r\nContent-Length: 33554433\r\n\r\n");
    }
    void oversizeBodyIsRefusedBeforeItArrives()
    {
        QFETCH(QByteArray, head);
        auto s = connectRaw();
        QVERIFY(s);
        s->write(head);
        const Raw r = readUntilClosed(*s, 8000);
        QVERIFY2(r.data.startsWith("HTTP/1.1 413 "), r.data.left(200).constData());
        QVERIFY(r.data.contains("\"code\":\"too_large\""));
        QVERIFY(r.closed);
    }

    // Chunked bodies carry no length up front: the count stops at the same limit.
    void chunkedBodyOverTheLimitIsRefused()
    {
        auto s = connectRaw();
        QVERIFY(s);
        s->write("POST /customers HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray piece(1024 * 1024, 'a');
        // The size line is in hexadecimal: 1048576 bytes are announced as "100000".
        const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        // Up to 40 MiB goes out, stopping early once the server hangs up. The closing zero-length
        // chunk is never sent, so the answer can't come from a finished body.
        for (int i = 0; i < 40 && s->state() == QAbstractSocket::ConnectedState; ++i) {
            s->write(chunk);
            s->waitForBytesWritten(2000);
        }
        const Raw r = readUntilClosed(*s, 8000);
        QVERIFY2(r.data.startsWith("HTTP/1.1 413 "), r.data.left(200).constData());
    }

    // Connections that send nothing, or a head a byte at a time, are closed; and at the cap an
    // idle one gives way, so they never keep the shop out.
    void idleConnectionsAreClosed()
    {
        auto quiet = connectRaw();
        auto slow = connectRaw();
        QVERIFY(quiet && slow);
        QElapsedTimer clock;
        clock.start();
        // A byte goes out every 200 to 300 ms, well inside the one-second idle timeout. A timer
        // restarted by each byte would never run out, so the head as a whole has to be limited.
        // qWait() also runs the event loop, which lets the socket notice the close.
        while (clock.elapsed() < 4000 && slow->state() == QAbstractSocket::ConnectedState) {
            slow->write("G");
            slow->waitForBytesWritten(100);
            QTest::qWait(200);
        }
        // This connection has been silent for as long as the loop ran, so one more second is
        // enough to see it closed.
        QVERIFY(readUntilClosed(*quiet, 1000).closed);
        QCOMPARE(slow->state(), QAbstractSocket::UnconnectedState);
    }
    void idleConnectionsGiveWayAtTheCap()
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // Ten connections against a cap of four, all held open from this side by the vector while
        // health() opens the eleventh.
        for (int i = 0; i < 10; ++i) {
            idle.push_back(connectRaw());
            QVERIFY(idle.back());
        }
        QCOMPARE(health(), 200);
    }

    void malformedRequestGets400()
    {
        auto s = connectRaw();
        QVERIFY(s);
        s->write("GET /health HTTP/9\r\n\r\n");
        const Raw r = readUntilClosed(*s, 5000);
        QVERIFY2(r.data.startsWith("HTTP/1.1 400 "), r.data.left(200).constData());
    }

    // Several requests on one connection, each answered in turn.
    void keptAliveConnectionAnswersInOrder()
    {
        auto s = connectRaw();
        QVERIFY(s);
        // All three requests leave in one write. Only the last asks for a close, which ends the
        // read before its deadline.
        s->write("GET /health HTTP/1.1\r\nHost: t\r\n\r\nGET /nothing HTTP/1.1\r\nHost: t\r\n\r\nGET /health HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
        const Raw r = readUntilClosed(*s, 5000);
        QCOMPARE(r.data.count("HTTP/1.1 "), 3);
        const qsizetype notFound = r.data.indexOf("HTTP/1.1 404");
        // A position above 0 means an answer came before the 404, and the second search finds a
        // 200 after it. A missing match gives -1 and fails.
        QVERIFY(notFound > 0 && r.data.indexOf("HTTP/1.1 200", notFound) > notFound);
        QVERIFY(r.closed);
    }

    // With a certificate the server speaks HTTPS and nothing else.
    void tls()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("this Qt has no TLS backend");
        const QString cert = m_dir.filePath("cert.pem"), key = m_dir.filePath("key.pem");
        QProcess openssl;
        // The certificate signs itself, and the key has no passphrase, so the server can load it
        // unattended. The client connects by address, so the address must be among the alternative
        // names.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        if (!openssl.waitForStarted(5000))
            QSKIP("no openssl command to make a certificate");
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        QVERIFY(start({"--tls-cert", cert, "--tls-key", key}));
        QCOMPARE(m_base.scheme(), QStringLiteral("https"));

        QFile pem(cert);
        QVERIFY(pem.open(QIODevice::ReadOnly));
        QSslSocket secure;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // The self-signed certificate is made the only authority, so the handshake passes with
        // verification left on. This must be set before connecting.
        config.setCaCertificates(QSslCertificate::fromData(pem.readAll()));
        secure.setSslConfiguration(config);
        secure.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
        QVERIFY2(secure.waitForEncrypted(10000), qPrintable(secure.errorString()));
        secure.write("GET /health HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
        const Raw r = readUntilClosed(secure, 5000);
        QVERIFY2(r.data.startsWith("HTTP/1.1 200 "), r.data.left(200).constData());

        // 0 and not -1: the TCP connection is accepted, but nothing that starts like an HTTP
        // answer comes back.
        QCOMPARE(health(), 0); // plain HTTP gets no answer
        // Back to plain HTTP with the options the other tests count on.
        QVERIFY(start({"--idle-timeout", "1", "--max-connections", "4"}));
    }
};

QTEST_GUILESS_MAIN(TestHttpFront)
#include "tst_httpfront.moc"
