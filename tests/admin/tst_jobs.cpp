// The Job List: the job body, the labor-rate entry, totals, and the screen against a stub
// server.

#include "admin/jobeditordialog.h"
#include "admin/joblistmodel.h"
#include "admin/joblistpage.h"
#include "admin/jobratebar.h"
#include "admin/jobrules.h"
#include "core/apiclient.h"
#include "core/kvstore.h"
#include "core/statestore.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/numberinput.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Builds a part with no stock link, so the expected bodies carry a null inventory_id for it. The
// key is made from the description alone: two parts described alike would get the same key, and an
// empty description gives just "k-".
JobPart handPart(const QString& description, double quantity, double unitCost)
{
    JobPart p;
    p.key = QStringLiteral("k-") + description;
    p.description = description;
    p.quantity = quantity;
    p.unit_cost = unitCost;
    return p;
}

// Fields that are not passed keep the defaults of Job, and an omitted category stays unset, not
// empty. Cases that need vehicles, notes or a sort order set them on the returned record.
Job job(qint64 id, const QString& name, double hours = 0, QList<JobPart> parts = {},
        std::optional<QString> category = std::nullopt)
{
    Job j;
    j.id = id;
    j.name = name;
    j.labor_hours = hours;
    j.parts = std::move(parts);
    j.category = category;
    return j;
}

// One change request as it reached the stub. The body is an empty object when the request carried
// no JSON object, since the parse result is converted without a check.
struct Call {
    QByteArray method;
    QString path;
    QJsonObject body;
};

// Keeps jobs and the rate the way the server does: new jobs numbered from 100, answers the
// stored record. From call `refuseFrom` on (1-based), every change fails with a message.
struct JobServer {
    // Routes are set up before listening starts, so no request can arrive ahead of its handler.
    // The handlers capture this, so the object must stay where it was built; Rig holds it as a
    // direct member and is never moved.
    JobServer()
    {
        // Reads are not noted in calls. Only changes count towards refuseFrom, so a background
        // load cannot shift which request is refused.
        server.route(QStringLiteral("/jobs"), QHttpServerRequest::Method::Get, [this] {
            QJsonArray list;
            for (const QJsonObject& j : std::as_const(jobs))
                list.append(j);
            return QHttpServerResponse(list);
        });
        // The rate goes out as a JSON number here, while the PUT route below answers it as text.
        // The client has to read both forms.
        server.route(QStringLiteral("/shop-settings"), QHttpServerRequest::Method::Get,
                     [this] { return QHttpServerResponse(QJsonObject{{"labor_rate", rate}}); });
        server.route(QStringLiteral("/shop-settings"), QHttpServerRequest::Method::Put,
                     [this](const QHttpServerRequest& request) {
                         if (refused("PUT", request))
                             return refusal();
                         // refused() has just appended this request, so the last call is the one
                         // being answered. A missing or non-numeric labor_rate would read as 0.
                         rate = calls.last().body.value("labor_rate").toDouble();
                         return QHttpServerResponse(QJsonObject{{"labor_rate", QString::number(rate)}});
                     });
        // An id of 0 tells store() that the job is new and needs a number.
        server.route(QStringLiteral("/jobs"), QHttpServerRequest::Method::Post,
                     [this](const QHttpServerRequest& request) { return store(0, request); });
        server.route(QStringLiteral("/jobs/<arg>"), QHttpServerRequest::Method::Put,
                     [this](qint64 id, const QHttpServerRequest& request) { return store(id, request); });
        server.route(QStringLiteral("/jobs/<arg>"), QHttpServerRequest::Method::Delete,
                     [this](qint64 id, const QHttpServerRequest& request) {
                         if (refused("DELETE", request))
                             return refusal();
                         // Removing an id the map does not hold does nothing and still answers
                         // 204. The delete test depends on that, because setJobs() fills only the
                         // client's state and never this map.
                         jobs.remove(id);
                         return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
                     });
        // With no port given, the system picks a free one, so tests can run side by side. Rig
        // builds the client's server address from the returned number.
        port = server.listen(QHostAddress::LocalHost);
    }

