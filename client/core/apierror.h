#pragma once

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
