// Shop Info and the first-run setup guide, against a stub server that keeps one shop.

#include "admin/setupguide.h"
#include "admin/shopinfodeletedialog.h"
#include "admin/shopinfologo.h"
#include "admin/shopinfopage.h"
#include "admin/shopinforules.h"
#include "admin/shopinfowidgets.h"
#include "core/apiclient.h"
#include "core/fakecredentialstore.h"
#include "core/kvstore.h"
#include "core/localstore.h"
#include "core/navigation.h"
#include "core/shell/rootview.h"
#include "core/shell/screenregistry.h"
#include "core/signin/session.h"
#include "core/statestore.h"
#include "core/tokenvault.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/numberinput.h"
#include "core/widgets/section.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "testmain.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Drives the shop page, its delete dialog, the setup guide and the pure rules behind them with
// QtTest, against an HTTP server in the same process. A test builds a Rig, which starts the stub,
// puts the signed-in state into a store and hands out the services a screen takes. It then clicks
// or types, waits for the screen's finished signal, and compares three places: the calls the stub
// recorded, the store's state and what the widgets show. Server and screens share one thread, so a
// reply arrives only while the event loop runs, in a spy's wait or a QTRY macro. The rule tests at
// the start need no Rig.
const QString kPassword = QStringLiteral("correct horse");

// One recorded request. The body is empty when the request carried no JSON object, as with a plain
// PUT to /shop/setup-complete.
struct Call {
    QByteArray method;
    QString path;
    QJsonObject body;
};

// Keeps one shop the way the server does and records every call but the reads.
struct ShopServer {
    // The handlers capture this and work on shop and calls directly, so the object has to stay
    // where it was built. They run on the test's own thread, which is why no lock guards those
    // members.
    ShopServer()
    {
        using Method = QHttpServerRequest::Method;
        server.route(QStringLiteral("/shop"), Method::Get, [this] { return QHttpServerResponse(shop); });
        server.route(QStringLiteral("/shop"), Method::Put, [this](const QHttpServerRequest& request) {
            // Recorded before the refusal is decided, so a refused save still shows up in calls.
            // failedSaveKeepsTheInput relies on this to see that PUT /shop was tried.
            const QJsonObject body = record("PUT", request);
            if (!refuseDetails.isEmpty())
                return QHttpServerResponse(QJsonObject{{"error", refuseDetails}},
                                           QHttpServerResponder::StatusCode::UnprocessableEntity);
            // Merges key by key instead of replacing the shop, so fields the request leaves out,
            // such as terms and has_logo, keep their values.
            for (auto it = body.begin(); it != body.end(); ++it)
                shop.insert(it.key(), it.value());
            return QHttpServerResponse(shop);
        });
        server.route(QStringLiteral("/shop/terms"), Method::Put, [this](const QHttpServerRequest& request) {
            shop.insert(QStringLiteral("terms"), record("PUT", request).value("terms"));
            return QHttpServerResponse(shop);
        });
        server.route(QStringLiteral("/shop/logo"), Method::Put, [this](const QHttpServerRequest& request) {
            record("PUT", request);
            // Only the flag is kept, not the picture. A test that wants to check the image reads
            // it from the recorded body.
            shop.insert(QStringLiteral("has_logo"), true);
            return QHttpServerResponse(QJsonObject{{"ok", true}});
        });
        server.route(QStringLiteral("/shop/logo"), Method::Delete, [this](const QHttpServerRequest& request) {
            record("DELETE", request);
            shop.insert(QStringLiteral("has_logo"), false);
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
        });
        server.route(QStringLiteral("/shop/setup-complete"), Method::Put, [this](const QHttpServerRequest& request) {
            record("PUT", request);
            shop.insert(QStringLiteral("setup_completed"), true);
            return QHttpServerResponse(shop);
        });
        server.route(QStringLiteral("/shop"), Method::Delete, [this](const QHttpServerRequest& request) {
            const QJsonObject body = record("DELETE", request);
            // The id is checked before the password, so shop 1 is refused even with the right one.
            // The "the first shop" row of deleteDialog_data expects exactly this message.
            if (shop.value("id").toInteger() == 1)
                return refusal("This shop can't be deleted.");
            if (body.value("password").toString() != kPassword)
                return refusal("That password isn't right.");
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
        });
        server.route(QStringLiteral("/shop-settings"), Method::Put, [this](const QHttpServerRequest& request) {
            // Echoes the sent settings as the stored ones, so the answer holds just what the
            // client put in.
            return QHttpServerResponse(record("PUT", request));
        });
        server.route(QStringLiteral("/employees"), Method::Post, [this](const QHttpServerRequest& request) {
            QJsonObject body = record("POST", request);
            body.remove(QStringLiteral("password"));
            // record has already appended this call, so calls.size() is at least 1: the first
            // employee of a fresh stub gets id 41.
            body.insert(QStringLiteral("id"), 40 + calls.size());
            return QHttpServerResponse(body, QHttpServerResponder::StatusCode::Created);
        });
        // No port is given, so the system picks a free one and several stubs can run side by side.
        // Rig reads the number from port to build the server address.
        port = server.listen(QHostAddress::LocalHost);
    }

