// The inspection checklist: its ordering and move rules, and the screen against a stub server.

#include "admin/checklistitemdialog.h"
#include "admin/checklistpage.h"
#include "admin/checklistrules.h"
#include "core/apiclient.h"
#include "core/kvstore.h"
#include "core/statestore.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/section.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "testmain.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// An empty name is replaced by one built from the id, so `item(3, "Tires", 2)` is called "Item 3"
// and this helper can't build a nameless item. Tests that care about the name pass it.
ChecklistItem item(qint64 id, const QString& category, double sortOrder, const QString& name = {},
                   std::optional<QString> measure = std::nullopt, bool active = true)
{
    ChecklistItem i;
    i.id = id;
    i.category = category;
    i.sort_order = sortOrder;
    i.name = name.isEmpty() ? QStringLiteral("Item %1").arg(id) : name;
    i.measure_label = measure;
    i.active = active;
    return i;
}

// Copies the records in list order into a plain QList, the type that `ids()` takes and that the
// literal lists in these tests have.
QList<ChecklistItem> plain(const RecordList<ChecklistItem>& items)
{
    QList<ChecklistItem> out;
    for (const ChecklistItem& i : items)
        out << i;
    return out;
}

// Keeps the order of the list it is given, so comparing the result with a literal checks order and
// membership together.
QList<qint64> ids(const QList<ChecklistItem>& items)
{
    QList<qint64> out;
    for (const ChecklistItem& i : items)
        out << i.id;
    return out;
}

// One request as the stub received it. `body` is an empty object when the request held no JSON
// object.
struct Call {
    QByteArray method;
    QString path;
    QJsonObject body;
};

// Stores what it is sent, numbering new items from 100, and answers with the stored item, the
// way the server does. `refuseFrom` makes that call and every later one fail with a message.
struct ChecklistServer {
    // Both handlers capture `this`, so the struct has to stay where it was built. POST passes id
    // 0, which tells `answer()` to hand out a new number, while PUT passes the id from the path.
    // No port is asked for, so the system picks a free one and `port` keeps it for the client's
    // address.
    ChecklistServer()
    {
        server.route(QStringLiteral("/inspection-items"), QHttpServerRequest::Method::Post,
                     [this](const QHttpServerRequest& request) { return answer("POST", 0, request); });
        server.route(QStringLiteral("/inspection-items/<arg>"), QHttpServerRequest::Method::Put,
                     [this](qint64 id, const QHttpServerRequest& request) { return answer("PUT", id, request); });
        port = server.listen(QHostAddress::LocalHost);
    }

    // The call is recorded before the refusal is decided, which makes `calls.size()` the 1-based
    // number of the call in hand. With `refuseFrom` 2 the first call sees size 1 and is stored,
    // and the second sees size 2 and is refused. Refused calls therefore count in `calls` too.
    QHttpServerResponse answer(const QByteArray& method, qint64 id, const QHttpServerRequest& request)
    {
        QJsonObject body = QJsonDocument::fromJson(request.body()).object();
        calls.append({method, request.url().path(), body});
        if (refuseFrom > 0 && calls.size() >= refuseFrom)
            return QHttpServerResponse(QJsonObject{{"error", "Category is too long"}},
                                       QHttpServerResponder::StatusCode::UnprocessableEntity);
        // The conditional evaluates one branch, so a PUT doesn't use up a number: the first POST
        // gets 100 and the next 101, whatever edits come between.
        body.insert(QStringLiteral("id"), id > 0 ? id : nextId++);
        return QHttpServerResponse(body);
    }

    QHttpServer server;
    quint16 port = 0;
    QList<Call> calls;
    qint64 nextId = 100;
    // Zero refuses nothing.
    int refuseFrom = 0; // 1-based call number
};

