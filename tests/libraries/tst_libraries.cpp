// The shop-designed libraries: keys, automatic titles, values as typed and searched, and the
// screens against a stand-in server that keeps what it is sent the way the real one does.

#include "core/apiclient.h"
#include "core/files.h"
#include "core/kvstore.h"
#include "core/localstorecache.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/inforow.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "libraries/entryattachments.h"
#include "libraries/entryfields.h"
#include "libraries/entrypage.h"
#include "libraries/librariespage.h"
#include "libraries/libraryattachments.h"
#include "libraries/librarydialog.h"
#include "libraries/libraryentriesmodel.h"
#include "libraries/librarypage.h"
#include "libraries/libraryrules.h"
#include "records/format.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Method = QHttpServerRequest::Method;

// Lets a template travel in a QVariant, which is how QTest passes data columns to QFETCH. It
// stands at global scope, ahead of the anonymous namespace, because the macro specialises a
// template of Qt's that cannot be specialised from inside another namespace.
Q_DECLARE_METATYPE(LibraryTemplate)

namespace {

// One request as the server received it, kept so that tests can check what was sent as well as
// what came back. GET requests are logged with an empty body, and so is a change whose body is not
// a JSON object.
struct Call {
    QByteArray method;
    QString path;
    QJsonObject body;
};

// Keeps libraries, entries and attachments the way the server does: new records numbered from
// 100, answers with the stored record. `refuse` makes every change fail with that message.
struct LibraryServer {
    // The handlers capture `this` and run on the thread that owns the server, which is the test's
    // own. The plain containers therefore need no lock, but nothing is answered until the test
    // turns the event loop with a spy's wait() or a QTRY macro.
    LibraryServer()
    {
        server.route(QStringLiteral("/libraries"), Method::Post, [this](const QHttpServerRequest& r) {
            return change("POST", r, [this](QJsonObject body) {
                // One counter numbers libraries, entries and attachments alike, so an id is not
                // shared between kinds. The first library created in a test gets 100 and an entry
                // created next gets 101.
                body.insert("id", nextId++);
                body.insert("entry_count", 0);
                libraries.insert(body.value("id").toInteger(), body);
                return QHttpServerResponse(body);
            });
        });
        // The body replaces the whole stored record and is echoed back, so whatever the client
        // leaves out is gone from the answer too. The id in the path wins over one in the body.
        server.route(QStringLiteral("/libraries/<arg>"), Method::Put, [this](qint64 id, const QHttpServerRequest& r) {
            return change("PUT", r, [this, id](QJsonObject body) {
                body.insert("id", id);
                libraries.insert(id, body);
                return QHttpServerResponse(body);
            });
        });
        // Entries go with their library, while the attachment list is untouched because it is not
        // tied to a library here.
        server.route(QStringLiteral("/libraries/<arg>"), Method::Delete, [this](qint64 id, const QHttpServerRequest& r) {
            return change("DELETE", r, [this, id](QJsonObject) {
                libraries.remove(id);
                entries.remove(id);
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
            });
        });
        // An unknown library answers with an empty array, not an error. A test that fills the
        // store but not `entries` will therefore see its entries vanish once the page's own fetch
        // comes back; libraryPageSearchesEveryValue uses exactly that.
        server.route(QStringLiteral("/libraries/<arg>/entries"), Method::Get, [this](qint64 id, const QHttpServerRequest& r) {
            calls.append({"GET", r.url().path(), {}});
            QJsonArray list;
            for (const QJsonObject& e : entries.value(id))
                list.append(e);
            return QHttpServerResponse(list);
        });
        server.route(QStringLiteral("/libraries/<arg>/entries"), Method::Post, [this](qint64 id, const QHttpServerRequest& r) {
            return change("POST", r, [this, id](QJsonObject body) {
                body.insert("id", nextId++);
                body.insert("library_id", id);
                // A fixed time and name, so that the "Last updated" line can be compared word for
                // word in the restart test.
                body.insert("updated_at", "2025-03-05T15:07:00Z");
                body.insert("updated_by_name", "Ada Admin");
                entries[id].append(body);
                return QHttpServerResponse(body);
            });
        });
        // The path names the entry but not its library, so every library's list is searched and
        // the owner is written back from the map key. An id found nowhere is still answered with
        // its body but nothing is stored, so a test that reads `entries` after a PUT has to seed
        // the entry first.
        server.route(QStringLiteral("/library-entries/<arg>"), Method::Put, [this](qint64 id, const QHttpServerRequest& r) {
            return change("PUT", r, [this, id](QJsonObject body) {
                body.insert("id", id);
                for (auto it = entries.begin(); it != entries.end(); ++it) {
                    for (QJsonObject& e : *it) {
                        if (e.value("id").toInteger() == id) {
                            body.insert("library_id", it.key());
                            e = body;
                        }
                    }
                }
                return QHttpServerResponse(body);
            });
        });
        server.route(QStringLiteral("/library-entries/<arg>"), Method::Delete, [this](qint64 id, const QHttpServerRequest& r) {
            return change("DELETE", r, [this, id](QJsonObject) {
                for (QList<QJsonObject>& list : entries)
                    list.removeIf([id](const QJsonObject& e) { return e.value("id").toInteger() == id; });
                return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
            });
        });
        // The entry id is ignored and one list serves all entries, so a test that uses attachments
        // should keep to a single entry.
        server.route(QStringLiteral("/library-entries/<arg>/attachments"), Method::Get,
                     [this](qint64, const QHttpServerRequest& r) {
                         calls.append({"GET", r.url().path(), {}});
                         QJsonArray list;
                         for (const QJsonObject& a : std::as_const(attachments))
                             list.append(a);
                         return QHttpServerResponse(list);
                     });
        // The file arrives as a data address, and everything after the first comma is the content:
        // "data:application/pdf;base64,QUJD" leaves "QUJD", which decodes to "ABC". Base64 has no
        // comma of its own, so the first one is the right place to cut. The answer carries no
        // record, so the new attachment's id is learned from the list.
        server.route(QStringLiteral("/library-entries/<arg>/attachments"), Method::Post,
                     [this](qint64, const QHttpServerRequest& r) {
                         return change("POST", r, [this](QJsonObject body) {
                             const QString address = body.value("file").toString();
                             const QByteArray bytes = QByteArray::fromBase64(address.section(',', 1).toLatin1());
                             addAttachment(body.value("name").toString(), bytes);
                             return QHttpServerResponse(QJsonObject{{"ok", true}});
                         });
                     });
        // The type is the same for every file, so the client cannot learn from this answer whether
        // it holds an image. An unknown id gives an empty body.
        server.route(QStringLiteral("/library-attachments/<arg>/download"), Method::Get,
                     [this](qint64 id, const QHttpServerRequest& r) {
                         calls.append({"GET", r.url().path(), {}});
                         return QHttpServerResponse(QByteArrayLiteral("application/octet-stream"), files.value(id));
                     });
        server.route(QStringLiteral("/library-attachments/<arg>"), Method::Delete,
                     [this](qint64 id, const QHttpServerRequest& r) {
                         return change("DELETE", r, [this, id](QJsonObject) {
                             attachments.removeIf([id](const QJsonObject& a) { return a.value("id").toInteger() == id; });
                             return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
                         });
                     });
        // No port is asked for, so the system picks a free one and test runs side by side do not
        // collide. A failed listen leaves 0 here, which init() checks.
        port = server.listen(QHostAddress::LocalHost);
    }

    // Every change passes through here. The request is logged before `refuse` is looked at, so a
    // refused one still shows up in changes() and its body can be inspected. `apply` is skipped on
    // refusal, which leaves the stored records as they were.
    QHttpServerResponse change(const QByteArray& method, const QHttpServerRequest& request,
                               const std::function<QHttpServerResponse(QJsonObject)>& apply)
    {
        const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
        calls.append({method, request.url().path(), body});
        if (!refuse.isEmpty())
            return QHttpServerResponse(QJsonObject{{"error", refuse}}, QHttpServerResponder::StatusCode::UnprocessableEntity);
        return apply(body);
    }