    // Notes the call; true when it is to be refused.
    bool refused(const QByteArray& method, const QHttpServerRequest& request)
    {
        // The call is noted before the decision, so a refused request also appears in calls and
        // counts. With refuseFrom at 3 and two earlier changes, the third makes the size 3 and is
        // refused, as is every one after it.
        calls.append({method, request.url().path(), QJsonDocument::fromJson(request.body()).object()});
        return refuseFrom > 0 && calls.size() >= refuseFrom;
    }
    static QHttpServerResponse refusal()
    {
        // Every refused route gives this same text, which is why the rate and delete tests also
        // expect "Name is too long".
        return QHttpServerResponse(QJsonObject{{"error", "Name is too long"}},
                                   QHttpServerResponder::StatusCode::UnprocessableEntity);
    }

    // Shared by POST and PUT. The request body is stored as sent, with the id put in afterwards,
    // so an id inside the body would be overwritten. A PUT for an unknown id simply creates the
    // record.
    QHttpServerResponse store(qint64 id, const QHttpServerRequest& request)
    {
        if (refused(id > 0 ? "PUT" : "POST", request))
            return refusal();
        QJsonObject stored = calls.last().body;
        // Only a new job uses up a number: the first POST gets 100, the next 101, and a PUT leaves
        // the counter alone.
        stored.insert("id", id > 0 ? id : nextId++);
        jobs.insert(stored.value("id").toInteger(), stored);
        return QHttpServerResponse(stored);
    }

    QHttpServer server;
    quint16 port = 0;
    QList<Call> calls;
    // Holds only what arrived by POST or PUT. Jobs seeded through setJobs() are not here, so a GET
    // would not return them.
    QMap<qint64, QJsonObject> jobs;
    double rate = 0;
    qint64 nextId = 100;
    // At 0 nothing is refused. Tests set it between steps, and it is compared with the total
    // number of changes so far, not with those made since it was set.
    int refuseFrom = 0;
};

// A signed-in client wired to the stub server. Member order matters: fake is built first so its
// port is known, and the objects that hold references to the store, the network and the key-value
// store come last, so they are destroyed first.
struct Rig {
    explicit Rig(const QString& role = QStringLiteral("admin"))
    {
        keyValues = std::make_unique<KeyValueStore>(dir.path());
        // The endpoint is a function that reads the state, so the client can be built before the
        // server address is put into the store further down.
        api = std::make_unique<ApiClient>([this] { return ApiEndpoint{store.state().server, store.state().token}; },
                                          &network);
        api->setTimeout(5000);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
        StatePatch p;
        p.server = QStringLiteral("http://127.0.0.1:%1").arg(fake.port);
        p.user = std::optional(SessionUser{1, QStringLiteral("Ada"), role});
        store.update(p);
    }
    // Runs while all members still exist: open requests are dropped and pending cache writes are
    // finished before the store and the temporary directory go away.
    ~Rig()
    {
        api->abortAll();
        cache->flush();
    }

    // Writes straight into the client's state without a request, so calls stays empty and a test
    // can count its own changes from 1.
    void setJobs(const QList<Job>& jobs, double rate)
    {
        store.update({.jobs = RecordList<Job>(jobs), .shopSettings = ShopSettings{rate}});
    }
    AdminServices services() { return {store, *api, *loader}; }
    const AppState& state() const { return store.state(); }

    JobServer fake;
    QTemporaryDir dir;
    StateStore store;
    QNetworkAccessManager network;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
};

// The row belongs to the page's own model, not to the table's model, which a search can narrow. An
// index out of range gives an empty string.
QString cell(const JobListPage& page, int modelRow, int column)
{
    return page.model()->index(modelRow, column).data().toString();
}

// The text has to match exactly, including the single ellipsis character in "Edit…". QFAIL leaves
// only this helper, so callers check page.dialog() right afterwards to stop the test itself.
void trigger(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no menu entry ") + text));
}

} // namespace

using Parts = QList<JobPart>;

