/*
 * Exercises the inspection part of the work order editor through its widgets: starting from the
 * checklist, rating, recommending, deciding, adding and removing items, photos and saving.
 * InspectionFixture plays the server with answer(), fills the store and opens a page; store() puts
 * an existing inspection in place before that. Edits on a row go into the page's draft at once and
 * reach the stored inspections and the outbox on Save. Photos take another way: they are uploaded
 * immediately under the result's key and then read back from the server's list.
 */
#include "testmain.h"
#include "../sync/stubserver.h"
#include "../sync/syncrig.h"

#include "core/widgets/confirmdialog.h"
#include "core/widgets/inforow.h"
#include "core/widgets/numberinput.h"
#include "workorders/attachments.h"
#include "workorders/editordraft.h"
#include "workorders/editorpage.h"
#include "workorders/inspectionrecommendations.h"
#include "workorders/inspectionrow.h"
#include "workorders/inspectionrules.h"
#include "workorders/inspectionsheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// An empty measure leaves the row with the general "Measurement" placeholder.
ChecklistItem item(qint64 id, const QString& category, const QString& name, double sortOrder, bool active = true,
                   std::optional<QString> measure = std::nullopt)
{
    ChecklistItem i;
    i.id = id;
    i.category = category;
    i.name = name;
    i.sort_order = sortOrder;
    i.active = active;
    i.measure_label = measure;
    return i;
}

Employee employee(qint64 id, const QString& name, const QString& role)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.role = role;
    return e;
}

// By default a result is unrated, costs nothing and is pending. Its item_id makes it count as a
// checklist item, which cannot be renamed or removed on its row; tests clear the id to get an
// added item.
InspectionResult result(const QString& key, const QString& name, std::optional<QString> condition = std::nullopt,
                        double estimate = 0, const QString& decision = QStringLiteral("pending"))
{
    InspectionResult r;
    r.result_key = key;
    r.item_id = 1;
    r.category = QStringLiteral("Brakes");
    r.name = name;
    r.condition = condition;
    r.estimate = estimate;
    r.decision = decision;
    return r;
}

// Encodes a plain image of the given size in memory, used both as the server's answer and as the
// file to upload.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return out;
}

// One string for each waiting entry, such as "inspection update 100", in queue order.
QStringList queued(const AppState& state)
{
    QStringList out;
    for (const OutboxEntry& e : state.pending)
        out << QStringLiteral("%1 %2 %3").arg(e.kind, e.action).arg(e.entityId);
    return out;
}

// Returns the first inspection entry, or null when none is waiting. It points into the state's own
// list, so it should be read before the state changes again.
const OutboxEntry* queuedInspection(const AppState& state)
{
    for (const OutboxEntry& e : state.pending) {
        if (e.kind == QLatin1String("inspection"))
            return &e;
    }
    return nullptr;
}

// A signed-in client with a checklist of five items, one inactive, listed out of order. Work
// order 100 is on the server and assigned to the technician (employee 5); 101 is on the server
// and assigned to nobody; -5 was made on this PC and not sent. The server keeps work order
// 100's finding photos as they are posted. The session stays expired, so no sync pass runs on
// its own: what the outbox holds is exactly what the editor queued.
struct InspectionFixture
{
    // The handler is in place before the server listens, so no request can arrive without it. It
    // holds a pointer to this fixture, which therefore has to stay where it was built.
    InspectionFixture()
    {
        server.handler = [this](const StubRequest& r) { return answer(r); };
        QVERIFY(server.listen());
        rig = std::make_unique<SyncRig>(server.address());
        QList<WorkOrder> orders;
        // Orders on the server get the number 900 plus their id, so 100 becomes 1000 and 101
        // becomes 1001. The negative id marks the order made on this PC, which has no number.
        for (qint64 id : {100, 101, -5}) {
            WorkOrder o = emptyWorkOrder();
            o.id = id;
            o.vehicle_id = 10;
            if (id > 0)
                o.order_number = QString::number(900 + id);
            if (id == 100)
                o.employee_id = 5;
            orders << o;
        }
        Vehicle v;
        v.id = 10;
        v.make = QStringLiteral("Ford");
        StatePatch p;
        p.workOrders = orders;
        p.vehicles = QList<Vehicle>{v};
        p.employees = QList<Employee>{employee(1, "Ada Admin", "admin"), employee(5, "Tom Tech", "technician"),
                                      employee(6, "Sam Writer", "service_writer")};
        // Without the inactive spare tire the expected order is Coolant (1), Front pads (2, id 1),
        // Rear pads (2, id 2) and Wipers (3). The two pads share a sort order, so their ids
        // decide; Wipers has no category.
        p.inspectionItems = QList<ChecklistItem>{
            item(1, "Brakes", "Front pads", 2, true, QStringLiteral("mm")),
            item(4, "Tires", "Spare", 0, false),
            item(2, "Brakes", "Rear pads", 2),
            item(3, "Fluids", "Coolant", 1),
            item(5, "", "Wipers", 3),
        };
        p.sessionExpired = true;
        rig->store.update(p);
    }
    // The page goes first, while the photo list and the server it may still ask exist. The asker
    // is cleared because a test may have set one that refers to its own variables.
    ~InspectionFixture()
    {
        page.reset();
        ConfirmDialog::setAskerForTests({});
    }

