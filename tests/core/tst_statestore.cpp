#include "core/startup.h"
#include "core/statestore.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(StateFields)

namespace {

SessionUser user(qint64 id, const QString& role = QStringLiteral("admin"))
{
    return {id, QStringLiteral("User %1").arg(id), role};
}

} // namespace

class TestStateStore : public QObject
{
    Q_OBJECT

private slots:
    void updateReplacesOnlyNamedFields()
    {
        AppState initial;
        initial.customers = {Customer{.id = 1}};
        initial.token = QStringLiteral("t");
        initial.user = user(4);
        StateStore store(initial);
        QSignalSpy changed(&store, &StateStore::changed);

        store.update({.workOrders = QList<WorkOrder>{WorkOrder{.id = 5}}, .online = false, .pending = QList<OutboxEntry>{OutboxEntry{.id = QStringLiteral("e")}}});

        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<StateFields>(),
                 StateFields(StateField::WorkOrders) | StateField::Online | StateField::Pending);
        QCOMPARE(store.state().workOrders.first().id, 5);
        QCOMPARE(store.state().online, false);
        QCOMPARE(store.state().customers, initial.customers);
        QCOMPARE(store.state().token, initial.token);

        store.update({});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().first().value<StateFields>(), StateFields());
    }

    // Views rebuild from the flags: a patch that passes the held lists back (a copy of the state
    // with one field changed) or repeats a value must not make them rebuild everything.
    void unchangedFieldsAreNotReported()
    {
        AppState initial;
        initial.workOrders = {WorkOrder{.id = 1}};
        initial.customers = {Customer{.id = 2}};
        initial.payments.insert(1, {});
        initial.token = QStringLiteral("t");
        StateStore store(initial);
        QSignalSpy changed(&store, &StateStore::changed);

        AppState copy = store.state();
        copy.customers.append(Customer{.id = 3});
        store.update({.workOrders = copy.workOrders, .customers = copy.customers, .payments = copy.payments,
                      .token = QStringLiteral("t"), .online = false});
        QCOMPARE(changed.last().first().value<StateFields>(), StateFields(StateField::Customers) | StateField::Online);
        QCOMPARE(store.state().customers.size(), 2);

        // Equal content in a new list counts as a change: comparing it would cost a full pass.
        store.update({.workOrders = QList<WorkOrder>{WorkOrder{.id = 1}}, .token = std::nullopt});
        QCOMPARE(changed.last().first().value<StateFields>(), StateFields(StateField::WorkOrders) | StateField::Token);
        QCOMPARE(store.state().token, std::nullopt);
    }

    // `.token = std::nullopt` must clear the field, not leave it alone: sign-out
    // writes exactly that.
    void nullableFieldsCanBeCleared()
    {
        AppState initial;
        initial.token = QStringLiteral("t");
        initial.user = user(4);
        initial.lastError = QStringLiteral("x");
        StateStore store(initial);

        store.update({.token = std::nullopt, .user = std::nullopt});

        QCOMPARE(store.state().token, std::nullopt);
        QCOMPARE(store.state().user, std::nullopt);
        QCOMPARE(store.state().lastError, QStringLiteral("x"));
    }

    void cacheResetLeavesTheRest()
    {
        AppState initial;
        initial.customers = {Customer{.id = 1}};
        initial.nextTempId = -7;
        initial.shop.id = 3;
        initial.server = QStringLiteral("https://s.test");
        initial.pending = {OutboxEntry{.id = QStringLiteral("e")}};
        StateStore store(initial);
        QSignalSpy changed(&store, &StateStore::changed);

        store.update(cacheResetPatch());

        // Fields that already held their initial value did not change.
        QCOMPARE(changed.first().first().value<StateFields>(),
                 StateFields(StateField::Customers) | StateField::Shop | StateField::NextTempId);
        QVERIFY(store.state().customers.isEmpty());
        QCOMPARE(store.state().nextTempId, -1);
        QCOMPARE(store.state().shop, Shop());
        QCOMPARE(store.state().server, initial.server);
        QCOMPARE(store.state().pending, initial.pending);
    }

    void roles_data()
    {
        QTest::addColumn<std::optional<SessionUser>>("signedIn");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("manage");

        QTest::newRow("nobody") << std::optional<SessionUser>() << "technician" << false << false;
        QTest::newRow("no role") << std::optional<SessionUser>(user(1, QString())) << "technician" << false << false;
        QTest::newRow("admin") << std::optional<SessionUser>(user(1, "admin")) << "admin" << true << true;
        QTest::newRow("service writer") << std::optional<SessionUser>(user(1, "service_writer")) << "service_writer" << false << true;
        QTest::newRow("technician") << std::optional<SessionUser>(user(1, "technician")) << "technician" << false << false;
    }

    void roles()
    {
        QFETCH(std::optional<SessionUser>, signedIn);
        QFETCH(QString, role);
        QFETCH(bool, admin);
        QFETCH(bool, manage);
        AppState state;
        state.user = signedIn;

        QCOMPARE(currentRole(state), role);
        QCOMPARE(isAdmin(state), admin);
        QCOMPARE(canManage(state), manage);
    }

    void recordsById_data()
    {
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::addColumn<std::optional<QString>>("found");

        QTest::newRow("null id") << std::optional<qint64>() << std::optional<QString>();
        QTest::newRow("no match") << std::optional<qint64>(99) << std::optional<QString>();
        QTest::newRow("first of two") << std::optional<qint64>(2) << std::optional<QString>("first");
        QTest::newRow("local id") << std::optional<qint64>(-1) << std::optional<QString>("local");
    }

    void recordsById()
    {
        QFETCH(std::optional<qint64>, id);
        QFETCH(std::optional<QString>, found);
        AppState s;
        s.customers = {Customer{.id = -1, .first_name = "local"}, Customer{.id = 2, .first_name = "first"},
                       Customer{.id = 2, .first_name = "second"}};
        s.vehicles = {Vehicle{.id = -1, .make = "local"}, Vehicle{.id = 2, .make = "first"}, Vehicle{.id = 2, .make = "second"}};
        s.employees = {Employee{.id = -1, .name = "local"}, Employee{.id = 2, .name = "first"}, Employee{.id = 2, .name = "second"}};
        s.workOrders = {WorkOrder{.id = -1, .complaint = "local"}, WorkOrder{.id = 2, .complaint = "first"},
                        WorkOrder{.id = 2, .complaint = "second"}};

        const auto customer = customerById(s, id);
        QCOMPARE(customer ? std::optional<QString>(customer->first_name) : std::nullopt, found);
        const auto vehicle = vehicleById(s, id);
        QCOMPARE(vehicle ? vehicle->make : std::nullopt, found);
        const auto employee = employeeById(s, id);
        QCOMPARE(employee ? std::optional<QString>(employee->name) : std::nullopt, found);
        const auto order = workOrderById(s, id);
        QCOMPARE(order ? order->complaint : std::nullopt, found);
    }

    // Each step changes the session; `starts` is whether background sync starts.
    void syncStartsForEachNewCompleteSession()
    {
        struct Step
        {
            const char* what;
            StatePatch patch;
            bool starts;
        };
        const std::vector<Step> steps = {
            {"user without token (token unreadable at start)", {.user = user(4)}, false},
            {"signed in as the same user", {.token = QStringLiteral("t1")}, true},
            {"session expired and signed in again", {.token = QStringLiteral("t2"), .sessionExpired = false}, false},
            {"unrelated change", {.online = false}, false},
            {"another user signs in", {.token = QStringLiteral("t3"), .user = user(5)}, true},
            {"signed out", {.token = std::nullopt, .user = std::nullopt}, false},
            {"the same user signs in again", {.token = QStringLiteral("t4"), .user = user(5)}, true},
        };

        StateStore store;
        SyncStarter starter(store);
        QSignalSpy started(&starter, &SyncStarter::startSync);
        starter.check();
        QCOMPARE(started.size(), 0);

        for (const Step& step : steps) {
            const auto before = started.size();
            store.update(step.patch);
            QVERIFY2((started.size() - before) == (step.starts ? 1 : 0), step.what);
        }
    }

    void syncStartsAtFirstShowWithStoredSession()
    {
        AppState initial;
        initial.user = user(4);
        initial.token = QStringLiteral("t");
        StateStore store(initial);
        SyncStarter starter(store);
        QSignalSpy started(&starter, &SyncStarter::startSync);

        starter.check();
        starter.check();

        QCOMPARE(started.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStateStore)
#include "tst_statestore.moc"
