#pragma once

#include "core/credentialstore.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Keeps the bearer token unreadable at rest: the token is sealed with a random
// key (libsodium secretbox) and only that key lives in the OS credential store.
// The sealed text may go into an ordinary file; without the key it is useless.
class TokenVault
{
public:
    explicit TokenVault(std::unique_ptr<CredentialStore> store,
                        QString keyName = QStringLiteral("token-key"));
    ~TokenVault();

    // The sealed token, or nothing when no credential store answers: the caller
    // then stores no token at all rather than a readable one.
    QCoro::Task<std::optional<QString>> protect(QString token);
    // The token, or nothing when the text was not sealed with this user's key.
    QCoro::Task<std::optional<QString>> unprotect(QString protectedText);

private:
    // The sealing key, created and stored on first use when `create` is set.
    QCoro::Task<std::optional<QByteArray>> key(bool create);

    std::unique_ptr<CredentialStore> m_store;
    QString m_keyName;
    std::optional<QByteArray> m_key;
};
