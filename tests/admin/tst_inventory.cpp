// The Inventory screen: its low-stock rule, its filters and dialog, and a part saved offline
// reaching a real server once.

#include "admin/inventorymodel.h"
#include "admin/inventorypage.h"
#include "admin/inventorypartdialog.h"
#include "admin/inventoryrules.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/numberinput.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "sync/realserver.h"
#include "sync/syncrig.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a part from just the fields a test cares about. With the defaults it has no threshold and
// no part number, and the unit cost is fixed at 10, so a test that checks price must set its own.
InventoryPart part(qint64 id, const QString& description, double onHand, std::optional<double> threshold = {},
                   std::optional<QString> number = {})
{
    InventoryPart p;
    p.id = id;
    p.description = description;
    p.quantity_on_hand = onHand;
    p.reorder_threshold = threshold;
    p.part_number = number;
    p.unit_cost = 10;
    return p;
}

// A signed-in administrator whose server is never reached: enough for the screen, whose saves
// only queue.
struct LocalRig : SyncRig {
    LocalRig() : SyncRig(QStringLiteral("http://127.0.0.1:9")) {}
    // Writes the list straight into the store and not through the outbox, so nothing is left
    // pending. deleteAsksThenQueues relies on that when it counts queued changes.
    void setParts(const QList<InventoryPart>& parts) { store.update({.inventory = RecordList<InventoryPart>(parts)}); }
    // The outbox is lent as a raw pointer and stays the rig's. Each test therefore declares its
    // rig before its page, so that the page is destroyed first.
    AdminServices services() { return {store, *api, *loader, outbox.get()}; }
};

// The descriptions the table shows, top to bottom.
QStringList shownDescriptions(const InventoryPage& page)
{
    QStringList out;
    // This is the table's own model, with sorting and filtering applied. page.model() keeps the
    // store's order and all rows, so row numbers from the two must not be mixed.
    const QAbstractItemModel* shown = page.table()->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        out << shown->index(row, DescriptionColumn).data().toString();
    return out;
}

QJsonArray partsOnServer(SyncRig& rig)
{
    // Blocks until the coroutine has its reply. A failed request gives an empty array, which then
    // fails the caller's size check.
    const Result<QJsonValue> answer = QCoro::waitFor(rig.api->get(QStringLiteral("/inventory")));
    return answer.ok() ? answer.value().toArray() : QJsonArray();
}

} // namespace

class TestInventory : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and data row, even one that failed halfway. The
    // asker set in deleteAsksThenQueues captures local variables by reference, so it must be gone
    // before another test can call it.
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    void lowStockThreshold_data();
    void lowStockThreshold();
    void dialogReadsNumbers_data();
    void dialogReadsNumbers();
    void filtersKeepTheSubtitleAndSayNoMatches();
    void oneSaveAmongManyChangesOneRow();
    void deleteAsksThenQueues();
    void partSavedOfflineReachesTheServerOnce();
};

// A part is low when its stock is at or below its threshold: 2 against 2 is low, 2.5 is not.
// Without a threshold even -3 is not low, while a threshold of 0 counts as a real one. The values
// are spelled as std::optional<double> because a row's types must match its columns exactly.
void TestInventory::lowStockThreshold_data()
{
    QTest::addColumn<double>("onHand");
    QTest::addColumn<std::optional<double>>("threshold");
    QTest::addColumn<bool>("low");

    QTest::newRow("at the threshold") << 2.0 << std::optional<double>(2) << true;
    QTest::newRow("a fraction above") << 2.5 << std::optional<double>(2) << false;
    QTest::newRow("a fraction below") << 1.75 << std::optional<double>(2) << true;
    QTest::newRow("no threshold, none on hand") << 0.0 << std::optional<double>() << false;
    QTest::newRow("no threshold, below zero") << -3.0 << std::optional<double>() << false;
    QTest::newRow("threshold 0, none on hand") << 0.0 << std::optional<double>(0) << true;
    QTest::newRow("threshold 0, one on hand") << 1.0 << std::optional<double>(0) << false;
    QTest::newRow("negative stock under threshold 0") << -1.0 << std::optional<double>(0) << true;
}