// The screen's dependencies without a window: the state, the API client pointed at the stub,
// and the loader whose setter the screen stores answers with.
struct Rig {
    // The client gets a function that reads the state when it is run, not a fixed address. That is
    // why it can be built before the store knows the server, which the patch at the end of this
    // constructor fills in.
    Rig()
    {
        keyValues = std::make_unique<KeyValueStore>(dir.path());
        api = std::make_unique<ApiClient>([this] { return ApiEndpoint{store.state().server, store.state().token}; },
                                          &network);
        api->setTimeout(5000);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
        // `fake` is a member and so already listening when this body runs; its port is known by
        // now.
        StatePatch p;
        p.server = QStringLiteral("http://127.0.0.1:%1").arg(fake.port);
        p.user = std::optional(SessionUser{1, QStringLiteral("Ada"), QStringLiteral("admin")});
        store.update(p);
    }
    // This runs while the members still exist: calls under way are aborted first, then the cache
    // is flushed. The members are destroyed afterwards.
    ~Rig()
    {
        api->abortAll();
        cache->flush();
    }

    // Writes straight to the state without a request, so `fake.calls` stays empty and the first
    // recorded call is the one the test causes.
    void setItems(QList<ChecklistItem> items) { store.update({.inspectionItems = RecordList<ChecklistItem>(items)}); }
    AdminServices services() { return {store, *api, *loader}; }
    const RecordList<ChecklistItem>& items() const { return store.state().inspectionItems; }

    // The order of these members matters. They are destroyed from the bottom up, so the loader
    // goes before the cache and the client it refers to, those go before the store and the network
    // manager, and the temporary directory outlives the key-value store opened in it. A new member
    // belongs below what it refers to.
    ChecklistServer fake;
    QTemporaryDir dir;
    StateStore store;
    QNetworkAccessManager network;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
};

// Titles come in the order of `page.sections()`, so the tests can check where a section stands as
// well as that it exists.
QStringList sectionTitles(const ChecklistPage& page)
{
    QStringList titles;
    for (const Section* section : page.sections())
        titles << section->title();
    return titles;
}

// The item ids of a section's lines, top to bottom.
QList<qint64> lineIds(const Section* section)
{
    QList<qint64> out;
    // A layout entry without a widget, such as a spacer, is skipped. A widget lacking the property
    // would add 0 to the list, so a stray widget among the lines shows up as a failed comparison.
    for (int i = 0; i < section->bodyLayout()->count(); ++i) {
        if (QWidget* line = section->bodyLayout()->itemAt(i)->widget())
            out << line->property("checklistItemId").toLongLong();
    }
    return out;
}

// Finds the button by object name ("edit", "moveUp" or "moveDown"). The result is null when the
// item has no line or the line has no such button, and the tests use it directly, so ask for items
// that the page shows.
QToolButton* button(const ChecklistPage& page, qint64 id, const char* role)
{
    QWidget* line = page.itemLine(id);
    return line ? line->findChild<QToolButton*>(QLatin1String(role)) : nullptr;
}

// Reads the label's accessible name, not its displayed text. The item must have a line on the
// page, since the result of the lookup is used at once.
QString lineText(const ChecklistPage& page, qint64 id)
{
    return page.itemLine(id)->findChild<QLabel*>(QStringLiteral("checklistLineText"))->accessibleName();
}

} // namespace

using Items = QList<ChecklistItem>;
using Ids = QList<qint64>;

// The tests down to `storedItemReplacesOrAppends` call the rule functions directly, and
// `saveNeedsNameAndCategory` needs just a dialog. The rest build a `Rig`, fill its state, open a
// page on it and act as a user would. They create the signal spy before the action, wait for the
// page's finished signal, and then compare the stub's calls, the stored items and what the page
// shows. Qt Test runs a test once for each row of the function with the same name plus `_data`.
class TestChecklist : public QObject {
    Q_OBJECT
private slots:
    void displayOrder_data();
    void displayOrder();
    void planMove_data();
    void planMove();
    void newItemDefaults_data();
    void newItemDefaults();
    void bodyAndLineText_data();
    void bodyAndLineText();
    void storedItemReplacesOrAppends();
    void saveNeedsNameAndCategory_data();
    void saveNeedsNameAndCategory();

    void savesANewItem();
    void failedSaveShowsTheErrorAndKeepsTheDialog();
    void hiddenItemsAreDimmed();
    void editMovesAnItemToANewSection();
    void moveButtonsStayWithinTheCategory();
    void moveOfEqualOrdersTakesOneStep();
    void failedSecondStoreKeepsTheFirst();
};

