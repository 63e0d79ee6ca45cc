// "Export all data…" on Shop Info, against a stub server that answers the archive.

#include "admin/shopinfopage.h"
#include "admin/shopinfowidgets.h"
#include "core/apiclient.h"
#include "core/files.h"
#include "core/kvstore.h"
#include "core/statestore.h"
#include "core/widgets/section.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Answers the shop and its archive; what the archive answer carries is set per test.
struct ExportServer {
    // The handlers capture this and read the fields when a request arrives, so a test may set
    // archive, disposition or refusal after construction. The object must stay where it was built
    // for as long as the server answers.
    ExportServer()
    {
        using Method = QHttpServerRequest::Method;
        server.route(QStringLiteral("/shop"), Method::Get, [this] { return QHttpServerResponse(shop); });
        server.route(QStringLiteral("/shop/export"), Method::Get, [this](const QHttpServerRequest& request) {
            // Recorded before the refusal check, so a refused request leaves its header here too.
            authorizations << request.value("Authorization");
            if (refusal) {
                return QHttpServerResponse(QJsonObject{{"error", "Only an administrator can do this."}},
                                           QHttpServerResponder::StatusCode::Forbidden);
            }
            QHttpServerResponse response(QByteArrayLiteral("application/zip"), archive);
            // Empty means that no Content-Disposition header is sent at all, which differs from a
            // header that carries no file name.
            if (!disposition.isEmpty())
                response.setHeader("Content-Disposition", disposition);
            return response;
        });
        // With no port given, the system picks a free one, so test programs running side by side
        // don't collide.
        port = server.listen(QHostAddress::LocalHost);
    }

    QHttpServer server;
    quint16 port = 0;
    QJsonObject shop{{"id", 7}, {"name", "Main Street Transmission"}, {"has_logo", false}, {"terms", QJsonArray{}}};
    QByteArray archive;
    QByteArray disposition;
    bool refusal = false;
    QByteArrayList authorizations;
};

// Stands in for the save dialog: answers with path (none: cancelled) and keeps the proposed names.
struct FakeDesktop {
    explicit FakeDesktop(std::optional<QString> path)
    {
        // setFilePlatform hands back the platform it replaces, which the destructor puts back. The
        // lambdas hold this, so the object must neither move nor go away while it is installed.
        previous = setFilePlatform({
            .askSavePath = [this, path](const SaveDialogRequest& request) {
                asked << request.proposedName;
                return path;
            },
            .openUrl = [this](const QUrl& url) {
                opened << url;
                return true;
            },
            .tempDir = [] { return QDir::tempPath(); },
        });
    }
    ~FakeDesktop() { setFilePlatform(previous); }

    QStringList asked;
    QList<QUrl> opened;
    FilePlatform previous;
};

// Member order matters: the server, folder, store and network come before the objects built on
// them, so destruction in reverse order takes the dependents first.
struct Rig {
    explicit Rig(const QString& role = QStringLiteral("admin"))
    {
        keyValues = std::make_unique<KeyValueStore>(dir.path());
        // The endpoint is read from the store through a callback, so the client can be built
        // before the address and token are set below.
        api = std::make_unique<ApiClient>([this] { return ApiEndpoint{store.state().server, store.state().token}; },
                                          &network);
        api->setTimeout(5000);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
        StatePatch p;
        // The port is already known here because fake, as a member, is constructed before this
        // body runs.
        p.server = QStringLiteral("http://127.0.0.1:%1").arg(fake.port);
        p.token = QStringLiteral("tok");
        p.user = std::optional(SessionUser{1, QStringLiteral("Ada"), role});
        p.shop = normShop(fake.shop);
        p.shopSettings = ShopSettings{120};
        store.update(p);
    }
    // Requests are aborted first, then the cache is flushed while the store, the key-value store
    // and the temporary folder still exist.
    ~Rig()
    {
        api->abortAll();
        cache->flush();
    }