    // Used both by the upload route and by tests that want files in place before a page opens;
    // called directly, it leaves no entry in `calls`. The type comes from the name alone:
    // "broken.jpg" is listed as an image whatever its bytes are, and a .png is listed as
    // image/jpeg. The endings are compared with case, so "X.JPEG" counts as a document.
    qint64 addAttachment(const QString& name, const QByteArray& bytes)
    {
        const qint64 id = nextId++;
        const bool image = name.endsWith(".jpg") || name.endsWith(".png");
        attachments.append(QJsonObject{{"id", id},
                                       {"original_name", name},
                                       {"mime_type", image ? "image/jpeg" : "application/pdf"},
                                       {"size_bytes", bytes.size()}});
        files.insert(id, bytes);
        return id;
    }

    // Leaves out the GETs, since pages load lists on their own and would shift the positions tests
    // count on. The order is that of arrival, so first(), last() and [1] refer to the changes made
    // since init() built this server.
    QList<Call> changes() const
    {
        QList<Call> out;
        for (const Call& c : calls) {
            if (c.method != "GET")
                out << c;
        }
        return out;
    }

    QHttpServer server;
    quint16 port = 0;
    QList<Call> calls;
    QMap<qint64, QJsonObject> libraries;
    QMap<qint64, QList<QJsonObject>> entries;
    QList<QJsonObject> attachments;
    QHash<qint64, QByteArray> files;
    qint64 nextId = 100;
    // Empty means changes are accepted. Tests set it and clear it between two saves to see a
    // failure followed by a success on the same page.
    QString refuse;
};

// The screens' dependencies without a window, kept in `folder` so a second rig on the same
// folder is the client started again.
struct Rig {
    // The order follows the references: the loader takes the client and the cache writer, and the
    // cache writer takes the key-value store. The client is given a function for its endpoint
    // instead of a fixed address, so the server address put into the store at the end of this
    // constructor still reaches it.
    explicit Rig(quint16 port, const QString& folder, const QString& role = QStringLiteral("admin"))
    {
        keyValues = std::make_unique<KeyValueStore>(folder);
        api = std::make_unique<ApiClient>([this] { return ApiEndpoint{store.state().server, store.state().token}; },
                                          &network);
        api->setTimeout(5000);
        cache = std::make_unique<CacheWriter>(store, *keyValues);
        loader = std::make_unique<DataLoader>(store, *api, *cache);
        StatePatch p;
        p.server = QStringLiteral("http://127.0.0.1:%1").arg(port);
        p.user = std::optional(SessionUser{1, QStringLiteral("Ada Admin"), role});
        store.update(p);
    }
    // Requests still under way are dropped first, so that no late answer is in play while the
    // cache is flushed. The flush puts pending state into the folder, and a second rig on that
    // folder depends on it.
    ~Rig()
    {
        api->abortAll();
        cache->flush();
    }

    // Hands out references into this rig, so it has to outlive each page or dialog built from
    // them. The tests get this by declaring the rig first in its scope.
    LibraryServices services() { return {store, *api, *loader, nullptr, &navigation}; }
    const AppState& state() const { return store.state(); }

    // Members are destroyed from the bottom up: the loader, then the cache writer, the client and
    // the key-value store, and last the navigation, network manager and store they use. Moving a
    // declaration can leave one of them holding a dead reference.
    StateStore store;
    QNetworkAccessManager network;
    Navigation navigation;
    std::unique_ptr<KeyValueStore> keyValues;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<CacheWriter> cache;
    std::unique_ptr<DataLoader> loader;
};

// An empty key stands for a field that has not been saved yet; assignKeys() gives it one. The uid
// is local to the client and is not part of what libraryBody() sends.
TemplateField field(const QString& key, const QString& label, const QString& type = QStringLiteral("text"),
                    std::optional<QString> unit = std::nullopt)
{
    return TemplateField{.uid = localUid(), .key = key, .label = label, .type = type, .unit = unit};
}

// The kind decides how the section's values are filed: "fields" is an object of values by field
// key, "table" an array of such objects, one for each row.
TemplateSection section(const QString& key, const QString& title, QList<TemplateField> fields,
                        const QString& kind = QStringLiteral("fields"))
{
    return TemplateSection{.uid = localUid(), .key = key, .title = title, .kind = kind, .fields = std::move(fields)};
}

// A unit library: identification (make, model, engine size in L, drive, notes) and a torque table.
LibraryTemplate unitTemplate(QStringList titleFields = {})
{
    // Tests reach into this template by position, for example sections[0].fields[2] for the engine
    // and fields[3] for the drive, and expect Make in the first column after the title. Append new
    // fields at the end of a section instead of inserting them.
    LibraryTemplate t;
    t.sections = {
        section("identification", "Identification",
                {field("make", "Make"), field("model", "Model"), field("engine", "Engine", "number", "L"),
                 field("drive", "Drive"), field("notes", "Notes", "longtext"), field("awd", "AWD", "bool")}),
        section("torque", "Torque specs", {field("bolt", "Bolt"), field("value", "Value", "number", "ft-lb")}, "table"),
    };
    // Left empty, the template names no title fields and automaticTitle() falls back to its own
    // choice.
    t.title_fields = std::move(titleFields);
    return t;
}

// Id 0 stands for a library not saved yet. Passing {} for the template gives one with no sections,
// which is enough where only the name and order matter.
Library library(qint64 id, const QString& name, LibraryTemplate t = unitTemplate(), double sortOrder = 0)
{
    Library l;
    l.id = id;
    l.name = name;
    l.description = QStringLiteral("Units we rebuild");
    l.sort_order = sortOrder;
    l.template_ = std::move(t);
    return l;
}

// Subtitle, attachment count and update details keep their defaults; a test that needs them sets
// them on the result.
LibraryEntry entry(qint64 id, qint64 libraryId, const QString& title, QJsonObject data = {})
{
    LibraryEntry e;
    e.id = id;
    e.library_id = libraryId;
    e.title = title;
    e.data = std::move(data);
    return e;
}

// Entry data is filed by section key and then by field key, so {"make": "Ford"} becomes
// {"identification": {"make": "Ford"}}. It fits only templates with a section under that key.
QJsonObject ident(const QJsonObject& values)
{
    return QJsonObject{{"identification", values}};
}

// Flattens a template into one list that can be compared at once. A section "sizes" with fields
// "size" and "size_x" gives "sizes", "sizes.size", "sizes.size_x", so both the keys and their
// order are checked.
QStringList keysOf(const LibraryTemplate& t)
{
    QStringList out;
    for (const TemplateSection& s : t.sections) {
        out << s.key;
        for (const TemplateField& f : s.fields)
            out << s.key + '.' + f.key;
    }
    return out;
}

// The visible line edits of a widget with that placeholder, top to bottom.
QList<QLineEdit*> edits(QWidget* root, const QString& placeholder)
{
    QList<QLineEdit*> out;
    for (QLineEdit* e : root->findChildren<QLineEdit*>()) {
        // isVisibleTo() asks whether the edit would show if `root` were shown. The tests never
        // show their dialogs, so isVisible() would be false for every edit. Edits hidden inside
        // the dialog, such as a unit box that does not apply, are still left out.
        if (e->placeholderText() == placeholder && e->isVisibleTo(root))
            out << e;
    }
    return out;
}

void settle()
{
    // Deletions asked for with deleteLater() are not carried out by processEvents(), so they are
    // delivered explicitly. Without this, edits() and findChild() could return a widget that has
    // already been replaced and is only waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Random pixels at quality 100 hardly compress, which makes a JPEG of several megabytes from
// modest dimensions. The bytes differ from run to run, so compare only the size and format of what
// comes of it. The alpha byte is set to 0xFF because RGB32 expects it so.
QByteArray noisyJpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random->generate() | 0xFF000000u;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return out;
}

// Returns an empty path if the file cannot be opened. The content is flushed when `file` goes out
// of scope on return, and the file lives as long as `dir` does.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

} // namespace

using Values = QJsonObject;