    // Answers the requests of the page and of a sync pass. The particular paths are tested before
    // the general one for work orders, which would otherwise answer the photo list and the images
    // with an empty array.
    StubReply answer(const StubRequest& r)
    {
        const QByteArray base = "/work-orders/100/";
        if (r.method == "GET" && r.path == base + "photos")
            return StubReply{200, QJsonDocument(photos).toJson()};
        if (r.method == "GET" && r.path.endsWith("/image"))
            return StubReply{200, png({160, 120})};
        if (r.method == "POST" && r.path == base + "photos") {
            // The error text in the body is what the row is expected to show to the user.
            if (refusePosts)
                return StubReply{500, R"({"error":"Disk is full"})"};
            // The id is counted from the list before the photo is added: with two photos there
            // already, the new one gets 102.
            QJsonObject photo{{"id", 100 + photos.size()}};
            photo.insert("inspection_result_key", r.json()["inspection_result_key"]);
            photos.append(photo);
            // The reply does not describe the photo, so the client has to read the list again to
            // show it.
            return StubReply{201, "{}"};
        }
        // Any other read below a work order finds an empty list, so orders besides 100 have no
        // photos.
        if (r.path.startsWith("/work-orders/") && r.method == "GET")
            return StubReply{200, "[]"};
        return StubReply{};
    }

    // Sets the user together with the list of that user's own orders, which is emptied when mine
    // is left out.
    void signInAs(const QString& role, qint64 userId, QList<qint64> mine = {})
    {
        StatePatch p;
        p.user = std::optional(SessionUser{userId, QStringLiteral("User"), role});
        p.myOrderIds = mine;
        rig->store.update(p);
    }

    // Adds one order's inspection to a copy of the map and writes the whole map back, so
    // inspections of other orders are kept. Tests call it before open(), so the page starts with
    // this inspection.
    void store(qint64 orderId, const Inspection& inspection)
    {
        InspectionsByOrder all = state().inspections;
        all.insert(orderId, inspection);
        rig->store.update({.inspections = all});
    }

    // Builds the page and returns its inspection sheet. Without withServer the page gets no API
    // and therefore offers no photos. A page from an earlier call is destroyed, along with its
    // sheet and rows.
    InspectionSheet* open(const Route& route, bool withServer = false)
    {
        navigation.push(route);
        EditorServices services{rig->store, *rig->outbox, navigation};
        if (withServer)
            services.api = rig->api.get();
        page = std::make_unique<EditorPage>(services, route);
        page->resize(1100, 900);
        page->show();
        QApplication::setActiveWindow(page.get());
        return page->findChild<InspectionSheet*>();
    }

    // Looks a row up by the name it currently shows, or returns null. Once a test renames an item,
    // the sheet's own lookup by key is the one to use.
    InspectionRow* row(const QString& name) const
    {
        for (InspectionRow* r : page->findChild<InspectionSheet*>()->rows()) {
            if (r->result().name == name)
                return r;
        }
        return nullptr;
    }

    const AppState& state() const { return rig->state(); }
    // Gives access to the page's working copy, which tests read and sometimes change directly, so
    // it needs an open page.
    EditorDraft& draft() const { return page->draft(); }

    StubServer server;
    std::unique_ptr<SyncRig> rig;
    Navigation navigation;
    std::unique_ptr<EditorPage> page;
    // What the server lists as the photos of order 100. Tests may fill it before opening the page,
    // and each accepted upload adds to it.
    QJsonArray photos;
    // Makes every photo upload to order 100 fail with a server error.
    bool refusePosts = false;
};

// Reduces results to their names, so that selection and order can be checked in one comparison.
QStringList names(const QList<InspectionResult>& results)
{
    QStringList out;
    for (const InspectionResult& r : results)
        out << r.name;
    return out;
}

} // namespace