    // Logs the request and returns its body parsed. Anything that isn't a JSON object becomes an
    // empty object, so handlers can look up keys without checking first.
    QJsonObject record(const QByteArray& method, const QHttpServerRequest& request)
    {
        const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
        calls.append({method, request.url().path(), body});
        return body;
    }
    static QHttpServerResponse refusal(const char* message)
    {
        return QHttpServerResponse(QJsonObject{{"error", message}}, QHttpServerResponder::StatusCode::Forbidden);
    }
    // Gives the calls in the order they arrived, as "PUT /shop/terms", so one comparison checks
    // which requests were sent, how many and in what order.
    QStringList callLines() const
    {
        QStringList out;
        for (const Call& call : calls)
            out << QString::fromLatin1(call.method) + QLatin1Char(' ') + call.path;
        return out;
    }

    QHttpServer server;
    quint16 port = 0;
    QList<Call> calls;
    QString refuseDetails; // PUT /shop answers 422 with this message
    // The default shop has no address or email key, which lets tests see how absent fields are
    // treated. Tests change this object directly to stage another shop, and the next GET returns
    // it.
    QJsonObject shop{{"id", 7},
                     {"name", "Main Street Transmission"},
                     {"phone", "555-0100"},
                     {"website", "https://main.test"},
                     {"has_logo", false},
                     {"setup_completed", false},
                     {"terms", QJsonArray{QJsonObject{{"heading", "1. Authorization."},
                                                      {"body", "You approve the work."}}}}};
};

// The screens' dependencies without a window, signed in as an administrator of the stub's
// shop (already in the state, as a cached copy would be).
struct Rig {
    // Builds from the bottom up, since each part needs the one before: storage and client, then
    // the cache writer, then the loader. The stub is a member, so it is already listening and its
    // port known when this body runs.
    explicit Rig(const QString& role = QStringLiteral("admin"))
    {
        keyValues = std::make_unique<KeyValueStore>(dir.path());
        // The address and token are read from the store whenever the client asks, so the client
        // can be created before the patch below fills them in.
        api = std::make_unique<ApiClient>([this] { return ApiEndpoint{store.state().server, store.state().token}; },
                                          &network);
        api->setTimeout(5000);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
        StatePatch p;
        p.server = QStringLiteral("http://127.0.0.1:%1").arg(fake.port);
        p.token = QStringLiteral("tok");
        p.user = std::optional(SessionUser{1, QStringLiteral("Ada"), role});
        p.shop = normShop(fake.shop);
        p.shopSettings = ShopSettings{120};
        // One update applies server, token, user, shop and settings together, so no observer sees
        // a user without a shop.
        store.update(p);
    }
    // Stops open requests first and then writes out what the cache still holds. Both happen before
    // the members are destroyed, while the store, the stub and the temporary directory still
    // exist.
    ~Rig()
    {
        api->abortAll();
        cache->flush();
    }

    // Points into this Rig, so a screen built from it must not outlive it. The tests declare the
    // Rig first, which makes C++ destroy it last.
    AdminServices services() { return {store, *api, *loader, nullptr, &navigation}; }
    const Shop& shop() const { return store.state().shop; }

    ShopServer fake;
    // Declared before the parts that write into it. Members are destroyed in reverse order, so the
    // directory is removed only after the key-value store is gone.
    QTemporaryDir dir;
    StateStore store;
    QNetworkAccessManager network;
    Navigation navigation;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
};

// The page once its reload on opening is in.
std::unique_ptr<ShopInfoPage> openedPage(Rig& rig)
{
    auto page = std::make_unique<ShopInfoPage>(rig.services());
    // The reload starts with the page itself, without show(). The spy is connected before the
    // event loop runs again, so the reply can't slip past it. On a timeout the caller gets null
    // and has to check for it.
    QSignalSpy loaded(page.get(), &ShopInfoPage::loaded);
    if (!loaded.wait(5000))
        return nullptr;
    return page;
}

// Looks the field up by object name within the section's line. Tests call this anew after each
// change rather than keep the pointer, because an index means another section once sections have
// moved or been dropped. The index must be below termsLines().size().
QLineEdit* headingField(const ShopInfoPage& page, int section)
{
    return page.termsLines().at(section)->findChild<QLineEdit*>(QStringLiteral("heading"));
}

QPlainTextEdit* bodyField(const ShopInfoPage& page, int section)
{
    return page.termsLines().at(section)->findChild<QPlainTextEdit*>(QStringLiteral("body"));
}

// The role is the button's object name, for example "moveUp".
QToolButton* sectionButton(const ShopInfoPage& page, int section, const char* role)
{
    return page.termsLines().at(section)->findChild<QToolButton*>(QLatin1String(role));
}

QStringList headings(const QList<ShopTerm>& terms)
{
    QStringList out;
    for (const ShopTerm& t : terms)
        out << t.heading;
    return out;
}

