// The audit log: how an entry's record reads, and the screen's table, search and empty state.

#include "admin/auditlogpage.h"
#include "admin/auditrules.h"
#include "core/apiclient.h"
#include "core/kvstore.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/realserver.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Sets only what the record text is made from. The other fields keep their defaults, so such an
// entry has no person, which the sort by name relies on.
AuditEntry entry(qint64 id, std::optional<QString> type, std::optional<qint64> entityId = std::nullopt)
{
    AuditEntry e;
    e.id = id;
    e.entity_type = std::move(type);
    e.entity_id = entityId;
    return e;
}

// An entityId of 0 stands for a record without a number, as for the shop settings in shopLog().
AuditEntry logged(qint64 id, const QString& when, const QString& who, const QString& action, const QString& type,
                  qint64 entityId, const QString& summary)
{
    AuditEntry e = entry(id, type, entityId);
    e.created_at = when;
    e.actor_name = who;
    e.action = action;
    e.summary = summary;
    return e;
}

// A small shop's log, listed oldest first as a cache might hold it.
QList<AuditEntry> shopLog()
{
    // Ids 3 and 4 share a date but are listed against their times, so neither id order nor list
    // order reversed gives the newest-first order the tests expect: 3, 4, 2, 1.
    return {
        logged(1, "2025-03-03T14:00:00Z", "Ada Pike", "create", "customer", 40, "Added Dana Ruiz"),
        logged(2, "2025-03-04T09:30:00Z", "Ben Ortiz", "update", "work_order", 812, "Status to in progress"),
        logged(3, "2025-03-05T21:07:00Z", "Ada Pike", "delete", "inventory_part", 7, "Removed ATF filter kit"),
        logged(4, "2025-03-05T08:15:00Z", "Cy Lowe", "update", "shop_settings", 0, "Labor rate to $140"),
    };
}

// The screen's dependencies without a window; it makes no server call, so nothing listens.
struct Rig {
    // Built in order of need: the loader takes the store, the client and the cache, and the cache
    // takes the key-value store, which lives in the temporary folder.
    Rig()
    {
        keyValues = std::make_unique<KeyValueStore>(dir.path());
        api = std::make_unique<ApiClient>([] { return ApiEndpoint{QStringLiteral("http://127.0.0.1:9"), {}}; },
                                          &network);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
    }
    // The body of a destructor runs before any member goes, so the flush still finds the store,
    // the key-value store and the folder alive.
    ~Rig() { cache->flush(); }

    // Replaces the whole log instead of adding to it, so a test passes the complete list each
    // time.
    void setLog(const QList<AuditEntry>& entries) { store.update({.auditLog = RecordList<AuditEntry>(entries)}); }
    AdminServices services() { return {store, *api, *loader}; }

    // Members are destroyed from the bottom up: the loader goes before the cache and client it was
    // given, and the folder goes last. Keep this order when adding a member.
    QTemporaryDir dir;
    StateStore store;
    QNetworkAccessManager network;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
};

// The ids of the rows on show, top to bottom.
QList<qint64> shownIds(const AuditLogPage& page)
{
    QList<qint64> ids;
    const QAbstractItemModel* shown = page.table()->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        // Sorting and searching happen in the proxy, so a row on screen has to be mapped back
        // before the page's model is asked for its entry. Using the shown row directly would name
        // the wrong entry whenever the two orders differ.
        const int source = page.table()->proxy()->mapToSource(shown->index(row, 0)).row();
        ids << page.model()->row(source).id;
    }
    return ids;
}

// A missing value and an empty text both come back as an empty string, so a test that must tell
// them apart has to read the model itself.
QString cell(const AuditLogPage& page, int shownRow, int column, int role = Qt::DisplayRole)
{
    const QAbstractItemModel* shown = page.table()->model();
    return shown->data(shown->index(shownRow, column), role).toString();
}

} // namespace

using Ids = QList<qint64>;

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the test of the same name, which then runs once for each row.
class TestAuditLog : public QObject {
    Q_OBJECT
private slots:
    void recordText_data();
    void recordText();
    void search_data();
    void search();

    void showsNewestFirstWithItsColumns();
    void followsTheStateAndSaysWhenEmpty();
    void sortsByWhoWithUnnamedFirst();
    void aSyncBringsTheServersEntries();
};

void TestAuditLog::recordText_data()
{
    QTest::addColumn<AuditEntry>("record");
    QTest::addColumn<QString>("text");

    QTest::newRow("kind and id") << entry(1, "work_order", 812) << "work order #812";
    QTest::newRow("id 0 is left out") << entry(1, "work_order", 0) << "work order";
    QTest::newRow("no id") << entry(1, "work_order") << "work order";
    // Later underscores stay, so a_b_c reads "a b_c" and not "a b c".
    QTest::newRow("only the first underscore") << entry(1, "a_b_c") << "a b_c";
    QTest::newRow("no underscore") << entry(1, "customer", 5) << "customer #5";
    QTest::newRow("leading underscore") << entry(1, "_draft", 2) << " draft #2";
    QTest::newRow("no kind, no id") << entry(1, std::nullopt) << "";
    // The blank before the number is kept even when no kind precedes it.
    QTest::newRow("no kind, an id") << entry(1, std::nullopt, 9) << " #9";
}