// QTest runs init() and cleanup() around every row of every data-driven test, so each row has its
// own server and folder and nothing carries over. Several slots bear the name of the free function
// they test, which is why the calls inside them are written with a leading `::`.
class TestLibraries : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keyFromLabel_data();
    void keyFromLabel();
    void assignKeys_data();
    void assignKeys();
    void automaticTitle_data();
    void automaticTitle();
    void valueFromInput_data();
    void valueFromInput();
    void valueShown_data();
    void valueShown();
    void search_data();
    void search();
    void listColumns_data();
    void listColumns();
    void parseChoices_data();
    void parseChoices();
    void bodiesSendOnlyWhatTheServerKeeps();
    void titleFieldChoicesNumberThePickedOnes();
    void librariesSortAndCountLocalEntriesFirst();

    void designedAndFilledLibraryReadsAfterARestart();
    void failedLibrarySaveKeepsTheDialogAndGivesNoKeys();
    void automaticTitleFollowsUntilTypedOver();
    void emptyTitleIsRefusedBeforeSending();
    void editingAnEntrySavesFailsOrCancels();
    void renamedFieldKeepsItsValues();
    void viewingShowsValuesLinksAndShowMore();
    void libraryPageSearchesEveryValue();
    void deletingTheLibraryAsksThenGoesBack();
    void onlyAnAdministratorWrites();
    void uploadsInOrderShrinkPhotosAndStopAtTheSizeLimit();
    void attachmentsLoadWithThumbnailsAndOpenSaveDelete();

private:
    std::unique_ptr<LibraryServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLibraries::init()
{
    m_server = std::make_unique<LibraryServer>();
    // A failed check in init() keeps the test function from running, so a server that could not
    // listen is reported here and not as a string of timeouts.
    QVERIFY(m_server->port);
    m_dir = std::make_unique<QTemporaryDir>();
}

// Runs also after a test that stopped at a failed check. The two hooks are static and the tests
// give them lambdas that capture local variables by reference, so one left in place would reach
// into a finished function during the next test.
void TestLibraries::cleanup()
{
    ConfirmDialog::setAskerForTests({});
    EntryAttachmentsPanel::setChooserForTests({});
    m_server.reset();
    m_dir.reset();
}

// The label is lower-cased, each run of characters that cannot be in a key becomes one underscore,
// and none is kept at the ends. In "Torque (ft-lb)" the blank and bracket together give one
// underscore, the hyphen another, and the closing bracket nothing. "Ö" is not in a-z and stands at
// the start, so it leaves no trace.
void TestLibraries::keyFromLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("key");
    QTest::newRow("punctuation runs") << "Torque (ft-lb)" << "torque_ft_lb";
    QTest::newRow("blanks around") << "  Fluid Type  " << "fluid_type";
    QTest::newRow("only punctuation") << "—?!" << "";
    QTest::newRow("letters outside a-z") << "Ölwechsel km" << "lwechsel_km";
    QTest::newRow("cut to 60") << QString(70, 'a') << QString(60, 'a');
}

void TestLibraries::keyFromLabel()
{
    QFETCH(QString, label);
    QFETCH(QString, key);
    QCOMPARE(::keyFromLabel(label), key);
}

void TestLibraries::assignKeys_data()
{
    QTest::addColumn<LibraryTemplate>("before");
    QTest::addColumn<QStringList>("keys");

    LibraryTemplate sameLabels;
    sameLabels.sections = {section("", "Sizes", {field("", "Size"), field("", "Size")})};
    QTest::newRow("same label twice") << sameLabels << QStringList{"sizes", "sizes.size", "sizes.size_x"};

    LibraryTemplate sameTitle;
    sameTitle.sections = {section("identification", "Identification", {}), section("", "Identification", {})};
    QTest::newRow("section title taken") << sameTitle << QStringList{"identification", "identification_x"};

    LibraryTemplate unnamed;
    unnamed.sections = {section("", "Specs", {}),
                        section("", "???", {field("", "A"), field("", "B"), field("", "()")})};
    QTest::newRow("no key from the label")
        << unnamed << QStringList{"specs", "section_2", "section_2.a", "section_2.b", "section_2.field_3"};

    // A renamed field keeps the key its values are filed under.
    LibraryTemplate renamed;
    // The first field keeps "make" although its label now reads "Manufacturer". The new field
    // labelled "Make" would come to the same key, finds it taken and becomes "make_x", so it
    // cannot pick up values entered under the older field.
    renamed.sections = {section("identification", "Ident", {field("make", "Manufacturer"), field("", "Make")})};
    QTest::newRow("keys once given stay")
        << renamed << QStringList{"identification", "identification.make", "identification.make_x"};
}

void TestLibraries::assignKeys()
{
    QFETCH(LibraryTemplate, before);
    QFETCH(QStringList, keys);
    const LibraryTemplate after = ::assignKeys(before);
    QCOMPARE(keysOf(after), keys);
    // Giving keys twice changes nothing more.
    QCOMPARE(keysOf(::assignKeys(after)), keys);
}

// With no title fields picked, the first three filled fields of the first "fields" section are
// joined with blanks. Picked fields are used in the order picked and without a limit. Values shown
// with a unit follow the same joining as in valueShown_data().
void TestLibraries::automaticTitle_data()
{
    QTest::addColumn<LibraryTemplate>("tmpl");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("title");

    // The engine as typed text, so the title shows it as written.
    const auto engineAsText = [](QStringList titleFields = {}) {
        // Field 2 is the engine. Its unit is taken off along with the number type, because the
        // typed value "3.0L" already carries its own L.
        LibraryTemplate t = unitTemplate(std::move(titleFields));
        t.sections[0].fields[2].type = QStringLiteral("text");
        t.sections[0].fields[2].unit = std::nullopt;
        return t;
    };
    const Values ranger{{"make", "Ford"}, {"model", "Ranger"}, {"engine", "3.0L"}, {"drive", "V6"}};
    QTest::newRow("first three filled") << engineAsText() << ranger << "Ford Ranger 3.0L";
    // The limit of three counts filled fields, not positions. With Make empty, the drive moves up
    // into third place and the title ends in "V6".
    Values noMake = ranger;
    noMake.remove("make");
    QTest::newRow("empty ones skipped") << engineAsText() << noMake << "Ranger 3.0L V6";
    QTest::newRow("short unit joins") << unitTemplate({"identification.engine"}) << Values{{"engine", 5}} << "5L";

    LibraryTemplate fluids = unitTemplate({"identification.engine"});
    // "L" joins the number directly while "ft-lb" is set off by a blank, so the same 5 reads "5L"
    // in the row above and "5 ft-lb" here.
    fluids.sections[0].fields[2].unit = QStringLiteral("ft-lb");
    QTest::newRow("long unit after a blank") << fluids << Values{{"engine", 5}} << "5 ft-lb";

    QTest::newRow("yes / no never in the title")
        << unitTemplate({"identification.awd", "identification.make"}) << Values{{"awd", true}, {"make", "Ford"}}
        << "Ford";
    // The first line is taken and its surrounding blanks dropped, so a long note cannot bring a
    // line break into the title.
    QTest::newRow("long text gives its first line")
        << unitTemplate({"identification.notes"}) << Values{{"notes", "  Rebuilt twice\nsecond line"}}
        << "Rebuilt twice";
    QTest::newRow("picked order, no limit of three")
        << engineAsText({"identification.drive", "identification.model", "identification.make", "identification.engine"})
        << ranger << "V6 Ranger Ford 3.0L";
    // Picked fields that no longer resolve fall back to every field of the first section.
    QTest::newRow("stale picks use all fields")
        << engineAsText({"identification.gone", "torque.bolt"}) << ranger << "Ford Ranger 3.0L V6";

    // A table holds many rows and no single value to name the entry by, so a template with tables
    // alone gives an empty title.
    LibraryTemplate tablesOnly;
    tablesOnly.sections = {section("torque", "Torque", {field("bolt", "Bolt")}, "table")};
    QTest::newRow("no fields section") << tablesOnly << Values{} << "";
}

void TestLibraries::automaticTitle()
{
    QFETCH(LibraryTemplate, tmpl);
    QFETCH(Values, values);
    QFETCH(QString, title);
    QCOMPARE(::automaticTitle(tmpl, ident(values)), title);
}