// Makes an image file of the given size in memory. The fill is partly transparent, which PNG keeps
// and JPEG can't store, so the two formats give the logo code different kinds of input.
QByteArray encoded(QSize size, const char* format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(30, 60, 200, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The baseline for whatSaveStores. The data function derives its edited rows from it and the test
// compares against a second copy, so both must come from here. Address and website are left unset
// on purpose, for the rows about absent fields.
Shop savedShop()
{
    Shop saved;
    saved.id = 7;
    saved.name = QStringLiteral("Main Street");
    saved.phone = QStringLiteral("555-0100");
    saved.terms = {ShopTerm{QStringLiteral("1. "), QStringLiteral("Text")}};
    return saved;
}

// True means the save ended, not that it worked: a refused save finishes too, so callers look at
// the outcome bar. A click on a disabled Save button does nothing, and the wait then runs out and
// gives false.
bool saveAndWait(ShopInfoPage& page)
{
    QSignalSpy saved(&page, &ShopInfoPage::saveFinished);
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    return saved.wait(5000);
}

// Runs a guide operation and waits for its end; true when it ended.
bool operate(SetupGuide& guide, QPushButton* button)
{
    // Connected before the click because an operation may finish within it. The count is then
    // checked before waiting, since wait() looks only for a further signal and would time out on
    // one already received.
    QSignalSpy finished(&guide, &SetupGuide::operationFinished);
    const SetupGuide::Step before = guide.step();
    QTest::mouseClick(button, Qt::LeftButton);
    // Steps that send nothing move on at once, without an operation.
    return guide.step() != before || finished.count() > 0 || finished.wait(5000);
}

} // namespace

using Terms = QList<ShopTerm>;

// QtTest runs the private slots in declaration order and calls a slot once for each row of its
// _data twin. The class has no members, so nothing carries over from one test or row to the next.
// First come the rules, then the page and delete dialog, then the guide.
class TestShopInfo : public QObject {
    Q_OBJECT
private slots:
    void whatSaveStores_data();
    void whatSaveStores();
    void logoIsFitted_data();
    void logoIsFitted();
    void unreadableLogoFails();
    void termsSectionsMove();

    void reloadOnOpeningSparesWhatWasEdited_data();
    void reloadOnOpeningSparesWhatWasEdited();
    void saveSendsOnlyTheChangedHalf_data();
    void saveSendsOnlyTheChangedHalf();
    void blankTermsSectionIsDropped();
    void failedSaveKeepsTheInput();
    void chosenLogoIsStoredFitted();
    void deleteSectionHiddenForShopOne_data();
    void deleteSectionHiddenForShopOne();
    void deleteDialog_data();
    void deleteDialog();

    void guideShownOnlyToAdminOfShopNotSetUp_data();
    void guideShownOnlyToAdminOfShopNotSetUp();
    void nextSendsOnlyWhatChanged_data();
    void nextSendsOnlyWhatChanged();
    void addEmployeeSendsTrimmedAndLists();
    void finishOffersTermsOnlyWithoutThem_data();
    void finishOffersTermsOnlyWithoutThem();
};

// Each row is an edited shop with the halves that should count as changed, and whether Save should
// be allowed. The last column is not simply "something changed": a blank name blocks saving
// whatever else was edited.
void TestShopInfo::whatSaveStores_data()
{
    QTest::addColumn<Shop>("edited");
    QTest::addColumn<bool>("details");
    QTest::addColumn<bool>("terms");
    QTest::addColumn<bool>("canSave");

    const Shop saved = savedShop();

    QTest::newRow("nothing") << saved << false << false << false;
    Shop emptyText = saved;
    emptyText.address = QString(); // absent and empty are the same
    QTest::newRow("empty for absent") << emptyText << false << false << false;
    Shop website = saved;
    website.website = QStringLiteral("https://main.test");
    QTest::newRow("website") << website << true << false << true;
    Shop body = saved;
    body.terms[0].body = QStringLiteral("Text.");
    QTest::newRow("a terms body") << body << false << true << true;
    // Starts from the row with the changed website, so the details count as changed whatever the
    // rule makes of the spaces. What is left to prove is that the blank name alone turns canSave
    // off.
    Shop noName = website;
    noName.name = QStringLiteral("  ");
    QTest::newRow("blank name, other field changed") << noName << true << false << false;
    Shop logoOnly = saved;
    logoOnly.has_logo = true; // stored on its own, not by Save
    QTest::newRow("logo flag") << logoOnly << false << false << false;
    // The lambda is called on the spot to build the shop inside the row. With one section present
    // the new one is headed "2. ", and that heading without a body is enough to count as a change.
    QTest::newRow("section added") << [&] {
        Shop s = saved;
        s.terms.append(newTermsSection(s.terms));
        return s;
    }() << false << true << true;
}

void TestShopInfo::whatSaveStores()
{
    QFETCH(Shop, edited);
    QFETCH(bool, details);
    QFETCH(bool, terms);
    QFETCH(bool, canSave);

    const Shop saved = savedShop();

    const ShopInfoChanges changes = shopInfoChanges(edited, saved);
    QCOMPARE(changes.details, details);
    QCOMPARE(changes.terms, terms);
    QCOMPARE(canSaveShopInfo(edited, saved), canSave);
}

// The longer side is brought down to 600 and the ratio kept: 2400 by 1200 is divided by 4 and
// gives 600 by 300. Smaller images are not enlarged. For 3000 by 2 the divisor is 5 and the height
// would be 0.4, so it is held at 1 to keep the image from vanishing.
void TestShopInfo::logoIsFitted_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("stored");

    QTest::newRow("wide PNG") << QSize(2400, 1200) << QByteArray("png") << QSize(600, 300);
    QTest::newRow("tall JPEG") << QSize(900, 1800) << QByteArray("jpeg") << QSize(300, 600);
    QTest::newRow("small keeps its size") << QSize(300, 100) << QByteArray("png") << QSize(300, 100);
    QTest::newRow("a thin line keeps a pixel") << QSize(3000, 2) << QByteArray("png") << QSize(600, 1);
}

void TestShopInfo::logoIsFitted()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(QSize, stored);

    const Result<QByteArray> png = prepareShopLogo(encoded(size, format.constData()));
    QVERIFY(png.ok());
    // The result is PNG for JPEG input as well. The hex escape ends before the P, which is not a
    // hex digit, so the literal is the byte 0x89 followed by the letters PNG.
    QVERIFY(png.value().startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(png.value()).size(), stored);
}

