#include "core/apiclient.h"
#include "core/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>
#include <utility>

namespace {

const QString kNoResponse = QStringLiteral("Can't reach the server. Check your internet connection.");
const QString kNotResponding = QStringLiteral("The server is not responding right now.");
const QString kWrongLogin = QStringLiteral("Wrong email or password.");
const QString kUnreadable = QStringLiteral("The server sent an answer this app can't read.");

// Failures that happen before a single byte of the request can reach the server.
bool failedBeforeSending(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
        return true;
    default:
        return false;
    }
}

struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

} // namespace

ApiError errorForResponse(int status, const QByteArray& body, const QByteArray& retryAfter)
{
    if (status == 0)
        return {ApiError::Kind::Offline, kNoResponse, 0};

    ApiError error{ApiError::Kind::Server, QStringLiteral("Server error (%1)").arg(status), status};
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        error.details = doc.object();
        if (error.details.value(QLatin1String("error")).isString())
            error.message = error.details.value(QLatin1String("error")).toString();
        else if (error.details.value(QLatin1String("message")).isString())
            error.message = error.details.value(QLatin1String("message")).toString();
        if (error.details.value(QLatin1String("code")).isString())
            error.code = error.details.value(QLatin1String("code")).toString();
    }
    // Only the delay in seconds; an HTTP date is read as no advice.
    bool delayOk = false;
    const int delay = retryAfter.trimmed().toInt(&delayOk);
    if (delayOk && delay >= 0)
        error.retryAfterSeconds = delay;

    const bool tokenRefused = error.code == QLatin1String("token_expired") || error.code == QLatin1String("unauthenticated");
    // Servers that send no code: a 403 whose text mentions the token.
    const bool tokenMentioned = error.code.isEmpty() && status == 403
        && error.message.contains(QLatin1String("token"), Qt::CaseInsensitive);
    if (status == 401 || tokenRefused || tokenMentioned) {
        error.kind = ApiError::Kind::Unauthorized;
        return error;
    }
    if (status == 502 || status == 503 || status == 504) {
        error.kind = ApiError::Kind::Offline;
        error.message = kNotResponding;
    }
    return error;
}

Result<QJsonValue> parseAnswer(const RawResponse& response)
{
    if (response.body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    if (auto value = parseJson(response.body))
        return *value;
    return ApiError{ApiError::Kind::BadResponse, kUnreadable, response.status};
}

ApiClient::ApiClient(std::function<ApiEndpoint()> endpoint, QNetworkAccessManager* network,
                     QObject* parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
    , m_network(network)
{
}

QString ApiClient::url(const QString& path) const
{
    QString base = m_endpoint().server;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

QCoro::Task<Result<RawResponse>> ApiClient::raw(QByteArray method, QString path,
                                                std::optional<QJsonValue> body, bool authenticated,
                                                RequestHeaders extra)
{
    co_return co_await send(std::move(method), std::move(path), std::move(body), authenticated, std::move(extra), {});
}

QCoro::Task<Result<RawResponse>> ApiClient::send(QByteArray method, QString path, std::optional<QJsonValue> body,
                                                 bool authenticated, RequestHeaders extra, DownloadProgress progress)
{
    const ApiEndpoint endpoint = m_endpoint();
    QNetworkRequest request{QUrl(url(path))};
    request.setTransferTimeout(m_timeoutMs);
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (authenticated && endpoint.token && !endpoint.token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + endpoint.token->toUtf8());
    for (const auto& [name, value] : extra)
        request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        body ? m_network->sendCustomRequest(request, method, jsonText(*body))
             : m_network->sendCustomRequest(request, method));
    if (progress)
        connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), progress);
    const auto open = m_open;
    open->append(QPointer<QNetworkReply>(reply.get()));
    co_await reply.get();
    // Nothing of this client is read from here on: it may be gone by now.
    open->removeIf([r = reply.get()](const QPointer<QNetworkReply>& p) { return !p || p == r; });

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer: no connection, TLS failure, time limit.
    if (!statusAttribute.isValid()) {
        ApiError error = errorForResponse(0, {});
        error.neverSent = failedBeforeSending(reply->error());
        co_return error;
    }
    const int status = statusAttribute.toInt();
    const QByteArray answer = reply->readAll();
    if (status < 200 || status > 299)
        co_return errorForResponse(status, answer, reply->rawHeader("Retry-After"));

    RawResponse response{status, answer, std::nullopt, dispositionFileName(reply->rawHeader("Content-Disposition"))};
    if (reply->hasRawHeader("Content-Type"))
        response.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    co_return response;
}

