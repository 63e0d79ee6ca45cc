#pragma once

#include <QString>

#include <optional>
#include <utility>

// The HTTP statuses the server answers with, by name.
namespace http {
enum Status : int {
    Ok = 200,
    Created = 201,
    NoContent = 204,
    BadRequest = 400,
    Unauthorized = 401,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    Conflict = 409,
    TooLarge = 413,
    UnsupportedMediaType = 415,
    Unprocessable = 422,
    // An outside service the answer needs did not answer. Not 502: clients take a 502 for this
    // server being unreachable and would show the shop as offline.
    FailedDependency = 424,
    TooManyRequests = 429,
    ServerError = 500,
    Unavailable = 503,
};
} // namespace http

// The stable code an error answer carries beside its message, so a client can act on the kind of
// refusal without reading the text. Empty: the code that goes with the status.
QString errorCode(int status, const QString &code = QString());

// A refusal or failure as a value: the HTTP status it maps to and a message fit for the user.
struct Fault {
    Fault() = default;
    Fault(int status, QString message, QString code = QString(), int retryAfter = 0)
        : status(status), message(std::move(message)), code(std::move(code)), retryAfter(retryAfter)
    {
    }

    int status = http::ServerError;
    QString message;
    QString code; // empty: the status's own code (see errorCode)
    int retryAfter = 0; // seconds, for a refusal that clears by itself; 0: none
};

inline Fault storageFault()
{
    return {http::ServerError, QStringLiteral("The server could not complete this. Try again.")};
}

// Either a value or a Fault.
template <class T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Fault fault) : m_fault(std::move(fault)) {}

    bool ok() const { return m_value.has_value(); }
    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }
    const Fault &fault() const { return m_fault; }

private:
    std::optional<T> m_value;
    Fault m_fault;
};

// A change that yields no value.
using Done = Result<bool>;
inline Done done() { return Done(true); }
