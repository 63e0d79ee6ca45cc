#pragma once

#include "core/apierror.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Where requests go and with which token; asked afresh at every request, so a
// changed server address or a new sign-in takes effect with the next call.
struct ApiEndpoint
{
    QString server;
    std::optional<QString> token;
};

using RequestHeaders = QList<QPair<QByteArray, QByteArray>>;

struct RawResponse
{
    int status = 0;
    QByteArray body;
    std::optional<QString> contentType;
    QString fileName{}; // the name a Content-Disposition header proposes; empty for none
};

struct BytesResponse
{
    QByteArray data;
    std::optional<QString> contentType;
    QString fileName{}; // the name a Content-Disposition header proposes; empty for none
};

// How much of an answer has come in: bytes so far and the whole size, -1 while the server has
// not said (an answer sent while it is made).
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// All traffic with the shop-management server. Keeps no per-request state, so
// any number of calls may be in flight; each resumes on the thread that made it.
// Never retries, never logs, never shows anything: failures are values.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 30'000;

    ApiClient(std::function<ApiEndpoint()> endpoint, QNetworkAccessManager* network,
              QObject* parent = nullptr);

    // A request that sees no data for this long counts as unanswered (kind Offline).
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    QString url(const QString& path) const;

    // Any 2xx response, else the mapped error. `extra` adds headers such as an
    // idempotency key.
    QCoro::Task<Result<RawResponse>> raw(QByteArray method, QString path,
                                         std::optional<QJsonValue> body = std::nullopt,
                                         bool authenticated = true, RequestHeaders extra = {});
    // The parsed answer; an empty answer is a null value.
    QCoro::Task<Result<QJsonValue>> json(QByteArray method, QString path,
                                         std::optional<QJsonValue> body = std::nullopt,
                                         bool authenticated = true, RequestHeaders extra = {});

    QCoro::Task<Result<QJsonValue>> get(QString path);
    // POST and PUT always carry a body: the empty object when none is given.
    QCoro::Task<Result<QJsonValue>> post(QString path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<Result<QJsonValue>> put(QString path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<Result<QJsonValue>> del(QString path);
    QCoro::Task<Result<BytesResponse>> bytes(QString path);
    // The same for a large download, telling its progress as it comes in.
    QCoro::Task<Result<BytesResponse>> bytes(QString path, DownloadProgress progress);

    // The answer holds `token` and `user`. A rejected e-mail or password is an
    // ordinary Server error, so it never marks the session expired.
    QCoro::Task<Result<QJsonValue>> login(QString email, QString password);

    // Ends every request still waiting, as if the network had gone: the code awaiting each one
    // goes on with an Offline error. For shutting down while the objects awaiting them still
    // exist, so nothing is left suspended when the process ends.
    void abortAll();

private:
    QCoro::Task<Result<RawResponse>> send(QByteArray method, QString path, std::optional<QJsonValue> body,
                                          bool authenticated, RequestHeaders extra, DownloadProgress progress);

    std::function<ApiEndpoint()> m_endpoint;
    QNetworkAccessManager* m_network;
    int m_timeoutMs = kDefaultTimeoutMs;
    // Shared with each waiting request, which may finish after this client is gone.
    std::shared_ptr<QList<QPointer<QNetworkReply>>> m_open = std::make_shared<QList<QPointer<QNetworkReply>>>();
};

// The parsed body of a 2xx answer: an empty body is a null value, text that is not one JSON
// value an error. Keeps no state, so a worker thread may parse a large answer with it.
Result<QJsonValue> parseAnswer(const RawResponse& response);

// The error for a non-2xx answer (or none at all when status is 0).
ApiError errorForResponse(int status, const QByteArray& body, const QByteArray& retryAfter = {});

// The file name of a Content-Disposition header (filename*= in UTF-8 before filename=), without
// any folder part; empty when it names none.
QString dispositionFileName(const QByteArray& header);

// Standard Base64 with padding and no line breaks.
QString toBase64(const QByteArray& data);
// "data:<type>;base64,<data>", with image/png when the type is absent or empty.
QString toDataAddress(const QByteArray& data, const std::optional<QString>& mediaType = std::nullopt);
