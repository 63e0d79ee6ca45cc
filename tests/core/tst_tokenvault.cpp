#include "core/keychainstore.h"
#include "core/tokenvault.h"

#include "fakecredentialstore.h"

#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

const QString kToken = QStringLiteral("eyJhbGciOi.secret-bearer-token.Zm9v");

TokenVault vaultOver(const std::shared_ptr<FakeCredentials>& data)
{
    return TokenVault(std::make_unique<FakeCredentialStore>(data));
}

} // namespace

class TestTokenVault : public QObject
{
    Q_OBJECT

private slots:
    void sealedTokenOpensAgainAndHidesTheText_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("bearer token") << kToken;
        QTest::newRow("non-ASCII") << QStringLiteral("tök€n");
        QTest::newRow("empty") << QString();
    }

    void sealedTokenOpensAgainAndHidesTheText()
    {
        QFETCH(QString, token);
        auto data = std::make_shared<FakeCredentials>();

        const auto sealed = QCoro::waitFor(vaultOver(data).protect(token));
        QVERIFY(sealed);
        if (!token.isEmpty())
            QVERIFY(!sealed->contains(token));

        {
            TokenVault same = vaultOver(data);
            const auto again = QCoro::waitFor(same.protect(token));
            QCOMPARE(QCoro::waitFor(same.unprotect(*again)), std::optional<QString>(token));
        }
        // A later run: a new vault finds the key in the credential store.
        QCOMPARE(QCoro::waitFor(vaultOver(data).unprotect(*sealed)), std::optional<QString>(token));
    }

    void sealingTwiceUsesOneKeyAndFreshNonces()
    {
        auto data = std::make_shared<FakeCredentials>();
        TokenVault vault = vaultOver(data);

        const auto first = QCoro::waitFor(vault.protect(kToken));
        const auto second = QCoro::waitFor(vault.protect(kToken));

        QVERIFY(first && second);
        QVERIFY(*first != *second);
        QCOMPARE(data->writes, 1);
        QCOMPARE(data->secrets.size(), 1);
    }

    void noCredentialStoreMeansNothingToStore()
    {
        auto data = std::make_shared<FakeCredentials>();
        data->available = false;
        QCOMPARE(QCoro::waitFor(vaultOver(data).protect(kToken)), std::nullopt);
    }

    void unreadableTextGivesNoToken_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("other key") << "key";
        QTest::newRow("store gone") << "unavailable";
        QTest::newRow("key lost") << "lost";
        QTest::newRow("tampered") << "tamper";
        QTest::newRow("plain token") << "plain";
        QTest::newRow("not base64") << "garbage";
        QTest::newRow("too short") << "short";
    }

    void unreadableTextGivesNoToken()
    {
        QFETCH(QString, change);
        auto data = std::make_shared<FakeCredentials>();
        QString text = *QCoro::waitFor(vaultOver(data).protect(kToken));

        if (change == "key")
            data->secrets.begin().value() = QByteArray(32, 'k');
        else if (change == "unavailable")
            data->available = false;
        else if (change == "lost")
            data->secrets.clear();
        else if (change == "tamper")
        {
            QByteArray sealed = QByteArray::fromBase64(text.mid(4).toLatin1());
            sealed[sealed.size() / 2] = char(sealed[sealed.size() / 2] ^ 0x01);
            text = text.left(4) + QString::fromLatin1(sealed.toBase64());
        }
        else if (change == "plain")
            text = kToken;
        else if (change == "garbage")
            text = QStringLiteral("sb1:***");
        else
            text = QStringLiteral("sb1:AAAA");

        QCOMPARE(QCoro::waitFor(vaultOver(data).unprotect(text)), std::nullopt);
    }

    void unprotectingNeverCreatesAKey()
    {
        auto data = std::make_shared<FakeCredentials>();
        QCOMPARE(QCoro::waitFor(vaultOver(data).unprotect(QStringLiteral("sb1:") + QString(QByteArray(60, 'x').toBase64()))),
                 std::nullopt);
        QCOMPARE(data->writes, 0);
    }

    // The OS credential store that ./test starts (gnome-keyring on a private D-Bus).
    void realCredentialStoreKeepsTheKey()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No D-Bus session: run through ./test, which starts a keyring");
        const QString service = QStringLiteral("Tavrel tests");
        const auto sealed = QCoro::waitFor(
            TokenVault(std::make_unique<KeychainStore>(service, std::chrono::seconds(10))).protect(kToken));
        if (!sealed)
            QSKIP("No credential store answered on the D-Bus session");
        QVERIFY(!sealed->contains(kToken));

        TokenVault later(std::make_unique<KeychainStore>(service, std::chrono::seconds(10)));
        QCOMPARE(QCoro::waitFor(later.unprotect(*sealed)), std::optional<QString>(kToken));
    }
};

QTEST_GUILESS_MAIN(TestTokenVault)
#include "tst_tokenvault.moc"
