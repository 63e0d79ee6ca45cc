// Navigation operations and the role-dependent sidebar sections.
#include "core/navigation.h"
#include "core/shell/sidebarsections.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(Route)

namespace {

// A step of a navigation scenario: "go:screen", "push:<n>" (a work order), "back",
// "replace:<n>" (a customer).
void apply(Navigation& nav, const QString& step)
{
    const auto arg = step.section(u':', 1);
    if (step.startsWith(u"go:"))
        nav.go(arg);
    else if (step.startsWith(u"push:"))
        nav.push(Route::workOrder(arg.toLongLong()));
    else if (step == u"back")
        nav.back();
    else if (step.startsWith(u"replace:"))
        nav.replaceTop(Route::customer(arg.toLongLong()));
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void operations_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QList<Route>>("stack");
        QTest::addColumn<int>("changes");

        QTest::newRow("starts at the dashboard") << QStringList{} << "dashboard" << QList<Route>{} << 0;
        QTest::newRow("back with an empty stack changes nothing")
            << QStringList{"go:customers", "back"} << "customers" << QList<Route>{} << 1;
        QTest::newRow("push stacks, last on top")
            << QStringList{"push:1", "push:2"} << "dashboard"
            << QList<Route>{Route::workOrder(1), Route::workOrder(2)} << 2;
        QTest::newRow("back removes only the top")
            << QStringList{"push:1", "push:2", "back"} << "dashboard" << QList<Route>{Route::workOrder(1)} << 3;
        QTest::newRow("go closes every detail page")
            << QStringList{"push:1", "push:2", "go:workOrders"} << "workOrders" << QList<Route>{} << 3;
        QTest::newRow("go to the same screen still closes detail pages")
            << QStringList{"push:1", "go:dashboard"} << "dashboard" << QList<Route>{} << 2;
        QTest::newRow("replaceTop swaps the top")
            << QStringList{"push:1", "push:2", "replace:7"} << "dashboard"
            << QList<Route>{Route::workOrder(1), Route::customer(7)} << 3;
        QTest::newRow("replaceTop on an empty stack opens the route")
            << QStringList{"replace:7"} << "dashboard" << QList<Route>{Route::customer(7)} << 1;
        QTest::newRow("back never changes the screen")
            << QStringList{"go:vehicles", "push:1", "back", "back"} << "vehicles" << QList<Route>{} << 3;
    }
    void operations()
    {
        QFETCH(QStringList, steps);
        Navigation nav;
        QSignalSpy changed(&nav, &Navigation::changed);
        for (const auto& step : steps)
            apply(nav, step);
        QTEST(nav.screen(), "screen");
        QTEST(nav.stack(), "stack");
        QTEST(int(changed.count()), "changes");
    }

    void reset()
    {
        Navigation nav;
        nav.go(Screens::reports);
        nav.push(Route::libraryEntry(3, 0));
        nav.reset();
        QCOMPARE(nav.screen(), Screens::dashboard);
        QVERIFY(nav.stack().isEmpty());
    }

    // A page is rebuilt exactly when its route differs, so the identity fields must count.
    void routeIdentity_data()
    {
        QTest::addColumn<Route>("a");
        QTest::addColumn<Route>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same work order") << Route::workOrder(5) << Route::workOrder(5) << true;
        QTest::newRow("other work order") << Route::workOrder(5) << Route::workOrder(6) << false;
        QTest::newRow("work order vs customer, same id") << Route::workOrder(5) << Route::customer(5) << false;
        QTest::newRow("new work order, other vehicle") << Route::newWorkOrder(1) << Route::newWorkOrder(2) << false;
        QTest::newRow("new work order, no vehicle") << Route::newWorkOrder() << Route::newWorkOrder(0) << false;
        QTest::newRow("library entry, other entry") << Route::libraryEntry(1, 2) << Route::libraryEntry(1, 3) << false;
        QTest::newRow("library entry, other library") << Route::libraryEntry(1, 2) << Route::libraryEntry(4, 2) << false;
    }
    void routeIdentity()
    {
        QFETCH(Route, a);
        QFETCH(Route, b);
        QTEST(a == b, "same");
    }

