#pragma once

// An in-memory credential store for tests: it can hold secrets, or act as if no
// credential store answered.

#include "core/credentialstore.h"

#include <QHash>

#include <memory>

struct FakeCredentials
{
    QHash<QString, QByteArray> secrets;
    bool available = true;
    int writes = 0;
};

class FakeCredentialStore final : public CredentialStore
{
public:
    explicit FakeCredentialStore(std::shared_ptr<FakeCredentials> data) : m_data(std::move(data)) {}

    QCoro::Task<ReadResult> read(QString key) override
    {
        if (!m_data->available)
            co_return ReadResult{ReadResult::Status::Unavailable, {}};
        if (!m_data->secrets.contains(key))
            co_return ReadResult{ReadResult::Status::NotFound, {}};
        co_return ReadResult{ReadResult::Status::Found, m_data->secrets.value(key)};
    }

    QCoro::Task<bool> write(QString key, QByteArray secret) override
    {
        if (!m_data->available)
            co_return false;
        ++m_data->writes;
        m_data->secrets.insert(key, secret);
        co_return true;
    }

private:
    std::shared_ptr<FakeCredentials> m_data;
};