// Checks the text function alone, without a page; the Record column is compared with the same
// wording in showsNewestFirstWithItsColumns().
void TestAuditLog::recordText()
{
    QFETCH(AuditEntry, record);
    QFETCH(QString, text);
    QCOMPARE(auditRecordText(record), text);
}

void TestAuditLog::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<Ids>("shown"); // newest first

    QTest::newRow("nothing typed") << "" << Ids{3, 4, 2, 1};
    QTest::newRow("part of a kind") << "order" << Ids{2};
    QTest::newRow("two words of one kind") << "work order" << Ids{2};
    // The stored kind is matched with its underscore, although the Record column shows "inventory
    // part #7".
    QTest::newRow("kind as stored") << "inventory_part" << Ids{3};
    // Ada has entries 1 and 3 and only 3 is a delete: every word must be found, but each may be in
    // a different field.
    QTest::newRow("words from different fields") << "ada delete" << Ids{3};
    QTest::newRow("any case, extra blanks") << "  PIKE   " << Ids{3, 1};
    QTest::newRow("summary") << "labor rate" << Ids{4};
    // The table does show this number, as "work order #812", yet typing it finds nothing.
    QTest::newRow("record id is not searched") << "812" << Ids{};
    // Ada's entries are a create and a delete, and both updates are by others, so no single entry
    // holds both words.
    QTest::newRow("one word missing") << "ada update" << Ids{};
}

void TestAuditLog::search()
{
    QFETCH(QString, query);
    QFETCH(Ids, shown);

    Rig rig;
    rig.setLog(shopLog());
    AuditLogPage page(rig.services());
    // Listens to the model's signals from here on and fails the test if they contradict its rows,
    // so it is made before anything changes.
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Sends one key at a time, so the filter passes through each partial query. The rows are
    // compared right after, without waiting, so the search has to apply at once.
    QTest::keyClicks(page.searchBox(), query);
    QCOMPARE(shownIds(page), shown);
    // A search that hides every entry reads like an empty log.
    QCOMPARE(page.emptyState()->title(), QStringLiteral("Nothing logged yet"));
}

void TestAuditLog::showsNewestFirstWithItsColumns()
{
    Rig rig;
    rig.setLog(shopLog());
    AuditLogPage page(rig.services());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(page.title(), QStringLiteral("Audit Log"));
    QCOMPARE(page.searchBox()->placeholderText(), QStringLiteral("Person, action, record…"));
    QCOMPARE(page.searchBox()->accessibleName(), QStringLiteral("Person, action, record…"));
    QCOMPARE(page.table()->accessibleName(), QStringLiteral("Audit Log"));

    const QAbstractItemModel* shown = page.table()->model();
    // The sorted column carries an arrow in its header text; it is cut off so that only the names
    // are compared.
    QStringList headers;
    for (int column = 0; column < shown->columnCount(); ++column)
        headers << shown->headerData(column, Qt::Horizontal).toString().remove(QStringLiteral(" ▼"));
    QCOMPARE(headers, (QStringList{"When", "Who", "Action", "Record", "Details"}));
    QVERIFY(page.table()->isColumnSortable(AuditLogPage::WhenColumn));
    QVERIFY(page.table()->isColumnSortable(AuditLogPage::WhoColumn));
    QVERIFY(page.table()->isColumnSortable(AuditLogPage::ActionColumn));
    QVERIFY(!page.table()->isColumnSortable(AuditLogPage::RecordColumn));
    QVERIFY(!page.table()->isColumnSortable(AuditLogPage::DetailsColumn));

    // 21:07 UTC on the 5th sorts after 08:15 UTC on the 5th whatever the local day it falls on.
    QCOMPARE(shownIds(page), (Ids{3, 4, 2, 1}));
    // Stored as 21:07 UTC, so the expected text holds in a time zone six hours behind UTC on that
    // date.
    QCOMPARE(cell(page, 0, AuditLogPage::WhenColumn), QStringLiteral("Mar 5, 2025, 3:07 PM"));
    QCOMPARE(cell(page, 0, AuditLogPage::WhoColumn), QStringLiteral("Ada Pike"));
    QCOMPARE(cell(page, 0, AuditLogPage::ActionColumn), QStringLiteral("delete"));
    QCOMPARE(cell(page, 0, AuditLogPage::RecordColumn), QStringLiteral("inventory part #7"));
    // The second row is entry 4, whose record id of 0 leaves the number out.
    QCOMPARE(cell(page, 1, AuditLogPage::RecordColumn), QStringLiteral("shop settings"));
    QCOMPARE(cell(page, 0, AuditLogPage::DetailsColumn), QStringLiteral("Removed ATF filter kit"));
    // Read from the model directly because cell() would turn the colour into text.
    QCOMPARE(shown->data(shown->index(0, AuditLogPage::DetailsColumn), Qt::ForegroundRole).value<QColor>(),
             Theme::textDim);
    // An invalid value means the model sets no colour and the view uses its own.
    QVERIFY(!shown->data(shown->index(0, AuditLogPage::WhoColumn), Qt::ForegroundRole).isValid());
}