void TestShopInfo::unreadableLogoFails()
{
    const Result<QByteArray> png = prepareShopLogo(QByteArrayLiteral("not an image"));
    QVERIFY(!png.ok());
    QVERIFY(!png.error().message.isEmpty());
    // Not a server failure: it touches neither the connection nor the session.
    QCOMPARE(png.error().kind, ApiError::Kind::BadResponse);
}

// The arguments are the section's index and the step, -1 for up and 1 for down. A step past either
// end returns the list unchanged, so callers need no bounds check of their own.
void TestShopInfo::termsSectionsMove()
{
    const Terms terms{{"A", ""}, {"B", ""}, {"C", ""}};
    QCOMPARE(headings(movedTermsSection(terms, 2, -1)), (QStringList{"A", "C", "B"}));
    QCOMPARE(headings(movedTermsSection(terms, 0, 1)), (QStringList{"B", "A", "C"}));
    QCOMPARE(headings(movedTermsSection(terms, 0, -1)), (QStringList{"A", "B", "C"}));
    QCOMPARE(headings(movedTermsSection(terms, 2, 1)), (QStringList{"A", "B", "C"}));
    // The number comes from the count of sections plus one, not from reading the headings, which
    // here hold no numbers at all.
    QCOMPARE(newTermsSection(terms).heading, QStringLiteral("4. "));
}

void TestShopInfo::reloadOnOpeningSparesWhatWasEdited_data()
{
    QTest::addColumn<bool>("editName");
    QTest::addColumn<bool>("editTerms");

    QTest::newRow("nothing edited") << false << false;
    QTest::newRow("name edited") << true << false;
    QTest::newRow("terms edited") << false << true;
}

void TestShopInfo::reloadOnOpeningSparesWhatWasEdited()
{
    QFETCH(bool, editName);
    QFETCH(bool, editTerms);

    // The cached copy is older than the server's shop.
    Rig rig;
    Shop cached = rig.shop();
    cached.name = QStringLiteral("Old Name");
    cached.phone = QStringLiteral("555-0000");
    cached.terms = {};
    // Changes only the local state, not the stub, so the page opens on old values and the reload
    // brings different ones.
    rig.store.update({.shop = cached});

    ShopInfoPage page(rig.services());
    QSignalSpy loaded(&page, &ShopInfoPage::loaded);
    // The page fills from the state straight away, before any reply, so the user can already type
    // while the reload is under way.
    QCOMPARE(page.detailField(ShopField::Name)->text(), QStringLiteral("Old Name"));
    if (editName)
        page.detailField(ShopField::Name)->setText(QStringLiteral("Typed Name"));
    // The cached terms are empty, so the added section is the first one and is headed "1. ". That
    // is how the check below tells it from the server's "1. Authorization.".
    if (editTerms)
        QTest::mouseClick(page.addSectionButton(), Qt::LeftButton);
    QVERIFY(loaded.wait(5000));

    // The details go together: a typed name keeps the other fields as they were too.
    QCOMPARE(page.detailField(ShopField::Name)->text(),
             editName ? QStringLiteral("Typed Name") : QStringLiteral("Main Street Transmission"));
    QCOMPARE(page.detailField(ShopField::Phone)->text(),
             editName ? QStringLiteral("555-0000") : QStringLiteral("555-0100"));
    // Details and terms are spared separately. In the "terms edited" row the name and phone still
    // take the server's values, while the user's new section stays in place of the server's list.
    QCOMPARE(headings(page.copy().terms), editTerms ? QStringList{"1. "} : QStringList{"1. Authorization."});
    QCOMPARE(page.termsLines().size(), 1);
    // Save compares with the freshly loaded shop, not the old cached one. Taking over the server's
    // values is therefore no edit, and the button stays off in the "nothing edited" row.
    QCOMPARE(page.saveButton()->isEnabled(), editName || editTerms);
}

void TestShopInfo::saveSendsOnlyTheChangedHalf_data()
{
    QTest::addColumn<bool>("editDetails");
    QTest::addColumn<bool>("editTerms");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("details only") << true << false << QStringList{"PUT /shop"};
    QTest::newRow("terms only") << false << true << QStringList{"PUT /shop/terms"};
    QTest::newRow("both, details first") << true << true << QStringList{"PUT /shop", "PUT /shop/terms"};
}

void TestShopInfo::saveSendsOnlyTheChangedHalf()
{
    QFETCH(bool, editDetails);
    QFETCH(bool, editTerms);
    QFETCH(QStringList, sent);

    Rig rig;
    auto page = openedPage(rig);
    QVERIFY(page);
    QVERIFY(!page->saveButton()->isEnabled());

    // Typed at the end of the loaded number, so "555-0100" becomes "555-0100 ext 2".
    if (editDetails)
        QTest::keyClicks(page->detailField(ShopField::Phone), QStringLiteral(" ext 2"));
    if (editTerms) {
        // Moving the new section above the old one changes the terms as a whole.
        QTest::mouseClick(page->addSectionButton(), Qt::LeftButton);
        // The added section is last, at index 1. After the click on moveUp it sits at index 0 with
        // its heading still "2. ", since moving doesn't renumber.
        bodyField(*page, 1)->setPlainText(QStringLiteral("Storage after 3 days."));
        QTest::mouseClick(sectionButton(*page, 1, "moveUp"), Qt::LeftButton);
    }
    QVERIFY(page->saveButton()->isEnabled());
    QVERIFY(saveAndWait(*page));

    QCOMPARE(rig.fake.callLines(), sent);
    QCOMPARE(page->outcomeBar()->text(), QStringLiteral("Saved."));
    QVERIFY(!page->outcomeBar()->isError());
    // A successful save makes the stored shop the new baseline, so nothing counts as changed any
    // more.
    QVERIFY(!page->saveButton()->isEnabled());
    QCOMPARE(rig.shop().phone.value_or(QString()),
             editDetails ? QStringLiteral("555-0100 ext 2") : QStringLiteral("555-0100"));
    if (editDetails) {
        const QJsonObject body = rig.fake.calls.first().body;
        // The whole details half goes, the untouched fields as held.
        QCOMPARE(body.value("website").toString(), QStringLiteral("https://main.test"));
        // The key has to be there with a JSON null. For a missing key value() gives an undefined
        // value, for which isNull() is false, so leaving the address out would fail here.
        QVERIFY(body.value("address").isNull());
        QVERIFY(!body.contains("terms"));
    }
    if (editTerms) {
        QCOMPARE(headings(rig.shop().terms), (QStringList{"2. ", "1. Authorization."}));
        // The terms request is the last call in both rows that edit terms, because details go
        // first.
        QCOMPARE(rig.fake.calls.last().body.value("terms").toArray().size(), 2);
    }
}