// Clearing a number, choice or date stores null outside a table, but a cleared table cell stays an
// empty string, as does plain text. A number that does not parse is kept as typed, so "1/2" is not
// lost, while " 4.6 " is trimmed and becomes 4.6. QJsonValue tells null from "", so mixing the two
// up fails the comparison.
void TestLibraries::valueFromInput_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inTable");
    QTest::addColumn<QJsonValue>("stored");

    QTest::newRow("number") << "number" << "12.5" << false << QJsonValue(12.5);
    QTest::newRow("number as text") << "number" << "1/2" << false << QJsonValue("1/2");
    QTest::newRow("number cleared") << "number" << "" << false << QJsonValue(QJsonValue::Null);
    QTest::newRow("number cell cleared") << "number" << "" << true << QJsonValue("");
    QTest::newRow("number cell") << "number" << " 4.6 " << true << QJsonValue(4.6);
    QTest::newRow("choice none") << "select" << "" << false << QJsonValue(QJsonValue::Null);
    QTest::newRow("date cleared") << "date" << "" << false << QJsonValue(QJsonValue::Null);
    QTest::newRow("date") << "date" << "2024-03-05" << false << QJsonValue("2024-03-05");
    QTest::newRow("date cell as typed") << "date" << "" << true << QJsonValue("");
    QTest::newRow("text kept empty") << "text" << "" << false << QJsonValue("");
    QTest::newRow("link as typed") << "link" << "ford.com" << false << QJsonValue("ford.com");
}

void TestLibraries::valueFromInput()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(bool, inTable);
    QFETCH(QJsonValue, stored);
    QCOMPARE(::valueFromInput(type, typed, inTable), stored);
}

// Null shows as nothing and a boolean as a word. Whole numbers have no decimals, and 0.1 shows
// without the tail of its binary form. A unit of blanks counts as none. Text that was kept because
// it is not a number still gets its unit, so "1/2" with "in" reads "1/2in".
void TestLibraries::valueShown_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shown");

    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "" << "";
    QTest::newRow("yes") << QJsonValue(true) << "" << "Yes";
    QTest::newRow("no") << QJsonValue(false) << "" << "No";
    QTest::newRow("whole number") << QJsonValue(5) << "qt" << "5qt";
    QTest::newRow("fraction") << QJsonValue(12.5) << "ft-lb" << "12.5 ft-lb";
    QTest::newRow("blank unit") << QJsonValue(0.1) << "  " << "0.1";
    QTest::newRow("typed text") << QJsonValue("1/2") << "in" << "1/2in";
}

void TestLibraries::valueShown()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, unit);
    QFETCH(QString, shown);
    QCOMPARE(withUnit(valueText(value), unit), shown);
}

// The query is split into words and each has to occur somewhere in the entry, though not all in
// one place. "ford 4.6" matches because "ford" is in the title and "4.6" in a table cell; "ford
// 5.0" fails on its second word alone.
void TestLibraries::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");

    QTest::newRow("title and table cell") << "ford 4.6" << true;
    QTest::newRow("any case") << "FORD" << true;
    QTest::newRow("subtitle") << "mustang" << true;
    QTest::newRow("yes / no as words") << "yes" << true;
    QTest::newRow("deep number") << "65" << true;
    QTest::newRow("one word missing") << "ford 5.0" << false;
    QTest::newRow("not the keys") << "identification" << false;
}

void TestLibraries::search()
{
    QFETCH(QString, query);
    QFETCH(bool, matches);
    // Puts a value at each depth the search must reach: the title, a yes / no field, and text and
    // a number within a table row. The key "identification" is present as well, to show that keys
    // do not count as content.
    LibraryEntry e = entry(1, 1, "Ford 4R70W",
                           QJsonObject{{"identification", QJsonObject{{"awd", true}}},
                                       {"torque", QJsonArray{QJsonObject{{"bolt", "4.6 pan"}, {"value", 65}}}}});
    e.subtitle = QStringLiteral("Mustang");
    QCOMPARE(matchesSearch(entrySearchText(e), query), matches);
}

// The labels are those between the fixed columns. Long text and table columns are passed over, and
// up to three of the remaining fields are taken, so the unit template stops at Engine and never
// reaches Drive.
void TestLibraries::listColumns_data()
{
    QTest::addColumn<LibraryTemplate>("tmpl");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("first three, no long text") << unitTemplate() << QStringList{"Make", "Model", "Engine"};
    LibraryTemplate tablesOnly;
    tablesOnly.sections = {section("torque", "Torque", {field("bolt", "Bolt")}, "table")};
    QTest::newRow("tables only") << tablesOnly << QStringList{};
    // The leading table does not end the search for columns. The second section is reached, its
    // long-text Notes is skipped, and Code becomes the one column.
    LibraryTemplate tableFirst;
    tableFirst.sections = {section("torque", "Torque", {field("bolt", "Bolt")}, "table"),
                           section("ident", "Ident", {field("notes", "Notes", "longtext"), field("code", "Code")})};
    QTest::newRow("fields from a later section") << tableFirst << QStringList{"Code"};
}

void TestLibraries::listColumns()
{
    QFETCH(LibraryTemplate, tmpl);
    QFETCH(QStringList, labels);
    LibraryEntriesModel model(tmpl);
    // Checks that row and column counts, indexes and parents agree with one another, and fails the
    // test if they do not, even where nothing below compares them.
    QAbstractItemModelTester tester(&model);
    QStringList shown;
    for (int c = 0; c < model.columnCount(); ++c)
        shown << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(shown, (QStringList{"Title"} + labels + QStringList{"Files", "Updated"}));
}

// Pieces are cut at commas, trimmed, and dropped when nothing is left, so a comma typed at the end
// does not add an empty choice. A blank inside a piece stays, as in "Dexron VI".
void TestLibraries::parseChoices_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("choices");
    QTest::newRow("three") << "Red, Green, Blue" << QStringList{"Red", "Green", "Blue"};
    QTest::newRow("trailing comma") << "Red, Green," << QStringList{"Red", "Green"};
    QTest::newRow("empty pieces") << " , ,Dexron VI ,," << QStringList{"Dexron VI"};
}

void TestLibraries::parseChoices()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, choices);
    QCOMPARE(::parseChoices(typed), choices);
}

void TestLibraries::bodiesSendOnlyWhatTheServerKeeps()
{
    Library l = library(0, "Units");
    l.description = QStringLiteral("   ");
    // Sets up the leftovers that editing can produce: a unit of blanks, a real choice list on
    // field 1, and on field 3 a choice list that stayed behind although the field is plain text.
    // Only the list of the "select" field may be sent.
    l.template_.sections[0].fields[0].unit = QStringLiteral(" ");
    l.template_.sections[0].fields[1].type = QStringLiteral("select");
    l.template_.sections[0].fields[1].options = {"A", "B"};
    l.template_.sections[0].fields[3].options = {"left over"};
    const QJsonObject body = libraryBody(l);
    QVERIFY(body.value("description").isNull());
    const QJsonArray fields = body["template"]["sections"][0]["fields"].toArray();
    QVERIFY(!fields[0].toObject().contains("unit"));
    QCOMPARE(fields[1]["options"].toArray(), (QJsonArray{"A", "B"}));
    QVERIFY(!fields[3].toObject().contains("options"));
    QCOMPARE(fields[2]["unit"].toString(), QStringLiteral("L"));
    // Searches the whole text of the body, so it covers sections and fields at once. It also
    // matches inside words: a label such as "Fluid" added to this template would trip it.
    QVERIFY(!QJsonDocument(body).toJson().contains("uid"));

    // Values of fields the template dropped travel with the entry.
    const LibraryEntry e = entry(7, 1, "x", QJsonObject{{"gone", QJsonObject{{"old", 1}}}});
    // The title is passed separately from the entry and is trimmed on the way out. A subtitle that
    // was never set is sent as null, not as an empty string.
    const QJsonObject sent = entryBody(e, "  Ford  ");
    QCOMPARE(sent.value("title").toString(), QStringLiteral("Ford"));
    QVERIFY(sent.value("subtitle").isNull());
    QCOMPARE(sent.value("data").toObject(), e.data);
}

