// Server storage: reading the answer, the bar's levels, and the screen against a stub server.

#include "admin/storagebar.h"
#include "admin/storagepage.h"
#include "admin/storagerules.h"
#include "core/apiclient.h"
#include "core/kvstore.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/inforow.h"
#include "core/widgets/loadingpanel.h"
#include "core/widgets/section.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/realserver.h"
#include "sync/stubserver.h"
#include "testmain.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The shade expected from 75 up to just below 90 percent. It is written out here, while the other
// two levels are compared with Theme's own constants, so a change of shade in storageLevelColour()
// has to be made here too.
const QColor kOrange(0xE0, 0x8A, 0x2E);

// Turns the object into the exact bytes the stub sends. An empty object becomes {} and not an
// empty body, so the fault rows without a message still answer with valid JSON.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// 1.5 MB used of 3 MB.
const QJsonObject kHalfFull{{"total_bytes", 3145728}, {"used_bytes", 1572864}, {"free_bytes", 1572864},
                            {"percent_used", 50}};

// The screen's dependencies without a window, with the API client pointed at a stub that
// answers what the test sets.
struct Rig {
    // The stub listens first, so that its address exists when the patch at the end puts it into
    // the store. From then on the store describes a signed-in administrator.
    Rig()
    {
        QVERIFY(stub.listen());
        keyValues = std::make_unique<KeyValueStore>(dir.path());
        // The endpoint comes from the store through a callback, not as a fixed value.
        // laterAnswersReplaceEarlierOnes() relies on this: it changes only the server in the
        // store, and the next refresh goes to the new one.
        api = std::make_unique<ApiClient>([this] { return ApiEndpoint{store.state().server, store.state().token}; },
                                          &network);
        api->setTimeout(5000);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
        StatePatch p;
        p.server = stub.address();
        // This token must turn up in the Authorization header as "Bearer t-1", which
        // showsTheFigures() checks.
        p.token = QStringLiteral("t-1");
        p.user = std::optional(SessionUser{1, QStringLiteral("Ada"), QStringLiteral("admin")});
        store.update(p);
    }
    // This body runs before any member is destroyed, so calls still under way are aborted while
    // the store and the network manager exist, and the cache is flushed while the key-value store
    // and its temporary folder are still there.
    ~Rig()
    {
        api->abortAll();
        cache->flush();
    }

    // Sets the reply for every request from now on, whatever its path, until the next call
    // replaces it.
    void answer(int status, const QJsonObject& body)
    {
        // The body is turned into bytes once and kept inside the handler, so the caller's object
        // may be a temporary.
        stub.handler = [status, body = json(body)](const StubRequest&) { return StubReply{status, body}; };
    }
    // The tests declare the rig before the page, so the page is destroyed first and the services
    // it was given outlast it.
    AdminServices services() { return {store, *api, *loader}; }

    // Members are destroyed from the bottom up: the loader, the cache writer and the client go
    // before the network manager, the store, the folder and the stub they work with. Keep the
    // pointers below the plain members.
    StubServer stub;
    QTemporaryDir dir;
    StateStore store;
    QNetworkAccessManager network;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
};

// Opens the page and waits for its first answer.
bool openAndWait(ServerStoragePage& page)
{
    // The spy is in place before show() starts the load. The signal also comes after a failed
    // load, so true means only that an answer was dealt with; callers check page.shown() to learn
    // which kind.
    QSignalSpy finished(&page, &ServerStoragePage::loadFinished);
    page.show();
    return finished.wait(5000);
}

// Loads again through the button, as a user would. It needs a page that is already on screen, so
// openAndWait() comes first.
bool refreshAndWait(ServerStoragePage& page)
{
    QSignalSpy finished(&page, &ServerStoragePage::loadFinished);
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    return finished.wait(5000);
}

} // namespace

// The three pairs of table-driven slots check the plain functions and need no server. The slots
// after them each build their own Rig and page, so no answer or state carries over from one to the
// next. The last one runs a real server process and is skipped where none is configured.
class TestStorage : public QObject {
    Q_OBJECT
private slots:
    void levels_data();
    void levels();
    void readsTheAnswer_data();
    void readsTheAnswer();
    void texts_data();
    void texts();

    void showsTheFigures();
    void failureShowsTheServersMessage_data();
    void failureShowsTheServersMessage();
    void laterAnswersReplaceEarlierOnes();
    void theServerShowsItOnlyToItsAdministrator();
};