// The rule, and everything the screen hangs on it: the red mark a screen reader hears too, the
// subtitle's count and "Running low only".
void TestInventory::lowStockThreshold()
{
    QFETCH(double, onHand);
    QFETCH(std::optional<double>, threshold);
    QFETCH(bool, low);

    const InventoryPart tested = part(1, QStringLiteral("Tested"), onHand, threshold);
    QCOMPARE(isLowStock(tested), low);

    LocalRig rig;
    // The second part, 50 against a threshold of 5, is not low, so the subtitle's count depends on
    // the tested part alone.
    rig.setParts({tested, part(2, QStringLiteral("Plenty"), 50, 5)});
    InventoryPage page(rig.services());
    // Checks the model's signals and indexes for consistency as the test goes on, and reports a
    // breach as a test failure.
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(page.subtitleText(), QStringLiteral("2 parts · %1 running low").arg(low ? 1 : 0));

    // Row 0 of the page's model is the tested part, because it came first in the list, although
    // the table shows it second.
    const QModelIndex onHandCell = page.model()->index(0, OnHandColumn);
    QCOMPARE(onHandCell.data(Qt::ForegroundRole).isValid(), low);
    QCOMPARE(onHandCell.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("running low")), low);

    page.lowOnlyBox()->setChecked(true);
    QCOMPARE(shownDescriptions(page), low ? QStringList{"Tested"} : QStringList{});
    page.lowOnlyBox()->setChecked(false);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(shownDescriptions(page), (QStringList{"Plenty", "Tested"}));
}

// Each row gives the text typed, the value the part then holds and the text left in the field. An
// emptied price or stock becomes 0, but an emptied reorder field becomes no threshold, which
// differs from a typed 0.
void TestInventory::dialogReadsNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<double>>("held");
    QTest::addColumn<QString>("shown");

    QTest::newRow("price with dollar sign and comma") << "price" << "$1,249.99" << std::optional<double>(1249.99)
                                                      << "1249.99";
    QTest::newRow("price emptied") << "price" << "" << std::optional<double>(0) << "0.00";
    QTest::newRow("on hand emptied") << "onHand" << "" << std::optional<double>(0) << "0";
    QTest::newRow("on hand fraction") << "onHand" << "2.5" << std::optional<double>(2.5) << "2.5";
    QTest::newRow("on hand negative") << "onHand" << " -3 " << std::optional<double>(-3) << "-3";
    QTest::newRow("reorder emptied: no threshold") << "reorder" << "" << std::optional<double>() << "";
    QTest::newRow("reorder 0 is a threshold") << "reorder" << "0" << std::optional<double>(0) << "0";
}

void TestInventory::dialogReadsNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(std::optional<double>, held);
    QFETCH(QString, shown);

    // The starting values 4, 2 and 7.5 differ from each expected result, so a field that ignored
    // the typing would fail.
    InventoryPart start = part(5, QStringLiteral("Filter"), 4, 2);
    start.unit_cost = 7.5;
    InventoryPartDialog dialog(start);
    dialog.show();
    // Keyboard focus needs a window that is really on screen, and the focus checks below depend on
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    NumberInput* input = field == "price" ? dialog.priceField() : field == "onHand" ? dialog.onHandField()
                                                                                    : dialog.reorderField();
    input->setFocus();
    QTRY_VERIFY(input->hasFocus());
    // The old text is removed by a key press even in the rows that type nothing, so that emptying
    // a field is a real edit.
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, typed);
    dialog.descriptionField()->setFocus(); // leaving the field
    QTRY_VERIFY(!input->hasFocus());

    const InventoryPart& now = dialog.part();
    // The plain numbers are wrapped so that all three fields compare as one type and a missing
    // threshold stays distinct from 0.
    const std::optional<double> value = field == "price"    ? std::optional(now.unit_cost)
                                        : field == "onHand" ? std::optional(now.quantity_on_hand)
                                                            : now.reorder_threshold;
    QCOMPARE(value, held);
    QCOMPARE(input->text(), shown);
}