void TestLibraries::titleFieldChoicesNumberThePickedOnes()
{
    // Model is picked before Make, the reverse of their order in the template. That separates the
    // two orders: the choices are listed as the template has them, while the number in front gives
    // the place in the title, so Make comes first in the list but reads "2.".
    LibraryTemplate t = unitTemplate({"identification.model", "identification.make"});
    t.sections[0].fields.append(field("", "Unsaved"));
    const QList<TitleFieldChoice> choices = titleFieldChoices(t);
    QStringList labels;
    for (const TitleFieldChoice& c : choices)
        labels << c.label;
    // Table columns and fields without a key are not offered.
    QCOMPARE(labels, (QStringList{"2. Identification → Make", "1. Identification → Model", "Identification → Engine",
                                  "Identification → Drive", "Identification → Notes", "Identification → AWD"}));
}

// Sort order decides first and the name, ignoring case, breaks ties. "brakes" and "Wiring" share
// 1, and a comparison with case would put the capital W first. "torque" has 2 and comes last
// whatever its name.
void TestLibraries::librariesSortAndCountLocalEntriesFirst()
{
    const QList<Library> sorted =
        sortedLibraries({library(1, "torque", {}, 2), library(2, "Wiring", {}, 1), library(3, "brakes", {}, 1)});
    QCOMPARE(sorted[0].id, 3);
    QCOMPARE(sorted[1].id, 2);
    QCOMPARE(sorted[2].id, 1);

    Library l = library(1, "Units");
    l.entry_count = 12;
    // With no entries held the server's count of 12 is used. Once a list is held its size wins,
    // even though it is smaller, because the stored count does not follow entries added or removed
    // locally.
    QCOMPARE(libraryEntryCount(l, nullptr), 12);
    const QList<LibraryEntry> held{entry(1, 1, "a"), entry(2, 1, "b")};
    QCOMPARE(libraryEntryCount(l, &held), 2);
}

// An administrator designs a library, fills in an entry, and after a restart both read from the
// cache without the server.
void TestLibraries::designedAndFilledLibraryReadsAfterARestart()
{
    qint64 libraryId = 0;
    qint64 entryId = 0;
    {
        // The inner block ends the first client's life. The pages go before the rig, and the rig's
        // destructor flushes the cache that the second half reads.
        Rig rig(m_server->port, m_dir->path());
        LibrariesPage libraries(rig.services());
        QVERIFY(libraries.emptyState()->isVisibleTo(&libraries));
        libraries.openNewLibrary();
        LibraryDialog* dialog = libraries.dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New Library"));
        QVERIFY(!dialog->saveButton()->isEnabled());
        QTest::keyClicks(dialog->nameField(), "Transmissions");
        QVERIFY(dialog->saveButton()->isEnabled());

        dialog->addField(0);
        dialog->addField(0);
        dialog->addField(0);
        dialog->setFieldType(0, 2, "number");
        // Adding fields and changing a type may replace widgets, so pending deletions are carried
        // out before the edits are looked up by position.
        settle();
        QList<QLineEdit*> labels = edits(dialog, "Field name");
        QCOMPARE(labels.size(), 3);
        QTest::keyClicks(labels[0], "Make");
        QTest::keyClicks(labels[1], "Model");
        QTest::keyClicks(labels[2], "Fluid (qt)");
        QTest::keyClicks(edits(dialog, "Unit").value(0), "qt");
        dialog->addSection();
        dialog->setSectionKind(1, "table");
        dialog->addField(1);
        settle();
        QCOMPARE(edits(dialog, "Column name").size(), 1);
        QTest::keyClicks(edits(dialog, "Column name")[0], "Bolt");
        // Typed after the title the new section already has, without selecting it first. The two
        // together give the key "new_section_specs" that is checked below.
        QTest::keyClicks(edits(dialog, "Section title")[1], " specs");

        // The spy has to exist before save() so that it cannot miss the signal. Waiting on it
        // turns the event loop, and that is also what lets the server in this same thread answer.
        QSignalSpy saved(dialog, &LibraryDialog::saveFinished);
        dialog->save();
        QVERIFY(saved.wait(5000));
        QCOMPARE(saved.first().first().toBool(), true);
        // The dialog was never asked for keys; they are given on saving. "Fluid (qt)" becomes
        // "fluid_qt", and from here on values are filed under that.
        const QJsonObject sent = m_server->changes().first().body;
        QCOMPARE(sent["template"]["sections"][0]["fields"][2]["key"].toString(), QStringLiteral("fluid_qt"));
        QCOMPARE(sent["template"]["sections"][1]["key"].toString(), QStringLiteral("new_section_specs"));
        QCOMPARE(rig.state().libraries.size(), 1);
        libraryId = rig.state().libraries.first().id;
        QCOMPARE(rig.navigation.top(), std::optional(Route::library(libraryId)));
        QCOMPARE(libraries.cards().size(), 1);
        QCOMPARE(libraries.cards().first()->countText(), QStringLiteral("0 entries"));

        // Entry id 0 asks for a blank form, which opens in editing mode straight away.
        EntryPage page(rig.services(), libraryId, 0);
        QVERIFY(page.isEditing());
        QCOMPARE(page.title(), QStringLiteral("New Entry"));
        QTest::keyClicks(qobject_cast<QLineEdit*>(page.fieldWidget("identification", "make")), "Ford");
        QTest::keyClicks(qobject_cast<QLineEdit*>(page.fieldWidget("identification", "model")), "4R70W");
        // The number field is made of several widgets, so the keys go to its focus proxy, the part
        // that takes typing. The text fields above are line edits themselves.
        QTest::keyClicks(page.fieldWidget("identification", "fluid_qt")->focusProxy(), "13.1");
        QCOMPARE(page.titleField()->text(), QStringLiteral("Ford 4R70W 13.1qt"));
        auto* table = page.sectionsHolder()->findChild<EntryTableBlock*>();
        QVERIFY(table);
        table->addRow();
        settle();
        // The table is looked up again instead of using `table`, since adding a row may have
        // rebuilt the block and left that pointer behind.
        QTest::keyClicks(page.sectionsHolder()->findChild<EntryTableBlock*>()->findChild<QLineEdit*>(), "Pan");

        // The page is built directly here, so the route of the blank form is put on the stack by
        // hand. Saving then has something to replace with the route of the new id.
        rig.navigation.push(Route::libraryEntry(libraryId, 0));
        QSignalSpy done(&page, &EntryPage::saveFinished);
        page.save();
        QVERIFY(done.wait(5000));
        const QJsonObject entryBody = m_server->changes().last().body;
        QCOMPARE(entryBody["title"].toString(), QStringLiteral("Ford 4R70W 13.1qt"));
        QCOMPARE(entryBody["data"]["identification"]["fluid_qt"].toDouble(), 13.1);
        QCOMPARE(entryBody["data"]["new_section_specs"][0]["bolt"].toString(), QStringLiteral("Pan"));
        entryId = rig.state().libraryEntries.value(libraryId).first().id;
        // The new entry's own page took the blank form's place.
        QCOMPARE(rig.navigation.stack(), (QList<Route>{Route::library(libraryId), Route::libraryEntry(libraryId, entryId)}));
        QCOMPARE(libraries.cards().first()->countText(), QStringLiteral("1 entries"));
    }

    m_server.reset(); // the restart reads the cache alone
    // Port 1 is not one this test serves, so whatever shows up below has to come from the folder.
    Rig restarted(1, m_dir->path());
    const std::optional<StoredCache> stored = readStoredCache(*restarted.keyValues);
    QVERIFY(stored);
    // Only the libraries and their entries are taken over from the cache. The signed-in user comes
    // from the rig, so editing is still allowed further down.
    StatePatch p;
    p.libraries = stored->state.libraries;
    p.libraryEntries = stored->state.libraryEntries;
    restarted.store.update(p);
    EntryPage page(restarted.services(), libraryId, entryId);
    QVERIFY(page.isShowingEntry());
    QVERIFY(!page.isEditing());
    QCOMPARE(page.title(), QStringLiteral("Ford 4R70W 13.1qt"));
    auto* fluid = page.fieldWidget("identification", "fluid_qt")->findChild<QLabel*>();
    QCOMPARE(fluid->text(), QStringLiteral("13.1qt"));
    // The date comes from the fixed time the server gave the entry. The start and the end of the
    // line are compared, and the time of day between them is left open.
    QVERIFY(page.updatedLabel()->text().startsWith("Last updated Mar 5, 2025"));
    QVERIFY(page.updatedLabel()->text().endsWith(" by Ada Admin"));
    // Saved with its automatic title, it edits with the title still following the fields.
    page.startEditing();
    QCOMPARE(page.titleNote()->text(), QStringLiteral("Filled in automatically. Type over it to use your own title."));
}