void TestChecklist::displayOrder_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<Ids>("order");
    QTest::addColumn<QStringList>("categories");

    // The sort orders 1, 2 and 3 belong to items 2, 3 and 1. Item 2 is in "Brakes", so that
    // category leads although the input starts with "Tires".
    QTest::newRow("sort_order first") << Items{item(1, "Tires", 3), item(2, "Brakes", 1), item(3, "Tires", 2)}
                                      << Ids{2, 3, 1} << QStringList{"Brakes", "Tires"};
    // All three hold 5, so the id decides and the result doesn't depend on the order of the input.
    QTest::newRow("equal sort_order by id") << Items{item(9, "Tires", 5), item(4, "Tires", 5), item(7, "Tires", 5)}
                                            << Ids{4, 7, 9} << QStringList{"Tires"};
    // Sorted by 0.5, 1, 4 and 9 the ids are 3, 2, 1, 4. The flat order isn't grouped: Lights and
    // Wipers alternate in it, and each category is listed where it first turns up.
    QTest::newRow("categories by first occurrence, not by name")
        << Items{item(1, "Lights", 4), item(2, "Wipers", 1), item(3, "Lights", 0.5), item(4, "Wipers", 9)}
        << Ids{3, 2, 1, 4} << QStringList{"Lights", "Wipers"};
    // The values -1, -0.5 and 0 must be compared as doubles; cut to whole numbers, -0.5 and 0
    // would tie and the id would put item 1 before item 3.
    QTest::newRow("negative and fractional") << Items{item(1, "A", 0), item(2, "A", -1), item(3, "A", -0.5)}
                                             << Ids{2, 3, 1} << QStringList{"A"};
    QTest::newRow("empty") << Items{} << Ids{} << QStringList{};
}

void TestChecklist::displayOrder()
{
    QFETCH(Items, items);
    QFETCH(Ids, order);
    QFETCH(QStringList, categories);
    QCOMPARE(ids(checklistInDisplayOrder(items)), order);
    QCOMPARE(checklistCategories(items), categories);
}

void TestChecklist::planMove_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("direction");
    // Empty when nothing moves; else the item's new sort_order, the neighbour's id and its new one.
    QTest::addColumn<QList<double>>("expected");

    // Swapping 5 with 5 would change nothing on screen. The moved item therefore keeps 5 and its
    // neighbour is pushed one whole step past it: to 6 when the item moves up, to 4 when it moves
    // down.
    const Items equal{item(1, "Tires", 5), item(2, "Tires", 5)};
    QTest::newRow("lower of two equal, up") << equal << qint64(2) << -1 << QList<double>{5, 1, 6};
    QTest::newRow("upper of two equal, down") << equal << qint64(1) << 1 << QList<double>{5, 2, 4};
    const Items distinct{item(1, "Tires", 1), item(2, "Tires", 4), item(3, "Tires", 9)};
    // Item 3 takes the 4 of item 2, and item 2 takes the 9, so the values in use stay the same
    // set.
    QTest::newRow("distinct values swap, up") << distinct << qint64(3) << -1 << QList<double>{4, 2, 9};
    QTest::newRow("distinct values swap, down") << distinct << qint64(1) << 1 << QList<double>{4, 2, 1};
    // Item 1 is directly above item 2 but in another category, so item 2 is already at the top of
    // its own and there is no move to plan.
    QTest::newRow("first of a category under another, up")
        << Items{item(1, "Brakes", 1), item(2, "Tires", 2), item(3, "Tires", 3)} << qint64(2) << -1 << QList<double>{};
    QTest::newRow("last of its category, down")
        << Items{item(1, "Tires", 1), item(2, "Tires", 2), item(3, "Lights", 3)} << qint64(2) << 1 << QList<double>{};
    // The neighbour is the nearest item of the same category, here item 1 and not item 2. Items 3
    // and 1 swap their 3 and 1, and item 3 passes the Lights item without changing it.
    QTest::newRow("skips over another category's item")
        << Items{item(1, "Tires", 1), item(2, "Lights", 2), item(3, "Tires", 3)} << qint64(3) << -1
        << QList<double>{1, 1, 3};
    QTest::newRow("unknown id") << distinct << qint64(42) << 1 << QList<double>{};
}