void TestInventory::filtersKeepTheSubtitleAndSayNoMatches()
{
    LocalRig rig;
    // Neither part is low: 9 is above 2, and the second has no threshold. The low-stock filter
    // must therefore hide both.
    rig.setParts({part(1, QStringLiteral("Oil filter"), 9, 2, QStringLiteral("OF-1")),
                  part(2, QStringLiteral("Brake pads"), 4, std::nullopt, QStringLiteral("BP-7"))});
    InventoryPage page(rig.services());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The title is read while two parts are shown. It follows whether a filter is active, not how
    // many rows there are.
    QCOMPARE(page.emptyState()->title(), QStringLiteral("Inventory is empty"));

    page.lowOnlyBox()->setChecked(true);
    QCOMPARE(shownDescriptions(page), QStringList{});
    QCOMPARE(page.emptyState()->title(), QStringLiteral("No matches"));
    // The subtitle counts the whole inventory, so it still says 2 parts when the filter has hidden
    // them all.
    QCOMPARE(page.subtitleText(), QStringLiteral("2 parts · 0 running low"));

    page.lowOnlyBox()->setChecked(false);
    // The part number is searched as well as the description.
    page.searchBox()->setText(QStringLiteral("bp-7"));
    // The number was stored as BP-7 and searched for in lower case, so letter case does not
    // matter.
    QCOMPARE(shownDescriptions(page), QStringList{"Brake pads"});
    page.searchBox()->setText(QStringLiteral("gasket"));
    QCOMPARE(page.emptyState()->title(), QStringLiteral("No matches"));
    page.searchBox()->clear();
    QCOMPARE(page.emptyState()->title(), QStringLiteral("Inventory is empty"));
}

// A shop's stock of parts, one of them saved: the table hears of one changed row, not a new
// list, and keeps its sorting.
void TestInventory::oneSaveAmongManyChangesOneRow()
{
    LocalRig rig;
    QList<InventoryPart> parts;
    for (int i = 1; i <= 2000; ++i)
        parts << part(i, QStringLiteral("Part %1").arg(i, 4, 10, QLatin1Char('0')), i % 7, 3);
    // Ids start at 1, so part 1234 sits at index 1233. Stock runs from 0 to 6, which leaves room
    // for an edited value above all others.
    rig.setParts(parts);
    InventoryPage page(rig.services());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    page.table()->setSort(OnHandColumn, Qt::DescendingOrder);

    // The spies are attached after the page is filled and sorted, so they count only what the save
    // causes.
    QSignalSpy resets(page.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(page.model(), &QAbstractItemModel::dataChanged);
    InventoryPart edited = parts.at(1233);
    edited.quantity_on_hand = 99;
    rig.outbox->saveInventoryPart(edited);

    QCOMPARE(resets.size(), 0);
    QCOMPARE(changes.size(), 1);
    // The signal's first and last cells both lie in row 1233, so the change covers that row and no
    // neighbour.
    QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 1233);
    QCOMPARE(changes.first().at(1).value<QModelIndex>().row(), 1233);
    // With 99 on hand the part now leads the descending sort. The table moved it there by itself,
    // without a reset.
    QCOMPARE(page.table()->model()->index(0, DescriptionColumn).data().toString(), QStringLiteral("Part 1234"));
}

void TestInventory::deleteAsksThenQueues()
{
    LocalRig rig;
    rig.setParts({part(7, QStringLiteral("Drain plug"), 3), part(8, QStringLiteral("Gasket"), 3)});
    InventoryPage page(rig.services());
    QList<ConfirmDialog::Options> asked;
    bool answer = false;
    // The answer is captured by reference, so changing the variable later changes what the next
    // question gets.
    ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& o) {
        asked << o;
        return answer;
    });

    page.deleteRow(0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Delete Drain plug?"));
    QCOMPARE(asked.first().confirmLabel, QStringLiteral("Delete"));
    QVERIFY(asked.first().danger);
    QVERIFY(asked.first().message.isEmpty());
    // A refusal leaves both the list and the queue as they were.
    QCOMPARE(rig.state().inventory.size(), 2);
    QVERIFY(rig.state().pending.isEmpty());

    answer = true;
    page.deleteRow(0);
    // After a yes the part leaves the local list at once, while the delete waits in the queue for
    // a sync.
    QCOMPARE(rig.state().inventory.size(), 1);
    QCOMPARE(rig.state().inventory.first().id, 8);
    QCOMPARE(rig.state().pending.size(), 1);
    QCOMPARE(rig.state().pending.first().action, QStringLiteral("delete"));
    QCOMPARE(rig.state().pending.first().summary, QStringLiteral("Delete part Drain plug"));
    QCOMPARE(shownDescriptions(page), QStringList{"Gasket"});
}