void TestAuditLog::followsTheStateAndSaysWhenEmpty()
{
    Rig rig;
    // Set before the page exists, so the page must read the current state when built and not only
    // react to later changes.
    rig.store.update({.listsLoading = true});
    AuditLogPage page(rig.services());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(page.model()->rowCount(), 0);
    QCOMPARE(page.emptyState()->title(), QStringLiteral("Loading…"));

    // The log is still empty; only the end of loading changes the message.
    rig.store.update({.listsLoading = false});
    QCOMPARE(page.emptyState()->title(), QStringLiteral("Nothing logged yet"));

    // A refresh that brings new entries shows them, in their place by time.
    QList<AuditEntry> log = shopLog();
    rig.setLog(log);
    QCOMPARE(shownIds(page), (Ids{3, 4, 2, 1}));
    // Noon on the 4th falls between entry 4 and entry 2. It is appended at the end, so only its
    // time can put it third.
    log.append(logged(5, "2025-03-04T12:00:00Z", "Ben Ortiz", "create", "vehicle", 90, "Added 2014 F-150"));
    // Drops entry 1, so the same update also shows that vanished entries leave the table.
    log.removeAt(0);
    rig.setLog(log);
    QCOMPARE(shownIds(page), (Ids{3, 4, 5, 2}));

    // Going from a filled log back to none must bring the empty message back.
    rig.setLog({});
    QVERIFY(shownIds(page).isEmpty());
    QCOMPARE(page.emptyState()->title(), QStringLiteral("Nothing logged yet"));
}

void TestAuditLog::sortsByWhoWithUnnamedFirst()
{
    Rig rig;
    QList<AuditEntry> log = shopLog();
    AuditEntry system = entry(9, "job", 3);
    // The latest time of all, so this entry leads the default order too.
    system.created_at = QStringLiteral("2025-03-06T10:00:00Z");
    log.append(system);
    rig.setLog(log);
    AuditLogPage page(rig.services());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(shownIds(page).first(), 9);

    // Entry 9 was already on top, so the rest proves the sort: Ada's 1 and 3 now stand oldest
    // first, the reverse of the default view, then Ben's 2 and Cy's 4.
    page.table()->setSort(AuditLogPage::WhoColumn, Qt::AscendingOrder);
    // An entry without a person sorts as an empty name; ties keep the log's order.
    QCOMPARE(shownIds(page), (Ids{9, 1, 3, 2, 4}));
    QCOMPARE(cell(page, 0, AuditLogPage::WhoColumn), QString());
}

void TestAuditLog::aSyncBringsTheServersEntries()
{
    // Skipped, not failed, where no server program is configured; QSKIP leaves the function here.
    if (RealServer::bin().isEmpty())
        QSKIP("TAVREL_SERVER_BIN is not set: no server to test against");
    RealServer server;
    QVERIFY(server.usable());
    QVERIFY(server.createShop());
    QVERIFY(server.start());
    // Made only after the server has started, because it takes the address to talk to.
    SyncRig rig(server.address);
    QVERIFY(signIn(rig) > 0);
    AuditLogPage page(AdminServices{rig.store, *rig.api, *rig.loader});
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Signing in alone puts nothing in the log; entries arrive with the sync.
    QCOMPARE(page.model()->rowCount(), 0);

    rig.sync();
    QVERIFY(page.model()->rowCount() >= 1);
    // Runs the event loop until the request is done, so the employee exists on the server before
    // the next step.
    const Result<QJsonValue> added = QCoro::waitFor(rig.api->post(
        QStringLiteral("/employees"), QJsonObject{{"first_name", "Wes"}, {"last_name", "Writer"},
                                                  {"email", "wes@example.com"}, {"role", "service_writer"},
                                                  {"password", realserver::kPassword}}));
    QVERIFY(added.ok());
    // The server chooses the id, so the expected record text is built from its reply.
    const qint64 employeeId = added.value().toObject().value("id").toInteger();

    // The page asks for nothing; the next sync's refresh brings the entry, and it is the newest.
    QCOMPARE(cell(page, 0, AuditLogPage::RecordColumn), QStringLiteral("shop #1"));
    rig.sync();
    QCOMPARE(cell(page, 0, AuditLogPage::RecordColumn), QStringLiteral("employee #%1").arg(employeeId));
    QCOMPARE(cell(page, 0, AuditLogPage::WhoColumn), QStringLiteral("Ada Admin"));
    QCOMPARE(cell(page, 0, AuditLogPage::ActionColumn), QStringLiteral("create"));
    // None of the person, action and record just checked contains these words, so the single match
    // shows that the new employee's name was logged with the entry.
    QTest::keyClicks(page.searchBox(), QStringLiteral("wes writer"));
    QCOMPARE(shownIds(page).size(), 1);
}

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
TAVREL_WIDGET_TEST_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