    // The tests declare the page after the rig, so the page is destroyed before the objects handed
    // out here.
    AdminServices services() { return {store, *api, *loader, nullptr, nullptr}; }
    // Lies inside the temporary folder, so a saved archive is removed together with the rig.
    QString savedPath() const { return QDir(dir.path()).filePath(QStringLiteral("chosen.zip")); }

    ExportServer fake;
    QTemporaryDir dir;
    StateStore store;
    QNetworkAccessManager network;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
};

// Returns null if loading takes over five seconds, so callers must check the result. The spy is
// attached after construction and sees only a signal emitted later; its wait runs the event loop,
// which also lets the stub server answer.
std::unique_ptr<ShopInfoPage> openedPage(Rig& rig)
{
    auto page = std::make_unique<ShopInfoPage>(rig.services());
    QSignalSpy loaded(page.get(), &ShopInfoPage::loaded);
    if (!loaded.wait(5000))
        return nullptr;
    return page;
}

// Large enough to arrive in several pieces, and not text.
QByteArray someArchive()
{
    // 600 * 1024 is 614400 bytes, or 153600 whole quint32 values, so the fill leaves no byte
    // uninitialized. The four-byte ZIP signature then brings the total to 614404.
    QByteArray bytes(600 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run.
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    bytes.prepend("PK\x03\x04");
    return bytes;
}

} // namespace

class TestShopExport : public QObject {
    Q_OBJECT

private slots:
    void savesTheArchiveUnderTheServersName_data();
    void savesTheArchiveUnderTheServersName();
    void cancelledSaveShowsNothing();
    void refusalShowsItsMessage();
    void onlyAdministratorsSeeIt_data();
    void onlyAdministratorsSeeIt();
};

void TestShopExport::savesTheArchiveUnderTheServersName_data()
{
    // Column names and types must match the QFETCH lines in the test function, which runs once per
    // row.
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("quoted") << QByteArray("attachment; filename=\"main-street-export-2026-03-01.zip\"")
                            << QStringLiteral("main-street-export-2026-03-01.zip");
    QTest::newRow("token") << QByteArray("attachment; filename=export.zip") << QStringLiteral("export.zip");
    // The percent escapes are UTF-8 bytes: %C3%A8 becomes "è" and %20 a space. The extended name
    // wins although the plain one comes first.
    QTest::newRow("UTF-8 name preferred") << QByteArray("attachment; filename=\"plain.zip\"; filename*=UTF-8''Cr%C3%A8me%20export.zip")
                                          << QStringLiteral("Crème export.zip");
    // The save dialog itself turns the quote mark into "_".
    QTest::newRow("escaped quote and semicolon") << QByteArray("attachment; filename=\"a\\\"b;c.zip\"") << QStringLiteral("a_b;c.zip");
    // Only the last path component survives, so a server's name can't propose another folder.
    QTest::newRow("folders dropped") << QByteArray("attachment; filename=\"../../etc/shop.zip\"") << QStringLiteral("shop.zip");
    QTest::newRow("no name") << QByteArray("attachment") << QStringLiteral("shop-export.zip");
    QTest::newRow("no header") << QByteArray() << QStringLiteral("shop-export.zip");
}