void TestShopInfo::blankTermsSectionIsDropped()
{
    Rig rig;
    auto page = openedPage(rig);
    QVERIFY(page);
    QTest::mouseClick(page->addSectionButton(), Qt::LeftButton);
    QTest::mouseClick(page->addSectionButton(), Qt::LeftButton);
    // One section from the server plus two added ones, headed "2. " and "3. ". The next lines
    // blank the middle one, so dropping it has to close a gap and not just cut off the end.
    QCOMPARE(page->termsLines().size(), 3);
    QCOMPARE(headingField(*page, 2)->text(), QStringLiteral("3. "));
    // Spaces only in both: blank. A heading alone is kept.
    headingField(*page, 1)->setText(QStringLiteral("  "));
    bodyField(*page, 1)->setPlainText(QStringLiteral(" \n "));
    headingField(*page, 2)->setText(QStringLiteral("3. Storage."));
    QVERIFY(saveAndWait(*page));

    QCOMPARE(rig.fake.callLines(), QStringList{"PUT /shop/terms"});
    const QJsonArray sent = rig.fake.calls.first().body.value("terms").toArray();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(1).toObject().value("heading").toString(), QStringLiteral("3. Storage."));
    QCOMPARE(headings(rig.shop().terms), (QStringList{"1. Authorization.", "3. Storage."}));
    // The page takes over the list as stored, so the section that was at index 2 is now at index
    // 1. Its heading keeps the 3, as sections aren't renumbered when one is dropped.
    QCOMPARE(page->termsLines().size(), 2);
    QCOMPARE(headingField(*page, 1)->text(), QStringLiteral("3. Storage."));
    QVERIFY(!page->saveButton()->isEnabled());
}

void TestShopInfo::failedSaveKeepsTheInput()
{
    Rig rig;
    // Affects only PUT /shop, so the page still loads normally and the refusal comes at Save.
    rig.fake.refuseDetails = QStringLiteral("Email is not valid");
    auto page = openedPage(rig);
    QVERIFY(page);
    page->detailField(ShopField::Email)->setText(QStringLiteral("desk@"));
    headingField(*page, 0)->setText(QStringLiteral("1. Approval."));
    QVERIFY(saveAndWait(*page));

    // The details failed first: the terms were not sent, and both edits stay to try again.
    QCOMPARE(rig.fake.callLines(), QStringList{"PUT /shop"});
    QCOMPARE(page->outcomeBar()->text(), QStringLiteral("Email is not valid"));
    QVERIFY(page->outcomeBar()->isError());
    QCOMPARE(page->detailField(ShopField::Email)->text(), QStringLiteral("desk@"));
    QCOMPARE(headingField(*page, 0)->text(), QStringLiteral("1. Approval."));
    QVERIFY(page->saveButton()->isEnabled());
    // The state still equals the stub's unchanged shop: edits reach the store only once the server
    // has accepted them.
    QCOMPARE(rig.shop(), normShop(rig.fake.shop));
}

