#include "core/cachesnapshot.h"
#include "core/defaults.h"
#include "core/localstore.h"
#include "core/localstorecache.h"
#include "core/outboxjournal.h"
#include "core/persistence.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/statestore.h"
#include "core/tokenvault.h"

#include "fakecredentialstore.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QtConcurrent>

#include <qcoro/qcorotask.h>

namespace {

const QString kToken = QStringLiteral("bearer-3f9a-secret-token");

// A state with something in every cached field.
AppState filledState()
{
    AppState s;
    WorkOrder order;
    order.id = -2;
    order.vehicle_id = 4;
    order.complaint = QStringLiteral("Slips in 3rd");
    order.parts_lines = {PartLine{.key = QStringLiteral("p1"), .description = QStringLiteral("Filter")}};
    s.workOrders = {order};
    s.myOrderIds = {-2, 17};
    s.customers = {Customer{.id = 3, .first_name = QStringLiteral("Ann"), .phone = QStringLiteral("555")}};
    s.vehicles = {Vehicle{.id = 4, .customer_id = 3, .make = QStringLiteral("Ford")}};
    s.employees = {Employee{.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("technician")}};
    s.inventory = {InventoryPart{.id = 5, .description = QStringLiteral("ATF"), .reorder_threshold = 2}};
    s.auditLog = {AuditEntry{.id = 1, .action = QStringLiteral("create")}};
    s.inspectionItems = {ChecklistItem{.id = 2, .category = QStringLiteral("Brakes"), .name = QStringLiteral("Pads")}};
    s.inspections = {{-2, Inspection{.notes = QStringLiteral("ok")}}, {17, std::nullopt}};
    s.payments = {{17, {Payment{.payment_key = QStringLiteral("k"), .amount = 12.5}}}};
    s.jobs = {Job{.id = 6, .name = QStringLiteral("Flush"), .labor_hours = 1.5}};
    s.shopSettings = {.labor_rate = 140};
    s.libraries = {Library{.id = 8, .name = QStringLiteral("Torque specs")}};
    s.libraryEntries = {{8, {LibraryEntry{.id = 1, .library_id = 8, .title = QStringLiteral("4L60E")}}}};
    s.transmissions = {Transmission{.id = 7}};
    s.shop = Shop{.id = 1, .name = QStringLiteral("Main St Transmission"), .setup_completed = false};
    s.shopLogo = QStringLiteral("data:image/png;base64,AAAA");
    s.lastRefresh = QStringLiteral("2024-05-01T10:00:00.000Z");
    s.nextTempId = -3;
    return s;
}

// Only the cached fields of a state.
AppState cachedPart(const AppState& state)
{
    AppState cached;
    applyCacheJson(cached, cacheJson(state));
    return cached;
}

OutboxEntry entry(const QString& id)
{
    return {.kind = QStringLiteral("customer"), .action = QStringLiteral("create"), .entityId = -1,
            .body = {{"first_name", "Ann"}}, .record = QJsonObject{{"id", -1}},
            .summary = QStringLiteral("New customer Ann"), .id = id,
            .createdAt = QStringLiteral("2024-05-01T10:00:00.000Z"), .lastError = std::nullopt};
}

Customer person(qint64 id, const char* name)
{
    return Customer{.id = id, .first_name = QString::fromLatin1(name)};
}

// filledState with five customers, to move, add and remove among.
AppState fiveCustomers()
{
    AppState s = filledState();
    s.customers = {person(1, "Ann"), person(2, "Bo"), person(3, "Cy"), person(4, "Di"), person(5, "Ed")};
    return s;
}

// Rows the store changed on this thread's connection since it opened.
qint64 rowsChanged(KeyValueStore& store)
{
    qint64 changes = -1;
    store.readTransaction([&changes](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT total_changes()")) && query.next())
            changes = query.value(0).toLongLong();
        return true;
    });
    return changes;
}

using StateChange = std::function<void(AppState&)>;

} // namespace

Q_DECLARE_METATYPE(StateChange)

class TestLocalStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalStore> m_store;
    std::shared_ptr<FakeCredentials> m_credentials;
    std::unique_ptr<TokenVault> m_vault;

    void storeText(const QString& key, const QByteArray& text) { QVERIFY(m_store->keyValueStore().write(key, text)); }

    // A later run of the client: a fresh vault that finds its key in the credential store.
    AppState start(bool online = true)
    {
        TokenVault vault(std::make_unique<FakeCredentialStore>(m_credentials));
        return QCoro::waitFor(loadInitialState(*m_store, vault, online));
    }

    // The database and its write-ahead log, as they lie on disk.
    QByteArray filesOnDisk() const
    {
        QByteArray contents;
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(m_store->keyValueStore().filePath() + suffix);
            if (file.open(QIODevice::ReadOnly))
                contents += file.readAll();
        }
        return contents;
    }

    void signIn(const SessionUser& user)
    {
        m_store->saveRecord(kSessionKey, QCoro::waitFor(sessionRecord(*m_vault, kToken, user)));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store = std::make_unique<LocalStore>(m_dir->path());
        m_credentials = std::make_shared<FakeCredentials>();
        m_vault = std::make_unique<TokenVault>(std::make_unique<FakeCredentialStore>(m_credentials));
    }

    void cleanup()
    {
        m_vault.reset();
        m_store.reset();
        m_dir.reset();
    }

    void damagedRecordsReadAsDefaults_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("stored");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonArray>("list");

        const QJsonObject defaults{{"a", 1}, {"b", "x"}};
        const auto text = [](const char* t) { return std::optional<QByteArray>(t); };
        QTest::newRow("absent") << std::optional<QByteArray>() << defaults << QJsonArray();
        QTest::newRow("empty") << text("") << defaults << QJsonArray();
        QTest::newRow("blank") << text("  \n") << defaults << QJsonArray();
        QTest::newRow("not JSON") << text("{\"a\": 2,") << defaults << QJsonArray();
        QTest::newRow("bare number") << text("42") << defaults << QJsonArray();
        QTest::newRow("null") << text("null") << defaults << QJsonArray();
        QTest::newRow("list") << text("[1,{\"a\":2}]") << defaults << QJsonArray{1, QJsonObject{{"a", 2}}};
        QTest::newRow("object over defaults") << text(R"({"b":"y","c":true})")
                                              << QJsonObject{{"a", 1}, {"b", "y"}, {"c", true}} << QJsonArray();
        QTest::newRow("stored null wins") << text(R"({"a":null})") << QJsonObject{{"a", QJsonValue()}, {"b", "x"}}
                                          << QJsonArray();
    }

    void damagedRecordsReadAsDefaults()
    {
        QFETCH(std::optional<QByteArray>, stored);
        QFETCH(QJsonObject, record);
        QFETCH(QJsonArray, list);
        if (stored)
            storeText(QStringLiteral("k"), *stored);

        QCOMPARE(m_store->loadRecord(QStringLiteral("k"), {{"a", 1}, {"b", "x"}}), record);
        QCOMPARE(m_store->loadList(QStringLiteral("k")), list);
    }

    void recordsSurviveReopeningAndRemoval()
    {
        m_store->saveRecord(kSettingsKey, QJsonObject{{"server", "https://shop.test"}});
        m_store->saveRecord(kOutboxKey, QJsonArray{1, 2});
        m_store = std::make_unique<LocalStore>(m_dir->path());

        QCOMPARE(m_store->loadRecord(kSettingsKey, {}), (QJsonObject{{"server", "https://shop.test"}}));
        QCOMPARE(m_store->loadList(kOutboxKey), (QJsonArray{1, 2}));
        m_store->removeRecord(kOutboxKey);
        QCOMPARE(m_store->keyValueStore().read(kOutboxKey), std::nullopt);
        QVERIFY(m_store->keyValueStore().read(kSettingsKey));
    }

    void workerThreadWritesAreSeen()
    {
        KeyValueStore& kv = m_store->keyValueStore();
        QVERIFY(kv.write(QStringLiteral("ui"), "1")); // this thread's connection is open
        const bool written = QtConcurrent::run([&kv] { return kv.write(kCacheKey, R"({"jobs":[]})"); }).result();
        QVERIFY(written);
        QCOMPARE(kv.read(kCacheKey), std::optional<QByteArray>(R"({"jobs":[]})"));
    }

    void printPrefsMergeChanges_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("stored");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QJsonObject>("change");
        QTest::addColumn<bool>("after");

        QTest::newRow("nothing stored") << std::optional<QByteArray>() << true << QJsonObject{{"doubleSided", false}} << false;
        QTest::newRow("damaged") << std::optional<QByteArray>("{oops") << true << QJsonObject{} << true;
        QTest::newRow("wrong type") << std::optional<QByteArray>(R"({"doubleSided":"no"})") << true
                                    << QJsonObject{{"other", 1}} << true;
        QTest::newRow("stored off, turned on") << std::optional<QByteArray>(R"({"doubleSided":false})") << false
                                               << QJsonObject{{"doubleSided", true}} << true;
        QTest::newRow("unrelated change keeps it") << std::optional<QByteArray>(R"({"doubleSided":false})") << false
                                                   << QJsonObject{{"other", 1}} << false;
    }

    void printPrefsMergeChanges()
    {
        QFETCH(std::optional<QByteArray>, stored);
        QFETCH(bool, before);
        QFETCH(QJsonObject, change);
        QFETCH(bool, after);
        if (stored)
            storeText(kPrefsKey, *stored);

        QCOMPARE(m_store->readPrintPrefs().doubleSided, before);
        m_store->writePrintPrefs(change);
        QCOMPARE(m_store->readPrintPrefs().doubleSided, after);
        for (auto it = change.begin(); it != change.end(); ++it)
            QCOMPARE(m_store->loadRecord(kPrefsKey, {}).value(it.key()), it.value());
    }

    void cacheAndOutboxReadBackUnchanged()
    {
        signIn({.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")});
        AppState written = filledState();
        written.pending = {entry(QStringLiteral("a")), entry(QStringLiteral("b"))};
        written.pending[1].lastError = QStringLiteral("Name required");
        saveCache(*m_store, written);
        saveOutbox(*m_store, written);

        const AppState read = start();

        // Field by field against what was written, not through the same conversion twice: a
        // field the cache drops must show here.
        QCOMPARE(read.workOrders, written.workOrders);
        QCOMPARE(read.myOrderIds, written.myOrderIds);
        QCOMPARE(read.customers, written.customers);
        QCOMPARE(read.vehicles, written.vehicles);
        QCOMPARE(read.employees, written.employees);
        QCOMPARE(read.inventory, written.inventory);
        QCOMPARE(read.auditLog, written.auditLog);
        QCOMPARE(read.inspectionItems, written.inspectionItems);
        QCOMPARE(read.inspections, written.inspections);
        QCOMPARE(read.payments, written.payments);
        QCOMPARE(read.jobs, written.jobs);
        QCOMPARE(read.shopSettings, written.shopSettings);
        QCOMPARE(read.libraries, written.libraries);
        QCOMPARE(read.libraryEntries, written.libraryEntries);
        QCOMPARE(read.transmissions, written.transmissions);
        QCOMPARE(read.shop, written.shop);
        QCOMPARE(read.shopLogo, written.shopLogo);
        QCOMPARE(read.lastRefresh, written.lastRefresh);
        // Each entry is a row of its own, numbered in queue order.
        written.pending[0].seq = 1;
        written.pending[1].seq = 2;
        QCOMPARE(read.pending, written.pending);
        QCOMPARE(read.nextTempId, -3);
    }

    // Entries stored without an id, or with one already used, each get their own at start, and
    // the store keeps it for the next start.
    void entriesWithoutTheirOwnIdGetOneAtStart()
    {
        signIn({.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")});
        QJsonArray stored = outboxToJson({entry(QString()), entry(QString()), entry(QStringLiteral("a")),
                                          entry(QStringLiteral("a"))});
        QJsonObject missing = stored[1].toObject();
        missing.remove(QStringLiteral("id"));
        stored[1] = missing;
        storeText(kOutboxKey, QJsonDocument(stored).toJson());

        const AppState read = start();

        QCOMPARE(read.pending.size(), 4);
        QCOMPARE(read.pending[2].id, QStringLiteral("a"));
        QSet<QString> ids;
        for (const OutboxEntry& e : read.pending) {
            QVERIFY(!e.id.isEmpty());
            ids.insert(e.id);
        }
        QCOMPARE(ids.size(), 4);
        QCOMPARE(loadOutbox(m_store->keyValueStore()).pending, read.pending);
    }

    // The cache worker may hold the write lock longer than SQLite's busy wait: a write from the
    // UI thread waits it out instead of being lost.
    void writeWaitsOutAnotherWritersLock()
    {
        KeyValueStore kv(m_dir->path());
        kv.setBusyTimeout(50);
        QVERIFY(kv.write(QStringLiteral("before"), "1"));
        QSemaphore locked;
        bool held = false;
        QThread* holder = QThread::create([&] {
            const QString name = QStringLiteral("lock-holder");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(kv.filePath());
                const bool open = db.open();
                QSqlQuery query(db);
                held = open && query.exec(QStringLiteral("BEGIN IMMEDIATE"))
                    && query.exec(QStringLiteral("INSERT OR REPLACE INTO records (key, value) VALUES ('other', 'x')"));
                locked.release();
                QThread::msleep(400);
                query.exec(QStringLiteral("COMMIT"));
                query.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        holder->start();
        const bool started = locked.tryAcquire(1, 5000);
        QElapsedTimer waited;
        waited.start();
        const bool written = kv.write(kOutboxKey, "[]");
        const qint64 elapsed = waited.elapsed();
        const bool finished = holder->wait(5000);
        if (finished)
            delete holder;
        QVERIFY(started && held && finished);
        QVERIFY(written);
        QVERIFY(elapsed >= 200);
        QCOMPARE(kv.read(kOutboxKey), std::optional<QByteArray>("[]"));
        QCOMPARE(kv.read(QStringLiteral("other")), std::optional<QByteArray>("x"));
    }

    void startupWithoutUserIgnoresCacheAndOutbox()
    {
        saveCache(*m_store, filledState());
        storeText(kOutboxKey, QJsonDocument(outboxToJson({entry(QStringLiteral("a"))})).toJson());
        storeText(kSessionKey, R"({"token":null,"user":null})");

        const AppState state = start(false);

        QCOMPARE(state.user, std::nullopt);
        QCOMPARE(state.token, std::nullopt);
        QCOMPARE(cachedPart(state), cachedPart(AppState()));
        QVERIFY(state.pending.isEmpty());
        QCOMPARE(state.server, kDefaultServer);
        QCOMPARE(state.manualSite, kDefaultManualSite);
        QCOMPARE(state.online, false);
        QVERIFY(!state.syncing && !state.sessionExpired && !state.lastError && state.idRemaps.isEmpty());
    }

    void damagedStoredRecordsStartWithDefaults_data()
    {
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<QByteArray>("outbox");
        QTest::addColumn<QByteArray>("settings");

        QTest::newRow("all absent") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"jobs\":[") << QByteArray("[{") << QByteArray("server=x");
        QTest::newRow("wrong kinds") << QByteArray("[]") << QByteArray(R"({"0":{"kind":"customer"}})")
                                     << QByteArray("[\"https://x\"]");
        QTest::newRow("fields of the wrong kind")
            << QByteArray(R"({"workOrders":"x","myOrderIds":{},"shop":[],"shopSettings":5,"inspections":[],
                             "payments":{"12":"x","abc":[]},"shopLogo":7,"nextTempId":"-9"})")
            << QByteArray("[1, \"x\", null]") << QByteArray(R"({"server":5,"manualSite":null})");
    }

    void damagedStoredRecordsStartWithDefaults()
    {
        QFETCH(QByteArray, cache);
        QFETCH(QByteArray, outbox);
        QFETCH(QByteArray, settings);
        signIn({.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")});
        for (const auto& [key, text] : {std::pair{kCacheKey, cache}, {kOutboxKey, outbox}, {kSettingsKey, settings}}) {
            if (!text.isNull())
                storeText(key, text);
        }

        const AppState state = start();

        QCOMPARE(cachedPart(state), cachedPart(AppState()));
        QCOMPARE(state.shop, Shop()); // id 0 and set up: no first-run dialog before a refresh
        QVERIFY(state.pending.isEmpty());
        QCOMPARE(state.server, kDefaultServer);
        QCOMPARE(state.manualSite, kDefaultManualSite);
        QCOMPARE(state.user->id, 9);
        QCOMPARE(state.token, kToken);
    }

    void partialCacheKeepsWhatItHas()
    {
        signIn({.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")});
        storeText(kCacheKey, R"({"customers":[{"id":3,"first_name":"Ann","last_name":"Lee"}],
                                 "shopSettings":{"labor_rate":120}})");

        const AppState state = start();

        QCOMPARE(state.customers.size(), 1);
        QCOMPARE(state.customers.first().last_name, QStringLiteral("Lee"));
        QCOMPARE(state.shopSettings.labor_rate, 120.0);
        QVERIFY(state.workOrders.isEmpty() && state.jobs.isEmpty() && state.inspections.isEmpty());
        QCOMPARE(state.shop, Shop());
        QCOMPARE(state.nextTempId, -1);
    }

    // A counter at or above an id already handed out would give two records one id.
    void tempIdCounterStaysBelowLocalIds_data()
    {
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<qint64>("next");
        QTest::newRow("stored counter") << QByteArray(R"({"nextTempId":-5})") << qint64(-5);
        QTest::newRow("counter lost") << QByteArray(R"({"customers":[{"id":-3}],"workOrders":[{"id":-2}]})") << qint64(-4);
        QTest::newRow("counter behind") << QByteArray(R"({"nextTempId":-1,"vehicles":[{"id":-1}]})") << qint64(-2);
        QTest::newRow("positive counter") << QByteArray(R"({"nextTempId":4})") << qint64(-1);
        QTest::newRow("counter ahead") << QByteArray(R"({"nextTempId":-8,"inventory":[{"id":-2}]})") << qint64(-8);
    }

    void tempIdCounterStaysBelowLocalIds()
    {
        QFETCH(QByteArray, cache);
        QFETCH(qint64, next);
        signIn({.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")});
        storeText(kCacheKey, cache);
        QCOMPARE(start().nextTempId, next);
    }

    // The older cache, one JSON text under one key, as an earlier version left it.
    void olderCacheIsTurnedIntoRowsOnce()
    {
        signIn({.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")});
        storeText(kCacheKey, R"({"workOrders":[{"id":-2,"vehicle_id":4,"complaint":"Slips in 3rd",
                                   "parts_lines":[{"key":"p1","description":"Filter"}]},{"id":17}],
                                 "myOrderIds":[-2,17],
                                 "customers":[{"id":3,"first_name":"Ann","last_name":"Lee"},{"id":1,"first_name":"Bo"}],
                                 "inspections":{"17":null,"-2":{"notes":"ok"}},
                                 "payments":{"17":[{"payment_key":"k","amount":12.5}]},
                                 "shop":{"id":1,"name":"Main St Transmission"},
                                 "shopSettings":{"labor_rate":120},"lastRefresh":"2024-05-01T10:00:00.000Z",
                                 "nextTempId":-3})");
        // Until it is turned into rows, the first paint has no single values to show.
        QVERIFY(readCacheValues(m_store->keyValueStore()).isEmpty());

        const AppState first = start();

        QCOMPARE(first.workOrders.size(), 2);
        QCOMPARE(first.workOrders[0].parts_lines.first().description, QStringLiteral("Filter"));
        QCOMPARE(first.myOrderIds, (QList<qint64>{-2, 17}));
        QCOMPARE(first.customers.size(), 2);
        QCOMPARE(first.customers[0].last_name, QStringLiteral("Lee"));
        QCOMPARE(first.customers[1].id, 1); // in the order stored, not by id
        QCOMPARE(first.inspections.value(-2)->notes, QStringLiteral("ok"));
        QVERIFY(first.inspections.contains(17) && !first.inspections.value(17));
        QCOMPARE(first.payments.value(17).first().amount, 12.5);
        QCOMPARE(first.shop.name, QStringLiteral("Main St Transmission"));
        QCOMPARE(first.shopSettings.labor_rate, 120.0);
        QCOMPARE(first.nextTempId, -3);
        QVERIFY(!m_store->keyValueStore().read(kCacheKey));
        QCOMPARE(readCacheValues(m_store->keyValueStore()).value("shop").toObject().value("name").toString(),
                 QStringLiteral("Main St Transmission"));

        const std::optional<StoredCache> again = readStoredCache(m_store->keyValueStore());
        QVERIFY(again && !again->migrated);
        QCOMPARE(again->state, cachedFields(first));
    }

    void writesOnlyTheRowsThatChanged_data()
    {
        QTest::addColumn<StateChange>("change");
        QTest::addColumn<qint64>("rows"); // besides the stamp

        QTest::newRow("nothing") << StateChange([](AppState&) {}) << qint64(0);
        QTest::newRow("same records, new storage (a refresh)") << StateChange([](AppState& s) {
            s.customers = RecordList<Customer>(s.customers.toList());
            s.payments.detach();
        }) << qint64(0);
        QTest::newRow("one customer edited") << StateChange([](AppState& s) {
            s.customers.edit(2, [](Customer& c) { c.last_name = QStringLiteral("Lee"); });
        }) << qint64(1);
        QTest::newRow("a customer on top") << StateChange([](AppState& s) {
            s.customers.prepend(person(40, "New"));
        }) << qint64(1);
        QTest::newRow("a customer in between") << StateChange([](AppState& s) {
            s.customers.insert(2, person(41, "New"));
        }) << qint64(1);
        QTest::newRow("a customer removed") << StateChange([](AppState& s) { s.customers.removeAt(1); }) << qint64(1);
        QTest::newRow("the last customer moved to the top") << StateChange([](AppState& s) {
            s.customers.move(4, 0);
        }) << qint64(1);
        QTest::newRow("a payment added") << StateChange([](AppState& s) {
            s.payments[17].append(Payment{.payment_key = QStringLiteral("k2"), .amount = 3});
        }) << qint64(1);
        QTest::newRow("an inspection gone") << StateChange([](AppState& s) { s.inspections.remove(-2); }) << qint64(1);
        QTest::newRow("the shop renamed") << StateChange([](AppState& s) {
            s.shop.name = QStringLiteral("Elm St Transmission");
        }) << qint64(1);
        QTest::newRow("an id twice") << StateChange([](AppState& s) { s.customers.append(person(2, "Bo again")); })
                                     << qint64(1);
    }

    // A write touches the rows of what changed, and the tables read back as the state.
    void writesOnlyTheRowsThatChanged()
    {
        QFETCH(StateChange, change);
        QFETCH(qint64, rows);
        KeyValueStore& kv = m_store->keyValueStore();
        std::optional<StoredCache> written;
        AppState state = fiveCustomers();
        QVERIFY(writeCache(kv, written, state));

        change(state);
        const qint64 before = rowsChanged(kv);
        QVERIFY(writeCache(kv, written, state));

        QCOMPARE(rowsChanged(kv) - before, rows + 1);
        QCOMPARE(readStoredCache(kv)->state, cachedFields(state));
        QCOMPARE(written->state, cachedFields(state));
    }

    // Records put in and moved about at random, many times at the same spot: the list always
    // reads back in its order.
    void listsReadBackInOrderThroughManyChanges()
    {
        KeyValueStore& kv = m_store->keyValueStore();
        QRandomGenerator random(7);
        std::optional<StoredCache> written;
        AppState state = fiveCustomers();
        qint64 nextId = 100;
        for (int round = 0; round < 300; ++round) {
            QList<Customer> list = state.customers.toList();
            const qsizetype at = list.isEmpty() ? 0 : random.bounded(int(list.size()));
            switch (random.bounded(5)) {
            case 0:
            case 1: // squeezes new ones between the first two, over and over
                list.insert(std::min<qsizetype>(1, list.size()), person(nextId++, "Squeezed"));
                break;
            case 2:
                list.insert(at, person(nextId++, "Anywhere"));
                break;
            case 3:
                if (!list.isEmpty())
                    list.move(at, random.bounded(int(list.size())));
                break;
            case 4:
                if (!list.isEmpty())
                    list.removeAt(at);
                break;
            }
            state.customers = list;
            QVERIFY(writeCache(kv, written, state));
            if (round % 25 == 0 || round == 299)
                QCOMPARE(readStoredCache(kv)->state.customers, state.customers);
        }
    }

    // Another writer (a sign-out, a second client) changed the tables: the next write replaces
    // them instead of patching rows it no longer knows.
    void anotherWritersChangeIsNotPatchedOver()
    {
        KeyValueStore& kv = m_store->keyValueStore();
        std::optional<StoredCache> mine;
        AppState state = fiveCustomers();
        QVERIFY(writeCache(kv, mine, state));

        AppState theirs = state;
        theirs.customers.append(person(99, "Theirs"));
        std::optional<StoredCache> other;
        QVERIFY(writeCache(kv, other, theirs));

        state.customers.edit(0, [](Customer& c) { c.last_name = QStringLiteral("Mine"); });
        QVERIFY(writeCache(kv, mine, state));
        QCOMPARE(readStoredCache(kv)->state.customers, state.customers);

        QVERIFY(removeStoredCache(kv));
        state.customers.edit(1, [](Customer& c) { c.last_name = QStringLiteral("After"); });
        QVERIFY(writeCache(kv, mine, state));
        QCOMPARE(readStoredCache(kv)->state, cachedFields(state));
    }

    // The first paint gets the session, the outbox and the single values; the lists come after.
    void sessionStateLeavesTheListsToTheWorker()
    {
        signIn({.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")});
        AppState written = filledState();
        written.pending = {entry(QStringLiteral("a"))};
        saveCache(*m_store, written);
        saveOutbox(*m_store, written);

        TokenVault vault(std::make_unique<FakeCredentialStore>(m_credentials));
        const AppState first = QCoro::waitFor(loadSessionState(*m_store, vault, true));

        QCOMPARE(first.user->id, 9);
        QCOMPARE(first.token, kToken);
        QCOMPARE(first.pending.size(), 1);
        QCOMPARE(first.shop, written.shop);
        QCOMPARE(first.shopLogo, written.shopLogo);
        QCOMPARE(first.myOrderIds, written.myOrderIds);
        QVERIFY(first.workOrders.isEmpty() && first.customers.isEmpty() && first.payments.isEmpty());

        std::optional<StoredCache> delivered;
        int calls = 0;
        StoredCacheLoad load(m_store->keyValueStore(), [&](std::optional<StoredCache> stored) {
            delivered = std::move(stored);
            ++calls;
        });
        load.start();
        QCOMPARE(calls, 0); // never inside start(): the caller finishes its own setup first
        QTRY_COMPARE(calls, 1);
        load.finishNow();
        QCOMPARE(calls, 1);
        StateStore state(first);
        state.update(storedCachePatch(state.state(), delivered->state));
        QCOMPARE(cachedFields(state.state()), cachedFields(start()));
    }

    void storedListsGoUnderWhatChangedMeanwhile_data()
    {
        QTest::addColumn<StateChange>("meanwhile");
        QTest::addColumn<QStringList>("customers");
        QTest::addColumn<QString>("shop");

        QTest::newRow("nothing") << StateChange([](AppState&) {}) << QStringList{"Ann", "Bo", "Cy", "Di", "Ed"}
                                 << "Main St Transmission";
        QTest::newRow("a customer saved") << StateChange([](AppState& s) {
            s.customers = {person(-7, "New")};
        }) << QStringList{"New", "Ann", "Bo", "Cy", "Di", "Ed"} << "Main St Transmission";
        QTest::newRow("a stored customer saved") << StateChange([](AppState& s) {
            s.customers = {person(3, "Cyrus")};
        }) << QStringList{"Ann", "Bo", "Cyrus", "Di", "Ed"} << "Main St Transmission";
        QTest::newRow("the shop renamed") << StateChange([](AppState& s) {
            s.shop = Shop{.id = 1, .name = QStringLiteral("Elm St")};
        }) << QStringList{"Ann", "Bo", "Cy", "Di", "Ed"} << "Elm St";
    }

    void storedListsGoUnderWhatChangedMeanwhile()
    {
        QFETCH(StateChange, meanwhile);
        QFETCH(QStringList, customers);
        QFETCH(QString, shop);
        const AppState stored = fiveCustomers();
        AppState now;
        now.nextTempId = -1;
        meanwhile(now);

        StateStore state(now);
        state.update(storedCachePatch(state.state(), stored));

        QStringList names;
        for (const Customer& c : state.state().customers)
            names << c.first_name;
        QCOMPARE(names, customers);
        QCOMPARE(state.state().shop.name, shop);
        QCOMPARE(state.state().workOrders, stored.workOrders);
        QCOMPARE(state.state().payments, stored.payments);
        // No local id handed out again.
        QVERIFY(state.state().nextTempId <= stored.nextTempId);
        for (const Customer& c : state.state().customers)
            QVERIFY(c.id > state.state().nextTempId);
    }

    void storedSessionNeverHoldsTheToken_data()
    {
        QTest::addColumn<bool>("credentialStore");
        QTest::newRow("credential store answers") << true;
        QTest::newRow("no credential store") << false;
    }

    void storedSessionNeverHoldsTheToken()
    {
        QFETCH(bool, credentialStore);
        m_credentials->available = credentialStore;
        const SessionUser user{.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")};

        signIn(user);

        const QByteArray stored = *m_store->keyValueStore().read(kSessionKey);
        QVERIFY(!stored.contains(kToken.toUtf8()));
        QVERIFY(stored.contains("\"user\""));
        QVERIFY(filesOnDisk().contains(R"("role":"admin")"));
        QVERIFY(!filesOnDisk().contains(kToken.toUtf8()));
        const AppState state = start();
        QCOMPARE(state.user, user);
        QCOMPARE(state.token, credentialStore ? std::optional<QString>(kToken) : std::nullopt);
    }

    void unreadableTokenStartsSignedOut()
    {
        signIn({.id = 9, .name = QStringLiteral("Bo"), .role = QStringLiteral("admin")});
        m_credentials->secrets.clear(); // e.g. another Windows account, or a wiped keyring

        const AppState state = start();

        QCOMPARE(state.token, std::nullopt);
        QCOMPARE(state.user->id, 9); // the cache stays for a sign-in as the same user
    }

    void savingSettingsUpdatesStateAndStore()
    {
        StateStore store(start());
        saveSettings(store, *m_store, QStringLiteral("https://new.test/"), QStringLiteral("https://m.test/"));

        QCOMPARE(store.state().server, QStringLiteral("https://new.test/"));
        QCOMPARE(store.state().manualSite, QStringLiteral("https://m.test/"));
        const AppState restarted = start();
        QCOMPARE(restarted.server, QStringLiteral("https://new.test/"));
        QCOMPARE(restarted.manualSite, QStringLiteral("https://m.test/"));
    }
};

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_localstore.moc"