void TestShopExport::savesTheArchiveUnderTheServersName()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, proposed);
    Rig rig;
    rig.fake.archive = someArchive();
    rig.fake.disposition = disposition;
    FakeDesktop desktop(rig.savedPath());
    auto page = openedPage(rig);
    QVERIFY(page);
    // isHidden is used because the page itself is never shown, and isVisible would be false for
    // its children whatever their own state.
    QVERIFY(!page->exportSection()->isHidden());
    QVERIFY(page->exportProgress()->isHidden());

    // Both spies must exist before the click, or early signals would be missed.
    QSignalSpy finished(page.get(), &ShopInfoPage::exportFinished);
    QSignalSpy progressed(page->exportProgress(), &QProgressBar::valueChanged);
    page->exportButton()->click();
    // click() runs its handlers directly and the event loop hasn't turned since, so the export is
    // still under way here.
    QVERIFY(!page->exportButton()->isEnabled());
    QVERIFY(!page->exportProgress()->isHidden());
    QVERIFY(finished.wait(5000));

    // Comparing the whole list also proves that exactly one export request was sent.
    QCOMPARE(rig.fake.authorizations, QByteArrayList{"Bearer tok"});
    QCOMPARE(desktop.asked, QStringList{proposed});
    QFile saved(rig.savedPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == rig.fake.archive);
    // An archive is kept, not opened.
    QVERIFY(desktop.opened.isEmpty());
    // The bar followed the download to its end (in thousandths of the length the server gave).
    bool reachedEnd = false;
    // Looks through every recorded change, so 1000 counts even if the bar moves again afterwards.
    for (const QList<QVariant>& change : progressed)
        reachedEnd = reachedEnd || change.at(0).toInt() == 1000;
    QVERIFY(reachedEnd);
    QCOMPARE(page->outcomeBar()->text(), QStringLiteral("Export saved."));
    QVERIFY(!page->outcomeBar()->isError());
    QVERIFY(page->exportProgress()->isHidden());
    QVERIFY(page->exportButton()->isEnabled());
}

void TestShopExport::cancelledSaveShowsNothing()
{
    Rig rig;
    rig.fake.archive = someArchive();
    FakeDesktop desktop(std::nullopt);
    auto page = openedPage(rig);
    QVERIFY(page);
    QSignalSpy finished(page.get(), &ShopInfoPage::exportFinished);
    page->exportButton()->click();
    // exportFinished is expected after a cancelled save as well, not just a successful one.
    QVERIFY(finished.wait(5000));
    QCOMPARE(desktop.asked.size(), 1);
    // Cancelling is neither success nor failure, so no message may appear.
    QVERIFY(page->outcomeBar()->text().isEmpty());
    QVERIFY(!QFile::exists(rig.savedPath()));
    QVERIFY(page->exportButton()->isEnabled());
}

void TestShopExport::refusalShowsItsMessage()
{
    Rig rig;
    rig.fake.refusal = true;
    FakeDesktop desktop(rig.savedPath());
    auto page = openedPage(rig);
    QVERIFY(page);
    QSignalSpy finished(page.get(), &ShopInfoPage::exportFinished);
    page->exportButton()->click();
    QVERIFY(finished.wait(5000));
    // A refused export must fail before the save dialog is reached.
    QVERIFY(desktop.asked.isEmpty());
    QVERIFY(!QFile::exists(rig.savedPath()));
    // The text comes from the "error" field of the 403 answer's JSON body.
    QCOMPARE(page->outcomeBar()->text(), QStringLiteral("Only an administrator can do this."));
    QVERIFY(page->outcomeBar()->isError());
    QVERIFY(page->exportProgress()->isHidden());
    QVERIFY(page->exportButton()->isEnabled());
}

void TestShopExport::onlyAdministratorsSeeIt_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("shown");
    QTest::newRow("administrator") << QStringLiteral("admin") << true;
    QTest::newRow("service writer") << QStringLiteral("service_writer") << false;
    QTest::newRow("technician") << QStringLiteral("technician") << false;
}

void TestShopExport::onlyAdministratorsSeeIt()
{
    QFETCH(QString, role);
    QFETCH(bool, shown);
    // No FakeDesktop is needed, since this test never clicks the button.
    Rig rig(role);
    auto page = openedPage(rig);
    QVERIFY(page);
    QCOMPARE(!page->exportSection()->isHidden(), shown);
    // Checked for every role: the button exists and keeps its name even when its section is
    // hidden.
    QCOMPARE(page->exportButton()->accessibleName(), QStringLiteral("Export all data"));
}

// The .moc include below is needed because the Q_OBJECT class is defined in a source file, not a
// header.
TAVREL_WIDGET_TEST_MAIN(TestShopExport)
#include "tst_shopexport.moc"