void TestShopInfo::chosenLogoIsStoredFitted()
{
    Rig rig;
    auto page = openedPage(rig);
    QVERIFY(page);
    QCOMPARE(page->chooseLogoButton()->text(), QStringLiteral("Choose Logo…"));
    // The page is never shown in this test, so isVisible() would be false for every widget in it.
    // isHidden() tells whether the button itself was hidden, and works without a window.
    QVERIFY(page->removeLogoButton()->isHidden());
    const QString path = rig.dir.filePath(QStringLiteral("logo.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encoded(QSize(2400, 1200), "png"));
    file.close();

    QSignalSpy done(page.get(), &ShopInfoPage::logoFinished);
    page->useLogoFile(path);
    QVERIFY(!page->chooseLogoButton()->isEnabled()); // prepared and sent: one at a time
    QVERIFY(done.wait(5000));

    QCOMPARE(rig.fake.callLines(), QStringList{"PUT /shop/logo"});
    const QJsonObject body = rig.fake.calls.first().body;
    QCOMPARE(body.value("mime").toString(), QStringLiteral("image/png"));
    // Decodes what was actually sent, base64 back to PNG, to show that the fitted 600 by 300 image
    // left the client and not the 2400 by 1200 file.
    QCOMPARE(QImage::fromData(QByteArray::fromBase64(body.value("data").toString().toLatin1())).size(),
             QSize(600, 300));
    QVERIFY(rig.shop().has_logo);
    // The state holds the picture itself as a data URL, apart from the has_logo flag. Removing the
    // logo has to clear both, which the end of the test checks.
    QVERIFY(rig.store.state().shopLogo->startsWith(QStringLiteral("data:image/png;base64,")));
    QCOMPARE(page->outcomeBar()->text(), QStringLiteral("Logo saved."));
    QVERIFY(page->logoView()->hasLogo());
    QCOMPARE(page->chooseLogoButton()->text(), QStringLiteral("Change…"));
    QVERIFY(!page->removeLogoButton()->isHidden());

    QTest::mouseClick(page->removeLogoButton(), Qt::LeftButton);
    // The same spy serves both operations: wait() returns on the next signal, not on the one
    // already counted for the upload.
    QVERIFY(done.wait(5000));
    QCOMPARE(rig.fake.callLines().last(), QStringLiteral("DELETE /shop/logo"));
    QCOMPARE(page->outcomeBar()->text(), QStringLiteral("Logo removed."));
    QVERIFY(!rig.shop().has_logo);
    QVERIFY(!rig.store.state().shopLogo);
    QVERIFY(!page->logoView()->hasLogo());
}

void TestShopInfo::deleteSectionHiddenForShopOne_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("title");

    // The title is not looked at in this row, since the test returns once it has seen that the
    // section is hidden.
    QTest::newRow("the first shop") << qint64(1) << "Main Street" << false << "";
    QTest::newRow("another shop") << qint64(7) << "Main Street" << true << "Delete Main Street?";
    QTest::newRow("nameless") << qint64(7) << "" << true << "Delete shop?";
}

void TestShopInfo::deleteSectionHiddenForShopOne()
{
    QFETCH(qint64, id);
    QFETCH(QString, name);
    QFETCH(bool, shown);
    QFETCH(QString, title);

    Rig rig;
    // Set on the stub only, while the state still holds shop 7 under its default name. The page
    // must therefore decide from the reloaded shop and not from the one it opened with.
    rig.fake.shop.insert(QStringLiteral("id"), id);
    rig.fake.shop.insert(QStringLiteral("name"), name);
    auto page = openedPage(rig);
    QVERIFY(page);
    QCOMPARE(!page->deleteSection()->isHidden(), shown);
    if (!shown)
        return;
    const QString who = name.isEmpty() ? QStringLiteral("this shop") : name;
    QStringList texts;
    for (const QLabel* label : page->deleteSection()->findChildren<QLabel*>())
        texts << label->text();
    // The warning must be the full text of one label, so the page has to use the shared function
    // and the current name. With an empty name the sentence says "this shop" instead.
    QVERIFY(texts.contains(deleteShopWarning(name)));
    QVERIFY(deleteShopWarning(name).startsWith(QStringLiteral("Permanently deletes %1 and everything").arg(who)));
    // Returns while the dialog is still open, so the test can inspect it. The reject() at the end
    // closes it before the page is destroyed.
    page->openDeleteDialog();
    QVERIFY(page->deleteDialog());
    QCOMPARE(page->deleteDialog()->windowTitle(), title);
    page->deleteDialog()->reject();
}

// The calls column separates the two kinds of refusal. An empty password is caught in the dialog
// and sends nothing, while a wrong one and shop 1 are turned down by the server after one request.
void TestShopInfo::deleteDialog_data()
{
    QTest::addColumn<qint64>("shopId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("empty password") << qint64(7) << "" << "Enter your password to delete the shop account." << 0
                                    << false;
    QTest::newRow("wrong password") << qint64(7) << "battery staple" << "That password isn't right." << 1 << false;
    QTest::newRow("the first shop") << qint64(1) << kPassword << "This shop can't be deleted." << 1 << false;
    QTest::newRow("right password") << qint64(7) << kPassword << "" << 1 << true;
}

void TestShopInfo::deleteDialog()
{
    QFETCH(qint64, shopId);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(int, calls);
    QFETCH(bool, deleted);

    Rig rig;
    rig.fake.shop.insert(QStringLiteral("id"), shopId);
    ShopDeleteDialog dialog(*rig.loader, QStringLiteral("Main Street"));
    dialog.show();
    QSignalSpy signedOut(rig.loader.get(), &DataLoader::shopAccountDeleted);
    QSignalSpy finished(&dialog, &ShopDeleteDialog::deleteFinished);
    QTest::keyClicks(dialog.passwordField(), password);
    // Return in the password field submits, just as the confirm button does.
    QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
    if (calls > 0) {
        // While the deletion is out, nothing closes the dialog.
        QVERIFY(!dialog.confirmButton()->isEnabled());
        QVERIFY(!dialog.cancelButton()->isEnabled());
        dialog.reject();
        QVERIFY(dialog.isVisible());
    }
    // With an empty password the dialog finishes within the key press, so the count is checked
    // first. A plain wait() would miss that signal and time out.
    QVERIFY(finished.count() > 0 || finished.wait(5000));

    QCOMPARE(rig.fake.calls.size(), calls);
    if (calls > 0) {
        QCOMPARE(rig.fake.callLines().first(), QStringLiteral("DELETE /shop"));
        QCOMPARE(rig.fake.calls.first().body, (QJsonObject{{"password", password}}));
    }
    QCOMPARE(dialog.errorBar()->error(), message);
    // The loader announces the deleted account only after the server has agreed, never on a
    // refusal.
    QCOMPARE(signedOut.count(), deleted ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !deleted);
    QCOMPARE(dialog.confirmButton()->isEnabled(), true);
    // A failed attempt leaves the typed password in place, so the user can correct it and try
    // again.
    if (!deleted)
        QCOMPARE(dialog.passwordField()->text(), password);
}

void TestShopInfo::guideShownOnlyToAdminOfShopNotSetUp_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QJsonObject>("shop");
    QTest::addColumn<bool>("shown");

    const QJsonObject fresh{{"id", 7}, {"name", "Main Street"}, {"setup_completed", false}};
    QJsonObject done = fresh;
    done.insert("setup_completed", true);
    QJsonObject unreported = fresh;
    // With the key missing the server has said nothing about setup, and the guide must stay away:
    // only an explicit false brings it up.
    unreported.remove("setup_completed");
    QJsonObject notLoaded = fresh;
    // Id 0 stands for a shop that hasn't been loaded. Without this case the guide could flash up
    // at start, before the real shop is known.
    notLoaded.insert("id", 0);

    QTest::newRow("admin, shop not set up") << "admin" << fresh << true;
    QTest::newRow("admin, shop set up") << "admin" << done << false;
    QTest::newRow("admin, server does not say") << "admin" << unreported << false;
    QTest::newRow("admin, shop not loaded yet") << "admin" << notLoaded << false;
    QTest::newRow("service writer") << "service_writer" << fresh << false;
    QTest::newRow("technician") << "technician" << fresh << false;
}

void TestShopInfo::guideShownOnlyToAdminOfShopNotSetUp()
{
    QFETCH(QString, role);
    QFETCH(QJsonObject, shop);
    QFETCH(bool, shown);

    Rig rig(role);
    rig.fake.shop = shop;
    // Replaces the shop the Rig put in the state, so the view and the stub start from the same
    // data.
    rig.store.update({.shop = normShop(shop)});
    LocalStore local(rig.dir.path());
    TokenVault vault(std::make_unique<FakeCredentialStore>(std::make_shared<FakeCredentials>()));
    Session session(rig.store, local, vault, *rig.api, rig.navigation);
    ScreenRegistry registry;
    RootView view(rig.store, rig.navigation, session, registry);
    view.resize(1200, 800);
    view.show();
    // The view decides as soon as it has the factory, and the next line looks for the guide
    // without waiting. State, role and shop must therefore be in place before this call.
    view.setFirstRunSetupFactory([&rig](QWidget* parent) { return new SetupGuide(rig.services(), parent); });

    // The cast of a null pointer is null, so one comparison covers both the rows with a guide and
    // those without.
    auto* guide = qobject_cast<SetupGuide*>(view.firstRunSetup());
    QCOMPARE(guide != nullptr, shown);
    if (!shown)
        return;
    QVERIFY(guide->isVisible());
    QVERIFY(guide->isModal());
    // Escape does not dismiss it; only marking the setup complete ends it.
    QTest::keyClick(guide, Qt::Key_Escape);
    QVERIFY(guide->isVisible());
    QVERIFY(operate(*guide, guide->skipButton()));
    QCOMPARE(rig.fake.callLines(), QStringList{"PUT /shop/setup-complete"});
    QVERIFY(rig.shop().setup_completed);
    // Polls instead of checking once, because the view may let go of the guide a little after the
    // operation has ended.
    QTRY_VERIFY(!view.firstRunSetup());
}

// An emptied or negative rate is not sent, and the guide still moves on without an error, keeping
// 120. Zero is a real rate and is sent. Each row sends one request at most, which lets the test
// read it with calls.first().
void TestShopInfo::nextSendsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QStringList>("sent");

    // The shop is "Main Street Transmission", the rate 120.
    QTest::newRow("nothing changed") << "Main Street Transmission" << "120" << QStringList{};
    QTest::newRow("rate emptied") << "Main Street Transmission" << "" << QStringList{};
    QTest::newRow("negative rate") << "Main Street Transmission" << "-5" << QStringList{};
    QTest::newRow("name") << "Main St. Transmission" << "120" << QStringList{"PUT /shop"};
    QTest::newRow("rate") << "Main Street Transmission" << "135.5" << QStringList{"PUT /shop-settings"};
    QTest::newRow("free labor") << "Main Street Transmission" << "0" << QStringList{"PUT /shop-settings"};
}

