// The sign-in form and the sign-in and sign-out operations, against a stub server.
#include "testmain.h"
#include "fakecredentialstore.h"
#include "httpstub.h"

#include "core/apiclient.h"
#include "core/localstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"
#include "core/navigation.h"
#include "core/persistence.h"
#include "core/signin/session.h"
#include "core/signin/signinform.h"
#include "core/startup.h"
#include "core/statestore.h"
#include "core/tokenvault.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/errorbar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <memory>

namespace {

// Ann's id arrives as the string "7" and Bob's as the number 8, so both forms have to end up as
// integers. Ann's token differs from the tok-ann-1 she starts with in signedInAsAnn(), which shows
// whether a new sign-in replaced it.
const QByteArray ann = R"({"token":"tok-ann-2","user":{"id":"7","name":"Ann Lee","role":"service_writer"}})";
const QByteArray bob = R"({"token":"tok-bob","user":{"id":8,"name":"Bob Roy","role":"technician"}})";

// A port nothing listens on, for "the server cannot be reached".
QString closedAddress()
{
    // Port 0 lets the system pick a free port. The number must be read before close(), after which
    // the server no longer reports it; connections to that port are then refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Its id "e1" is also the one listed in the unsettled record, and its entity is customer 1, the
// customer that signedInAsAnn() caches.
OutboxEntry waitingChange()
{
    OutboxEntry entry;
    entry.kind = QStringLiteral("customer");
    entry.action = QStringLiteral("update");
    entry.entityId = 1;
    entry.summary = QStringLiteral("Update customer Ann Customer");
    entry.id = QStringLiteral("e1");
    entry.createdAt = QStringLiteral("2025-03-05T15:07:00Z");
    return entry;
}

// A credential store that takes a while to answer a write, like a keyring asking the user.
class SlowCredentialStore final : public CredentialStore
{
public:
    // Takes shared data so that a test can hold on to the same FakeCredentials and watch its write
    // counter from outside.
    explicit SlowCredentialStore(std::shared_ptr<FakeCredentials> data) : m_store(std::move(data)) {}
    QCoro::Task<ReadResult> read(QString key) override { return m_store.read(std::move(key)); }
    QCoro::Task<bool> write(QString key, QByteArray secret) override
    {
        QTimer wait;
        wait.setSingleShot(true);
        // The inner store is not touched until these 300 ms have passed, so the write counter
        // stays at 0 meanwhile. The wait leaves the event loop running, which lets a test look at
        // memory and disk while the token is still being sealed.
        wait.start(300);
        co_await wait;
        co_return co_await m_store.write(std::move(key), std::move(secret));
    }

private:
    FakeCredentialStore m_store;
};

// A client with its stores in a temporary folder, talking to the stub.
struct Client {
    // Members are built in this order and destroyed in reverse. The folder has to exist before the
    // store opened in it, and the session comes last because it is handed the state, store, vault,
    // api and navigation above it.
    QTemporaryDir dir;
    LocalStore local{dir.path()};
    std::shared_ptr<FakeCredentials> credentials = std::make_shared<FakeCredentials>();
    TokenVault vault;
    StateStore state;
    QNetworkAccessManager network;
    // The endpoint is worked out from the state on each call, so a changed server address or token
    // is picked up without building a new ApiClient.
    ApiClient api{[this] { return ApiEndpoint{state.state().server, state.state().token}; }, &network};
    Navigation navigation;
    Session session{state, local, vault, api, navigation};

    // Both kinds of store work on the same credentials object. One branch is converted to the base
    // pointer type explicitly because the two unique_ptr types would otherwise have no common type
    // for the conditional.
    explicit Client(const QString& server, bool slowKeyring = false)
        : vault(slowKeyring ? std::unique_ptr<CredentialStore>(std::make_unique<SlowCredentialStore>(credentials))
                            : std::make_unique<FakeCredentialStore>(credentials))
    {
        state.update({.server = server, .manualSite = QStringLiteral("https://m/")});
    }

    // Ann is signed in with a cached customer and one waiting change, on a customer page.
    void signedInAsAnn(bool expired)
    {
        Customer customer;
        customer.id = 1;
        customer.first_name = QStringLiteral("Ann");
        state.update({.customers = QList<Customer>{customer},
                      .token = QStringLiteral("tok-ann-1"),
                      .user = SessionUser{7, QStringLiteral("Ann Lee"), QStringLiteral("service_writer")},
                      .sessionExpired = expired,
                      .pending = QList<OutboxEntry>{waitingChange()}});
        // Must precede saveCache(), which writes from the state: the cursors have to reach the
        // disk together with the customer, as the restart checks expect to find both.
        state.update({.syncCursors = QMap<QString, QString>{{QStringLiteral("/customers"), QStringLiteral("e.1.4")}}});
        saveCache(local, state.state());
        local.saveRecord(kUnsettledKey, QJsonArray{"e1"});
        local.saveRecord(kIdMapKey, QJsonArray{QJsonArray{-4, 40, "customer"}});
        saveOutbox(local, state.state());
        // The token is null in this record, so what the disk knows of Ann's session is her user.
        // That is enough for restarted() to come back as user 7.
        local.saveRecord(kSessionKey, QJsonObject{{"token", QJsonValue()}, {"user", state.state().user->toJson()}});
        navigation.go(Screens::customers);
        // go() chooses the screen and push() puts one page on top, so the stack holds one entry
        // until something resets the navigation.
        navigation.push(Route::customer(1));
    }

    // A missing record and an empty one both give an empty array. Tests that need to know a record
    // is gone read the key directly instead.
    QByteArray stored(const QString& key) { return local.keyValueStore().read(key).value_or(QByteArray()); }
    // What the client would start with now, whatever form the records take on disk.
    AppState restarted() { return QCoro::waitFor(loadInitialState(local, vault, true)); }
    // Counts what the cache on disk holds, not what is in memory; a store without a readable cache
    // counts as 0.
    qsizetype storedCustomers() { return readStoredCache(local.keyValueStore()).value_or(StoredCache()).state.customers.size(); }
};

void fill(SignInForm& form, const QString& email, const QString& password)
{
    form.emailField()->setText(email);
    form.passwordField()->setText(password);
}

// Call it straight after submit(), before the event loop runs again. The spy only sees signals
// sent after it was created, which works because the server's answer arrives through the event
// loop.
bool finishes(SignInForm& form)
{
    QSignalSpy finished(&form, &SignInForm::attemptFinished);
    return finished.wait(5000);
}

} // namespace

// Tests that need a session build their own Client, so folders, credentials and state are never
// shared between rows. The dialog's asker is the one thing set globally, and cleanup() takes it
// back.
class TestSignIn : public QObject {
    Q_OBJECT
private slots:
    // Runs even when a check ended the test early. The asker set by signInAgain() refers to local
    // variables of that test and must not outlive it.
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    void buttonEnabling_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both empty") << "" << "" << false;
        QTest::newRow("no password") << "ann@shop.test" << "" << false;
        QTest::newRow("no email") << "" << "secret" << false;
        // The email is judged after trimming and the password as typed: three spaces are no email,
        // yet a single space is a password.
        QTest::newRow("email of spaces") << "   " << "secret" << false;
        QTest::newRow("both given") << "ann@shop.test" << "secret" << true;
        QTest::newRow("password of spaces counts") << "ann@shop.test" << " " << true;
    }
    void buttonEnabling()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        Client client(QStringLiteral("http://127.0.0.1:1"));
        SignInForm form(client.session, SignInForm::Mode::Screen);
        fill(form, email, password);
        // Compares with the "enabled" column of the current row, so no separate fetch is needed.
        QTEST(form.submitButton()->isEnabled(), "enabled");
    }

    // Each way of submitting, and what the form shows after the server's answer.
    void submitting_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("pressEnter");
        QTest::addColumn<QString>("error");

        QTest::newRow("button, success") << true << 200 << ann << false << "";
        QTest::newRow("Enter, success") << true << 200 << ann << true << "";
        QTest::newRow("wrong password (401)")
            << true << 401 << QByteArray(R"({"error":"invalid credentials"})") << true << "Wrong email or password.";
        // A 400 with an empty body reads as wrong credentials just like a 401, so the message
        // can't depend on the server sending a text.
        QTest::newRow("wrong password (400)") << true << 400 << QByteArray() << false << "Wrong email or password.";
        QTest::newRow("other refusal shows the server's text")
            << true << 429 << QByteArray(R"({"error":"Too many attempts, wait a while."})") << false
            << "Too many attempts, wait a while.";
        // No reply is ever received in this row, so the status of 0 is just a filler.
        QTest::newRow("unreachable")
            << false << 0 << QByteArray() << true << "Can't reach the server. Check your internet connection.";
    }
    void submitting()
    {
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(bool, pressEnter);
        QFETCH(QString, error);

        HttpStub stub;
        stub.setReply({.status = status, .body = answer, .headers = {}});
        Client client(reachable ? stub.address() : closedAddress());
        SignInForm form(client.session, SignInForm::Mode::Screen);
        // Both values carry spaces on purpose. The request must hold the email trimmed but the
        // password with its spaces, as those may be part of it.
        fill(form, QStringLiteral("  ann@shop.test "), QStringLiteral(" secret "));

        // Created before the form is submitted, so that the signal can't be missed.
        QSignalSpy finished(&form, &SignInForm::attemptFinished);
        if (pressEnter)
            QTest::keyClick(form.passwordField(), Qt::Key_Return);
        else
            form.submitButton()->click();
        // Checked before the event loop runs again, so the form must turn busy within the click or
        // key press itself. The disabled button then prevents a second attempt while the first is
        // under way.
        QVERIFY(form.isBusy());
        QVERIFY(!form.submitButton()->isEnabled());
        QVERIFY(finished.wait(5000));

        QVERIFY(!form.isBusy());
        QCOMPARE(form.error(), error);
        // The signal's first argument tells whether the sign-in succeeded, which has to agree with
        // the form showing no error.
        QCOMPARE(finished.first().first().toBool(), error.isEmpty());
        if (reachable) {
            // Exactly one request: pressing Enter must not submit through the field and the button
            // both.
            QCOMPARE(stub.requests().size(), 1);
            const auto sent = QJsonDocument::fromJson(stub.requests().first().body).object();
            QCOMPARE(sent.value("email").toString(), QStringLiteral("ann@shop.test"));
            QCOMPARE(sent.value("password").toString(), QStringLiteral(" secret "));
        }
        const AppState& state = client.state.state();
        // Holds for the 401 row as well: a refused sign-in is a wrong password, not a session that
        // ran out.
        QVERIFY(!state.sessionExpired);
        if (error.isEmpty()) {
            QCOMPARE(state.token, std::optional<QString>(QStringLiteral("tok-ann-2")));
            QCOMPARE(state.user, std::optional(SessionUser{7, QStringLiteral("Ann Lee"), QStringLiteral("service_writer")}));
        } else {
            // A failed sign-in changes no session data and keeps what was typed.
            QVERIFY(!state.user && !state.token);
            QVERIFY(client.stored(kSessionKey).isEmpty());
            QCOMPARE(form.emailField()->text(), QStringLiteral("  ann@shop.test "));
            QCOMPARE(form.passwordField()->text(), QStringLiteral(" secret "));
        }
    }

    void notAnEmailIsNotSent()
    {
        HttpStub stub;
        Client client(stub.address());
        SignInForm form(client.session, SignInForm::Mode::Screen);
        fill(form, QStringLiteral("ann at shop"), QStringLiteral("secret"));
        // Both fields are filled, so it is the check on submitting that has to stop this address,
        // not an empty field.
        QTest::keyClick(form.emailField(), Qt::Key_Return);
        QVERIFY(!form.isBusy());
        // Gives a request sent by mistake time to reach the stub; checking at once would find none
        // either way.
        QTest::qWait(50);
        QVERIFY(stub.requests().isEmpty());
    }

    // The server address is saved before the attempt and stays even when it fails.
    void serverField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("a new address") << "unreachable" << true;
        QTest::newRow("only spaces are ignored") << "   " << false;
    }
    void serverField()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        const QString before = QStringLiteral("http://127.0.0.1:1");
        const QString newAddress = closedAddress();
        // The row's word "unreachable" is swapped for the closed address, whose port is only known
        // at run time. The added spaces check that the address is trimmed before it is saved.
        if (typed == u"unreachable")
            typed = QStringLiteral("  ") + newAddress + QStringLiteral(" ");

        Client client(before);
        SignInForm form(client.session, SignInForm::Mode::Screen);
        // The form is never shown in this test, so visibility is asked relative to the form: the
        // field stays hidden until the link is clicked.
        QVERIFY(!form.serverField()->isVisibleTo(&form));
        form.serverLink()->click();
        QVERIFY(form.serverField()->isVisibleTo(&form));
        QCOMPARE(form.serverField()->text(), before);
        form.serverField()->setText(typed);
        fill(form, QStringLiteral("ann@shop.test"), QStringLiteral("secret"));
        form.submit();
        QVERIFY(finishes(form));

        // Both rows fail alike, since neither the old nor the new address has a server behind it.
        // What differs is which address is kept.
        QCOMPARE(form.error(), QStringLiteral("Can't reach the server. Check your internet connection."));
        const QString expected = saved ? newAddress : before;
        QCOMPARE(client.state.state().server, expected);
        if (saved) {
            const auto settings = QJsonDocument::fromJson(client.stored(kSettingsKey)).object();
            QCOMPARE(settings.value("server").toString(), expected);
            // The settings record holds both values, so saving a new address must carry the manual
            // site along and not drop it.
            QCOMPARE(settings.value("manualSite").toString(), QStringLiteral("https://m/"));
        } else {
            QVERIFY(client.stored(kSettingsKey).isEmpty());
        }
    }

    void againFormHasNoServerField()
    {
        Client client(QStringLiteral("http://127.0.0.1:1"));
        SignInForm form(client.session, SignInForm::Mode::Again);
        QVERIFY(!form.serverLink());
        QVERIFY(!form.serverField());
        QVERIFY(form.emailField()->placeholderText().isEmpty());
        QVERIFY(form.emailField()->text().isEmpty());
    }

    // Signing in again in the overlay: the same person keeps everything, anyone else does not,
    // and is asked first when that drops changes still waiting.
    void signInAgain_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("reply");    // to the question, if asked
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("outcome");   // 0 kept everything, 1 signed in again, 2 another user
        const QString one = QStringLiteral(
            "1 change(s) haven't synced yet and will be lost if you sign in as someone else. Sign in anyway?");
        // The reply is false although no question is expected: if the same person were asked after
        // all, the sign-in would be declined and the row would fail.
        QTest::newRow("same person, changes waiting") << ann << true << false << QString() << 1;
        QTest::newRow("different person, nothing waiting") << bob << false << false << QString() << 2;
        QTest::newRow("different person, changes waiting, yes") << bob << true << true << one << 2;
        QTest::newRow("different person, changes waiting, no") << bob << true << false << one << 0;
    }
    void signInAgain()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, waiting);
        QFETCH(bool, reply);
        QFETCH(QString, question);
        QFETCH(int, outcome);
        // The outcome splits into two questions. Declining (0) and the same person returning (1)
        // both keep Ann's data, but only declining leaves her old session in place; another user
        // (2) keeps neither.
        const bool kept = outcome == 0;
        const bool samePerson = outcome == 1;
        const bool keepsData = outcome != 2;

        QStringList asked;
        // Answers in place of the dialog and records the text, so the test can tell both whether
        // the question was asked and how it was worded.
        ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& options) {
            asked << options.message;
            return reply;
        });
        HttpStub stub;
        stub.setReply({.status = 200, .body = answer, .headers = {}});
        Client client(stub.address());
        client.signedInAsAnn(true);
        if (!waiting) {
            // Clears the change in memory and then on disk. Without the second step the restart
            // further down would bring the change back.
            client.state.update({.pending = QList<OutboxEntry>()});
            saveOutbox(client.local, client.state.state());
        }
        const QByteArray sessionBefore = client.stored(kSessionKey);
        QSignalSpy syncRequested(&client.session, &Session::syncRequested);

        SignInForm form(client.session, SignInForm::Mode::Again);
        fill(form, QStringLiteral("someone@shop.test"), QStringLiteral("secret"));
        QSignalSpy finished(&form, &SignInForm::attemptFinished);
        form.submit();
        QVERIFY(finished.wait(5000));
        // Declining ends the attempt as not successful but leaves the error empty, because the
        // user chose it and nothing went wrong.
        QCOMPARE(finished.first().first().toBool(), !kept);
        QCOMPARE(form.error(), QString());
        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});

        const AppState& state = client.state.state();
        // With a change waiting, answering no gives 1 and answering yes gives 0; with nothing
        // waiting it is 0 whoever signs in.
        const int pending = waiting && keepsData ? 1 : 0;
        // The state began as expired, and only a completed sign-in clears that. After declining,
        // the session still needs a new sign-in.
        QCOMPARE(state.sessionExpired, kept);
        QCOMPARE(state.user->id, keepsData ? 7 : 8);
        QCOMPARE(state.customers.size(), keepsData ? 1 : 0);
        // Another user's first refresh is a full one: the cursors went with the records.
        QCOMPARE(state.syncCursors.size(), keepsData ? 1 : 0);
        QCOMPARE(state.pending.size(), pending);
        // The same person stays on the customer page they were on. Another user starts at the
        // dashboard with an empty stack, since the open page belonged to data that is now gone.
        QCOMPARE(client.navigation.screen(), keepsData ? Screens::customers : Screens::dashboard);
        QCOMPARE(client.navigation.stack().size(), keepsData ? 1 : 0);
        // One sync request follows a completed sign-in, also for the same person, whose waiting
        // change can then be sent.
        QCOMPARE(syncRequested.count(), kept ? 0 : 1);

        // A restart brings back what the disk holds: the previous user's records and changes
        // when they were kept.
        const AppState again = client.restarted();
        QCOMPARE(again.user->id, keepsData ? 7 : 8);
        QCOMPARE(again.customers.size(), keepsData ? 1 : 0);
        QCOMPARE(again.syncCursors.size(), keepsData ? 1 : 0);
        QCOMPARE(again.pending.size(), pending);

        if (kept) {
            // Not even the token changed: the previous user can still sign in again.
            QCOMPARE(state.token, std::optional<QString>(QStringLiteral("tok-ann-1")));
            // Compares the raw bytes, so even rewriting the record with a different content for
            // the same user would show.
            QCOMPARE(client.stored(kSessionKey), sessionBefore);
            QCOMPARE(form.emailField()->text(), QStringLiteral("someone@shop.test"));
            return;
        }
        // The new session is stored, its token sealed rather than readable.
        const auto session = QJsonDocument::fromJson(client.stored(kSessionKey)).object();
        QCOMPARE(session.value("user").toObject().value("id").toInteger(), samePerson ? 7 : 8);
        QVERIFY(session.value("token").isString());
        // Searches the whole stored record for the token's plain text, so it would also be found
        // under some other key.
        QVERIFY(!client.stored(kSessionKey).contains(samePerson ? "tok-ann-2" : "tok-bob"));
    }

    // While the new token is being sealed (a keyring may take seconds or ask the user), the disk
    // holds no session at all: a crash then must not start the previous user over the new,
    // empty outbox. The records kept beside the outbox go with it.
    void anotherUsersSignInDropsThePreviousSessionBeforeSealing()
    {
        HttpStub stub;
        stub.setReply({.status = 200, .body = bob, .headers = {}});
        // The slow keyring holds the sign-in between changing the state and finishing the token
        // write, which is the moment this test looks at.
        Client client(stub.address(), true);
        client.signedInAsAnn(false);
        QVERIFY(!client.stored(kSessionKey).isEmpty());

        // The task starts running at once and is kept here unfinished; awaiting it now would skip
        // past the moment to be checked.
        auto signingIn = client.session.signIn(QStringLiteral("bob@shop.test"), QStringLiteral("x"));
        // Lets events run until Bob is in the state. From here to waitFor() the checks read
        // directly and don't run the event loop, so the sealing can't finish between them.
        QTRY_VERIFY(client.state.state().user && client.state.state().user->id == 8);
        // Proves that the checks below were made in time: if the write had already happened, an
        // empty session record would say nothing about the order of steps.
        QCOMPARE(client.credentials->writes, 0); // still sealing
        QVERIFY(client.stored(kSessionKey).isEmpty());
        QVERIFY(loadOutbox(client.local.keyValueStore()).pending.isEmpty());
        QCOMPARE(client.storedCustomers(), 0);
        // Reads the key itself, as the record must be gone and not just empty. An id map left over
        // from Ann would otherwise be applied to Bob's changes.
        QVERIFY(!client.local.keyValueStore().read(kUnsettledKey));
        QVERIFY(!client.local.keyValueStore().read(kIdMapKey));

        // Waits for the sealing to end. Only then is there a session record again, and it names
        // Bob.
        QVERIFY(QCoro::waitFor(std::move(signingIn)).ok());
        const auto session = QJsonDocument::fromJson(client.stored(kSessionKey)).object();
        QCOMPARE(session.value("user").toObject().value("id").toInteger(), 8);
    }

    void firstSignInStoresAnEmptyCacheAndOutbox()
    {
        HttpStub stub;
        stub.setReply({.status = 200, .body = bob, .headers = {}});
        Client client(stub.address());
        const auto result = QCoro::waitFor(client.session.signIn(QStringLiteral("bob@shop.test"), QStringLiteral("x")));
        QVERIFY(result.ok());
        // The cache must have been written even though there are no customers yet; a store that
        // was never written would have no values here.
        QVERIFY(!readCacheValues(client.local.keyValueStore()).isEmpty());
        QVERIFY(loadOutbox(client.local.keyValueStore()).pending.isEmpty());
    }

    void signOutDropsTheSessionAndTheData()
    {
        Client client(QStringLiteral("http://127.0.0.1:1"));
        client.signedInAsAnn(false);
        // signedInAsAnn() writes no settings, so a record is added to show that signing out leaves
        // it alone.
        client.local.saveRecord(kSettingsKey, QJsonObject{{"server", "http://127.0.0.1:1"}});
        // The checks follow without running the event loop, so signing out has to finish its work
        // on memory and disk before it returns.
        client.session.signOut();

        const AppState& state = client.state.state();
        QVERIFY(!state.user && !state.token);
        QVERIFY(state.customers.isEmpty() && state.pending.isEmpty() && state.syncCursors.isEmpty());
        // Looks for the keys themselves, because a record that is present but empty would still
        // count as left behind.
        for (const auto& key : {kSessionKey, kCacheKey, kOutboxKey, kUnsettledKey, kIdMapKey})
            QVERIFY2(!client.local.keyValueStore().read(key), qPrintable(key));
        QVERIFY(readCacheValues(client.local.keyValueStore()).isEmpty());
        QVERIFY(readStoredCache(client.local.keyValueStore())->state.customers.isEmpty());
        // The server address belongs to the PC and not to the user, so the next person can sign in
        // without typing it again.
        QVERIFY(client.local.keyValueStore().read(kSettingsKey));
        QCOMPARE(client.navigation.screen(), Screens::dashboard);
        QVERIFY(client.navigation.stack().isEmpty());
    }

    void emailRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ann@shop.test" << true;
        // The host needs no dot, so a server on the local network can be used in an address.
        QTest::newRow("no dot in host") << "ann@localhost" << true;
        QTest::newRow("plus and dots") << "ann.lee+work@mail.shop.test" << true;
        QTest::newRow("no at") << "ann.shop.test" << false;
        QTest::newRow("two ats") << "ann@@shop.test" << false;
        QTest::newRow("space inside") << "ann lee@shop.test" << false;
        // Dots must have text on both sides: "shop..test" contains an empty part and is refused.
        QTest::newRow("empty host label") << "ann@shop..test" << false;
        QTest::newRow("no local part") << "@shop.test" << false;
    }
    void emailRule()
    {
        QFETCH(QString, text);
        QTEST(looksLikeEmail(text), "valid");
    }
};

TAVREL_WIDGET_TEST_MAIN(TestSignIn)
#include "tst_signin.moc"