void TestLibraries::failedLibrarySaveKeepsTheDialogAndGivesNoKeys()
{
    Rig rig(m_server->port, m_dir->path());
    m_server->refuse = QStringLiteral("Name is taken");
    LibraryDialog dialog(rig.services(), newLibrary());
    dialog.nameField()->setText("Units");
    dialog.addField(0);
    QSignalSpy saved(&dialog, &LibraryDialog::saveFinished);
    dialog.save();
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.first().first().toBool(), false);
    QCOMPARE(dialog.errorBar()->error(), QStringLiteral("Name is taken"));
    // The refused request is in the log all the same. The field has no label, so the body that was
    // sent used its position and called it "field_1".
    const QJsonObject sent = m_server->changes().first().body;
    QCOMPARE(sent["template"]["sections"][0]["fields"][0]["key"].toString(), QStringLiteral("field_1"));
    // The keys went into the copy that was sent and not into the dialog's own library. If the user
    // names the field before trying again, its key then comes from that name instead of staying
    // "field_1" for good.
    QVERIFY(dialog.library().template_.sections[0].fields[0].key.isEmpty());
    QVERIFY(dialog.saveButton()->isEnabled());
    QVERIFY(rig.state().libraries.isEmpty());
}

void TestLibraries::automaticTitleFollowsUntilTypedOver()
{
    Rig rig(m_server->port, m_dir->path());
    // Only the store is filled. The page takes its template from there, so the server does not
    // need to know the library.
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units")}});
    EntryPage page(rig.services(), 1, 0);
    auto* make = qobject_cast<QLineEdit*>(page.fieldWidget("identification", "make"));
    QTest::keyClicks(make, "Ford");
    QCOMPARE(page.titleField()->text(), QStringLiteral("Ford"));
    QVERIFY(page.useAutomaticButton()->isHidden());

    page.titleField()->setFocus();
    // Selecting all makes the typing replace the automatic title. That edit is what turns the
    // following off; changes to the fields after it no longer reach the title.
    page.titleField()->selectAll();
    QTest::keyClicks(page.titleField(), "My unit");
    QVERIFY(!page.isAutomaticTitle());
    QTest::keyClicks(make, " Motor");
    QCOMPARE(page.titleField()->text(), QStringLiteral("My unit"));
    QCOMPARE(page.titleNote()->text(), QStringLiteral("Your own title. "));
    QVERIFY(!page.useAutomaticButton()->isHidden());

    // The title is worked out afresh from the fields as they are now. It becomes "Ford Motor",
    // including what was typed while the own title was in use, and not the "Ford" it showed
    // before.
    page.useAutomaticButton()->click();
    QCOMPARE(page.titleField()->text(), QStringLiteral("Ford Motor"));
    QCOMPARE(page.titleInUse(), QStringLiteral("Ford Motor"));
}

void TestLibraries::emptyTitleIsRefusedBeforeSending()
{
    Rig rig(m_server->port, m_dir->path());
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units")}});
    EntryPage page(rig.services(), 1, 0);
    QCOMPARE(page.titleNote()->text(),
             QStringLiteral("A title is required to save — fill in the identification fields or type one."));
    QSignalSpy done(&page, &EntryPage::saveFinished);
    page.save();
    // The refusal is reported before save() returns, so the signal is already counted and there is
    // nothing to wait for.
    QCOMPARE(done.size(), 1);
    QCOMPARE(page.errorBar()->error(),
             QStringLiteral("Fill in a title (or the identification fields it comes from) before saving."));
    QVERIFY(m_server->calls.isEmpty());
    QVERIFY(page.isEditing());
}

void TestLibraries::editingAnEntrySavesFailsOrCancels()
{
    Rig rig(m_server->port, m_dir->path());
    const LibraryEntry stored = entry(5, 1, "Ford", ident({{"make", "Ford"}}));
    // The entry is placed on the server as well as in the store, because the PUT handler updates
    // only entries it can find.
    m_server->entries[1] = {QJsonObject{{"id", 5}, {"library_id", 1}, {"title", "Ford"}, {"data", stored.data}}};
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units")},
                      .libraryEntries = EntriesByLibrary{{1, {stored}}}});
    EntryPage page(rig.services(), 1, 5);
    QVERIFY(!page.isEditing());
    QCOMPARE(page.title(), QStringLiteral("Ford"));

    page.editButton()->click();
    QVERIFY(page.isEditing());
    QVERIFY(page.isAutomaticTitle());
    auto* make = qobject_cast<QLineEdit*>(page.fieldWidget("identification", "make"));
    make->selectAll();
    QTest::keyClicks(make, "Lincoln");
    QCOMPARE(page.title(), QStringLiteral("Lincoln"));
    page.cancelButton()->click();
    QVERIFY(!page.isEditing());
    // Cancelling puts the whole working copy back to the stored entry, not just the title, and
    // nothing has been sent up to this point.
    QCOMPARE(page.working(), stored);
    QCOMPARE(page.title(), QStringLiteral("Ford"));

    page.startEditing();
    // The field is looked up again because viewing and editing use different widgets for it; the
    // line edit from the first round went with that round.
    make = qobject_cast<QLineEdit*>(page.fieldWidget("identification", "make"));
    make->selectAll();
    QTest::keyClicks(make, "Mercury");
    m_server->refuse = QStringLiteral("Title is too long");
    // One spy serves both saves. Each wait() returns on the next signal after it is called, so the
    // first ends with the refusal and the second with the success.
    QSignalSpy done(&page, &EntryPage::saveFinished);
    page.save();
    QVERIFY(done.wait(5000));
    QCOMPARE(page.errorBar()->error(), QStringLiteral("Title is too long"));
    QVERIFY(page.isEditing());
    // After a refusal the typed value stays in the form for another try, while the store still
    // holds the old title. The store changes only once the server has accepted.
    QCOMPARE(make->text(), QStringLiteral("Mercury"));
    QCOMPARE(rig.state().libraryEntries.value(1).first().title, QStringLiteral("Ford"));

    m_server->refuse.clear();
    page.save();
    QVERIFY(done.wait(5000));
    QCOMPARE(m_server->changes().last().method, QByteArray("PUT"));
    QCOMPARE(m_server->changes().last().path, QStringLiteral("/library-entries/5"));
    QVERIFY(!page.isEditing());
    QVERIFY(page.errorBar()->error().isEmpty());
    // The answer takes the place of the entry with the same id instead of being added beside it.
    QCOMPARE(rig.state().libraryEntries.value(1).size(), 1);
    QCOMPARE(rig.state().libraryEntries.value(1).first().title, QStringLiteral("Mercury"));
    QCOMPARE(page.title(), QStringLiteral("Mercury"));
}