void TestStorage::levels_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("fill");

    // A limit belongs to the level above it: 74.9 is still blue, 75 is already orange, and 90 is
    // already red. The fill is the percentage divided by 100 and held between 0 and 1, so 104
    // fills the bar exactly and -3 leaves it empty.
    QTest::newRow("empty") << 0.0 << Theme::navyBright << 0.0;
    QTest::newRow("74.9") << 74.9 << Theme::navyBright << 0.749;
    QTest::newRow("exactly 75") << 75.0 << kOrange << 0.75;
    QTest::newRow("89.99") << 89.99 << kOrange << 0.8999;
    QTest::newRow("exactly 90") << 90.0 << Theme::red << 0.9;
    QTest::newRow("full") << 100.0 << Theme::red << 1.0;
    QTest::newRow("over full") << 104.0 << Theme::red << 1.0;
    QTest::newRow("below nothing") << -3.0 << Theme::navyBright << 0.0;
}

void TestStorage::levels()
{
    QFETCH(double, percent);
    QFETCH(QColor, colour);
    QFETCH(double, fill);
    // The level is checked through its colour, so a moved limit and a swapped colour both fail
    // here.
    QCOMPARE(storageLevelColour(storageLevel(percent)), colour);
    // QCOMPARE compares doubles with a small relative tolerance, which absorbs the rounding of
    // 74.9 / 100. Against an expected 0.0 that tolerance is nothing, so the empty rows need a true
    // zero.
    QCOMPARE(storageFillFraction(percent), fill);
}

void TestStorage::readsTheAnswer_data()
{
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<StorageFigures>("figures");

    // 60 of 100 bytes would be 60 percent, but 60.5 is expected: the percentage is taken as the
    // server sent it.
    QTest::newRow("all there") << QJsonValue(QJsonObject{{"total_bytes", 100}, {"used_bytes", 60},
                                                         {"free_bytes", 40}, {"percent_used", 60.5}})
                               << StorageFigures{100, 60, 40, 60.5};
    // A missing percentage stays 0 and is not worked out from the bytes, though 60 of 100 would
    // allow it.
    QTest::newRow("no percentage") << QJsonValue(QJsonObject{{"total_bytes", 100}, {"used_bytes", 60},
                                                             {"free_bytes", 40}})
                                   << StorageFigures{100, 60, 40, 0};
    // Text that holds a number counts, even with spaces around it, so " 12.5 " gives 12.5. Text
    // that is no number, and null, give 0.
    QTest::newRow("numbers as texts, junk and null")
        << QJsonValue(QJsonObject{{"total_bytes", "2048"}, {"used_bytes", "lots"}, {"free_bytes", QJsonValue()},
                                  {"percent_used", " 12.5 "}})
        << StorageFigures{2048, 0, 0, 12.5};
    QTest::newRow("other fields ignored") << QJsonValue(QJsonObject{{"percent_used", 5}, {"path", "/var/lib/tavrel"}})
                                          << StorageFigures{0, 0, 0, 5};
}

void TestStorage::readsTheAnswer()
{
    QFETCH(QJsonValue, answer);
    QFETCH(StorageFigures, figures);
    QCOMPARE(normStorage(answer), figures);
}

void TestStorage::texts_data()
{
    QTest::addColumn<StorageFigures>("figures");
    QTest::addColumn<QString>("free");
    QTest::addColumn<QString>("used");

    // A megabyte is 1024 × 1024 bytes and gets one decimal: 1572864 / 1048576 = 1.5.
    QTest::newRow("megabytes") << StorageFigures{3145728, 1572864, 1572864, 50} << "1.5 MB free"
                               << "1.5 MB used of 3.0 MB · 50%";
    // Kilobytes are rounded to whole numbers: 1534 / 1024 is about 1.498 and gives 1 KB. Below
    // 1024 the bytes are shown as they are, hence 514 B.
    QTest::newRow("percentage as sent") << StorageFigures{2048, 1534, 514, 74.9} << "514 B free"
                                        << "1 KB used of 2 KB · 74.9%";
    // 1000 is still below 1024 and stays in bytes, while 2000 / 1024 is about 1.95 and gives 2 KB.
    // The percentage keeps all its digits.
    QTest::newRow("long fraction kept") << StorageFigures{3000, 1000, 2000, 33.3333333} << "2 KB free"
                                        << "1000 B used of 3 KB · 33.3333333%";
    QTest::newRow("nothing sent") << StorageFigures{} << "0 B free" << "0 B used of 0 B · 0%";
    // Megabytes are the largest unit, so 85899345920 / 1048576 reads 81920.0 MB. The byte counts
    // here do not fit into 32 bits.
    QTest::newRow("whole disk of a server")
        << StorageFigures{85899345920.0, 21474836480.0, 64424509440.0, 25} << "61440.0 MB free"
        << "20480.0 MB used of 81920.0 MB · 25%";
}