// Pure rules (body, rate parsing) are tested without a server; the other cases each build their
// own Rig, so no state passes from one to the next. A slot named with _data supplies the rows, and
// its partner runs once per row.
class TestJobs : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test, also after a failed one. The asker set in deleteAsksThenRemoves()
    // refers to that function's local variables, so it must not outlive it.
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    void jobBody_data();
    void jobBody();
    void rateEntry_data();
    void rateEntry();
    void totals_data();
    void totals();

    void savingTheRateRepricesTheList();
    void newJobWithANewCategory();
    void duplicateStoresOnlyOnSave();
    void failedSaveKeepsTheEditorOpen();
    void deleteAsksThenRemoves();
    void technicianSeesJobsReadOnly();
};

// Each row pairs a record with the complete body expected for it. The objects are compared as a
// whole, so an extra key, such as an id, fails the row just as a missing one does.
void TestJobs::jobBody_data()
{
    QTest::addColumn<Job>("record");
    QTest::addColumn<QJsonObject>("body");

    Job fresh = newJob();
    fresh.name = QStringLiteral("  Trans flush ");
    QTest::newRow("new job: name trimmed, order 0")
        << fresh
        << QJsonObject{{"name", "Trans flush"}, {"category", QJsonValue()}, {"vehicles", QJsonValue()},
                       {"notes", QJsonValue()}, {"labor_hours", 0}, {"sort_order", 0}, {"parts", QJsonArray()}};

    // Three kinds of blank text, spaces, empty and a line break, must all become null. The part's
    // empty description stays an empty string instead, and the part itself is not dropped.
    Job blanks = job(4, "Brakes", 1.5, {handPart("", 2, 3.5)}, QStringLiteral("  "));
    blanks.vehicles = QStringLiteral("");
    blanks.notes = QStringLiteral(" \n ");
    blanks.sort_order = 7;
    QTest::newRow("blank texts null, a part without description kept")
        << blanks
        << QJsonObject{{"name", "Brakes"}, {"category", QJsonValue()}, {"vehicles", QJsonValue()},
                       {"notes", QJsonValue()}, {"labor_hours", 1.5}, {"sort_order", 7},
                       {"parts", QJsonArray{QJsonObject{{"inventory_id", QJsonValue()}, {"description", ""},
                                                        {"quantity", 2}, {"unit_cost", 3.5}}}}};

    // Linking copies the unit cost and starts at quantity 1; the 40 on hand play no part.
    // Description and part number are joined by a space, giving "ATF DX-6".
    InventoryPart stock;
    stock.id = 31;
    stock.description = QStringLiteral("ATF");
    stock.part_number = QStringLiteral("DX-6");
    stock.unit_cost = 8.25;
    stock.quantity_on_hand = 40;
    InventoryPart unnumbered = stock;
    unnumbered.id = 32;
    // A part number of only spaces counts as none, so the description is "ATF" with no trailing
    // space.
    unnumbered.part_number = QStringLiteral("  ");
    QTest::newRow("linked parts: description and number, blank number left out")
        << job(5, "Fluid", 1, {linkedJobPart(stock), linkedJobPart(unnumbered)}, QStringLiteral("Fluids"))
        << QJsonObject{{"name", "Fluid"}, {"category", "Fluids"}, {"vehicles", QJsonValue()}, {"notes", QJsonValue()},
                       {"labor_hours", 1}, {"sort_order", 0},
                       {"parts", QJsonArray{QJsonObject{{"inventory_id", 31}, {"description", "ATF DX-6"},
                                                        {"quantity", 1}, {"unit_cost", 8.25}},
                                            QJsonObject{{"inventory_id", 32}, {"description", "ATF"},
                                                        {"quantity", 1}, {"unit_cost", 8.25}}}}};

    // The copy keeps category, vehicles, hours, parts and sort order 3. Only the name changes in
    // the body, and the id 9 must not show up in it.
    Job original = job(9, "Trans flush", 2, {handPart("Filter", 1, 20)}, QStringLiteral("Transmission"));
    original.sort_order = 3;
    original.vehicles = QStringLiteral("Nissan CVT 2013–2020");
    QTest::newRow("duplicate: copy of the name, the rest kept")
        << duplicateJob(original)
        << QJsonObject{{"name", "Trans flush (copy)"}, {"category", "Transmission"},
                       {"vehicles", "Nissan CVT 2013–2020"}, {"notes", QJsonValue()}, {"labor_hours", 2},
                       {"sort_order", 3},
                       {"parts", QJsonArray{QJsonObject{{"inventory_id", QJsonValue()}, {"description", "Filter"},
                                                        {"quantity", 1}, {"unit_cost", 20}}}}};
}