// Renaming a field after its first save keeps its key, so what was filled in shows under the
// new label.
void TestLibraries::renamedFieldKeepsItsValues()
{
    Rig rig(m_server->port, m_dir->path());
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units")},
                      .libraryEntries = EntriesByLibrary{{1, {entry(5, 1, "Ford", ident({{"make", "Ford"}}))}}}});
    // The server holds the entry too, since the page fetches the list when it opens and the answer
    // replaces what the store was given.
    m_server->entries[1] = {QJsonObject{{"id", 5}, {"title", "Ford"}, {"data", ident({{"make", "Ford"}})}}};
    LibraryPage page(rig.services(), 1);
    page.openTemplate();
    LibraryDialog* dialog = page.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Units Template"));
    QLineEdit* makeLabel = edits(dialog, "Field name").first();
    makeLabel->selectAll();
    QTest::keyClicks(makeLabel, "Manufacturer");
    QSignalSpy saved(dialog, &LibraryDialog::saveFinished);
    dialog->save();
    QVERIFY(saved.wait(5000));
    QCOMPARE(m_server->changes().last().method, QByteArray("PUT"));
    const QJsonObject sent = m_server->changes().last().body;
    // Label and key part ways here: the new label is sent with the old key. The stored value is
    // under "make", so a key made from "Manufacturer" would show the column empty.
    QCOMPARE(sent["template"]["sections"][0]["fields"][0]["key"].toString(), QStringLiteral("make"));
    QCOMPARE(sent["template"]["sections"][0]["fields"][0]["label"].toString(), QStringLiteral("Manufacturer"));
    // An edit stays on the library's page.
    QVERIFY(rig.navigation.stack().isEmpty());
    // The fetched list may still be on its way, so the row count is polled. Column 0 is the title,
    // which makes column 1 the renamed field.
    QTRY_COMPARE(page.model()->rowCount(), 1);
    QCOMPARE(page.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Manufacturer"));
    QCOMPARE(page.model()->index(0, 1).data().toString(), QStringLiteral("Ford"));
}

void TestLibraries::viewingShowsValuesLinksAndShowMore()
{
    Rig rig(m_server->port, m_dir->path());
    LibraryTemplate t = unitTemplate();
    t.sections[0].fields.append(field("site", "Service bulletin", "link"));
    const QString longNote = QString(300, 'x');
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units", t)},
                      .libraryEntries = EntriesByLibrary{
                          {1, {entry(5, 1, "Ford", ident({{"make", "Ford"}, {"notes", longNote}, {"site", "ford.com/tsb"}}))}}}});
    QList<QUrl> opened;
    // setFilePlatform() returns the hooks it replaces so they can be put back. Only the one that
    // opens addresses is given, and it notes the address and reports success instead of starting a
    // browser.
    const FilePlatform previous = setFilePlatform({nullptr, [&opened](const QUrl& url) {
                                                       opened << url;
                                                       return true;
                                                   }, nullptr});
    EntryPage page(rig.services(), 1, 5);
    auto* notes = qobject_cast<EntryValueView*>(page.fieldWidget("identification", "notes"));
    QVERIFY(notes && notes->moreButton());
    QCOMPARE(notes->moreButton()->text(), QStringLiteral("Show more"));
    // Folded up, the note is held to four lines of its font, with 2 pixels to spare for rounding.
    // The 300 characters are there to go past that.
    QVERIFY(notes->label()->maximumHeight() <= notes->label()->fontMetrics().lineSpacing() * 4 + 2);
    notes->moreButton()->click();
    QCOMPARE(notes->moreButton()->text(), QStringLiteral("Show less"));

    auto* link = qobject_cast<EntryValueView*>(page.fieldWidget("identification", "site"));
    // The stored value stays as typed, "ford.com/tsb", and the scheme is added only for opening.
    // Without it the text would be a relative address.
    QCOMPARE(link->address(), QStringLiteral("https://ford.com/tsb"));
    QTest::mouseClick(link->label(), Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl("https://ford.com/tsb")});
    auto* model = qobject_cast<EntryValueView*>(page.fieldWidget("identification", "model"));
    // The entry has no model, and an empty field still takes its place with a dash under its
    // caption.
    QCOMPARE(model->label()->text(), QStringLiteral("—"));
    QCOMPARE(model->label()->caption(), QStringLiteral("Model"));
    // The hook refers to the local `opened`, so the earlier platform goes back before the function
    // ends.
    setFilePlatform(previous);
}

void TestLibraries::libraryPageSearchesEveryValue()
{
    Rig rig(m_server->port, m_dir->path());
    QList<LibraryEntry> held;
    // Even numbers are Chrysler, which gives the 1000 matches expected below. The Ford is appended
    // last, so it sits at row 2000 of the 2001, and its "4.6" is inside a table row where no
    // column shows it.
    for (int i = 1; i <= 2000; ++i)
        held << entry(i, 1, QStringLiteral("Unit %1").arg(i), ident({{"make", i % 2 ? "GM" : "Chrysler"}}));
    LibraryEntry ford = entry(3000, 1, "Ford AOD",
                              QJsonObject{{"torque", QJsonArray{QJsonObject{{"bolt", "4.6 pan"}}}}});
    ford.attachment_count = 2;
    held << ford;
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units")}, .libraryEntries = EntriesByLibrary{{1, held}}});
    // The server answers with an empty list: the page's fetch replaces what is held.
    LibraryPage page(rig.services(), 1);
    QAbstractItemModelTester tester(page.model());
    QCOMPARE(page.model()->rowCount(), 2001);
    // No files shows as an empty cell, not as "0".
    QCOMPARE(page.model()->index(0, page.model()->filesColumn()).data().toString(), QString());
    QCOMPARE(page.model()->index(2000, page.model()->filesColumn()).data().toString(), QStringLiteral("2"));

    // Both searches over 2001 entries are timed together, as someone typing would feel them. The
    // figure is printed on failure to show by how much the limit was passed.
    QElapsedTimer timer;
    timer.start();
    page.searchBox()->setText("ford 4.6");
    QCOMPARE(page.table()->proxy()->rowCount(), 1);
    page.searchBox()->setText("chrysler");
    QCOMPARE(page.table()->proxy()->rowCount(), 1000);
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));

    page.searchBox()->setText("nothing like it");
    QCOMPARE(page.emptyState()->title(), QStringLiteral("No matches"));

    // Waiting turns the event loop for the first time since the page opened, so this is where the
    // empty list arrives. The empty state then tells two cases apart: a search without matches,
    // and a library that has nothing in it.
    QTRY_COMPARE(page.model()->rowCount(), 0);
    page.searchBox()->clear();
    QCOMPARE(page.emptyState()->title(), QStringLiteral("No entries yet"));
}

void TestLibraries::deletingTheLibraryAsksThenGoesBack()
{
    Rig rig(m_server->port, m_dir->path());
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units"), library(2, "Wiring")}});
    rig.navigation.push(Route::library(1));
    LibraryPage page(rig.services(), 1);
    QList<ConfirmDialog::Options> asked;
    bool answer = false;
    // The lambda holds `answer` by reference, so setting it to true later changes what the same
    // asker returns. Each question is recorded before it is answered.
    ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& o) {
        asked << o;
        return answer;
    });
    QSignalSpy finished(&page, &LibraryPage::deleteFinished);
    page.confirmDelete();
    // Declining also reports that the deletion is finished, and does so before confirmDelete()
    // returns. The two accepted attempts have to wait for the server.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Delete the Units library?"));
    QCOMPARE(asked.first().message, QStringLiteral("Deletes every entry and file in it. This can't be undone."));
    QVERIFY(m_server->changes().isEmpty());

    m_server->refuse = QStringLiteral("Try again later");
    answer = true;
    page.confirmDelete();
    QVERIFY(finished.wait(5000));
    QCOMPARE(page.errorBar()->error(), QStringLiteral("Try again later"));
    // The library leaves the store only after the server agrees, so a refusal leaves both in place
    // and the page where it is.
    QCOMPARE(rig.state().libraries.size(), 2);

    m_server->refuse.clear();
    page.confirmDelete();
    QVERIFY(finished.wait(5000));
    QCOMPARE(m_server->changes().last().path, QStringLiteral("/libraries/1"));
    QCOMPARE(rig.state().libraries.size(), 1);
    QVERIFY(rig.navigation.stack().isEmpty());
}