void TestInventory::partSavedOfflineReachesTheServerOnce()
{
    if (RealServer::bin().isEmpty())
        QSKIP("TAVREL_SERVER_BIN is not set: no server to test against");
    RealServer server;
    QVERIFY(server.createShop());
    QVERIFY(server.start());
    SyncRig rig(server.address);
    QVERIFY(signIn(rig) > 0);
    rig.sync();
    // The address is noted before the stop because the rig keeps using it, so the server must come
    // back on the same one.
    const QString listen = server.hostPort();
    server.stop();

    InventoryPage page(AdminServices{rig.store, *rig.api, *rig.loader, rig.outbox.get()});
    QTest::mouseClick(page.newButton(), Qt::LeftButton);
    InventoryPartDialog* dialog = page.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("New Part"));
    QVERIFY(!dialog->saveButton()->isEnabled());
    // A part number of blanks alone is to be stored as none, while the description keeps its outer
    // spaces. Both are checked on the server's record below.
    dialog->partNumberField()->setText(QStringLiteral("   "));
    dialog->descriptionField()->setText(QStringLiteral(" ATF Dexron VI "));
    for (auto [field, typed] : {std::pair(dialog->onHandField(), "12"), std::pair(dialog->reorderField(), "4"),
                                std::pair(dialog->priceField(), "$1,249.99")}) {
        // Selecting first makes the typed text replace whatever the field already shows.
        field->selectAll();
        QTest::keyClicks(field, QLatin1String(typed));
    }
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!page.dialog());

    // On this PC at once, under a local id, with the change waiting.
    QCOMPARE(rig.state().inventory.size(), 1);
    // A negative id marks a part the server has not numbered yet.
    QVERIFY(rig.state().inventory.first().id < 0);
    QCOMPARE(shownDescriptions(page), QStringList{" ATF Dexron VI "});
    // This sync fails with the server stopped. It must mark the rig offline and keep the change
    // queued.
    rig.sync();
    QVERIFY(!rig.state().online);
    QCOMPARE(rig.state().pending.size(), 1);
    QCOMPARE(rig.state().pending.first().summary, QStringLiteral("New part  ATF Dexron VI "));

    QVERIFY(server.start(listen));
    rig.sync();
    // The second sync would send the part again if the first had left it queued, and the server
    // would then hold two.
    rig.sync();
    QVERIFY(rig.state().pending.isEmpty());
    const QJsonArray onServer = partsOnServer(rig);
    QCOMPARE(onServer.size(), 1);
    const InventoryPart stored = normInventory(onServer.first());
    QVERIFY(!stored.part_number);
    QCOMPARE(stored.description, QStringLiteral(" ATF Dexron VI "));
    QCOMPARE(stored.quantity_on_hand, 12.0);
    QCOMPARE(stored.reorder_threshold, std::optional<double>(4));
    QCOMPARE(stored.unit_cost, 1249.99);
    // This PC's copy is the server's record, under the server's id.
    QCOMPARE(rig.state().inventory.size(), 1);
    // The negative id has given way to the server's, in the same single record. A leftover local
    // copy would make the count 2.
    QCOMPARE(rig.state().inventory.first().id, stored.id);
    QCOMPARE(page.model()->rowCount(), 1);
}

TAVREL_WIDGET_TEST_MAIN(TestInventory)
#include "tst_inventory.moc"
