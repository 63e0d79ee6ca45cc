#pragma once

#include "core/credentialstore.h"

#include <chrono>

// The real credential store through QtKeychain: libsecret on Linux, the Windows
// credential store on Windows. Never falls back to a plain-text file.
class KeychainStore final : public CredentialStore
{
public:
    // A store that does not answer within `patience` counts as unavailable, so a
    // hung keyring cannot hold up start-up or sign-in.
    explicit KeychainStore(QString service = QStringLiteral("Tavrel"),
                           std::chrono::milliseconds patience = std::chrono::seconds(15));

    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<bool> write(QString key, QByteArray secret) override;

private:
    QString m_service;
    std::chrono::milliseconds m_patience;
};
