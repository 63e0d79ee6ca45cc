/*
 * Runs the customer list and the vehicle list through the same cases, since both pages are used
 * through RecordListPage. The data slots name the kind of page in their first column, makePage()
 * turns it into a page, and verifyShows() checks that either the table or an empty message is
 * showing. Records, the loading flag and the search text are changed from outside, and the page
 * has to follow. The rig owns the store and the navigation the pages work on, so each test creates
 * it before its page.
 */
#include "testmain.h"
#include "customersrig.h"

#include "core/widgets/emptystate.h"
#include "core/widgets/recordlistpage.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "customers/customerspage.h"
#include "customers/vehiclespage.h"

#include <QHeaderView>

// Lets a Route be a column of a test table, since QtTest stores the values by their meta-type. It
// has to stand at global scope and before the first use.
Q_DECLARE_METATYPE(Route)

// The customer and vehicle lists run on the one RecordListPage; each case runs on both.
class TestListPages : public QObject {
    Q_OBJECT

private slots:
    void showsTableOrWhyItIsEmpty_data();
    void showsTableOrWhyItIsEmpty();
    void followsTheRecordsAndTheSearch_data();
    void followsTheRecordsAndTheSearch();
    void opensTheRowsRecord_data();
    void opensTheRowsRecord();
    void isInsetLikeEveryList_data();
    void isInsetLikeEveryList();
};

namespace {

// Ann Lee owns a 2015 Honda; both lists find them by "lee" (the vehicle by its owner).
void addRecords(CustomersRig& rig)
{
    // The vehicle's second argument is its owner's id, 1, which is Ann's. Without that link the
    // vehicle could not be found by "lee".
    rig.setRecords({customer(1, QStringLiteral("Ann"), QStringLiteral("Lee"))},
                   {vehicle(10, 1, 2015, QStringLiteral("Honda"))});
}

// Any kind other than "customers" gives the vehicle page. The caller owns the result and must let
// it go before the rig.
std::unique_ptr<RecordListPage> makePage(const QString& kind, CustomersRig& rig)
{
    if (kind == QLatin1String("customers"))
        return std::make_unique<CustomersPage>(rig.services());
    return std::make_unique<VehiclesPage>(rig.services());
}

// Has to be the first column added, because each row puts its kind first.
void addPageColumn()
{
    QTest::addColumn<QString>("kind");
}

// An empty `emptyTitle` means the table shows with its rows.
void verifyShows(const RecordListPage& page, const QString& emptyTitle)
{
    const bool empty = !emptyTitle.isEmpty();
    // isVisibleTo() tells whether the widget would show if the page did. Most tests never show the
    // page, and there isVisible() would be false for everything.
    QCOMPARE(page.emptyState()->isVisibleTo(&page), empty);
    QCOMPARE(page.table()->horizontalHeader()->isVisibleTo(&page), !empty);
    QCOMPARE(page.table()->model()->rowCount() == 0, empty);
    if (empty)
        QCOMPARE(page.emptyState()->title(), emptyTitle);
}

} // namespace

void TestListPages::showsTableOrWhyItIsEmpty_data()
{
    addPageColumn();
    QTest::addColumn<bool>("records");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("emptyTitle");
    for (const QString kind : {QStringLiteral("customers"), QStringLiteral("vehicles")}) {
        const QString none = kind == QLatin1String("customers") ? QStringLiteral("No customers yet")
                                                                 : QStringLiteral("No vehicles yet");
        const QByteArray k = kind.toUtf8();
        QTest::newRow(k + ": none yet") << kind << false << QString() << none;
        // With a search text the message is "No matches", even when there are no records at all.
        QTest::newRow(k + ": search without records") << kind << false << QStringLiteral("lee")
                                                      << QStringLiteral("No matches");
        QTest::newRow(k + ": nothing matches") << kind << true << QStringLiteral("zzz") << QStringLiteral("No matches");
        QTest::newRow(k + ": all") << kind << true << QString() << QString();
        QTest::newRow(k + ": a match") << kind << true << QStringLiteral("lee") << QString();
    }
}