void ApiClient::abortAll()
{
    // Aborting resumes the waiting code, which may send again; a few rounds settle it.
    for (int round = 0; round < 16 && !m_open->isEmpty(); ++round) {
        const QList<QPointer<QNetworkReply>> open = std::exchange(*m_open, {});
        for (const QPointer<QNetworkReply>& reply : open) {
            if (reply && reply->isRunning())
                reply->abort();
        }
    }
}

QCoro::Task<Result<QJsonValue>> ApiClient::json(QByteArray method, QString path,
                                                std::optional<QJsonValue> body, bool authenticated,
                                                RequestHeaders extra)
{
    auto response = co_await raw(std::move(method), std::move(path), std::move(body),
                                 authenticated, std::move(extra));
    if (!response)
        co_return response.error();
    co_return parseAnswer(response.value());
}

QCoro::Task<Result<QJsonValue>> ApiClient::get(QString path)
{
    co_return co_await json("GET", std::move(path));
}

QCoro::Task<Result<QJsonValue>> ApiClient::post(QString path, std::optional<QJsonValue> body)
{
    co_return co_await json("POST", std::move(path), body.value_or(QJsonObject{}));
}

QCoro::Task<Result<QJsonValue>> ApiClient::put(QString path, std::optional<QJsonValue> body)
{
    co_return co_await json("PUT", std::move(path), body.value_or(QJsonObject{}));
}

QCoro::Task<Result<QJsonValue>> ApiClient::del(QString path)
{
    co_return co_await json("DELETE", std::move(path));
}

QCoro::Task<Result<BytesResponse>> ApiClient::bytes(QString path)
{
    co_return co_await bytes(std::move(path), {});
}

QCoro::Task<Result<BytesResponse>> ApiClient::bytes(QString path, DownloadProgress progress)
{
    auto response = co_await send("GET", std::move(path), std::nullopt, true, {}, std::move(progress));
    if (!response)
        co_return response.error();
    RawResponse& r = response.value();
    co_return BytesResponse{std::move(r.body), std::move(r.contentType), std::move(r.fileName)};
}

QCoro::Task<Result<QJsonValue>> ApiClient::login(QString email, QString password)
{
    const QJsonObject credentials{{QStringLiteral("email"), email},
                                  {QStringLiteral("password"), password}};
    auto answer = co_await json("POST", QStringLiteral("/employees/login"), credentials, false);
    if (!answer && answer.error().isApiError()
        && (answer.error().status == 401 || answer.error().status == 400))
        co_return ApiError{ApiError::Kind::Server, kWrongLogin, 401};
    co_return answer;
}

QString dispositionFileName(const QByteArray& header)
{
    QString plain, extended;
    // Parameters are split at semicolons outside quotes.
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const char c = header.at(i);
        if (quoted && c == '\\' && i + 1 < header.size()) {
            current += c;
            current += header.at(++i);
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    for (const QByteArray& part : std::as_const(parts)) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = part.left(eq).trimmed().toLower();
        QByteArray value = part.mid(eq + 1).trimmed();
        if (name == "filename*") {
            // charset'language'percent-encoded; only UTF-8 is read.
            const QList<QByteArray> pieces = value.split('\'');
            if (pieces.size() == 3 && pieces.at(0).toLower() == "utf-8")
                extended = QString::fromUtf8(QByteArray::fromPercentEncoding(pieces.at(2)));
        } else if (name == "filename") {
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                QByteArray unescaped;
                for (qsizetype i = 1; i < value.size() - 1; ++i)
                    unescaped += value.at(i) == '\\' && i + 1 < value.size() - 1 ? value.at(++i) : value.at(i);
                value = unescaped;
            }
            plain = QString::fromUtf8(value);
        }
    }
    QString chosen = extended.isEmpty() ? plain : extended;
    // A name only: whatever folder the server put in front is not the client's to follow.
    chosen = chosen.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).trimmed();
    return chosen == QLatin1String(".") || chosen == QLatin1String("..") ? QString() : chosen;
}

QString toBase64(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64());
}

QString toDataAddress(const QByteArray& data, const std::optional<QString>& mediaType)
{
    const QString type = mediaType && !mediaType->isEmpty() ? *mediaType : QStringLiteral("image/png");
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + toBase64(data);
}