void TestJobs::jobBody()
{
    QFETCH(Job, record);
    QFETCH(QJsonObject, body);
    // The leading colons are needed: inside the class, the plain name would find this test method
    // and not the function under test.
    QCOMPARE(::jobBody(record), body);
}

void TestJobs::rateEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("parsed"); // NaN: not a number
    QTest::addColumn<bool>("buttonSaves");
    QTest::addColumn<bool>("enterSaves");

    // Serves only as a marker for "no number expected". The test checks it with isnan and never
    // compares a parsed value with it.
    const double none = std::nan("");
    QTest::newRow("dollar sign and decimals") << "$95.50" << 0.0 << 95.5 << true << true;
    QTest::newRow("thousands comma, blanks around") << "  1,200 " << 95.5 << 1200.0 << true << true;
    QTest::newRow("dollar sign then a blank") << "$ 80" << 0.0 << 80.0 << true << true;
    // An empty entry is a valid rate of 0, not an unreadable one. As the current rate is 95.50,
    // clearing the field is a change and the button is enabled.
    QTest::newRow("empty reads 0") << "" << 95.5 << 0.0 << true << true;
    // The button is disabled when saving would change nothing, yet Enter still sends the rate.
    QTest::newRow("equal to the rate: Enter only") << "95.5" << 95.5 << 95.5 << false << true;
    // A negative rate is read and sent on as it stands, unlike the editor's labor hours, where a
    // typed -2 becomes 0.
    QTest::newRow("negative") << "-10" << 0.0 << -10.0 << true << true;
    QTest::newRow("letters") << "95 dollars" << 0.0 << none << false << false;
    // Blanks may be dropped around the number or after the dollar sign, but not between digits, or
    // "9 5" would turn into 95.
    QTest::newRow("blank inside") << "9 5" << 0.0 << none << false << false;
    QTest::newRow("not finite") << "inf" << 0.0 << none << false << false;
}

// Checks the parser first, then the same entry typed into a bar of its own, so the text rules and
// the two ways of saving are held to one table.
void TestJobs::rateEntry()
{
    QFETCH(QString, entry);
    QFETCH(double, current);
    QFETCH(double, parsed);
    QFETCH(bool, buttonSaves);
    QFETCH(bool, enterSaves);

    const std::optional<double> read = parseLaborRate(entry);
    QCOMPARE(read.has_value(), !std::isnan(parsed));
    if (read)
        QCOMPARE(*read, parsed);

    JobRateBar bar(true);
    bar.setRate(current);
    QSignalSpy saves(&bar, &JobRateBar::saveRequested);
    // Selecting everything makes the typed keys replace the rate that setRate() put there. An
    // empty entry types no keys at all, which is why the field is then cleared explicitly.
    bar.field()->selectAll();
    QTest::keyClicks(bar.field(), entry);
    if (entry.isEmpty())
        bar.field()->clear();
    QCOMPARE(bar.saveButton()->isEnabled(), buttonSaves);
    QTest::mouseClick(bar.saveButton(), Qt::LeftButton);
    QCOMPARE(saves.size(), buttonSaves ? 1 : 0);
    QTest::keyClick(bar.field(), Qt::Key_Return);
    // Nothing is connected to the signal, so the bar's current rate does not move after the click
    // and Enter sends again. For "$95.50" that makes two signals, for an entry equal to the rate
    // one, for letters none.
    QCOMPARE(saves.size(), (buttonSaves ? 1 : 0) + (enterSaves ? 1 : 0));
    if (!saves.isEmpty())
        QCOMPARE(saves.last().first().toDouble(), parsed);
}

