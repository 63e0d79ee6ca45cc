#include "core/apiclient.h"
#include "core/guardedcall.h"

#include "httpstub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

Q_DECLARE_METATYPE(ApiError::Kind)

namespace {

using Kind = ApiError::Kind;
using Headers = QList<QPair<QByteArray, QByteArray>>;

QJsonValue parsed(const QByteArray& text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().first();
}

} // namespace

class TestApiClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<HttpStub> m_stub;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<ApiClient> m_api;
    ApiEndpoint m_endpoint;

    const HttpStub::Request& lastRequest() const { return m_stub->requests().last(); }

private slots:
    void init()
    {
        m_stub = std::make_unique<HttpStub>();
        m_network = std::make_unique<QNetworkAccessManager>();
        m_endpoint = {m_stub->address(), QStringLiteral("tok-123")};
        m_api = std::make_unique<ApiClient>([this] { return m_endpoint; }, m_network.get());
    }

    void cleanup()
    {
        m_api.reset();
        m_network.reset();
        m_stub.reset();
    }

    void failedAnswersMapToErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");

        const QString notResponding = QStringLiteral("The server is not responding right now.");
        QTest::newRow("401 with error") << 401 << QByteArray(R"({"error":"Session ended"})") << Kind::Unauthorized << "Session ended";
        QTest::newRow("401 without body") << 401 << QByteArray() << Kind::Unauthorized << "Server error (401)";
        QTest::newRow("403 token") << 403 << QByteArray(R"({"error":"Invalid token"})") << Kind::Unauthorized << "Invalid token";
        QTest::newRow("403 Tokens") << 403 << QByteArray(R"({"error":"Tokens were revoked"})") << Kind::Unauthorized << "Tokens were revoked";
        QTest::newRow("403 INVALID_TOKEN") << 403 << QByteArray(R"({"message":"INVALID_TOKEN"})") << Kind::Unauthorized << "INVALID_TOKEN";
        QTest::newRow("403 without token") << 403 << QByteArray(R"({"error":"Administrators only"})") << Kind::Server << "Administrators only";
        QTest::newRow("403 token only in other field") << 403 << QByteArray(R"({"error":"No access","detail":"token"})") << Kind::Server << "No access";
        QTest::newRow("502") << 502 << QByteArray() << Kind::Offline << notResponding;
        QTest::newRow("503 with its own text") << 503 << QByteArray(R"({"error":"Down for maintenance"})") << Kind::Offline << notResponding;
        QTest::newRow("504") << 504 << QByteArray("gateway") << Kind::Offline << notResponding;
        QTest::newRow("500 text body") << 500 << QByteArray("<html>oops</html>") << Kind::Server << "Server error (500)";
        QTest::newRow("404 error text") << 404 << QByteArray(R"({"error":"Not found"})") << Kind::Server << "Not found";
        QTest::newRow("error wins over message") << 400 << QByteArray(R"({"error":"Name required","message":"Bad"})") << Kind::Server << "Name required";
        QTest::newRow("numeric error, text message") << 422 << QByteArray(R"({"error":5,"message":"Bad VIN"})") << Kind::Server << "Bad VIN";
        QTest::newRow("neither a text") << 409 << QByteArray(R"({"error":5,"message":null})") << Kind::Server << "Server error (409)";
        QTest::newRow("array body") << 500 << QByteArray(R"(["error"])") << Kind::Server << "Server error (500)";
        QTest::newRow("3xx is no success") << 304 << QByteArray() << Kind::Server << "Server error (304)";
    }

    void failedAnswersMapToErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        m_stub->setReply({status, body, {{"Content-Type", "application/json"}}});

        const auto result = QCoro::waitFor(m_api->get(QStringLiteral("/customers")));

        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, kind);
        QCOMPARE(result.error().message, message);
        QCOMPARE(result.error().status, status);
        QVERIFY(result.error().isApiError());
    }

    // Decisions follow the server's code, not its wording; the wording is the fallback only
    // for servers that send no code.
    void codesDecideOverWording_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("transient");
        QTest::newRow("expired token by code")
            << 403 << QByteArray(R"({"error":"Please sign in again.","code":"token_expired"})") << QByteArray()
            << Kind::Unauthorized << "token_expired" << -1 << false;
        QTest::newRow("forbidden that mentions a token")
            << 403 << QByteArray(R"({"error":"Technicians cannot change the token list.","code":"forbidden"})")
            << QByteArray() << Kind::Server << "forbidden" << -1 << false;
        QTest::newRow("throttled with a delay")
            << 429 << QByteArray(R"({"error":"Too many tries.","code":"throttled"})") << QByteArray("30")
            << Kind::Server << "throttled" << 30 << true;
        QTest::newRow("a date is no delay")
            << 429 << QByteArray(R"({"error":"Too many tries.","code":"throttled"})")
            << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << Kind::Server << "throttled" << -1 << true;
        QTest::newRow("server fault") << 500 << QByteArray(R"({"error":"Oops","code":"server_error"})")
                                      << QByteArray() << Kind::Server << "server_error" << -1 << true;
        QTest::newRow("refusal") << 400 << QByteArray(R"({"error":"Name is required.","code":"invalid"})")
                                 << QByteArray() << Kind::Server << "invalid" << -1 << false;
        QTest::newRow("conflict") << 409 << QByteArray(R"({"error":"Changed.","code":"conflict","conflicts":[]})")
                                  << QByteArray() << Kind::Server << "conflict" << -1 << false;
    }
    void codesDecideOverWording()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(Kind, kind);
        QFETCH(QString, code);
        QFETCH(int, seconds);
        QFETCH(bool, transient);
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        if (!retryAfter.isEmpty())
            headers.append({"Retry-After", retryAfter});
        m_stub->setReply({status, body, headers});

        const auto result = QCoro::waitFor(m_api->get(QStringLiteral("/customers")));

        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, kind);
        QCOMPARE(result.error().code, code);
        QCOMPARE(result.error().retryAfterSeconds, seconds);
        QCOMPARE(result.error().isTransient(), transient);
        QCOMPARE(result.error().isConflict(), code == QLatin1String("conflict"));
    }

    void noServerIsOffline()
    {
        m_endpoint.server = QStringLiteral("http://127.0.0.1:1");
        const auto result = QCoro::waitFor(m_api->get(QStringLiteral("/customers")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error(),
                 (ApiError{Kind::Offline, "Can't reach the server. Check your internet connection.", 0,
                           /*neverSent=*/true}));
    }

    void unansweredRequestTimesOut()
    {
        m_stub->setReply({.silent = true});
        m_api->setTimeout(300);
        std::optional<Result<QJsonValue>> result;
        QCoro::connect(m_api->get(QStringLiteral("/work-orders")), this,
                       [&result](Result<QJsonValue> r) { result = std::move(r); });

        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
        QCOMPARE(m_stub->requests().size(), 1);
        QVERIFY(!result->ok());
        QCOMPARE(result->error().kind, Kind::Offline);
        QCOMPARE(result->error().status, 0);
        QVERIFY2(!result->error().neverSent, "a request that timed out may have reached the server");
    }

    void guardedCallKeepsFlagsInStep_data()
    {
        QTest::addColumn<int>("status"); // 0: no server
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("onlineBefore");
        QTest::addColumn<bool>("onlineAfter");
        QTest::addColumn<bool>("expiredAfter");

        QTest::newRow("success after being offline") << 200 << QByteArray("{}") << false << true << false;
        QTest::newRow("success while online") << 204 << QByteArray() << true << true << false;
        QTest::newRow("no server") << 0 << QByteArray() << true << false << false;
        QTest::newRow("503") << 503 << QByteArray() << true << false << false;
        QTest::newRow("401") << 401 << QByteArray() << true << true << true;
        QTest::newRow("403 token") << 403 << QByteArray(R"({"error":"Token revoked"})") << true << true << true;
        QTest::newRow("403 other") << 403 << QByteArray(R"({"error":"Admins only"})") << false << false << false;
        QTest::newRow("404") << 404 << QByteArray() << false << false << false;
        QTest::newRow("unreadable 2xx") << 200 << QByteArray("<html>") << false << false << false;
    }

    void guardedCallKeepsFlagsInStep()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, onlineBefore);
        QFETCH(bool, onlineAfter);
        QFETCH(bool, expiredAfter);
        if (status == 0)
            m_endpoint.server = QStringLiteral("http://127.0.0.1:1");
        m_stub->setReply({status, body, {}});
        AppState initial;
        initial.online = onlineBefore;
        StateStore store(initial);
        const auto unguarded = QCoro::waitFor(m_api->get(QStringLiteral("/jobs")));

        const auto result = QCoro::waitFor(guardedCall(store, m_api->get(QStringLiteral("/jobs"))));

        QCOMPARE(store.state().online, onlineAfter);
        QCOMPARE(store.state().sessionExpired, expiredAfter);
        QCOMPARE(result.ok(), unguarded.ok());
        if (!result.ok())
            QCOMPARE(result.error(), unguarded.error());
    }

    void guardedFunctionSeesItsLastCall()
    {
        AppState initial;
        initial.online = false;
        StateStore store(initial);
        ApiClient* api = m_api.get();

        const auto result = QCoro::waitFor(guardedCall(store, [api]() -> QCoro::Task<Result<QJsonValue>> {
            const auto first = co_await api->get(QStringLiteral("/shop"));
            if (!first)
                co_return first.error();
            co_return co_await api->get(QStringLiteral("/shop/terms"));
        }));

        QVERIFY(result.ok());
        QCOMPARE(m_stub->requests().size(), 2);
        QCOMPARE(store.state().online, true);
    }

    void addressJoinsWithOneSlash_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("none") << QString();
        QTest::newRow("one slash") << QStringLiteral("/");
        QTest::newRow("two slashes") << QStringLiteral("//");
        QTest::newRow("three slashes") << QStringLiteral("///");
    }

    void addressJoinsWithOneSlash()
    {
        QFETCH(QString, suffix);
        const QString base = m_stub->address();
        m_endpoint.server = base + suffix;

        QCOMPARE(m_api->url(QStringLiteral("/customers")), base + QStringLiteral("/customers"));
        QVERIFY(QCoro::waitFor(m_api->get(QStringLiteral("/customers?q=1"))).ok());
        QCOMPARE(lastRequest().path, QByteArray("/customers?q=1"));
    }

    void requestsCarryTheRightHeadersAndBody_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("hasContentType");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("get") << "get" << QByteArray("GET") << false << QByteArray();
        QTest::newRow("delete") << "del" << QByteArray("DELETE") << false << QByteArray();
        QTest::newRow("post without body") << "post" << QByteArray("POST") << true << QByteArray("{}");
        QTest::newRow("put without body") << "put" << QByteArray("PUT") << true << QByteArray("{}");
        QTest::newRow("post with body") << "postBody" << QByteArray("POST") << true << QByteArray(R"({"name":"Ann"})");
        QTest::newRow("put with body") << "putBody" << QByteArray("PUT") << true << QByteArray(R"({"name":"Ann"})");
        QTest::newRow("delete with body") << "delBody" << QByteArray("DELETE") << true << QByteArray(R"({"name":"Ann"})");
    }

    void requestsCarryTheRightHeadersAndBody()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(bool, hasContentType);
        QFETCH(QByteArray, body);
        const QString path = QStringLiteral("/customers/7");
        const QJsonObject ann{{"name", "Ann"}};

        std::optional<Result<QJsonValue>> result;
        if (call == "get")
            result = QCoro::waitFor(m_api->get(path));
        else if (call == "del")
            result = QCoro::waitFor(m_api->del(path));
        else if (call == "post")
            result = QCoro::waitFor(m_api->post(path));
        else if (call == "put")
            result = QCoro::waitFor(m_api->put(path));
        else if (call == "postBody")
            result = QCoro::waitFor(m_api->post(path, ann));
        else if (call == "putBody")
            result = QCoro::waitFor(m_api->put(path, ann));
        else
            result = QCoro::waitFor(m_api->json("DELETE", path, ann));

        QVERIFY(result->ok());
        const auto& request = lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, QByteArray("/customers/7"));
        QCOMPARE(request.headers.contains("content-type"), hasContentType);
        if (hasContentType)
            QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.body, body);
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tok-123"));
    }

    void bearerTokenOnlyWhenPresentAndWanted_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<QByteArray>("authorization");

        QTest::newRow("token") << std::optional<QString>("abc") << true << QByteArray("Bearer abc");
        QTest::newRow("no token") << std::optional<QString>() << true << QByteArray();
        QTest::newRow("empty token") << std::optional<QString>("") << true << QByteArray();
        QTest::newRow("unauthenticated call") << std::optional<QString>("abc") << false << QByteArray();
    }

    void bearerTokenOnlyWhenPresentAndWanted()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, authenticated);
        QFETCH(QByteArray, authorization);
        m_endpoint.token = token;

        QVERIFY(QCoro::waitFor(m_api->json("GET", QStringLiteral("/shop"), std::nullopt, authenticated)).ok());
        QCOMPARE(lastRequest().headers.contains("authorization"), !authorization.isEmpty());
        QCOMPARE(lastRequest().headers.value("authorization"), authorization);
    }

    void extraHeadersAreSent()
    {
        QVERIFY(QCoro::waitFor(m_api->raw("POST", QStringLiteral("/customers"), QJsonObject{}, true,
                                          {{"Idempotency-Key", "e-42"}})).ok());
        QCOMPARE(lastRequest().headers.value("idempotency-key"), QByteArray("e-42"));
    }

    void successfulAnswersAreRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty is null") << QByteArray();
        QTest::newRow("object") << QByteArray(R"({"id":7})");
        QTest::newRow("list") << QByteArray(R"([1,2])");
        QTest::newRow("bare number") << QByteArray("42");
        QTest::newRow("bare text") << QByteArray(R"("ok")");
    }

    void successfulAnswersAreRead()
    {
        QFETCH(QByteArray, body);
        m_stub->setReply({201, body, {}});
        const auto result = QCoro::waitFor(m_api->get(QStringLiteral("/x")));
        QVERIFY(result.ok());
        QCOMPARE(result.value(), body.isEmpty() ? QJsonValue(QJsonValue::Null) : parsed(body));
    }

    void unreadableSuccessIsNoApiError_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("html") << QByteArray("<html>hello</html>");
        QTest::newRow("two values") << QByteArray("1,2");
        QTest::newRow("truncated") << QByteArray(R"({"id":)");
    }

    void unreadableSuccessIsNoApiError()
    {
        QFETCH(QByteArray, body);
        m_stub->setReply({200, body, {}});
        const auto result = QCoro::waitFor(m_api->get(QStringLiteral("/x")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, Kind::BadResponse);
        QVERIFY(!result.error().isApiError());
        QVERIFY(!result.error().message.isEmpty());
    }

    void bytesReturnDataAndType_data()
    {
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<std::optional<QString>>("contentType");
        QTest::newRow("typed") << Headers{{"Content-Type", "image/jpeg"}}
                               << std::optional<QString>("image/jpeg");
        QTest::newRow("untyped") << Headers{} << std::optional<QString>();
    }

    void bytesReturnDataAndType()
    {
        QFETCH(Headers, headers);
        QFETCH(std::optional<QString>, contentType);
        const QByteArray image("\xff\xd8\x00\x01 not json", 13);
        m_stub->setReply({200, image, headers});

        const auto result = QCoro::waitFor(m_api->bytes(QStringLiteral("/shop/logo")));

        QVERIFY(result.ok());
        QCOMPARE(result.value().data, image);
        QCOMPARE(result.value().contentType, contentType);
    }

    void loginReportsWrongCredentials_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ApiError>("expected");

        const ApiError wrong{Kind::Server, "Wrong email or password.", 401};
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"Invalid credentials"})") << wrong;
        QTest::newRow("400") << 400 << QByteArray(R"({"error":"email required"})") << wrong;
        QTest::newRow("403 passes through") << 403 << QByteArray(R"({"error":"Account disabled"})")
                                            << ApiError{Kind::Server, "Account disabled", 403};
        QTest::newRow("503 passes through") << 503 << QByteArray()
                                            << ApiError{Kind::Offline, "The server is not responding right now.", 503};
    }

    void loginReportsWrongCredentials()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ApiError, expected);
        m_stub->setReply({status, body, {}});

        const auto result = QCoro::waitFor(m_api->login(QStringLiteral("ann@shop.test"), QStringLiteral("pw")));

        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, expected.kind);
        QCOMPARE(result.error().message, expected.message);
        QCOMPARE(result.error().status, expected.status);
    }

    void loginSendsCredentialsWithoutToken()
    {
        m_stub->setReply({200, R"({"token":"t","user":{"id":3,"name":"Ann","role":"admin"}})", {}});
        const auto result = QCoro::waitFor(m_api->login(QStringLiteral("ann@shop.test"), QStringLiteral("s3cret")));

        QVERIFY(result.ok());
        QCOMPARE(result.value()["token"].toString(), QStringLiteral("t"));
        const auto& request = lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/employees/login"));
        QVERIFY(!request.headers.contains("authorization"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{"email", "ann@shop.test"}, {"password", "s3cret"}}));
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<QString>>("mediaType");
        QTest::addColumn<QString>("base64");
        QTest::addColumn<QString>("address");

        QTest::newRow("empty") << QByteArray() << std::optional<QString>() << "" << "data:image/png;base64,";
        QTest::newRow("padding") << QByteArray("ab") << std::optional<QString>("") << "YWI=" << "data:image/png;base64,YWI=";
        QTest::newRow("typed") << QByteArray("\xfb\xff", 2) << std::optional<QString>("image/jpeg") << "+/8="
                               << "data:image/jpeg;base64,+/8=";
        QTest::newRow("no line breaks") << QByteArray(100, 'x') << std::optional<QString>() << QString(QByteArray(100, 'x').toBase64())
                                        << "data:image/png;base64," + QString(QByteArray(100, 'x').toBase64());
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, mediaType);
        QFETCH(QString, base64);
        QFETCH(QString, address);
        QCOMPARE(toBase64(bytes), base64);
        QVERIFY(!toBase64(bytes).contains(QLatin1Char('\n')));
        QCOMPARE(toDataAddress(bytes, mediaType), address);
    }
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"
