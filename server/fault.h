#pragma once

#include <QString>

#include <optional>
#include <utility>

// A refusal or failure as a value: the HTTP status it maps to and a message fit for the user.
struct Fault {
    int status = 500;
    QString message;
};

inline Fault storageFault()
{
    return {500, QStringLiteral("The server could not complete this. Try again.")};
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