void TestJobs::totals_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("hours");
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<QString>("partsCell");
    QTest::addColumn<QString>("totalCell");
    QTest::addColumn<QString>("line");

    // Two gaskets at 12.50 make 25.00, and 1.5 hours at 100 make 150.00, together 175.00.
    QTest::newRow("hours at the rate plus parts")
        << 100.0 << 1.5 << Parts{handPart("Pan gasket", 2, 12.5)} << "$25.00" << "$175.00"
        << "Parts $25.00 + labor 1.5 hr × $100.00 = $150.00";
    // The part without a description still counts: 19.99 plus 3 times 1.00 is 22.99. Labor at rate
    // 0 adds nothing, whatever the hours.
    QTest::newRow("rate 0: total is the parts")
        << 0.0 << 2.0 << Parts{handPart("Filter", 1, 19.99), handPart("", 3, 1)} << "$22.99" << "$22.99"
        << "Parts $22.99 + labor 2 hr × $0.00 = $0.00";
    // Half a clip at 0.05 is 0.025, shown as $0.03. Labor is 0.3 times 95.50, or 28.65, and the
    // total shows $28.68.
    QTest::newRow("fractions to the cent")
        << 95.5 << 0.3 << Parts{handPart("Clip", 0.5, 0.05)} << "$0.03" << "$28.68"
        << "Parts $0.03 + labor 0.3 hr × $95.50 = $28.65";
}

// The list's cells and the editor's figures agree, and the yellow note shows exactly at rate 0.
void TestJobs::totals()
{
    QFETCH(double, rate);
    QFETCH(double, hours);
    QFETCH(Parts, parts);
    QFETCH(QString, partsCell);
    QFETCH(QString, totalCell);
    QFETCH(QString, line);

    Rig rig;
    rig.setJobs({job(1, "Service", hours, parts)}, rate);
    JobListPage page(rig.services());
    // Watches the model's signals and indexes for as long as it lives and reports a broken model
    // contract as a failure of this test.
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(cell(page, 0, JobPartsColumn), partsCell);
    QCOMPARE(cell(page, 0, JobTotalColumn), totalCell);

    page.openJob(rig.state().jobs.first());
    QVERIFY(page.dialog());
    QCOMPARE(page.dialog()->totalsLine()->text(), line);
    QCOMPARE(page.dialog()->totalLabel()->text(), QStringLiteral("Job total ") + totalCell);
    // The page is never shown, so plain isVisible() would be false for everything in it.
    // isVisibleTo() tells whether the note would appear once its dialog does.
    QCOMPARE(page.dialog()->rateNote()->isVisibleTo(page.dialog()), rate == 0);
    page.dialog()->reject();
}

