#pragma once

#include <QByteArray>
#include <QString>

// Password hashing (argon2id) and session tokens.
namespace passwords {

// Empty when hashing failed (out of memory).
QString hash(const QString &password);
bool verify(const QString &storedHash, const QString &password);
// Spends the time of a verification, so an unknown e-mail answers as slowly as a wrong password.
void verifyNothing(const QString &password);

// 256 random bits as base64url text without padding.
QString newToken();
// The stored form of a token: SHA-256 as lower-case hex.
QString tokenHash(const QString &token);
// A password for generated accounts: 14 characters without look-alike letters.
QString generate();

} // namespace passwords