void TestChecklist::planMove()
{
    QFETCH(Items, items);
    QFETCH(qint64, id);
    QFETCH(int, direction);
    QFETCH(QList<double>, expected);

    const std::optional<ChecklistMove> move = planChecklistMove(items, id, direction);
    // An empty list stands for "no plan", so the row must yield an empty optional; the value
    // checks below need a plan.
    if (expected.isEmpty()) {
        QVERIFY(!move);
        return;
    }
    QVERIFY(move);
    QCOMPARE(move->item.id, id);
    QCOMPARE(move->item.sort_order, expected[0]);
    QCOMPARE(move->neighbour.id, qint64(expected[1]));
    QCOMPARE(move->neighbour.sort_order, expected[2]);
    // Only sort_order changes; the rest of each record goes back as it was.
    ChecklistItem unchanged = move->neighbour;
    // Puts the neighbour's original sort order back into the planned record, which must then equal
    // one of the input items in full. In "distinct values swap, up" item 2 is planned with 9, gets
    // its 4 back here and has to match the input's item 2. A plan that also altered the name or
    // the label would find no match.
    for (const ChecklistItem& i : items) {
        if (i.id == unchanged.id)
            unchanged.sort_order = i.sort_order;
    }
    QVERIFY(std::find(items.begin(), items.end(), unchanged) != items.end());
}

void TestChecklist::newItemDefaults_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<QString>("category");
    QTest::addColumn<double>("sortOrder");

    // With nothing to copy from, the category falls back to "General" and the numbering starts at
    // 1.
    QTest::newRow("empty checklist") << Items{} << "General" << 1.0;
    // Item 2 sorts first with 2, so "Brakes" is proposed although the list begins with "Tires".
    // The highest sort order is 7, held twice, and the new item gets 7 + 1 = 8 to land after both.
    QTest::newRow("first category shown, after the last item")
        << Items{item(1, "Tires", 7), item(2, "Brakes", 2), item(3, "Brakes", 7)} << "Brakes" << 8.0;
}

void TestChecklist::newItemDefaults()
{
    QFETCH(Items, items);
    QFETCH(QString, category);
    QFETCH(double, sortOrder);

    const ChecklistItem fresh = newChecklistItem(items);
    // Id 0 marks an item that isn't stored yet; `savesANewItem` shows such an item going out as a
    // POST. The empty name checked below keeps Save disabled until the user types one.
    QCOMPARE(fresh.id, 0);
    QCOMPARE(fresh.category, category);
    QCOMPARE(fresh.sort_order, sortOrder);
    QCOMPARE(fresh.name, QString());
    QVERIFY(!fresh.measure_label);
    QVERIFY(fresh.active);
}

void TestChecklist::bodyAndLineText_data()
{
    QTest::addColumn<ChecklistItem>("record");
    QTest::addColumn<QJsonValue>("sentLabel");
    QTest::addColumn<QString>("line");

    // The blanks around the name are kept in the line, which is why two spaces stand before the
    // dot: one from " Tread " and one from the separator.
    QTest::newRow("label") << item(1, " Tires ", 2, " Tread ", QStringLiteral("32nds")) << QJsonValue("32nds")
                           << " Tread  · measures 32nds";
    // A label of blanks counts as no label: it is sent as null and the line doesn't mention it.
    QTest::newRow("spaces only") << item(1, "Tires", 2, "Tread", QStringLiteral("   ")) << QJsonValue()
                                 << "Tread";
    QTest::newRow("none, hidden") << item(1, "Tires", 2, "Tread", std::nullopt, false) << QJsonValue() << "Tread (hidden)";
}

void TestChecklist::bodyAndLineText()
{
    QFETCH(ChecklistItem, record);
    QFETCH(QJsonValue, sentLabel);
    QFETCH(QString, line);

    const QJsonObject body = checklistItemBody(record);
    // A missing key would read as undefined, which differs from the null that `QJsonValue()`
    // holds. The rows without a label therefore prove that the key is sent with an explicit null.
    QCOMPARE(body.value("measure_label"), sentLabel);
    // Category and name go as typed, blanks included.
    QCOMPARE(body.value("category").toString(), record.category);
    QCOMPARE(body.value("name").toString(), record.name);
    // The id isn't part of the body; for an edit it travels in the request path.
    QVERIFY(!body.contains("id"));
    QCOMPARE(checklistLineText(record), line);
}