// Three saves in a row on one page: a new rate, a cleared one and a refused one. The same spy
// serves all three, since wait() returns at the next signal after it is called.
void TestJobs::savingTheRateRepricesTheList()
{
    Rig rig;
    rig.setJobs({job(1, "Brakes", 2), job(2, "Alignment", 1)}, 0);
    JobListPage page(rig.services());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A rate of 0 shows as an empty field, not as "0.00".
    QCOMPARE(page.rateBar()->field()->text(), QString());
    QSignalSpy resets(page.model(), &QAbstractItemModel::modelReset);
    QSignalSpy saved(&page, &JobListPage::rateSaveFinished);

    QTest::keyClicks(page.rateBar()->field(), QStringLiteral("$95.50"));
    QTest::mouseClick(page.rateBar()->saveButton(), Qt::LeftButton);
    QVERIFY(saved.wait(5000));
    QCOMPARE(rig.fake.calls.size(), 1);
    QCOMPARE(rig.fake.calls.first().path, QStringLiteral("/shop-settings"));
    QCOMPARE(rig.fake.calls.first().body, (QJsonObject{{"labor_rate", 95.5}}));
    // The server's answer (a decimal text here) is the rate now.
    QCOMPARE(rig.state().shopSettings.labor_rate, 95.5);
    // The field is rewritten from the stored rate: the typed "$95.50" loses its dollar sign. It
    // now equals the rate, so the button goes back to disabled.
    QCOMPARE(page.rateBar()->field()->text(), QStringLiteral("95.50"));
    QVERIFY(!page.rateBar()->saveButton()->isEnabled());
    // Two hours at 95.50.
    QCOMPARE(cell(page, 0, JobTotalColumn), QStringLiteral("$191.00"));
    // New totals must arrive as changes to existing cells. A model reset would make attached views
    // drop their selection and current row.
    QCOMPARE(resets.size(), 0);

    // Cleared and saved with Enter: 0, and an empty field.
    page.rateBar()->field()->clear();
    QTest::keyClick(page.rateBar()->field(), Qt::Key_Return);
    QVERIFY(saved.wait(5000));
    QCOMPARE(rig.state().shopSettings.labor_rate, 0.0);
    QCOMPARE(page.rateBar()->field()->text(), QString());

    // Two changes have been noted so far, so the next one is the third and is refused. The error
    // must show while the state keeps the rate of 0.
    rig.fake.refuseFrom = 3;
    QTest::keyClicks(page.rateBar()->field(), QStringLiteral("120"));
    QTest::keyClick(page.rateBar()->field(), Qt::Key_Return);
    QVERIFY(saved.wait(5000));
    QCOMPARE(page.errorBar()->error(), QStringLiteral("Name is too long"));
    QCOMPARE(rig.state().shopSettings.labor_rate, 0.0);
}

// Goes through the editor from an empty form to the stored record, then opens it once more to see
// that the new category has joined the choices.
void TestJobs::newJobWithANewCategory()
{
    Rig rig;
    rig.setJobs({job(1, "Brakes", 1, {}, QStringLiteral(" Brakes "))}, 100);
    JobListPage page(rig.services());
    QVERIFY(page.newButton());
    QTest::mouseClick(page.newButton(), Qt::LeftButton);
    JobEditorDialog* dialog = page.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("New Job"));
    QVERIFY(!dialog->saveButton()->isEnabled());
    QCOMPARE(dialog->categoryBox()->currentText(), QStringLiteral("None"));
    QStringList options;
    for (int i = 0; i < dialog->categoryBox()->count(); ++i)
        options << dialog->categoryBox()->itemText(i);
    // "None" comes first and the entry for a new category last, with the categories in use between
    // them. The stored " Brakes " is offered without its blanks.
    QCOMPARE(options, (QStringList{"None", "Brakes", "New category…"}));

    QTest::keyClicks(dialog->nameField(), QStringLiteral(" Strut swap "));
    dialog->categoryBox()->setCurrentIndex(dialog->categoryBox()->count() - 1);
    QVERIFY(dialog->newCategoryField()->isVisibleTo(dialog));
    QTest::keyClicks(dialog->newCategoryField(), QStringLiteral("Suspension"));
    QTest::keyClicks(dialog->hoursField(), QStringLiteral("-2"));
    // A negative entry is taken as 0 hours, and the body sent later carries the 0.
    QCOMPARE(dialog->job().labor_hours, 0.0);
    // The added row stays blank on purpose: a part without a description must still be sent.
    QTest::mouseClick(dialog->addPartButton(), Qt::LeftButton);
    QCOMPARE(dialog->partRows().size(), 1);

    QSignalSpy saved(&page, &JobListPage::saveFinished);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(saved.wait(5000));
    QCOMPARE(rig.fake.calls.size(), 1);
    QCOMPARE(rig.fake.calls.first().method, QByteArray("POST"));
    const QJsonObject body = rig.fake.calls.first().body;
    QCOMPARE(body.value("name").toString(), QStringLiteral("Strut swap"));
    QCOMPARE(body.value("category").toString(), QStringLiteral("Suspension"));
    QCOMPARE(body.value("labor_hours").toDouble(), 0.0);
    QCOMPARE(body.value("parts").toArray().size(), 1);
    // Waits with retries, so the test does not rely on the dialog being gone at the moment the
    // save signal arrives.
    QTRY_VERIFY(!page.dialog());

    // Stored in local order (sort_order, then name), and the new category offered next time.
    QCOMPARE(rig.state().jobs.size(), 2);
    QCOMPARE(rig.state().jobs.at(0).name, QStringLiteral("Brakes"));
    // The id 100 is the first number the stub gives out, which shows that the server's answer was
    // stored. Both jobs have sort order 0, so "Brakes" comes before "Strut swap" by name.
    QCOMPARE(rig.state().jobs.at(1).id, 100);
    page.openJob(newJob());
    QVERIFY(page.dialog());
    // Greater than 0 covers two things: findText() gives -1 when the text is missing, and index 0
    // is "None".
    QVERIFY(page.dialog()->categoryBox()->findText(QStringLiteral("Suspension")) > 0);
    page.dialog()->reject();
}