void TestStorage::texts()
{
    QFETCH(StorageFigures, figures);
    QFETCH(QString, free);
    QFETCH(QString, used);
    QCOMPARE(storageFreeText(figures), free);
    QCOMPARE(storageUsedText(figures), used);
}

void TestStorage::showsTheFigures()
{
    Rig rig;
    // The figures behind the texts below: 314573 / 1024 is about 307.2, so 307 KB; 2831155 /
    // 1048576 is just under 2.7; and 90 percent is the first value that turns the bar red.
    rig.answer(200, {{"total_bytes", 3145728}, {"used_bytes", 2831155}, {"free_bytes", 314573}, {"percent_used", 90}});
    ServerStoragePage page(rig.services());
    QCOMPARE(page.title(), QStringLiteral("Server Storage"));
    QCOMPARE(page.refreshButton()->accessibleName(), QStringLiteral("Refresh"));

    // openAndWait() is not used here, because the loading panel has to be looked at between show()
    // and the answer. The answer cannot arrive before wait() runs the event loop.
    QSignalSpy finished(&page, &ServerStoragePage::loadFinished);
    page.show();
    // Before the first answer there is nothing to show but that it is coming.
    QCOMPARE(page.shown(), page.loadingPanel());
    QVERIFY(finished.wait(5000));

    // The whole list is compared, so a second request on opening the page would fail the test as
    // well.
    QCOMPARE(rig.stub.lines(), QList<QByteArray>{"GET /server-storage"});
    QCOMPARE(rig.stub.requests.first().header("Authorization"), QByteArray("Bearer t-1"));
    QCOMPARE(page.shown(), page.figures());
    QCOMPARE(page.figures()->title(), QStringLiteral("Droplet Storage"));
    QCOMPARE(page.freeLabel()->text(), QStringLiteral("307 KB free"));
    QCOMPARE(page.usedLabel()->text(), QStringLiteral("2.7 MB used of 3.0 MB · 90%"));
    QCOMPARE(page.bar()->fillFraction(), 0.9);
    QCOMPARE(page.bar()->fillColour(), Theme::red);
    QCOMPARE(page.bar()->height(), 10);

    // A screen reader hears each figure with its caption.
    QAccessibleInterface* free = QAccessible::queryAccessibleInterface(page.freeLabel());
    // The caption is the accessible name and the figure is the value, so the two are read from
    // separate fields.
    QCOMPARE(free->text(QAccessible::Name), QStringLiteral("Free space"));
    QCOMPARE(free->text(QAccessible::Value), QStringLiteral("307 KB free"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(page.bar());
    QCOMPARE(bar->role(), QAccessible::ProgressBar);
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Disk used"));
    QCOMPARE(bar->text(QAccessible::Value), QStringLiteral("90%"));

    // The state notes that the server answered.
    QVERIFY(rig.store.state().online);
}

void TestStorage::failureShowsTheServersMessage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("message");

    const QString refusal = QStringLiteral("Only the hosting shop's administrator can see this");
    // The first row's message comes from the body's "error" field. The other two bodies are empty
    // objects, so their texts must be made on the client's side: a general one with the status
    // number for 500, and a sentence of its own for 503.
    QTest::newRow("not the hosting shop") << 403 << QJsonObject{{"error", refusal}, {"code", "forbidden"}} << refusal;
    QTest::newRow("server fault without a message") << 500 << QJsonObject{} << "Server error (500)";
    QTest::newRow("gateway down") << 503 << QJsonObject{} << "The server is not responding right now.";
}

void TestStorage::failureShowsTheServersMessage()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    QFETCH(QString, message);

    Rig rig;
    rig.answer(status, body);
    ServerStoragePage page(rig.services());
    QVERIFY(openAndWait(page));

    QCOMPARE(page.shown(), page.failure());
    QCOMPARE(page.failure()->title(), QStringLiteral("Couldn't load storage"));
    bool messageShown = false;
    // The panel's labels are searched for the exact text. isVisibleTo() leaves out a label that is
    // hidden inside the page, so a message that is set but not shown does not count.
    for (const QLabel* label : page.failure()->findChildren<QLabel*>())
        messageShown = messageShown || (label->text() == message && label->isVisibleTo(&page));
    QVERIFY2(messageShown, qPrintable(message));
    // A refusal of this one request is no reason to sign out.
    QVERIFY(!rig.store.state().sessionExpired);
}