void TestShopInfo::nextSendsOnlyWhatChanged()
{
    QFETCH(QString, name);
    QFETCH(QString, rate);
    QFETCH(QStringList, sent);

    Rig rig;
    SetupGuide guide(rig.services());
    guide.show();
    QCOMPARE(guide.step(), SetupGuide::Step::Welcome);
    QVERIFY(guide.backButton()->isHidden());
    QCOMPARE(guide.nextButton()->text(), QStringLiteral("Get Started"));
    QVERIFY(operate(guide, guide.nextButton()));
    QCOMPARE(guide.step(), SetupGuide::Step::Shop);
    // Progress counts from 1, so Welcome is 1 and Shop is 2.
    QCOMPARE(guide.progress(), 2);

    guide.shopField(ShopField::Name)->setText(QStringLiteral(" "));
    QVERIFY(!guide.nextButton()->isEnabled());
    guide.shopField(ShopField::Name)->setText(name);
    QVERIFY(operate(guide, guide.nextButton()));
    QCOMPARE(guide.step(), SetupGuide::Step::Rates);

    QCOMPARE(guide.rateField()->value(), std::optional<double>(120));
    guide.rateField()->setFocus();
    guide.rateField()->selectAll();
    // Clears the 120 before typing, as the keys would otherwise be added to it. For the "rate
    // emptied" row keyClicks gets an empty string and types nothing, so the field stays empty.
    QTest::keyClick(guide.rateField(), Qt::Key_Delete);
    QTest::keyClicks(guide.rateField(), rate);
    QVERIFY(operate(guide, guide.nextButton()));
    QCOMPARE(guide.step(), SetupGuide::Step::Team);
    QVERIFY(guide.errorBar()->isHidden());

    QCOMPARE(rig.fake.callLines(), sent);
    if (sent.contains("PUT /shop")) {
        const QJsonObject body = rig.fake.calls.first().body;
        QCOMPARE(body.value("name").toString(), name);
        // Only the name was edited, but the website goes along unchanged: the guide sends the
        // whole details half, as the page does.
        QCOMPARE(body.value("website").toString(), QStringLiteral("https://main.test"));
        QCOMPARE(rig.shop().name, name);
    }
    if (sent.contains("PUT /shop-settings")) {
        QCOMPARE(rig.fake.calls.first().body.value("labor_rate").toDouble(), rate.toDouble());
        QCOMPARE(rig.store.state().shopSettings.labor_rate, rate.toDouble());
    }
}