void TestChecklist::storedItemReplacesOrAppends()
{
    const RecordList<ChecklistItem> items{item(1, "Tires", 1), item(2, "Tires", 2)};
    // The replaced item keeps its place in the list even though its sort order goes from 1 to 9.
    // The appended one goes to the end although its 0 would sort it first. The stored list isn't
    // kept in display order; sorting is left to `checklistInDisplayOrder()`.
    const RecordList<ChecklistItem> replaced = withStoredChecklistItem(items, item(1, "Brakes", 9));
    QCOMPARE(replaced.size(), 2);
    QCOMPARE(replaced.at(0), item(1, "Brakes", 9));
    QCOMPARE(replaced.at(1), items.at(1));
    const RecordList<ChecklistItem> appended = withStoredChecklistItem(items, item(3, "Tires", 0));
    QCOMPARE(ids(plain(appended)), (Ids{1, 2, 3}));
}

void TestChecklist::saveNeedsNameAndCategory_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("canSave");

    // The blank rows hold spaces or a tab, so a test for an empty string alone would let them
    // through.
    QTest::newRow("both") << "Tires" << "Tread" << true;
    QTest::newRow("blank name") << "Tires" << "  " << false;
    QTest::newRow("blank category") << " \t" << "Tread" << false;
    QTest::newRow("empty category") << "" << "Tread" << false;
}

void TestChecklist::saveNeedsNameAndCategory()
{
    QFETCH(QString, category);
    QFETCH(QString, name);
    QFETCH(bool, canSave);

    // The dialog opens with both fields filled and Save is judged after they are overwritten, so
    // the button has to follow changes to the text and not just the opening state.
    ChecklistItemDialog dialog(item(0, "General", 1, "x"), {});
    dialog.categoryField()->setText(category);
    dialog.nameField()->setText(name);
    QCOMPARE(dialog.saveButton()->isEnabled(), canSave);
}

void TestChecklist::savesANewItem()
{
    Rig rig;
    ChecklistPage page(rig.services());
    QVERIFY(page.sections().isEmpty());

    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    ChecklistItemDialog* dialog = page.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("New Checklist Item"));
    QCOMPARE(dialog->categoryField()->text(), QStringLiteral("General"));
    // The category is already filled in, so it is the missing name that holds Save back.
    QVERIFY(!dialog->saveButton()->isEnabled());
    QTest::keyClicks(dialog->nameField(), QStringLiteral("Front tread"));
    // Blanks here must reach the server as null, which the comparison of the body below checks.
    dialog->measureField()->setText(QStringLiteral("  "));

    // The spy has to exist before the click, or a signal sent early would be missed and the wait
    // would run out.
    QSignalSpy saved(&page, &ChecklistPage::saveFinished);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(saved.wait(5000));

    QCOMPARE(rig.fake.calls.size(), 1);
    const Call call = rig.fake.calls.first();
    QCOMPARE(call.method, QByteArray("POST"));
    QCOMPARE(call.path, QStringLiteral("/inspection-items"));
    // The whole object is compared, so an extra key such as an id would fail as well. The sort
    // order is 1 because the checklist was empty.
    QCOMPARE(call.body, (QJsonObject{{"category", "General"}, {"name", "Front tread"}, {"measure_label", QJsonValue()},
                                     {"sort_order", 1}, {"active", true}}));

    // Polled, because the dialog may go away a little after the signal.
    QTRY_VERIFY(!page.dialog());
    QCOMPARE(rig.items().size(), 1);
    // The number 100 exists only in the stub's answer, so finding it here shows that the answer
    // was stored and not the item as sent.
    QCOMPARE(rig.items().first().id, 100);
    QCOMPARE(sectionTitles(page), QStringList{"General"});
    QCOMPARE(lineText(page, 100), QStringLiteral("Front tread"));
    QVERIFY(page.errorBar()->isHidden());
}

