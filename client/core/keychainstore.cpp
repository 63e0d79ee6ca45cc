#include "core/keychainstore.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

// Runs a started-on-request job and waits for it. A job that outlives the wait
// deletes itself when it finally finishes.
QCoro::Task<bool> finished(QKeychain::Job* job, std::chrono::milliseconds patience)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto done = qCoro(job, &QKeychain::Job::finished, patience);
    job->start();
    const auto result = co_await std::move(done);
    if (!result) {
        job->setAutoDelete(true);
        co_return false;
    }
    co_return true;
}

} // namespace

KeychainStore::KeychainStore(QString service, std::chrono::milliseconds patience)
    : m_service(std::move(service))
    , m_patience(patience)
{
}

QCoro::Task<CredentialStore::ReadResult> KeychainStore::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    if (!co_await finished(job, m_patience))
        co_return ReadResult{ReadResult::Status::Unavailable, {}};

    ReadResult result;
    switch (job->error()) {
    case QKeychain::NoError:
        result = {ReadResult::Status::Found, job->binaryData()};
        break;
    case QKeychain::EntryNotFound:
        result = {ReadResult::Status::NotFound, {}};
        break;
    default:
        result = {ReadResult::Status::Unavailable, {}};
        break;
    }
    job->deleteLater();
    co_return result;
}

QCoro::Task<bool> KeychainStore::write(QString key, QByteArray secret)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setBinaryData(secret);
    if (!co_await finished(job, m_patience))
        co_return false;
    const bool ok = job->error() == QKeychain::NoError;
    job->deleteLater();
    co_return ok;
}
