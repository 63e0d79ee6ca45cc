#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// The operating system's per-user credential store, reduced to what the token
// vault needs. Behind an interface so tests can run without a keyring.
class CredentialStore
{
public:
    struct ReadResult
    {
        enum class Status { Found, NotFound, Unavailable };
        Status status = Status::Unavailable;
        QByteArray data;
    };

    virtual ~CredentialStore() = default;

    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    // False when the store did not take the secret.
    virtual QCoro::Task<bool> write(QString key, QByteArray secret) = 0;
};
