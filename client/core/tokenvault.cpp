#include "core/tokenvault.h"

#include <sodium.h>

namespace {

constexpr auto kKeySize = crypto_secretbox_KEYBYTES;
constexpr auto kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr auto kMacSize = crypto_secretbox_MACBYTES;

// Marks the layout (nonce, then sealed token) so a later format can be told apart.
const QString kPrefix = QStringLiteral("sb1:");

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

auto* bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }
auto* bytes(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }

} // namespace

TokenVault::TokenVault(std::unique_ptr<CredentialStore> store, QString keyName)
    : m_store(std::move(store))
    , m_keyName(std::move(keyName))
{
}

TokenVault::~TokenVault()
{
    if (m_key)
        sodium_memzero(m_key->data(), m_key->size());
}

QCoro::Task<std::optional<QByteArray>> TokenVault::key(bool create)
{
    // Returned as copies: QCoro moves from an lvalue given to co_return, which
    // would empty the member.
    const auto current = [this] { return std::optional<QByteArray>(m_key); };
    if (m_key)
        co_return current();
    const auto stored = co_await m_store->read(m_keyName);
    if (m_key) // another call settled the key while we waited
        co_return current();
    if (stored.status == CredentialStore::ReadResult::Status::Found && stored.data.size() == qsizetype(kKeySize)) {
        m_key = stored.data;
        co_return current();
    }
    // A store that does not answer may still hold a key; never replace it blindly.
    if (!create || stored.status == CredentialStore::ReadResult::Status::Unavailable)
        co_return std::nullopt;

    QByteArray fresh(qsizetype(kKeySize), Qt::Uninitialized);
    randombytes_buf(fresh.data(), kKeySize);
    const bool written = co_await m_store->write(m_keyName, fresh);
    if (m_key) {
        // A concurrent call stored its key first; make the store hold the key in use.
        if (written)
            co_await m_store->write(m_keyName, *m_key);
        co_return current();
    }
    if (!written)
        co_return std::nullopt;
    m_key = fresh;
    co_return current();
}

QCoro::Task<std::optional<QString>> TokenVault::protect(QString token)
{
    if (!sodiumReady())
        co_return std::nullopt;
    const auto sealingKey = co_await key(true);
    if (!sealingKey)
        co_return std::nullopt;

    const QByteArray plain = token.toUtf8();
    QByteArray out(qsizetype(kNonceSize + kMacSize) + plain.size(), Qt::Uninitialized);
    randombytes_buf(out.data(), kNonceSize);
    crypto_secretbox_easy(bytes(out) + kNonceSize, bytes(plain), plain.size(), bytes(out),
                          bytes(*sealingKey));
    co_return kPrefix + QString::fromLatin1(out.toBase64());
}

QCoro::Task<std::optional<QString>> TokenVault::unprotect(QString protectedText)
{
    if (!sodiumReady() || !protectedText.startsWith(kPrefix))
        co_return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(protectedText.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < qsizetype(kNonceSize + kMacSize))
        co_return std::nullopt;
    const QByteArray& sealed = decoded.decoded;

    const auto sealingKey = co_await key(false);
    if (!sealingKey)
        co_return std::nullopt;

    QByteArray plain(sealed.size() - qsizetype(kNonceSize + kMacSize), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(bytes(plain), bytes(sealed) + kNonceSize, sealed.size() - kNonceSize,
                                   bytes(sealed), bytes(*sealingKey)) != 0)
        co_return std::nullopt;
    co_return QString::fromUtf8(plain);
}