// Each test that opens a page builds its own InspectionFixture, whose destructor also removes the
// dialog asker.
class TestInspection : public QObject
{
    Q_OBJECT

private slots:
    // Two things are needed to start an inspection: the right to edit the work order and a
    // checklist to start from. The second and the last row each lack one of them.
    void startButton_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("checklist");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("admin") << "admin" << false << true << true;
        QTest::newRow("admin, checklist not downloaded") << "admin" << false << false << false;
        QTest::newRow("technician, assigned") << "technician" << true << true << true;
        QTest::newRow("technician, not assigned") << "technician" << false << true << false;
    }
    void startButton()
    {
        QFETCH(QString, role);
        QFETCH(bool, assigned);
        QFETCH(bool, checklist);
        QFETCH(bool, enabled);
        InspectionFixture f;
        // The technician is employee 5 in both rows, the one assigned to order 100; the list of
        // own orders is what makes the difference.
        f.signInAs(role, role == QLatin1String("technician") ? 5 : 1, assigned ? QList<qint64>{100} : QList<qint64>{});
        if (!checklist)
            f.rig->store.update({.inspectionItems = QList<ChecklistItem>{}});
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        QVERIFY(sheet);
        QCOMPARE(sheet->startButton()->isEnabled(), enabled);
        // The note explains a missing checklist only. A technician without rights gets a disabled
        // button and no note.
        QCOMPARE(sheet->checklistNote()->isVisibleTo(sheet), !checklist);
        QCOMPARE(sheet->formNumber(), QString()); // no number before there is an inspection

        // A click on a disabled button has no effect, so the draft gets an inspection exactly when
        // the button was enabled.
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
        QCOMPARE(f.draft().inspection().has_value(), enabled);
        // The checklist arriving later enables the button without reopening the page.
        if (!checklist) {
            f.rig->store.update({.inspectionItems = QList<ChecklistItem>{item(1, "Brakes", "Front pads", 0)}});
            QVERIFY(sheet->startButton()->isEnabled());
            QVERIFY(!sheet->checklistNote()->isVisibleTo(sheet));
        }
    }

    // Active items only, by sort_order then id, numbered from 0, grouped by category in the
    // order of their first item; the technician is the work order's, else whoever is signed in.
    void startFromChecklist_data()
    {
        // Order 100 names employee 5. Order 101 names nobody, so the signed-in service writer,
        // employee 6, is expected.
        QTest::addColumn<qint64>("order");
        QTest::addColumn<std::optional<qint64>>("technician");
        QTest::newRow("assigned work order") << qint64(100) << std::optional<qint64>(5);
        QTest::newRow("unassigned work order") << qint64(101) << std::optional<qint64>(6);
    }
    // Starts an inspection with one click and compares the draft first and the rows of the sheet
    // afterwards.
    void startFromChecklist()
    {
        QFETCH(qint64, order);
        QFETCH(std::optional<qint64>, technician);
        InspectionFixture f;
        f.signInAs(QStringLiteral("service_writer"), 6);
        InspectionSheet* sheet = f.open(Route::workOrder(order));
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);

        const Inspection& started = *f.draft().inspection();
        QCOMPARE(names(started.results),
                 (QStringList{"Coolant", "Front pads", "Rear pads", "Wipers"}));
        // Collected over all results: the sort orders to compare as a sequence, the keys in a set,
        // where a duplicate would make the set smaller than four.
        QList<double> sortOrders;
        QSet<QString> keys;
        for (const InspectionResult& r : started.results) {
            sortOrders << r.sort_order;
            keys << r.result_key;
            QVERIFY(!r.condition);
            QCOMPARE(r.decision, QStringLiteral("pending"));
        }
        // The checklist's own values 1, 2, 2 and 3 are replaced by positions, which removes the
        // tie between the pads.
        QCOMPARE(sortOrders, (QList<double>{0, 1, 2, 3}));
        QCOMPARE(keys.size(), 4);
        // Each result remembers the checklist item it came from; Front pads is item 1.
        QCOMPARE(started.results.at(1).item_id, std::optional<qint64>(1));
        QCOMPARE(started.technician_id, technician);
        QCOMPARE(started.status, QStringLiteral("in_progress"));

        // Fluids comes first because Coolant is the first item, and Wipers, without a category,
        // ends up under Other.
        QCOMPARE(sheet->groupTitles(), (QStringList{"Fluids", "Brakes", "Other"}));
        QCOMPARE(sheet->rows().size(), 4);
        // For order 100 this is "#1000", the order number with a sign in front.
        QCOMPARE(sheet->formNumber(), QString::number(900 + order).prepend(u'#'));
        QCOMPARE(sheet->technicianBox()->currentData().toLongLong(), *technician);
        QCOMPARE(f.row("Front pads")->measurementEdit()->placeholderText(), QStringLiteral("mm"));
        QCOMPARE(f.row("Coolant")->measurementEdit()->placeholderText(), QStringLiteral("Measurement"));
        // A checklist item's name is not editable here.
        QVERIFY(!f.row("Coolant")->nameEdit());
        // Nothing is queued until the work order is saved.
        QVERIFY(f.state().pending.isEmpty());
        QCOMPARE(f.page->statusText(), QStringLiteral("Unsaved changes"));
    }

    // Each kind of edit reaches the draft, and Save stores and queues it under the same keys.
    void editsReachTheSave_data()
    {
        // The edit column selects the control to use, field is the name in the JSON and expected
        // is the value as text. Recommendation and estimate take a way of their own, as their
        // inputs are not visible at first.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("condition") << "condition" << "condition" << "yellow";
        QTest::newRow("measurement") << "measurement" << "measurement" << "4 mm";
        QTest::newRow("notes") << "notes" << "notes" << "Worn unevenly";
        QTest::newRow("recommendation") << "recommendation" << "recommendation" << "Replace pads";
        QTest::newRow("estimate") << "estimate" << "estimate" << "120";
    }
    // Follows one value from the control through the draft into the stored inspection and the
    // queued body.
    void editsReachTheSave()
    {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        InspectionFixture f;
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
        // A copy of the results as started; their keys are compared after the save.
        const QList<InspectionResult> started = f.draft().inspection()->results;
        InspectionRow* row = f.row("Front pads");

        if (edit == QLatin1String("condition")) {
            QTest::mouseClick(row->conditionButton("yellow"), Qt::LeftButton);
        } else if (edit == QLatin1String("measurement")) {
            QTest::keyClicks(row->measurementEdit(), expected);
        } else if (edit == QLatin1String("notes")) {
            QTest::keyClicks(row->notesEdit(), expected);
        } else {
            // The recommendation line shows once the item needs attention.
            QVERIFY(!row->recommendationLine() || row->recommendationLine()->isHidden());
            QTest::mouseClick(row->conditionButton("red"), Qt::LeftButton);
            QVERIFY(row->recommendationLine()->isVisibleTo(sheet));
            // Both inputs sit on the recommendation line, so the item has to be rated red before
            // either can be used.
            QLineEdit* input = edit == QLatin1String("estimate") ? row->estimateEdit() : row->recommendationEdit();
            input->setFocus();
            QTest::keyClicks(input, expected);
        }
        // Front pads is the second result, behind Coolant.
        const InspectionResult& edited = f.draft().inspection()->results.at(1);
        // Going through a variant makes numbers comparable too: an estimate of 120 becomes the
        // text "120".
        QCOMPARE(edited.toJson().value(field).toVariant().toString(), expected);

        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // The work order itself is unchanged, so only the inspection is queued.
        QCOMPARE(queued(f.state()), QStringList{QStringLiteral("inspection update 100")});
        const std::optional<Inspection> stored = f.state().inspections.value(100);
        QVERIFY(stored);
        const QJsonArray body = queuedInspection(f.state())->body.value("results").toArray();
        QCOMPARE(body.size(), started.size());
        for (int i = 0; i < started.size(); ++i) {
            // The keys have to survive the save in both places, because photos are attached to a
            // result by its key.
            QCOMPARE(stored->results.at(i).result_key, started.at(i).result_key);
            QCOMPARE(body.at(i)["result_key"].toString(), started.at(i).result_key);
        }
        QCOMPARE(body.at(1)[field].toVariant().toString(), expected);
        // The page takes the stored inspection and is clean again.
        QCOMPARE(f.draft().inspection(), stored);
        QCOMPARE(f.page->statusText(), QStringLiteral(" Saved on this PC — will sync"));
    }

    // Marking an item Soon shows its recommendation line at once; clearing the condition hides
    // it again unless a recommendation or an estimate was entered.
    void recommendationLineFollowsTheCondition_data()
    {
        // The second column tells whether the item is still recommended after its condition has
        // been cleared.
        QTest::addColumn<QString>("typed"); // "", "recommendation" or "estimate"
        QTest::addColumn<bool>("staysRecommended");
        QTest::newRow("nothing entered") << "" << false;
        QTest::newRow("recommendation entered") << "recommendation" << true;
        QTest::newRow("estimate entered") << "estimate" << true;
    }
    // Rates an item, perhaps types something, then takes the rating back, and checks the row, the
    // list of recommendations and its empty note at each stage.
    void recommendationLineFollowsTheCondition()
    {
        QFETCH(QString, typed);
        QFETCH(bool, staysRecommended);
        InspectionFixture f;
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
        InspectionRow* row = f.row("Coolant");
        QVERIFY(sheet->nothingRecommendedLabel()->isVisibleTo(sheet));

        QTest::mouseClick(row->conditionButton("yellow"), Qt::LeftButton);
        QVERIFY(row->recommendationLine()->isVisibleTo(sheet));
        QVERIFY(row->conditionButton("yellow")->isChecked());
        QCOMPARE(sheet->recommendationsModel()->rowCount(), 1);
        // Reads the first line of the recommendations as text; only one item is rated here.
        const auto cell = [sheet](int column) {
            return sheet->recommendationsModel()->index(0, column).data().toString();
        };
        QCOMPARE(cell(InspectionRecommendationsModel::Item), QStringLiteral("Coolant"));
        QCOMPARE(cell(InspectionRecommendationsModel::Estimate), QString());
        QCOMPARE(cell(InspectionRecommendationsModel::Decision), QStringLiteral("Pending"));
        QVERIFY(!sheet->nothingRecommendedLabel()->isVisibleTo(sheet));

        if (typed == QLatin1String("recommendation"))
            QTest::keyClicks(row->recommendationEdit(), QStringLiteral("Flush"));
        else if (typed == QLatin1String("estimate")) {
            row->estimateEdit()->setFocus();
            // Typed as 89.5 and expected as $89.50 in the list below.
            QTest::keyClicks(row->estimateEdit(), QStringLiteral("89.5"));
        }
        row->setFocus(); // typing is over

        QTest::mouseClick(row->conditionButton("yellow"), Qt::LeftButton); // the chosen one clears
        QCOMPARE(f.draft().inspection()->results.at(0).condition, std::optional<QString>());
        QVERIFY(!row->conditionButton("yellow")->isChecked());
        QCOMPARE(row->recommendationLine()->isVisibleTo(sheet), staysRecommended);
        // With neither text nor estimate the item leaves the list. Either of them keeps it there
        // without any condition.
        QCOMPARE(sheet->recommendationsModel()->rowCount(), staysRecommended ? 1 : 0);
        // The list shows the item's name, followed by the recommendation once there is one.
        if (typed == QLatin1String("recommendation"))
            QCOMPARE(cell(InspectionRecommendationsModel::Item), QStringLiteral("Coolant — Flush"));
        if (typed == QLatin1String("estimate"))
            QCOMPARE(cell(InspectionRecommendationsModel::Estimate), QStringLiteral("$89.50"));
    }

    // Counts leave out "na" and unrated items; the totals sum the recommended results'
    // estimates by decision, a Good item with an estimate included.
    void countsAndTotals()
    {
        InspectionFixture f;
        Inspection stored;
        // Green counts Front pads and Lights, yellow Rear pads, red Rotors. Spare is "na" and Horn
        // unrated, so neither is counted.
        stored.results = {result("a", "Front pads", "green", 45, "approved"),
                          result("b", "Rear pads", "yellow", 80, "declined"),
                          result("c", "Rotors", "red"),
                          result("d", "Spare", "na", 0, "approved"),
                          result("e", "Horn"),
                          result("f", "Lights", "green")};
        f.store(100, stored);
        InspectionSheet* sheet = f.open(Route::workOrder(100));

        QCOMPARE(sheet->countLabel("green")->spokenValue(), QStringLiteral("2"));
        QCOMPARE(sheet->countLabel("yellow")->spokenValue(), QStringLiteral("1"));
        QCOMPARE(sheet->countLabel("red")->spokenValue(), QStringLiteral("1"));
        // Approved is the 45 of the green Front pads and Declined the 80 of Rear pads. Rotors is
        // pending without an estimate, and no pending sum is shown.
        QCOMPARE(sheet->totalsLabel()->spokenValue(), QStringLiteral("Approved $45.00 · Declined $80.00"));
        QStringList listed;
        for (int i = 0; i < sheet->recommendationsModel()->rowCount(); ++i)
            listed << sheet->recommendationsModel()->index(i, InspectionRecommendationsModel::Item).data().toString();
        // Front pads is listed for its estimate, the other two for their condition. Lights is
        // green without an estimate and stays out.
        QCOMPARE(listed, (QStringList{"Front pads", "Rear pads", "Rotors"}));
        QVERIFY(sheet->recommendationsView()->isVisibleTo(sheet));
        // The table is exactly as tall as its three rows, so it has no scrolling of its own inside
        // the page.
        QCOMPARE(sheet->recommendationsView()->height(), 3 * sheet->recommendationsView()->rowHeight(0));

        // A count follows an edit at once.
        QTest::mouseClick(f.row("Horn")->conditionButton("red"), Qt::LeftButton);
        QCOMPARE(sheet->countLabel("red")->spokenValue(), QStringLiteral("2"));
    }

    // Separates the right to edit from the right to decide: an assigned technician has the first
    // without the second.
    void decisionRights_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("decide");
        QTest::newRow("admin") << "admin" << false << true << true;
        QTest::newRow("service writer") << "service_writer" << false << true << true;
        QTest::newRow("technician, assigned") << "technician" << true << true << false;
        QTest::newRow("technician, not assigned") << "technician" << false << false << false;
    }
    // Checks the controls for both rights and then clicks a decision, to see that the draft
    // follows the rights and not just the look of the buttons.
    void decisionRights()
    {
        QFETCH(QString, role);
        QFETCH(bool, assigned);
        QFETCH(bool, edit);
        QFETCH(bool, decide);
        InspectionFixture f;
        f.signInAs(role, role == QLatin1String("technician") ? 5 : 6, assigned ? QList<qint64>{100} : QList<qint64>{});
        Inspection stored;
        stored.results = {result("a", "Front pads", "red")};
        f.store(100, stored);
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        InspectionRow* row = f.row("Front pads");

        // Everyone who may edit rates items; only managers decide and remove the inspection.
        QCOMPARE(row->conditionButton("green")->isEnabled(), edit);
        QCOMPARE(row->measurementEdit()->isEnabled(), edit);
        QCOMPARE(sheet->completeBox()->isEnabled(), edit);
        QCOMPARE(sheet->technicianBox()->isEnabled(), edit);
        QCOMPARE(sheet->notesEdit()->isEnabled(), edit);
        QCOMPARE(sheet->addItemButton()->isVisibleTo(sheet), edit);
        QCOMPARE(sheet->removeButton()->isVisibleTo(sheet), decide);
        // Without the right to decide, each of the three buttons is disabled and its tooltip gives
        // the reason; with it there is no tooltip.
        for (const char* decision : {"pending", "approved", "declined"}) {
            QCOMPARE(row->decisionButton(decision)->isEnabled(), decide);
            QCOMPARE(row->decisionButton(decision)->toolTip(),
                     decide ? QString() : QStringLiteral("Only the service advisor can approve or decline"));
        }
        // For a technician the button is disabled, so the click changes nothing and the result
        // stays pending.
        QTest::mouseClick(row->decisionButton("approved"), Qt::LeftButton);
        QCOMPARE(f.draft().inspection()->results.at(0).decision,
                 decide ? QStringLiteral("approved") : QStringLiteral("pending"));
        // A second click on the chosen decision keeps it chosen.
        QTest::mouseClick(row->decisionButton("approved"), Qt::LeftButton);
        QCOMPARE(row->decisionButton("approved")->isChecked(), decide);
        QCOMPARE(row->decisionButton("pending")->isChecked(), !decide);
    }

    // Whatever a technician's working copy says, their save keeps every stored decision, and
    // an item they added is saved as pending.
    void technicianSaveKeepsDecisions()
    {
        InspectionFixture f;
        f.signInAs(QStringLiteral("technician"), 5, {100});
        Inspection stored;
        stored.results = {result("a", "Front pads", "red", 0, "pending"),
                          result("b", "Rear pads", "yellow", 0, "declined")};
        f.store(100, stored);
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        // Adds a third result, one that has no stored decision to fall back on.
        QTest::mouseClick(sheet->addItemButton(), Qt::LeftButton);
        // Written into the draft directly, past the disabled buttons, with all three results
        // approved.
        Inspection tampered = *f.draft().inspection();
        for (InspectionResult& r : tampered.results)
            r.decision = QStringLiteral("approved");
        // An edit the technician is allowed to make, to show that the save does not simply drop
        // the working copy.
        tampered.results[0].measurement = QStringLiteral("3 mm");
        f.draft().setInspection(tampered);

        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        const Inspection saved = *f.state().inspections.value(100);
        QCOMPARE(saved.results.size(), 3);
        // The first two get back their stored decisions, pending and declined. The added one
        // becomes pending.
        QCOMPARE(saved.results.at(0).decision, QStringLiteral("pending"));
        QCOMPARE(saved.results.at(1).decision, QStringLiteral("declined"));
        QCOMPARE(saved.results.at(2).decision, QStringLiteral("pending"));
        QCOMPARE(saved.results.at(0).measurement, std::optional<QString>(QStringLiteral("3 mm")));
        // What is queued for the server must match what was stored locally, or the server would
        // receive the approvals.
        const QJsonArray body = queuedInspection(f.state())->body.value("results").toArray();
        QCOMPARE(body.at(0)["decision"].toString(), QStringLiteral("pending"));
        QCOMPARE(body.at(1)["decision"].toString(), QStringLiteral("declined"));
        QCOMPARE(body.at(2)["decision"].toString(), QStringLiteral("pending"));
    }

    // The dimmed line under a decided result says who decided and when, as far as it is known.
    void decidedLine_data()
    {
        // The line needs a decision other than pending and at least a name or a date. A missing
        // name is shown as a dash when there is a date; a missing date is just left out.
        QTest::addColumn<QString>("decision");
        QTest::addColumn<std::optional<QString>>("by");
        QTest::addColumn<std::optional<QString>>("at");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> sam = QStringLiteral("Sam Writer");
        // Noon UTC is still March 5 in time zones up to almost twelve hours away, so the expected
        // date holds on most machines.
        const std::optional<QString> noon = QStringLiteral("2025-03-05T12:00:00Z");
        const std::optional<QString> none;
        QTest::newRow("approved") << "approved" << sam << noon << "Approved by Sam Writer Mar 5, 2025";
        QTest::newRow("declined, nobody named") << "declined" << none << noon << "Declined by — Mar 5, 2025";
        QTest::newRow("approved, no date") << "approved" << sam << none << "Approved by Sam Writer";
        QTest::newRow("nothing known") << "approved" << none << none << "";
        // Name and date may be present on a pending result, but nothing is shown for them.
        QTest::newRow("pending") << "pending" << sam << noon << "";
    }
    // Puts one decided result into the store and reads the line its row shows.
    void decidedLine()
    {
        QFETCH(QString, decision);
        QFETCH(std::optional<QString>, by);
        QFETCH(std::optional<QString>, at);
        QFETCH(QString, expected);
        InspectionFixture f;
        InspectionResult decided = result("a", "Front pads", "red", 0, decision);
        decided.decided_by_name = by;
        decided.decided_at = at;
        Inspection stored;
        stored.results = {decided};
        f.store(100, stored);
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        QLabel* line = f.row("Front pads")->decidedLabel();
        // The row may have no label at all or a hidden one; both count as an empty line.
        QCOMPARE(line && line->isVisibleTo(sheet) ? line->text() : QString(), expected);
    }

    // The next value is the largest plus one, but at least 1: 3, 7 and 1 give 8, while an empty
    // list and a list of 0 and -2 both give 1. Fractions are not rounded, so 2.5 gives 3.5.
    void nextSortOrder_data()
    {
        QTest::addColumn<QList<double>>("sortOrders");
        QTest::addColumn<double>("expected");
        QTest::newRow("largest 7") << QList<double>{3, 7, 1} << 8.0;
        QTest::newRow("none") << QList<double>{} << 1.0;
        QTest::newRow("all 0 or below") << QList<double>{0, -2} << 1.0;
        QTest::newRow("fractions") << QList<double>{2.5} << 3.5;
    }
    void nextSortOrder()
    {
        QFETCH(QList<double>, sortOrders);
        QFETCH(double, expected);
        QList<InspectionResult> results;
        for (double order : sortOrders) {
            InspectionResult r;
            r.sort_order = order;
            results << r;
        }
        // The leading colons are needed because this test has the same name as the function and
        // would hide it.
        QCOMPARE(::nextSortOrder(results), expected);
    }

    // A blank category groups under "Other", with the items added on this inspection; an
    // added item is named and removed on its row.
    void addedItems()
    {
        InspectionFixture f;
        Inspection stored;
        InspectionResult blank = result("b", "Horn");
        // Only spaces, which has to be treated like no category.
        blank.category = QStringLiteral("  ");
        blank.sort_order = 3;
        InspectionResult pads = result("a", "Front pads");
        pads.sort_order = 7;
        // Front pads is listed first although its sort order 7 is above Horn's 3, and the groups
        // are expected in this list order.
        stored.results = {pads, blank};
        f.store(100, stored);
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        QCOMPARE(sheet->groupTitles(), (QStringList{"Brakes", "Other"}));
        InspectionRow* padsRow = f.row("Front pads");

        QTest::mouseClick(sheet->addItemButton(), Qt::LeftButton);
        // A copy, because the draft's list changes with the renaming and the removal below, while
        // the key is needed until the end.
        const InspectionResult added = f.draft().inspection()->results.last();
        QCOMPARE(added.name, QStringLiteral("New item"));
        QCOMPARE(added.category, std::optional<QString>(QStringLiteral("Other")));
        // No checklist item stands behind it, which is what allows the row to be renamed and
        // removed.
        QCOMPARE(added.item_id, std::optional<qint64>());
        // One more than the largest sort order, the 7 of Front pads.
        QCOMPARE(added.sort_order, 8.0);
        QVERIFY(!added.result_key.isEmpty());
        // The new item joins the group that Horn already opened, so there is no second "Other".
        QCOMPARE(sheet->groupTitles(), (QStringList{"Brakes", "Other"}));
        QCOMPARE(sheet->rows().last()->key(), added.result_key);
        // The rows already there are kept, not rebuilt.
        QCOMPARE(f.row("Front pads"), padsRow);

        // Found by key, since the name is about to change.
        InspectionRow* row = sheet->row(added.result_key);
        QVERIFY(row->nameEdit() && row->nameEdit()->isVisibleTo(sheet));
        QCOMPARE(row->measurementEdit()->placeholderText(), QStringLiteral("Measurement"));
        row->nameEdit()->selectAll();
        QTest::keyClicks(row->nameEdit(), QStringLiteral("Cabin filter"));
        QCOMPARE(f.draft().inspection()->results.last().name, QStringLiteral("Cabin filter"));
        // Renaming must keep the row itself; a new one would take the input away from under the
        // typing.
        QCOMPARE(sheet->row(added.result_key), row);
        QVERIFY(!padsRow->removeButton()); // checklist items stay

        QCOMPARE(row->removeButton()->toolTip(), QStringLiteral("Remove this item"));
        QTest::mouseClick(row->removeButton(), Qt::LeftButton);
        // Back to the two stored results.
        QCOMPARE(f.draft().inspection()->results.size(), 2);
        QVERIFY(!sheet->row(added.result_key));
        QCOMPARE(sheet->rows().size(), 2);
    }

    // Both answers to the confirmation are tried: confirming clears the inspection, cancelling
    // must leave it untouched.
    void removeInspection_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    // Removing empties the inspection in the draft and does not delete it: results and notes go,
    // technician and status stay. The change reaches the outbox only with Save.
    void removeInspection()
    {
        QFETCH(bool, confirm);
        InspectionFixture f;
        Inspection stored;
        // Technician, status, notes and one result are all filled in, so it shows which of them
        // the removal keeps.
        stored.technician_id = 5;
        stored.status = QStringLiteral("completed");
        stored.notes = QStringLiteral("Car was dirty");
        stored.results = {result("a", "Front pads", "red")};
        f.store(100, stored);
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        ConfirmDialog::Options asked;
        // Keeps everything the dialog would have shown and gives the row's answer.
        ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& o) {
            asked = o;
            return confirm;
        });
        QTest::mouseClick(sheet->removeButton(), Qt::LeftButton);
        QCOMPARE(asked.title, QStringLiteral("Remove the whole inspection?"));
        QCOMPARE(asked.message, QStringLiteral("Clears every item. Save the work order to make it permanent."));
        QCOMPARE(asked.confirmLabel, QStringLiteral("Remove"));
        QVERIFY(asked.danger);
        if (!confirm) {
            // Comparing the whole inspection also covers the notes and the status.
            QCOMPARE(f.draft().inspection(), std::optional(stored));
            return;
        }
        QVERIFY(f.draft().inspection()->results.isEmpty());
        QCOMPARE(f.draft().inspection()->notes, std::optional<QString>());
        QCOMPARE(f.draft().inspection()->technician_id, std::optional<qint64>(5));
        QVERIFY(sheet->completeBox()->isChecked());
        QVERIFY(sheet->rows().isEmpty());
        QCOMPARE(sheet->notesEdit()->toPlainText(), QString());

        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        const QJsonObject body = queuedInspection(f.state())->body;
        // The removal travels as an ordinary update: an empty list of results and a null for the
        // notes, with the status unchanged.
        QCOMPARE(body.value("results").toArray().size(), 0);
        QCOMPARE(body.value("status").toString(), QStringLiteral("completed"));
        QVERIFY(body.value("notes").isNull());
    }

    // Edits made offline and saved twice are queued as one change, and the sync pass that
    // follows sends the inspection once, as it stands after the second save.
    void offlineEditsReachTheServerOnce()
    {
        InspectionFixture f;
        Inspection stored;
        stored.results = {result("a", "Front pads"), result("b", "Rear pads")};
        f.store(100, stored);
        // Offline as well as expired, so nothing can be sent between the two saves.
        f.rig->store.update({.online = false});
        InspectionSheet* sheet = f.open(Route::workOrder(100));

        QTest::mouseClick(f.row("Front pads")->conditionButton("red"), Qt::LeftButton);
        QTest::keyClicks(f.row("Front pads")->notesEdit(), QStringLiteral("Grinding"));
        QVERIFY(f.state().pending.isEmpty()); // typing queues nothing
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->completeBox(), Qt::LeftButton);
        sheet->notesEdit()->setPlainText(QStringLiteral("Test drive done"));
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // The second save is merged into the entry already waiting instead of adding another.
        QCOMPARE(queued(f.state()), QStringList{QStringLiteral("inspection update 100")});

        // Both obstacles have to go before the pass can send anything.
        f.rig->store.update({.online = true, .sessionExpired = false});
        f.rig->sync();
        QList<StubRequest> puts;
        // Only the requests that write this inspection count; the pass may read other things.
        for (const StubRequest& r : f.server.requests) {
            if (r.method == "PUT" && r.path == "/work-orders/100/inspection")
                puts << r;
        }
        QCOMPARE(puts.size(), 1);
        // The body holds the status and notes of the second save and, below, the condition and
        // notes of the first.
        const QJsonObject body = puts.first().json().toObject();
        QCOMPARE(body.value("status").toString(), QStringLiteral("completed"));
        QCOMPARE(body.value("notes").toString(), QStringLiteral("Test drive done"));
        const QJsonArray results = body.value("results").toArray();
        QCOMPARE(results.at(0)["result_key"].toString(), QStringLiteral("a"));
        QCOMPARE(results.at(0)["condition"].toString(), QStringLiteral("red"));
        QCOMPARE(results.at(0)["notes"].toString(), QStringLiteral("Grinding"));
        // Once the server has accepted the change, its entry leaves the queue.
        QVERIFY(queuedInspection(f.state()) == nullptr);
    }

    // Rows offer photos only when the work order is on the server, the page has its
    // attachments and the user may edit.
    void photoButtons_data()
    {
        // Each refused row breaks one condition: the order has only a local id, the page has no
        // API, or the technician's own orders do not include 101.
        QTest::addColumn<qint64>("order");
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("offered");
        QTest::newRow("on the server") << qint64(100) << true << "admin" << true;
        QTest::newRow("made on this PC, not sent") << qint64(-5) << true << "admin" << false;
        QTest::newRow("no attachments") << qint64(100) << false << "admin" << false;
        QTest::newRow("technician, not assigned") << qint64(101) << true << "technician" << false;
    }
    // Stores a one-item inspection under the order in question, since without a row there would be
    // no button to look for.
    void photoButtons()
    {
        QFETCH(qint64, order);
        QFETCH(bool, withServer);
        QFETCH(QString, role);
        QFETCH(bool, offered);
        InspectionFixture f;
        // The list holds order 100 in every row, so the technician opening 101 has no right to
        // edit it.
        f.signInAs(role, role == QLatin1String("technician") ? 5 : 1, {100});
        Inspection stored;
        stored.results = {result("a", "Front pads")};
        f.store(order, stored);
        f.open(Route::workOrder(order), withServer);
        QToolButton* button = f.row("Front pads")->photoButton();
        // The button may be missing or hidden; both mean that photos are not offered.
        QCOMPARE(button != nullptr && button->isVisibleTo(f.page.get()), offered);
        if (offered)
            QCOMPARE(button->toolTip(), QStringLiteral("Add a photo of this finding"));
    }

    // A finding's photos show on its row with their count; the camera uploads the chosen images
    // with the result's key, and a refusal shows under the row.
    void findingPhotos_data()
    {
        // The refused row makes the server answer the upload with an error; everything up to the
        // click is the same for both.
        QTest::addColumn<bool>("refused");
        QTest::newRow("uploaded") << false;
        QTest::newRow("refused") << true;
    }
    // Starts with one photo of the finding already on the server and uploads a second one from the
    // row.
    void findingPhotos()
    {
        QFETCH(bool, refused);
        InspectionFixture f;
        f.signInAs(QStringLiteral("admin"), 1);
        // The first photo carries the key of Front pads, the second has no key and is a general
        // photo of the order. The list is filled before the page opens and asks for it.
        f.photos = {QJsonObject{{"id", 1}, {"inspection_result_key", "a"}}, QJsonObject{{"id", 2}}};
        f.refusePosts = refused;
        Inspection stored;
        stored.results = {result("a", "Front pads", "red"), result("b", "Rear pads")};
        f.store(100, stored);
        InspectionSheet* sheet = f.open(Route::workOrder(100), true);
        InspectionRow* row = f.row("Front pads");
        // The list and the image are fetched in the background, so the thumbnail is waited for.
        QTRY_COMPARE(row->thumbnailCount(), 1);
        QCOMPARE(row->photoButton()->text(), QStringLiteral(" 1"));
        QCOMPARE(f.row("Rear pads")->thumbnailCount(), 0); // the general photo is not a finding's
        QCOMPARE(f.row("Rear pads")->photoButton()->text(), QString());
        const auto* thumbnail = row->findChild<QLabel*>(QStringLiteral("findingPhoto"));
        // The server sends the image 160 by 120, so a height of 48 shows that it is scaled down
        // for the row.
        QCOMPARE(thumbnail->height(), 48);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("finding.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png({64, 48}));
        // Closed before the upload so that all bytes are in the file when it is read.
        file.close();
        // Answers for the file dialog, which a test cannot operate.
        sheet->setPhotoChooser([&path](QWidget*) { return QStringList{path}; });
        QTest::mouseClick(row->photoButton(), Qt::LeftButton);
        // Checked right after the click, while the upload is still running and the button shows
        // that it is busy.
        QCOMPARE(row->photoButton()->text(), QStringLiteral("…"));

        if (refused) {
            QTRY_VERIFY(row->uploadErrorLabel() && row->uploadErrorLabel()->isVisibleTo(sheet));
            QCOMPARE(row->uploadErrorLabel()->text(), QStringLiteral("Disk is full"));
            // The failed upload must bring back the old count and not leave the button busy.
            QCOMPARE(row->photoButton()->text(), QStringLiteral(" 1"));
            return;
        }
        // The count goes from 1 to 2 after the list has been read again, and the second thumbnail
        // follows when its image has arrived.
        QTRY_COMPARE(row->photoButton()->text(), QStringLiteral(" 2"));
        QTRY_COMPARE(row->thumbnailCount(), 2);
        const StubRequest* post = nullptr;
        for (const StubRequest& r : f.server.requests) {
            if (r.method == "POST")
                post = &r;
        }
        QVERIFY(post);
        QCOMPARE(post->path, QByteArray("/work-orders/100/photos"));
        // The key ties the photo to this finding; without it the photo would be a general one.
        QCOMPARE(post->json()["inspection_result_key"].toString(), QStringLiteral("a"));
        // The file was a PNG, so the image has been converted to JPEG before sending.
        QVERIFY(post->json()["image"].toString().startsWith("data:image/jpeg;base64,"));
        // Photos are not part of the inspection: nothing to save.
        QCOMPARE(f.page->statusText(), QString());
    }

    // Typing on a row edits it in place: no row is rebuilt and the cursor stays where it is.
    void typingKeepsTheRows()
    {
        InspectionFixture f;
        InspectionSheet* sheet = f.open(Route::workOrder(100));
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
        const QList<InspectionRow*> before = sheet->rows();
        QLineEdit* notes = f.row("Rear pads")->notesEdit();
        QTest::keyClicks(notes, QStringLiteral("Squeals"));
        // Moves the cursor between the last two letters. If an edit set the text again, the cursor
        // would jump to the end and the result would be "Squeals!".
        QTest::keyClick(notes, Qt::Key_Left);
        QTest::keyClicks(notes, QStringLiteral("!"));
        QCOMPARE(notes->text(), QStringLiteral("Squeal!s"));
        // Rear pads is the third result, behind Coolant and Front pads.
        QCOMPARE(f.draft().inspection()->results.at(2).notes, std::optional<QString>(QStringLiteral("Squeal!s")));
        QCOMPARE(sheet->rows(), before);
        // Emptying a field that was empty before the edit leaves nothing to save.
        notes->selectAll();
        QTest::keyClick(notes, Qt::Key_Delete);
        // The emptied field is stored as no value and not as an empty string, the same as before
        // anything was typed.
        QCOMPARE(f.draft().inspection()->results.at(2).notes, std::optional<QString>());
    }

    // Every control of a filled-in sheet is named for a screen reader, with its item.
    void controlsAreNamed()
    {
        InspectionFixture f;
        f.signInAs(QStringLiteral("admin"), 1);
        Inspection stored;
        InspectionResult added = result("b", "Cabin filter", "yellow", 20);
        // Makes this an added item, whose row also has a name field and a remove button.
        added.item_id = std::nullopt;
        stored.results = {result("a", "Front pads", "red"), added};
        f.store(100, stored);
        InspectionSheet* sheet = f.open(Route::workOrder(100), true);
        QStringList nameless;
        for (QWidget* w : sheet->findChildren<QWidget*>()) {
            // Buttons, line edits, combo boxes, text boxes and item views are what a user can
            // operate; labels and containers are not asked for a name.
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w)
                || qobject_cast<QAbstractItemView*>(w);
            // Hidden controls are passed over, as nobody can reach them. The class and object name
            // are collected so that a failure lists every nameless control at once.
            if (control && w->isVisibleTo(sheet) && w->accessibleName().trimmed().isEmpty())
                nameless << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u'\n')));
        // The name must carry the item as well as the condition, since each row has the same set
        // of buttons.
        QCOMPARE(f.row("Front pads")->conditionButton("yellow")->accessibleName(),
                 QStringLiteral("Needs attention soon, Front pads"));
    }
};

TAVREL_WIDGET_TEST_MAIN(TestInspection)
#include "tst_inspection.moc"