void TestJobs::duplicateStoresOnlyOnSave()
{
    Rig rig;
    rig.setJobs({job(7, "Trans flush", 2, {handPart("Filter", 1, 20), handPart("ATF", 12, 8)})}, 100);
    JobListPage page(rig.services());
    // The caller owns the menu that rowMenu() returns, hence the smart pointer.
    std::unique_ptr<QMenu> menu(page.rowMenu(0));
    trigger(menu.get(), QStringLiteral("Duplicate"));
    JobEditorDialog* dialog = page.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("New Job"));
    QCOMPARE(dialog->nameField()->text(), QStringLiteral("Trans flush (copy)"));
    QCOMPARE(dialog->partRows().size(), 2);
    // Copied parts need keys of their own, so that a row in the copy is never taken for the
    // original's part.
    QVERIFY(dialog->job().parts.at(0).key != rig.state().jobs.first().parts.at(0).key);
    // Opening the copy neither sends a request nor adds a job to the state. Both happen only after
    // submit(), and as a POST, because the copy counts as a new job.
    QVERIFY(rig.fake.calls.isEmpty());
    QCOMPARE(rig.state().jobs.size(), 1);

    QSignalSpy saved(&page, &JobListPage::saveFinished);
    dialog->submit();
    QVERIFY(saved.wait(5000));
    QCOMPARE(rig.fake.calls.first().method, QByteArray("POST"));
    QCOMPARE(rig.state().jobs.size(), 2);
    QCOMPARE(rig.state().jobs.first().parts.size(), 2);
}

void TestJobs::failedSaveKeepsTheEditorOpen()
{
    Rig rig;
    rig.setJobs({job(7, "Trans flush", 2)}, 100);
    rig.fake.refuseFrom = 1;
    JobListPage page(rig.services());
    std::unique_ptr<QMenu> menu(page.rowMenu(0));
    trigger(menu.get(), QStringLiteral("Edit…"));
    JobEditorDialog* dialog = page.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Job"));
    dialog->nameField()->setText(QStringLiteral("Trans flush, full"));

    QSignalSpy saved(&page, &JobListPage::saveFinished);
    dialog->submit();
    // This must be checked before waiting: the answer can only arrive once the event loop runs
    // again.
    QVERIFY(!dialog->saveButton()->isEnabled()); // no second save while one is out
    QVERIFY(saved.wait(5000));
    QCOMPARE(rig.fake.calls.first().method, QByteArray("PUT"));
    QCOMPARE(rig.fake.calls.first().path, QStringLiteral("/jobs/7"));
    // The very same dialog must still be open with the typed name in it, while the state keeps the
    // old name. The edit reaches the state only when the server accepts it.
    QCOMPARE(page.dialog(), dialog);
    QCOMPARE(dialog->errorBar()->error(), QStringLiteral("Name is too long"));
    QCOMPARE(dialog->nameField()->text(), QStringLiteral("Trans flush, full"));
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(rig.state().jobs.first().name, QStringLiteral("Trans flush"));
    dialog->reject();
}