// One page goes through four loads in turn: refused, answered, answered without a percentage, and
// unreachable. Each must wipe out what the one before it left on the screen.
void TestStorage::laterAnswersReplaceEarlierOnes()
{
    Rig rig;
    rig.answer(403, {{"error", "Not allowed"}, {"code", "forbidden"}});
    ServerStoragePage page(rig.services());
    QVERIFY(openAndWait(page));
    QCOMPARE(page.shown(), page.failure());

    rig.answer(200, kHalfFull);
    QVERIFY(refreshAndWait(page));
    QCOMPARE(page.shown(), page.figures());
    QCOMPARE(page.usedLabel()->text(), QStringLiteral("1.5 MB used of 3.0 MB · 50%"));
    QCOMPARE(page.bar()->fillColour(), Theme::navyBright);

    // Without percent_used the bar is empty and the text says 0%.
    rig.answer(200, {{"total_bytes", 3145728}, {"used_bytes", 1572864}, {"free_bytes", 1572864}});
    // The bytes are the same as before and only the percentage is gone, so a 50% left over from
    // the previous answer would show up here.
    QVERIFY(refreshAndWait(page));
    QCOMPARE(page.usedLabel()->text(), QStringLiteral("1.5 MB used of 3.0 MB · 0%"));
    QCOMPARE(page.bar()->fillFraction(), 0.0);

    // Unreachable: the figures give way to the failure.
    rig.store.update({.server = QStringLiteral("http://127.0.0.1:1")});
    // A connection that fails also ends in loadFinished, so the same wait works without any reply.
    QVERIFY(refreshAndWait(page));
    QCOMPARE(page.shown(), page.failure());
    QVERIFY(!rig.store.state().online);
    // The first load and two refreshes reached the stub; the third refresh went to the other
    // address.
    QCOMPARE(rig.stub.requests.size(), 3);
}

void TestStorage::theServerShowsItOnlyToItsAdministrator()
{
    if (RealServer::bin().isEmpty())
        QSKIP("TAVREL_SERVER_BIN is not set: no server to test against");
    RealServer server;
    QVERIFY(server.usable());
    QVERIFY(server.createShop());
    // The shop is created before the server starts, and the rig takes the address only after the
    // start.
    QVERIFY(server.start());
    SyncRig rig(server.address);
    QVERIFY(signIn(rig) > 0);

    ServerStoragePage page(AdminServices{rig.store, *rig.api, *rig.loader});
    QVERIFY(openAndWait(page));
    QCOMPARE(page.shown(), page.figures());
    // The server's data folder sits on a disk that holds something.
    QVERIFY(page.bar()->fillFraction() > 0);
    // The figures depend on the machine's disk, so only the fixed parts of the texts are compared.
    QVERIFY(page.freeLabel()->text().endsWith(QStringLiteral(" free")));
    QVERIFY(page.usedLabel()->text().contains(QStringLiteral(" used of ")));

    const QString writerEmail = QStringLiteral("wes@example.com");
    const QJsonObject writer{{"first_name", "Wes"}, {"last_name", "Writer"}, {"email", writerEmail},
                             {"role", "service_writer"}, {"password", realserver::kPassword}};
    // The administrator's session has to add the employee, so this comes before the sign-in below
    // replaces it. waitFor() runs an event loop until the reply is in.
    const Result<QJsonValue> added = QCoro::waitFor(rig.api->post(QStringLiteral("/employees"), writer));
    QVERIFY(added.ok());
    QVERIFY(signIn(rig, writerEmail) > 0);
    // The same page asks again, now as the service writer. The figures it showed to the
    // administrator must give way to the failure.
    QVERIFY(refreshAndWait(page));
    QCOMPARE(page.shown(), page.failure());
    QCOMPARE(page.failure()->title(), QStringLiteral("Couldn't load storage"));
    QVERIFY(!rig.store.state().sessionExpired);
}

TAVREL_WIDGET_TEST_MAIN(TestStorage)
#include "tst_storage.moc"