void TestLibraries::onlyAnAdministratorWrites()
{
    for (const QString& role : {QStringLiteral("admin"), QStringLiteral("technician")}) {
        Rig rig(m_server->port, m_dir->path(), role);
        const bool admin = role == QLatin1String("admin");
        rig.store.update({.libraries = RecordList<Library>{library(1, "Units")},
                          .libraryEntries = EntriesByLibrary{{1, {entry(5, 1, "Ford")}}}});
        LibrariesPage libraries(rig.services());
        // isHidden() tells whether a button was hidden on purpose. The pages are never shown, so
        // isVisible() would be false for both roles and prove nothing.
        QCOMPARE(!libraries.newButton()->isHidden(), admin);
        LibraryPage page(rig.services(), 1);
        QCOMPARE(!page.newEntryButton()->isHidden(), admin);
        QCOMPARE(!page.editTemplateButton()->isHidden(), admin);
        QCOMPARE(!page.deleteButton()->isHidden(), admin);
        EntryPage entryPage(rig.services(), 1, 5);
        QCOMPARE(!entryPage.editButton()->isHidden(), admin);
        // Called directly, past the hidden button, to show that the page itself turns down a
        // technician. The add button of the attachments panel goes further: it does not exist for
        // that role.
        entryPage.startEditing();
        QCOMPARE(entryPage.isEditing(), admin);
        QCOMPARE(entryPage.attachmentsPanel()->addButton() != nullptr, admin);
    }
}

// Files go one at a time in the order chosen; a large photo is shrunk and renamed, and a file
// over the limit stops the batch with nothing after it sent.
void TestLibraries::uploadsInOrderShrinkPhotosAndStopAtTheSizeLimit()
{
    Rig rig(m_server->port, m_dir->path());
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units")},
                      .libraryEntries = EntriesByLibrary{{1, {entry(5, 1, "Ford")}}}});
    QTemporaryDir files;
    const QByteArray photo = noisyJpeg(QSize(3000, 1000));
    // Makes sure the photo really is a large file, since the bytes are random and the shrinking
    // checked below would otherwise say little.
    QVERIFY2(photo.size() > 2'000'000, qPrintable(QString::number(photo.size())));
    // 25 * 1024 * 1024 is 26,214,400 bytes, over 20 MB whether a megabyte is counted in thousands
    // or in 1024s. The small file after it is there to show that the batch stops.
    const QStringList chosen{
        writeFile(files, "manual.pdf", QByteArray(1000, 'p')),
        writeFile(files, "Pan bolts.JPEG", photo),
        writeFile(files, "scan.pdf", QByteArray(25 * 1024 * 1024, 's')),
        writeFile(files, "notes.txt", "never sent"),
    };
    EntryAttachmentsPanel::setChooserForTests([&](QWidget*) { return chosen; });
    EntryPage page(rig.services(), 1, 5);
    EntryAttachmentsPanel* panel = page.attachmentsPanel();
    // Waits for the list the page loads on opening, so that it cannot land among the uploads and
    // upset the check on the last call.
    QTRY_VERIFY(m_server->calls.size() == 1); // the first list load
    QStringList progress;
    auto* attachments = page.findChild<LibraryAttachments*>();
    connect(attachments, &LibraryAttachments::changed, this, [&] {
        // The signal can come more than once with the same text, so only a text not yet seen is
        // noted.
        if (!attachments->progress().isEmpty() && !progress.contains(attachments->progress()))
            progress << attachments->progress();
    });
    QSignalSpy finished(panel, &EntryAttachmentsPanel::uploadFinished);
    panel->addButton()->click();
    QVERIFY(finished.wait(20000));

    QStringList sent;
    for (const Call& call : m_server->changes())
        sent << call.body.value("name").toString();
    QCOMPARE(sent, (QStringList{"manual.pdf", "Pan bolts.jpg"}));
    // The third text appears although nothing was sent for that file: its size is checked when its
    // turn comes, not for the whole batch beforehand. The total stays at the four files chosen.
    QCOMPARE(progress, (QStringList{"Uploading 1 of 4…", "Uploading 2 of 4…", "Uploading 3 of 4…"}));
    QCOMPARE(panel->errorLabel()->text(), QStringLiteral("scan.pdf is over 20 MB."));
    QVERIFY(panel->progressLabel()->isHidden());

    const QJsonObject photoBody = m_server->changes()[1].body;
    QVERIFY(photoBody.value("caption").isNull());
    const QString address = photoBody.value("file").toString();
    QVERIFY(address.startsWith("data:application/octet-stream;base64,"));
    QByteArray shrunk = QByteArray::fromBase64(address.section(',', 1).toLatin1());
    QBuffer buffer(&shrunk);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // The longer side is brought from 3000 to 2400, a factor of 0.8, and the shorter follows from
    // 1000 to 800, so the proportions are kept.
    QCOMPARE(reader.size(), QSize(2400, 800));
    // A failed batch does not load the list again.
    QCOMPARE(m_server->calls.last().method, QByteArray("POST"));
}

void TestLibraries::attachmentsLoadWithThumbnailsAndOpenSaveDelete()
{
    Rig rig(m_server->port, m_dir->path());
    rig.store.update({.libraries = RecordList<Library>{library(1, "Units")},
                      .libraryEntries = EntriesByLibrary{{1, {entry(5, 1, "Ford")}}}});
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The files are on the server before the page opens, in the order the later indexes rely on: 0
    // is the picture, 1 the manual, 2 the broken image.
    const qint64 pictureId = m_server->addAttachment("diagram.png", png);
    const qint64 pdfId = m_server->addAttachment("manual.pdf", "%PDF-1.4");
    m_server->addAttachment("broken.jpg", "not an image");

    QTemporaryDir out;
    QList<QUrl> opened;
    const FilePlatform previous = setFilePlatform(
        {[&out](const SaveDialogRequest& request) { return std::optional(out.filePath("copy-" + request.proposedName)); },
         [&opened](const QUrl& url) {
             opened << url;
             return true;
         },
         [&out] { return out.path(); }});

    EntryPage page(rig.services(), 1, 5);
    EntryAttachmentsPanel* panel = page.attachmentsPanel();
    // The broken image is listed as a file like the others; failing to decode costs it only the
    // thumbnail.
    QTRY_COMPARE(panel->fileRows().size(), 3);
    // Only the image that decodes gets a thumbnail, 100 pixels high.
    QCOMPARE(panel->thumbnails().size(), 1);
    // The picture is just 20 pixels high, so thumbnails are scaled up to the common height as well
    // as down.
    QCOMPARE(panel->thumbnails().first()->height(), 100);
    QCOMPARE(panel->thumbnails().first()->toolTip(), QStringLiteral("diagram.png"));
    QVERIFY(panel->emptyLabel()->isHidden());
    QTest::mouseClick(panel->thumbnails().first(), Qt::LeftButton);
    QVERIFY(panel->viewer());
    QTest::mouseClick(panel->viewer(), Qt::LeftButton);
    // The viewer may go away through the event loop after the click, so its absence is polled for.
    QTRY_VERIFY(!panel->viewer());

    // The second argument chooses between saving and opening. With true the file goes to the
    // chosen path and nothing is opened; with false it is fetched to a local file whose address is
    // handed to the platform.
    panel->fetch(normLibraryAttachment(m_server->attachments[1]), true);
    QTRY_VERIFY(QFile::exists(out.filePath("copy-manual.pdf")));
    QVERIFY(opened.isEmpty());
    panel->fetch(normLibraryAttachment(m_server->attachments[0]), false);
    QTRY_COMPARE(opened.size(), 1);
    QVERIFY(opened.first().toLocalFile().endsWith("diagram.png"));

    QString askedTitle;
    ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& o) {
        askedTitle = o.title;
        return true;
    });
    QSignalSpy deleted(panel, &EntryAttachmentsPanel::deleteFinished);
    // The title of the question is kept to show that it names the file, and the path of the
    // request to show that the same file was deleted.
    panel->askToDelete(normLibraryAttachment(m_server->attachments[1]));
    QVERIFY(deleted.wait(5000));
    QCOMPARE(askedTitle, QStringLiteral("Delete manual.pdf?"));
    QCOMPARE(m_server->changes().last().path, QStringLiteral("/library-attachments/%1").arg(pdfId));
    // The row goes once the panel has caught up with the deletion, which can be later than the
    // signal.
    QTRY_COMPARE(panel->fileRows().size(), 2);
    Q_UNUSED(pictureId);
    setFilePlatform(previous);
}

int main(int argc, char** argv)
{
    // The moc output is included after this function because the class with Q_OBJECT is defined in
    // a .cpp file, and its generated code needs the full definition.
    return testmain::run<TestLibraries>(argc, argv);
}

#include "tst_libraries.moc"