    void sections_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qint64>("shopId");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("screens");

        const QStringList adminTitles{"Management", "Resources", "Analytics", "Shop"};
        const QStringList adminManagement{"dashboard", "workOrders", "customers", "vehicles", "declined",
                                          "inventory", "employees", "timeClock"};
        const QStringList adminResources{"transLibrary", "libraries", "jobList", "checklist"};
        QTest::newRow("admin of shop 1 has Server Storage between Reports and Audit Log")
            << "admin" << qint64(1) << adminTitles
            << adminManagement + adminResources + QStringList{"reports", "serverStorage", "auditLog", "shopInfo"};
        QTest::newRow("admin of another shop has no Server Storage")
            << "admin" << qint64(2) << adminTitles
            << adminManagement + adminResources + QStringList{"reports", "auditLog", "shopInfo"};
        QTest::newRow("service writer")
            << "service_writer" << qint64(1) << QStringList{"Management", "Resources"}
            << QStringList{"dashboard", "workOrders", "customers", "vehicles", "declined", "timeClock",
                           "transLibrary", "libraries", "jobList"};
        const QStringList technician{"dashboard", "workOrders", "timeClock", "transLibrary", "libraries", "jobList"};
        QTest::newRow("technician") << "technician" << qint64(1) << QStringList{"My Work", "Resources"} << technician;
        QTest::newRow("unknown role reads as technician")
            << "owner" << qint64(1) << QStringList{"My Work", "Resources"} << technician;
    }
    void sections()
    {
        QFETCH(QString, role);
        QFETCH(qint64, shopId);
        QStringList titles, screens;
        for (const auto& section : sidebarSections(role, shopId)) {
            titles << section.title;
            screens << section.screens;
        }
        QTEST(titles, "titles");
        QTEST(screens, "screens");
    }

    void appSectionEntries_data()
    {
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("nothing waiting") << 0 << QStringList{"Settings"};
        QTest::newRow("one waiting") << 1 << QStringList{"Waiting to Sync (1)", "Settings"};
        QTest::newRow("two waiting") << 2 << QStringList{"Waiting to Sync (2)", "Settings"};
    }
    void appSectionEntries()
    {
        QFETCH(int, waiting);
        const auto app = appSection(waiting);
        QCOMPARE(app.title, QStringLiteral("App"));
        QStringList labels;
        for (const auto& screen : app.screens)
            labels << sidebarLabel(screen, waiting);
        QTEST(labels, "labels");
    }

    void reachable_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qint64>("shopId");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("technician, inventory") << "technician" << qint64(1) << "inventory" << false;
        QTest::newRow("technician, settings") << "technician" << qint64(1) << "settings" << true;
        QTest::newRow("technician, waiting to sync") << "technician" << qint64(1) << "syncQueue" << true;
        QTest::newRow("writer, audit log") << "service_writer" << qint64(1) << "auditLog" << false;
        QTest::newRow("writer, customers") << "service_writer" << qint64(1) << "customers" << true;
        QTest::newRow("admin shop 2, storage") << "admin" << qint64(2) << "serverStorage" << false;
        QTest::newRow("admin shop 1, storage") << "admin" << qint64(1) << "serverStorage" << true;
    }
    void reachable()
    {
        QFETCH(QString, role);
        QFETCH(qint64, shopId);
        QFETCH(QString, screen);
        QTEST(screenReachable(role, shopId, screen), "reachable");
    }

    void signOutQuestionText()
    {
        QCOMPARE(signOutQuestion(3),
                 QStringLiteral("3 change(s) haven't synced yet and will be lost if you sign out. Sign out anyway?"));
    }
};

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