void TestChecklist::failedSaveShowsTheErrorAndKeepsTheDialog()
{
    Rig rig;
    const Items before{item(1, "Tires", 1, "Tread")};
    rig.setItems(before);
    rig.fake.refuseFrom = 1;
    ChecklistPage page(rig.services());
    // `isVisible()` is true for a child widget only when its ancestors are shown, so the
    // visibility checks below need the page on screen.
    page.show();

    QTest::mouseClick(button(page, 1, "edit"), Qt::LeftButton);
    ChecklistItemDialog* dialog = page.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Checklist Item"));
    dialog->nameField()->setText(QStringLiteral("Tread depth"));

    QSignalSpy saved(&page, &ChecklistPage::saveFinished);
    dialog->submit();
    QVERIFY(!dialog->saveButton()->isEnabled()); // no second store while one is out
    QVERIFY(saved.wait(5000));

    QCOMPARE(rig.fake.calls.first().method, QByteArray("PUT"));
    QCOMPARE(rig.fake.calls.first().path, QStringLiteral("/inspection-items/1"));
    QCOMPARE(page.errorBar()->error(), QStringLiteral("Category is too long"));
    QVERIFY(page.errorBar()->isVisible());
    // The same dialog object must survive with the typed text and a working Save button, so the
    // user can correct the entry and try again. The stored items stay as they were before the
    // attempt.
    QCOMPARE(page.dialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->nameField()->text(), QStringLiteral("Tread depth"));
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(plain(rig.items()), before);

    QTest::mouseClick(page.errorBar()->dismissButton(), Qt::LeftButton);
    QVERIFY(page.errorBar()->isHidden());
    dialog->reject();
}

void TestChecklist::hiddenItemsAreDimmed()
{
    Rig rig;
    rig.setItems({item(1, "Tires", 1, "Tread"), item(2, "Tires", 2, "Pressure", QStringLiteral("PSI"))});
    ChecklistPage page(rig.services());

    // Taken before the edit, so the effect found later is known to come from the item becoming
    // inactive.
    QVERIFY(!page.itemLine(1)->graphicsEffect());
    // Clearing "Included in new inspections" keeps the item on screen, marked and dimmed.
    QTest::mouseClick(button(page, 2, "edit"), Qt::LeftButton);
    QVERIFY(page.dialog());
    page.dialog()->activeBox()->setChecked(false);
    QSignalSpy saved(&page, &ChecklistPage::saveFinished);
    page.dialog()->submit();
    QVERIFY(saved.wait(5000));
    QCOMPARE(rig.fake.calls.first().body.value("active"), QJsonValue(false));

    // The line is looked up again after the save, so the checks apply to the one now on the page.
    QWidget* line = page.itemLine(2);
    QVERIFY(line);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(line->graphicsEffect());
    QVERIFY(dim);
    QCOMPARE(dim->opacity(), 0.5);
    QCOMPARE(lineText(page, 2), QStringLiteral("Pressure · measures PSI (hidden)"));
    QVERIFY(!page.itemLine(1)->graphicsEffect());
}

void TestChecklist::editMovesAnItemToANewSection()
{
    Rig rig;
    rig.setItems({item(1, "Tires", 1), item(2, "Brakes", 2), item(3, "Tires", 3)});
    ChecklistPage page(rig.services());
    QCOMPARE(sectionTitles(page), (QStringList{"Tires", "Brakes"}));

    QTest::mouseClick(button(page, 2, "edit"), Qt::LeftButton);
    QVERIFY(page.dialog());
    // The sort order stays 2, between items 1 and 3. "Tires" still comes first through item 1 and
    // gathers item 3 as well, although item 2 sorts between the two.
    page.dialog()->categoryField()->setText(QStringLiteral("Fluids"));
    QSignalSpy saved(&page, &ChecklistPage::saveFinished);
    page.dialog()->submit();
    QVERIFY(saved.wait(5000));

    // "Brakes" lost its only item and is gone; "Fluids" stands where the item sorts.
    QCOMPARE(sectionTitles(page), (QStringList{"Tires", "Fluids"}));
    QCOMPARE(lineIds(page.sections().at(0)), (Ids{1, 3}));
    QCOMPARE(lineIds(page.sections().at(1)), (Ids{2}));
}