void TestListPages::showsTableOrWhyItIsEmpty()
{
    QFETCH(QString, kind);
    QFETCH(bool, records);
    QFETCH(QString, query);
    QFETCH(QString, emptyTitle);
    CustomersRig rig;
    if (records)
        addRecords(rig);
    // The page is built after the records are in, so this covers the first fill. Later changes are
    // covered by followsTheRecordsAndTheSearch().
    const std::unique_ptr<RecordListPage> page = makePage(kind, rig);
    page->searchBox()->setText(query);
    verifyShows(*page, emptyTitle);
}

void TestListPages::followsTheRecordsAndTheSearch_data()
{
    addPageColumn();
    QTest::addColumn<QString>("none");
    QTest::addColumn<QString>("loading");
    QTest::newRow("customers") << QStringLiteral("customers") << QStringLiteral("No customers yet")
                               << QStringLiteral("Loading customers…");
    QTest::newRow("vehicles") << QStringLiteral("vehicles") << QStringLiteral("No vehicles yet")
                              << QStringLiteral("Loading vehicles…");
}

void TestListPages::followsTheRecordsAndTheSearch()
{
    QFETCH(QString, kind);
    QFETCH(QString, none);
    QFETCH(QString, loading);
    CustomersRig rig;
    // The window is up before the stored lists are read: the page says they are coming.
    rig.store.update({.listsLoading = true});
    const std::unique_ptr<RecordListPage> page = makePage(kind, rig);
    // From here on the same page object is used throughout, so each check proves that it reacted
    // to the store or the search box and was not merely built right.
    verifyShows(*page, loading);
    rig.store.update({.listsLoading = false});
    verifyShows(*page, none);

    addRecords(rig);
    verifyShows(*page, QString());
    page->searchBox()->setText(QStringLiteral("zzz"));
    verifyShows(*page, QStringLiteral("No matches"));
    page->searchBox()->clear();
    verifyShows(*page, QString());

    // The records go while the search box is empty, so the message returns to "none yet" and not
    // to "No matches".
    rig.setRecords({}, {});
    verifyShows(*page, none);
}

void TestListPages::opensTheRowsRecord_data()
{
    addPageColumn();
    QTest::addColumn<Route>("route");
    QTest::newRow("customers") << QStringLiteral("customers") << Route::customer(1);
    QTest::newRow("vehicles") << QStringLiteral("vehicles") << Route::vehicle(10);
}

void TestListPages::opensTheRowsRecord()
{
    QFETCH(QString, kind);
    QFETCH(Route, route);
    CustomersRig rig;
    addRecords(rig);
    const std::unique_ptr<RecordListPage> page = makePage(kind, rig);

    // There is one record, so row 0 is the only valid row. A request for row 1 must be ignored and
    // leave the navigation stack empty.
    emit page->table()->openRequested(1); // past the last row
    QVERIFY(rig.navigation.stack().isEmpty());
    emit page->table()->openRequested(0);
    QCOMPARE(rig.navigation.top(), std::optional(route));
}

void TestListPages::isInsetLikeEveryList_data()
{
    addPageColumn();
    QTest::newRow("customers") << QStringLiteral("customers");
    QTest::newRow("vehicles") << QStringLiteral("vehicles");
}

void TestListPages::isInsetLikeEveryList()
{
    QFETCH(QString, kind);
    CustomersRig rig;
    addRecords(rig);
    const std::unique_ptr<RecordListPage> page = makePage(kind, rig);
    page->resize(1000, 700);
    page->show();
    // The geometry is only final once the window is exposed and its layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));

    // The work-order list's insets: 20 at the sides and bottom, 16 under the header.
    const QRect table(page->table()->mapTo(page.get(), QPoint()), page->table()->size());
    QCOMPARE(table.left(), 20);
    // QRect::right() is the last pixel inside, one less than left plus width. At a page width of
    // 1000 the table ends at 979, and 1000 - 979 - 1 gives 20.
    QCOMPARE(page->width() - table.right() - 1, 20);
    QCOMPARE(page->height() - table.bottom() - 1, 20);
}

TAVREL_WIDGET_TEST_MAIN(TestListPages)
#include "tst_listpages.moc"
