#pragma once

#include <QJsonObject>
#include <QString>

#include <concepts>
#include <utility>
#include <variant>

// A failed server call, with a message fit to show the user.
struct ApiError
{
    enum class Kind {
        Offline,      // no answer: unreachable, refused, timed out, TLS failure, 502-504
        Unauthorized, // the server no longer accepts the bearer token
        Server,       // any other refusal
        BadResponse,  // a 2xx answer that is not JSON; not a server error, touches no flags
    };

    Kind kind = Kind::Server;
    QString message;
    int status = 0; // HTTP status; 0 when no response arrived
    // The request provably never reached the server (connection refused, host not found),
    // so the server cannot have acted on it. Timeouts and cut connections leave this false.
    bool neverSent = false;
    // The server's stable name for the refusal ("token_expired", "throttled", "conflict",
    // "not_found", "invalid", ...); empty when it sent none. Decisions read this, not the wording.
    QString code{};
    // Seconds the server asked us to wait (Retry-After); -1 when it did not say.
    int retryAfterSeconds = -1;
    // The refusal's whole JSON object, for answers that carry more than a message (a conflict).
    QJsonObject details{};

    // A failure that may pass by itself: no connection, a time limit, too many requests, a
    // failing server. Anything else is the server's considered refusal of this request.
    bool isTransient() const
    {
        if (kind == Kind::Offline)
            return true;
        return kind == Kind::Server && (status == 408 || status == 429 || status >= 500);
    }
    bool isConflict() const { return status == 409 && code == QLatin1String("conflict"); }

    bool isApiError() const { return kind != Kind::BadResponse; }
    bool operator==(const ApiError&) const = default;
};

// The value of a call that may fail. Implicitly built from either side so a
// coroutine can `co_return value;` or `co_return error;`.
template<class T>
class Result
{
public:
    // Default-constructible so it can travel through QCoro::waitFor and Qt containers.
    Result() requires std::default_initializable<T> = default;
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(ApiError error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_data); }
    T& value() & { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    const ApiError& error() const { return std::get<1>(m_data); }

private:
    std::variant<T, ApiError> m_data;
};

template<>
class Result<void>
{
public:
    Result() = default;
    Result(ApiError error) : m_error(std::move(error)), m_ok(false) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const ApiError& error() const { return m_error; }

private:
    ApiError m_error;
    bool m_ok = true;
};