void TestShopInfo::addEmployeeSendsTrimmedAndLists()
{
    Rig rig;
    SetupGuide guide(rig.services());
    guide.show();
    // Passes Welcome, Shop and Rates without editing, so none of them sends anything and the
    // employee is the only recorded call.
    for (int i = 0; i < 3; ++i)
        QVERIFY(operate(guide, guide.nextButton()));
    QCOMPARE(guide.step(), SetupGuide::Step::Team);
    QCOMPARE(guide.roleField()->currentText(), QStringLiteral("Technician"));

    QTest::keyClicks(guide.firstNameField(), QStringLiteral(" Tom "));
    QTest::keyClicks(guide.lastNameField(), QStringLiteral("Tech"));
    QTest::keyClicks(guide.emailField(), QStringLiteral("tom@main.test "));
    // Picks the role by the key stored with the entry, the value that is sent, and not by the text
    // shown.
    guide.roleField()->setCurrentIndex(guide.roleField()->findData(QStringLiteral("service_writer")));
    QTest::keyClicks(guide.passwordField(), QStringLiteral("1234567"));
    QVERIFY(!guide.addEmployeeButton()->isEnabled()); // seven characters
    QTest::keyClicks(guide.passwordField(), QStringLiteral("8"));
    QVERIFY(guide.addEmployeeButton()->isEnabled());
    QVERIFY(operate(guide, guide.addEmployeeButton()));

    QCOMPARE(rig.fake.callLines(), QStringList{"POST /employees"});
    // Spaces around the name and after the email are gone in the request. The comparison covers
    // the whole object, so an extra or missing key would fail as well, while key order doesn't
    // matter.
    QCOMPARE(rig.fake.calls.first().body,
             (QJsonObject{{"first_name", "Tom"}, {"last_name", "Tech"}, {"email", "tom@main.test"},
                          {"role", "service_writer"}, {"password", "12345678"}}));
    QCOMPARE(guide.addedPeople(), QStringList{" Tom  Tech · Service Writer"});
    QVERIFY(guide.firstNameField()->text().isEmpty());
    QVERIFY(guide.passwordField()->text().isEmpty());
    // After a success the form is back to its starting state, role included, so the next person
    // doesn't silently get the last one's role.
    QCOMPARE(guide.roleField()->currentData().toString(), QStringLiteral("technician"));
    QVERIFY(!guide.addEmployeeButton()->isEnabled());
}

void TestShopInfo::finishOffersTermsOnlyWithoutThem_data()
{
    QTest::addColumn<bool>("hasTerms");
    QTest::newRow("no terms") << false;
    QTest::newRow("terms") << true;
}

void TestShopInfo::finishOffersTermsOnlyWithoutThem()
{
    QFETCH(bool, hasTerms);

    Rig rig;
    if (!hasTerms)
        rig.fake.shop.insert(QStringLiteral("terms"), QJsonArray());
    // Brings the state in line with the stub after the terms were emptied, since the guide here
    // works from the state.
    rig.store.update({.shop = normShop(rig.fake.shop)});
    SetupGuide guide(rig.services());
    guide.show();
    // Four steps lie before Done: Welcome, Shop, Rates and Team. With nothing edited they send no
    // request, which keeps the call list empty for the check at the end.
    for (int i = 0; i < 4; ++i)
        QVERIFY(operate(guide, guide.nextButton()));
    QCOMPARE(guide.step(), SetupGuide::Step::Done);
    QVERIFY(guide.nextButton()->isHidden());
    QVERIFY(guide.skipButton()->isHidden());
    QVERIFY(guide.backButton()->isHidden());
    QVERIFY(!guide.finishButton()->isHidden());
    QCOMPARE(!guide.addTermsButton()->isHidden(), !hasTerms);
    if (hasTerms)
        return;

    QSignalSpy finished(&guide, &SetupGuide::operationFinished);
    QTest::mouseClick(guide.addTermsButton(), Qt::LeftButton);
    QVERIFY(finished.wait(5000));
    // Choosing to add terms also marks the setup complete and only then leads to Shop Info. The
    // terms are written there, so the guide sends none itself.
    QCOMPARE(rig.fake.callLines(), QStringList{"PUT /shop/setup-complete"});
    QCOMPARE(rig.navigation.screen(), Screens::shopInfo);
    QVERIFY(!guide.isVisible());
}

// The test class has Q_OBJECT and is declared in a .cpp, so the moc output has to be included at
// the end, where the class is already known. Without it the meta-object would be missing at link
// time.
TAVREL_WIDGET_TEST_MAIN(TestShopInfo)
#include "tst_shopinfo.moc"