void TestChecklist::moveButtonsStayWithinTheCategory()
{
    Rig rig;
    rig.setItems({item(1, "Brakes", 1), item(2, "Tires", 2), item(3, "Tires", 3), item(4, "Lights", 4)});
    ChecklistPage page(rig.services());

    // The buttons follow the same limits as `planChecklistMove()`. Items 2 and 3 are the two ends
    // of "Tires", so each can go one way; item 4 is alone in "Lights" and can go neither way.
    QVERIFY(!button(page, 2, "moveUp")->isEnabled()); // "Brakes" stands above it
    QVERIFY(button(page, 2, "moveDown")->isEnabled());
    QVERIFY(button(page, 3, "moveUp")->isEnabled());
    QVERIFY(!button(page, 3, "moveDown")->isEnabled()); // "Lights" stands below it
    QVERIFY(!button(page, 4, "moveUp")->isEnabled());
    QVERIFY(!button(page, 4, "moveDown")->isEnabled());
    QCOMPARE(button(page, 2, "moveUp")->toolTip(), QStringLiteral("Move up"));
    QCOMPARE(button(page, 2, "moveUp")->accessibleName(), QStringLiteral("Move up"));
}

void TestChecklist::moveOfEqualOrdersTakesOneStep()
{
    Rig rig;
    rig.setItems({item(1, "Tires", 5), item(2, "Tires", 5), item(3, "Brakes", 6)});
    ChecklistPage page(rig.services());
    QCOMPARE(lineIds(page.sections().at(0)), (Ids{1, 2}));

    QSignalSpy moved(&page, &ChecklistPage::moveFinished);
    QTest::mouseClick(button(page, 2, "moveUp"), Qt::LeftButton);
    QVERIFY(moved.wait(5000));

    // A move takes two stores, the moved item first and its neighbour second. Both items started
    // at 5: item 2 is sent with 5 again and item 1 with 6, which leaves item 2 on top after a
    // single click.
    QCOMPARE(rig.fake.calls.size(), 2);
    QCOMPARE(rig.fake.calls.at(0).path, QStringLiteral("/inspection-items/2"));
    QCOMPARE(rig.fake.calls.at(0).body.value("sort_order").toDouble(), 5.0);
    QCOMPARE(rig.fake.calls.at(1).path, QStringLiteral("/inspection-items/1"));
    QCOMPARE(rig.fake.calls.at(1).body.value("sort_order").toDouble(), 6.0);
    QCOMPARE(lineIds(page.sections().at(0)), (Ids{2, 1}));
    QVERIFY(!button(page, 2, "moveUp")->isEnabled());
    QVERIFY(page.errorBar()->isHidden());
}

void TestChecklist::failedSecondStoreKeepsTheFirst()
{
    Rig rig;
    rig.setItems({item(1, "Tires", 1), item(2, "Tires", 3)});
    // Items 1 and 2 hold 1 and 3, so the plan is a swap: item 1 is stored with 3, then item 2
    // should get 1. The stub accepts the first call and refuses the second, and the page doesn't
    // undo the first.
    rig.fake.refuseFrom = 2;
    ChecklistPage page(rig.services());

    QSignalSpy moved(&page, &ChecklistPage::moveFinished);
    QTest::mouseClick(button(page, 1, "moveDown"), Qt::LeftButton);
    QVERIFY(moved.wait(5000));

    QCOMPARE(rig.fake.calls.size(), 2);
    QCOMPARE(page.errorBar()->error(), QStringLiteral("Category is too long"));
    // The first store took: item 1 holds 3 beside item 2's 3, and shows first by id.
    QCOMPARE(rig.items().at(0).sort_order, 3.0);
    QCOMPARE(rig.items().at(1).sort_order, 3.0);
    QCOMPARE(lineIds(page.sections().at(0)), (Ids{1, 2}));
}

TAVREL_WIDGET_TEST_MAIN(TestChecklist)
#include "tst_checklist.moc"