void TestJobs::deleteAsksThenRemoves()
{
    Rig rig;
    rig.setJobs({job(3, "Alignment", 1), job(4, "Brakes", 2)}, 0);
    JobListPage page(rig.services());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<ConfirmDialog::Options> asked;
    bool answer = false;
    // Both variables are captured by reference, so changing answer later changes the reply to the
    // next question without setting a new asker.
    ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& o) {
        asked << o;
        return answer;
    });
    QSignalSpy deleted(&page, &JobListPage::deleteFinished);

    // waitFor() runs an event loop until the deletion has finished, so the checks below see its
    // final result. Row 1 is "Brakes", id 4.
    QCoro::waitFor(page.deleteRow(1));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Delete Brakes?"));
    QCOMPARE(asked.first().message,
             QStringLiteral("This removes it from the job list. Work orders that already used it are not changed."));
    QVERIFY(rig.fake.calls.isEmpty());

    answer = true;
    // The declined question sent nothing, so the coming request is the first one noted and is
    // refused. The job must then stay in the list.
    rig.fake.refuseFrom = 1;
    QCoro::waitFor(page.deleteRow(1));
    QCOMPARE(page.errorBar()->error(), QStringLiteral("Name is too long"));
    QCOMPARE(rig.state().jobs.size(), 2);

    // Without this the second request would be refused too, as 2 is not below 1.
    rig.fake.refuseFrom = 0;
    QCoro::waitFor(page.deleteRow(1));
    QCOMPARE(rig.fake.calls.last().method, QByteArray("DELETE"));
    QCOMPARE(rig.fake.calls.last().path, QStringLiteral("/jobs/4"));
    QCOMPARE(rig.state().jobs.size(), 1);
    QCOMPARE(rig.state().jobs.first().id, 3);
    // A successful delete also clears the message left by the refused one.
    QCOMPARE(page.errorBar()->error(), QString());
}

void TestJobs::technicianSeesJobsReadOnly()
{
    Rig rig(QStringLiteral("technician"));
    rig.setJobs({job(1, "CVT fluid service", 1.5, {handPart("CVT fluid", 2, 12.5)})}, 100);
    JobListPage page(rig.services());
    // For this role the controls are not created at all, so the pointers are null. The rate
    // appears as text in place of the field.
    QVERIFY(!page.newButton());
    QVERIFY(!page.rateBar()->field());
    QCOMPARE(page.rateBar()->rateText()->text(), QStringLiteral("$100.00 / hr"));
    // The menu column has the highest index, so a count equal to that index means it is the one
    // left out.
    QCOMPARE(page.model()->columnCount(), int(JobMenuColumn));
    page.searchBox()->setText(QStringLiteral("gasket"));
    QCOMPARE(page.emptyState()->title(), QStringLiteral("No matches"));
    page.searchBox()->setText(QStringLiteral("cvt FLUID"));
    // Counts the rows of the table's own model, which follows the search. Upper and lower case
    // make no difference to the match.
    QCOMPARE(page.table()->model()->rowCount(), 1);

    page.openJob(rig.state().jobs.first());
    JobEditorDialog* dialog = page.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("CVT fluid service"));
    QVERIFY(!dialog->saveButton());
    QCOMPARE(dialog->closeButton()->text(), QStringLiteral("Close"));
    QVERIFY(!dialog->nameField()->isEnabled());
    QVERIFY(!dialog->hoursField()->isEnabled());
    QVERIFY(!dialog->partRows().first().quantity->isEnabled());
    QVERIFY(!dialog->partRows().first().remove);
    // Unlike the save button and the rows' remove buttons, this one exists for a technician and is
    // merely hidden, so it can be asked for its visibility.
    QVERIFY(!dialog->addPartButton()->isVisibleTo(dialog));
    QCOMPARE(dialog->totalLabel()->text(), QStringLiteral("Job total $175.00"));
    dialog->reject();
}

// Q_OBJECT in a source file needs its generated code in the same unit, so the moc file is included
// after the class.
TAVREL_WIDGET_TEST_MAIN(TestJobs)
#include "tst_jobs.moc"
