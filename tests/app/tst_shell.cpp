// The window: sign-in screen and overlay, sidebar, content area, back inputs, sign-out.
#include "testmain.h"
#include "fakecredentialstore.h"
#include "httpstub.h"

#include "app/app.h"
#include "core/apiclient.h"
#include "core/localstore.h"
#include "core/outboxentry.h"
#include "core/persistence.h"
#include "core/navigation.h"
#include "core/shell/contentarea.h"
#include "core/shell/mainwindow.h"
#include "core/shell/rootview.h"
#include "core/shell/screenregistry.h"
#include "core/shell/sidebar.h"
#include "core/signin/session.h"
#include "core/signin/signinform.h"
#include "core/signin/signinoverlay.h"
#include "core/statestore.h"
#include "core/tokenvault.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "sync/cachewriter.h"
#include "sync/dataloader.h"
#include "sync/outbox.h"
#include "sync/syncstatuspanel.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The default id 7 matters to the overlay tests: a stub reply with id 7 is the same person signing
// in again, while id 8 is someone else.
SessionUser person(const QString& role, qint64 id = 7)
{
    return {id, QStringLiteral("Ann Lee"), role};
}

// Builds the outbox contents for tests that need a number of unsynced changes. waiting(2) gives
// two "customer"/"create" entries with entity ids -1 and -2 and entry ids "0" and "1"; waiting(0)
// gives an empty list, which tests use to clear the pending changes.
QList<OutboxEntry> waiting(int count)
{
    QList<OutboxEntry> entries;
    for (int i = 0; i < count; ++i) {
        OutboxEntry entry;
        entry.kind = QStringLiteral("customer");
        entry.action = QStringLiteral("create");
        // Counting down from -1 keeps the entity ids distinct and negative, so they cannot collide
        // with the positive record ids used elsewhere in these tests.
        entry.entityId = -1 - i;
        entry.id = QString::number(i);
        entries.append(entry);
    }
    return entries;
}

// The window over its own state, stores and stub server.
struct Shell {
    // Members are built in declaration order, and the later ones take references to the earlier
    // ones, so the order must hold: the folder before the store in it, the state and network
    // before the API client, all of them before the session. The view comes last and is therefore
    // destroyed first, while what it refers to is still alive.
    HttpStub stub;
    QTemporaryDir dir;
    LocalStore local{dir.path()};
    TokenVault vault{std::make_unique<FakeCredentialStore>(std::make_shared<FakeCredentials>())};
    StateStore state;
    QNetworkAccessManager network;
    // The endpoint is a callback that reads the state when it is called, so a server address or
    // token set after construction is picked up without rebuilding the client.
    ApiClient api{[this] { return ApiEndpoint{state.state().server, state.state().token}; }, &network};
    Navigation navigation;
    Session session{state, local, vault, api, navigation};
    ScreenRegistry registry;
    std::unique_ptr<RootView> view;

    // Points the client at the stub before any test code runs. Later updates name other fields,
    // and the address set here stays in place.
    Shell() { state.update({.server = stub.address()}); }

    // Puts a signed-in user straight into the state, with no request to the stub. Shop, token,
    // user and pending changes go in as one update, so nothing watching the state sees a user
    // without a shop. The default shop id 3 differs from shop 1, which the sidebar tests use for
    // the fullest administrator list.
    void signIn(const QString& role, qint64 shopId = 3, int pending = 0)
    {
        Shop shop;
        shop.id = shopId;
        shop.name = QStringLiteral("Main Street Transmission");
        state.update({.shop = shop, .token = QStringLiteral("tok"), .user = person(role), .pending = waiting(pending)});
    }

    // Call signIn() first when the test needs the main window: without a user the root view shows
    // the sign-in form and mainWindow() is null. sidebar() and page() dereference both the view
    // and the main window, so they may be used only after both steps.
    RootView& open()
    {
        view = std::make_unique<RootView>(state, navigation, session, registry);
        view->resize(1400, 900);
        view->show();
        return *view;
    }

    Sidebar* sidebar() const { return view->mainWindow()->sidebar(); }
    QWidget* page() const { return view->mainWindow()->content()->currentPage(); }
};

// The application's own look for one test: sizes depend on the style sheet's paddings.
struct ThemeApplied {
    // The font and palette are captured by the member initialisers, which run before the
    // constructor body applies the theme. That order is what lets the destructor put the earlier
    // look back for the tests that follow.
    QFont font = QApplication::font();
    QPalette palette = QApplication::palette();
    ThemeApplied() { Theme::applyTheme(*qApp); }
    ~ThemeApplied()
    {
        qApp->setStyleSheet({});
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    }
};

// The real sync status area, fed by an outbox that never syncs.
struct StatusArea {
    // The initialisers follow the declaration order below, since the loader needs the cache and
    // the outbox needs the key-value store, cache and loader. The key-value store uses the shell's
    // own temporary folder.
    explicit StatusArea(Shell& shell)
        : keyValues(shell.dir.path())
        , cache(shell.state, keyValues)
        , loader(shell.state, shell.api, cache)
        , outbox(shell.state, shell.api, keyValues, cache, loader)
    {
    }
    // A destructor body runs before the members are destroyed, so the cache is flushed while the
    // key-value store it was built on still exists.
    ~StatusArea() { cache.flush(); }
    KeyValueStore keyValues;
    CacheWriter cache;
    DataLoader loader;
    Outbox outbox;
};

// A registered screen with a field, to see that typed input survives.
QWidget* editorPage()
{
    // A new page comes from each call, so a test can tell a kept page from a rebuilt one by its
    // pointer, and by whether the text typed into the field is still there.
    auto* page = new QWidget;
    auto* field = new QLineEdit(page);
    field->setObjectName(QStringLiteral("draft"));
    field->setAccessibleName(QStringLiteral("Draft"));
    return page;
}

} // namespace

// Qt Test runs the private slots as tests; a slot named like a test with "_data" added supplies
// its rows, and the test then runs once per row. The tests that use Shell make a fresh one, so
// state and stored files do not carry over between rows.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row. The askers installed below
    // capture local variables by reference, so they must be removed before a later test could call
    // one whose variables are gone.
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    // A stored user's records are read on a worker thread after the window is built (the single
    // values are there at once): they arrive in the state with the waiting change laid over them.
    void storedRecordsArriveAfterStart()
    {
        QTemporaryDir dir;
        {
            // The inner block closes this store before the App opens the same folder, so the App
            // reads what was written to disk rather than sharing a live object.
            LocalStore local(dir.path());
            AppState stored;
            stored.customers = {Customer{.id = 1, .first_name = QStringLiteral("Ann")},
                                Customer{.id = 2, .first_name = QStringLiteral("Bo")}};
            stored.shop = Shop{.id = 1, .name = QStringLiteral("Main St")};
            // The cached record still says "Bo" while this waiting update for id 2 says "Bob".
            // Seeing "Bob" at the end therefore proves that the outbox was laid over the cached
            // records, not just that the cache was read.
            OutboxEntry waiting;
            waiting.kind = QStringLiteral("customer");
            waiting.action = QStringLiteral("update");
            waiting.entityId = 2;
            waiting.record = Customer{.id = 2, .first_name = QStringLiteral("Bob")}.toJson();
            waiting.id = newEntryId();
            stored.pending = {waiting};
            // Cached records and waiting changes are saved by separate calls. Without the second
            // one the App would find customer 2 as "Bo" and no pending entry.
            saveCache(local, stored);
            saveOutbox(local, stored);
            // The session record names a user but holds a null token, and the App below gets a new
            // fake credential store, so the stored data has to appear without a token being
            // supplied.
            local.saveRecord(kSessionKey, QJsonObject{{"token", QJsonValue()},
                                                      {"user", SessionUser{7, "Ann Lee", "admin"}.toJson()}});
        }
        App app({.dataFolder = dir.path(),
                 .credentials = std::make_unique<FakeCredentialStore>(std::make_shared<FakeCredentials>())});
        // start() is a coroutine; waitFor() runs the event loop until it finishes, so the window
        // and the single values can be checked right after it.
        QCoro::waitFor(app.start());
        QVERIFY(app.window());
        QCOMPARE(app.state()->state().shop.name, QStringLiteral("Main St"));

        // The records come from another thread, so this polls while the shop name above is
        // compared at once. Waiting for the size first also makes the index in the next line
        // valid.
        QTRY_COMPARE(app.state()->state().customers.size(), 2);
        QCOMPARE(app.state()->state().customers[1].first_name, QStringLiteral("Bob"));
        // Laying the change over the record must not use it up: it still has to be sent to the
        // server.
        QCOMPARE(app.state()->state().pending.size(), 1);
    }

    void startsOnTheSignInScreen()
    {
        // An empty folder means there is no stored session, which is what leads to the sign-in
        // screen instead of the main window.
        QTemporaryDir dir;
        App app({.dataFolder = dir.path(),
                 .credentials = std::make_unique<FakeCredentialStore>(std::make_shared<FakeCredentials>())});
        QCoro::waitFor(app.start());
        RootView* window = app.window();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tavrel"));
        QCOMPARE(window->size(), QSize(1400, 900));
        QCOMPARE(window->minimumSize(), QSize(1100, 700));
        QVERIFY(window->signInForm());
        QVERIFY(!window->mainWindow());
        QCOMPARE(window->signInForm()->mode(), SignInForm::Mode::Screen);
    }

    // The real server with its demo shop: signing in opens the main window with the
    // administrator's sidebar, and the first sync brings the shop's name.
    void signInAgainstTheServer()
    {
        const QString binary = qEnvironmentVariable("TAVREL_SERVER_BIN");
        if (binary.isEmpty())
            QSKIP("TAVREL_SERVER_BIN is not set: the server is not built");
        QTemporaryDir serverData;
        QProcess demo;
        // The demo command runs to its end: it fills the data folder and prints the sign-in. The
        // serve command below then runs on the same folder, so the printed account exists there.
        demo.start(binary, {"demo", "--data-dir", serverData.path()});
        QVERIFY(demo.waitForFinished(60000));
        // Reads the administrator's line from the printed text: the first capture is the word
        // containing "@", the second is the word after "password: ". They are typed into the form
        // further down.
        const auto line = QRegularExpression(R"(admin\s+(\S+@\S+)\s+password: (\S+))")
                              .match(QString::fromUtf8(demo.readAllStandardOutput()));
        QVERIFY2(line.hasMatch(), "the demo shop's sign-in was not printed");

        QProcess server;
        // Port 0 lets the system choose a free port, so the test cannot clash with another server
        // on the machine. The real port is then known only from what the server prints.
        server.start(binary, {"serve", "--data-dir", serverData.path(), "--listen", "127.0.0.1:0"});
        QString output;
        // The condition is evaluated again on each poll and adds whatever has arrived since,
        // because the output may come in pieces. The wait ends once the collected text holds a
        // newline and the "listening on " phrase.
        QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(server.readAllStandardOutput())).contains('\n')
                                     && output.contains(QStringLiteral("listening on ")),
                                 20000);
        // Takes what follows the phrase, cuts it at the line's end and then at the first space:
        // "listening on host:5000 ready" followed by a newline gives "host:5000".
        const QString address = output.section(QStringLiteral("listening on "), 1).section('\n', 0, 0).section(' ', 0, 0);

        QTemporaryDir clientData;
        App app({.dataFolder = clientData.path(),
                 .credentials = std::make_unique<FakeCredentialStore>(std::make_shared<FakeCredentials>())});
        QCoro::waitFor(app.start());
        SignInForm* form = app.window()->signInForm();
        form->serverLink()->click();
        form->serverField()->setText(address);
        form->emailField()->setText(line.captured(1));
        form->passwordField()->setText(line.captured(2));
        form->submit();
        // The main window appears once sign-in has succeeded, but the shop's name needs a sync
        // after that, which is why it gets a wait of its own below.
        QTRY_VERIFY_WITH_TIMEOUT(app.window()->mainWindow(), 20000);
        Sidebar* sidebar = app.window()->mainWindow()->sidebar();
        QVERIFY(sidebar->sectionTitles().contains(QStringLiteral("ANALYTICS")));
        QTRY_COMPARE_WITH_TIMEOUT(app.state()->state().shop.name, QStringLiteral("Demo"), 20000);
        QVERIFY(sidebar->entry(Screens::serverStorage)); // the demo shop is shop 1

        // The server must have ended before its temporary folder is removed at the end of the
        // test. If a check fails earlier, the QProcess destructor kills the process, and it runs
        // before the folder's because the folder was declared first.
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
    }

    void sidebarByRole_data()
    {
        // Titles and labels are compared as whole ordered lists, so an added, missing or moved
        // entry fails the row. A new sidebar entry has to be added here for each role that gets
        // it.
        QTest::addColumn<QString>("role");
        QTest::addColumn<qint64>("shopId");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("userLine");
        QTest::newRow("admin of shop 1")
            << "admin" << qint64(1) << QStringList{"MANAGEMENT", "RESOURCES", "ANALYTICS", "SHOP", "APP"}
            << QStringList{"Dashboard", "Work Orders", "Customers", "Vehicles", "Declined Work", "Inventory",
                           "Employees", "Time Clock", "Trans Library", "Libraries", "Job List",
                           "Inspection Checklist", "Reports", "Server Storage", "Audit Log", "Shop Info", "Settings"}
            << "Ann Lee · Admin";
        QTest::newRow("service writer")
            << "service_writer" << qint64(1) << QStringList{"MANAGEMENT", "RESOURCES", "APP"}
            << QStringList{"Dashboard", "Work Orders", "Customers", "Vehicles", "Declined Work", "Time Clock",
                           "Trans Library", "Libraries", "Job List", "Settings"}
            << "Ann Lee · Service Writer";
        QTest::newRow("technician")
            << "technician" << qint64(1) << QStringList{"MY WORK", "RESOURCES", "APP"}
            << QStringList{"Dashboard", "Work Orders", "Time Clock", "Trans Library", "Libraries", "Job List",
                           "Settings"}
            << "Ann Lee · Technician";
    }
    void sidebarByRole()
    {
        QFETCH(QString, role);
        QFETCH(qint64, shopId);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, labels);
        Shell shell;
        shell.signIn(role, shopId);
        shell.open();
        QCOMPARE(shell.sidebar()->sectionTitles(), titles);
        QCOMPARE(shell.sidebar()->entryLabels(), labels);
        // The user line is looked for by its text among all the sidebar's labels, so the test does
        // not depend on where it sits or on its object name.
        const auto labelsShown = shell.sidebar()->findChildren<QLabel*>();
        QFETCH(QString, userLine);
        QVERIFY(std::any_of(labelsShown.begin(), labelsShown.end(),
                            [&](QLabel* l) { return l->text() == userLine; }));
        // Nothing has been navigated to yet, so this also checks that the dashboard is the
        // starting screen. The "active" property marks the current entry.
        QCOMPARE(shell.sidebar()->entry(Screens::dashboard)->property("active").toBool(), true);
    }

    void waitingToSyncEntry()
    {
        Shell shell;
        shell.signIn(QStringLiteral("technician"));
        shell.open();
        QVERIFY(!shell.sidebar()->entry(Screens::syncQueue));

        // The window is already open, so the sidebar has to add the entry in response to the state
        // change, not just when it is built.
        shell.state.update({.pending = waiting(2)});
        // A technician has seven entries, with Settings last at index 6. The new one goes in just
        // before it, so mid(6) yields the new entry and then Settings.
        QCOMPARE(shell.sidebar()->entryLabels().mid(6), (QStringList{"Waiting to Sync (2)", "Settings"}));
        shell.sidebar()->entry(Screens::syncQueue)->click();
        QCOMPARE(shell.navigation.screen(), Screens::syncQueue);

        // The screen stays open when the last change has gone; only the entry disappears.
        shell.state.update({.pending = waiting(0)});
        QVERIFY(!shell.sidebar()->entry(Screens::syncQueue));
        QCOMPARE(shell.navigation.screen(), Screens::syncQueue);
    }

    // The whole administrator's sidebar, with changes waiting, fits a 900-pixel window; on
    // the smallest window the list scrolls to the current entry and no scroll bar covers it.
    void sidebarFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("allShown");
        QTest::newRow("1400x900") << QSize(1400, 900) << true;
        QTest::newRow("smallest window") << QSize(1100, 700) << false;
    }
    void sidebarFitsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, allShown);
        // Applied before any widget exists so that sizes are computed with the real paddings.
        // Being declared first, it is also destroyed last, after the window has gone.
        ThemeApplied theme;
        Shell shell;
        StatusArea status(shell);
        // Shop 1 and waiting changes together give the administrator the longest list, the hardest
        // case for fitting.
        shell.signIn(QStringLiteral("admin"), 1, 3);
        // Built by hand instead of through open(), which would show a 1400x900 window with no
        // status area. The real status panel takes up height that the list would otherwise have.
        shell.view = std::make_unique<RootView>(shell.state, shell.navigation, shell.session, shell.registry);
        shell.view->setStatusAreaFactory([&] { return new SyncStatusPanel(shell.state, status.outbox); });
        shell.view->resize(size);
        shell.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.view.get()));
        shell.navigation.go(Screens::settings);
        // Lets queued layout and scrolling work finish, since the checks below read positions
        // directly without waiting.
        QApplication::processEvents();

        Sidebar* sidebar = shell.sidebar();
        // The 17 entries in the "admin of shop 1" row above plus "Waiting to Sync" make 18.
        QCOMPARE(sidebar->entryLabels().size(), 18);
        auto* scroll = sidebar->findChild<QScrollArea*>();
        QWidget* viewport = scroll->viewport();
        const QRect visible = viewport->rect();
        // True only if the whole widget lies inside the visible part of the list. Mapping to the
        // viewport takes scrolling into account: an entry scrolled five pixels past the top has y
        // = -5 and counts as not shown.
        const auto shown = [&](QWidget* w) {
            return visible.contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
        };
        if (allShown) {
            const auto titles = scroll->widget()->findChildren<QLabel*>();
            for (QLabel* title : titles)
                QVERIFY2(shown(title), qPrintable(title->text()));
            for (const QString& label : sidebar->entryLabels()) {
                const auto buttons = scroll->widget()->findChildren<QPushButton*>();
                // The result is dereferenced without a check, so each label returned by
                // entryLabels() must match the text of a button inside the scroll area.
                auto* button = *std::find_if(buttons.begin(), buttons.end(),
                                             [&](QPushButton* b) { return b->text() == label; });
                QVERIFY2(shown(button), qPrintable(label));
            }
            QVERIFY(!scroll->verticalScrollBar()->isVisible());
        }
        // The current entry is in view, its whole width beside the scroll bar, not under it.
        QPushButton* current = sidebar->entry(Screens::settings);
        QVERIFY(shown(current));
        QVERIFY(sidebar->signOutButton()->isVisible());
        // Measured against the sidebar, not the viewport: the sign-out button must stay reachable
        // however far the list is scrolled.
        QVERIFY(sidebar->rect().contains(
            QRect(sidebar->signOutButton()->mapTo(sidebar, QPoint(0, 0)), sidebar->signOutButton()->size())));
        // Whether a scroll bar shows depends on the window size, so the overlap is checked when
        // there is one. Both rectangles are mapped to the sidebar because they can be compared
        // only in the same coordinates.
        if (QScrollBar* bar = scroll->verticalScrollBar(); bar->isVisible()) {
            const QRect barRect(bar->mapTo(sidebar, QPoint(0, 0)), bar->size());
            const QRect entryRect(current->mapTo(sidebar, QPoint(0, 0)), current->size());
            QVERIFY(!barRect.intersects(entryRect));
        }
    }

    void choosingAnEntryClosesDetailPages()
    {
        Shell shell;
        shell.signIn(QStringLiteral("service_writer"));
        shell.open();
        // Two detail pages are opened so that the click has to empty the whole stack, not just
        // close the top page.
        shell.navigation.push(Route::workOrder(1));
        shell.navigation.push(Route::customer(2));
        shell.sidebar()->entry(Screens::customers)->click();
        QCOMPARE(shell.navigation.screen(), Screens::customers);
        QVERIFY(shell.navigation.stack().isEmpty());
        QVERIFY(shell.sidebar()->entry(Screens::customers)->property("active").toBool());
        QVERIFY(!shell.sidebar()->entry(Screens::dashboard)->property("active").toBool());
        // Not built yet: the page says what it is.
        QCOMPARE(shell.page()->findChild<QWidget*>(QStringLiteral("pageTitle"))->property("text").toString(),
                 QStringLiteral("Customers"));
    }

    void unreachableScreenFallsBackToTheDashboard()
    {
        Shell shell;
        shell.signIn(QStringLiteral("technician"));
        shell.open();
        // Employees is not in a technician's sidebar. The check reads the navigation itself, so
        // the refusal must hold for calls made in code and not just hide the entry.
        shell.navigation.go(Screens::employees);
        QCOMPARE(shell.navigation.screen(), Screens::dashboard);
    }

    // Detail pages stay alive underneath and are rebuilt only when their route changes.
    void contentFollowsTheStack()
    {
        Shell shell;
        // Counts factory calls, which tells a page brought back from one built again.
        int built = 0;
        shell.registry.registerRoute(Route::Kind::WorkOrder, [&built](const Route&) {
            ++built;
            return editorPage();
        });
        shell.signIn(QStringLiteral("service_writer"));
        shell.open();
        QWidget* dashboard = shell.page();

        shell.navigation.push(Route::workOrder(1));
        // A QPointer turns null when its widget is deleted, so it can show later both that the
        // page survived and that it was finally removed.
        QPointer<QWidget> first = shell.page();
        first->findChild<QLineEdit*>()->setText(QStringLiteral("typed"));
        shell.navigation.push(Route::customer(4));
        QVERIFY(shell.page() != first);
        shell.navigation.back();
        QCOMPARE(shell.page(), first.data());
        QCOMPARE(first->findChild<QLineEdit*>()->text(), QStringLiteral("typed"));
        QCOMPARE(built, 1);

        // After back() the stack holds just work order 1. Replacing it with work order 2 is the
        // same kind of page but a different route, so the factory must run again: built goes from
        // 1 to 2.
        shell.navigation.replaceTop(Route::workOrder(2));
        QCOMPARE(built, 2);
        QVERIFY(shell.page() != first);
        // Polls because the old page may be deleted only once the event loop runs, after the new
        // one is already shown.
        QTRY_VERIFY(!first);

        // The stack is now empty, and the page shown must be the very dashboard widget from the
        // start, not a new one.
        shell.navigation.back();
        QCOMPARE(shell.page(), dashboard);
    }

    void backInputs()
    {
        Shell shell;
        shell.signIn(QStringLiteral("service_writer"));
        RootView& view = shell.open();
        // Key input such as Alt+Left depends on the window being active, so the test waits for
        // that before sending any.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        shell.navigation.go(Screens::vehicles);
        shell.navigation.push(Route::vehicle(1));
        shell.navigation.push(Route::vehicle(2));

        // Two vehicle pages are open. Alt+Left takes the stack from 2 to 1 and the mouse's back
        // button from 1 to 0; the mouse event goes to the page, so it must work over the content
        // and not just on the window itself.
        QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(shell.navigation.stack().size(), 1);
        QTest::mouseRelease(shell.page(), Qt::BackButton);
        QVERIFY(shell.navigation.stack().isEmpty());
        // With nothing open, both leave the screen alone.
        QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
        QTest::mouseRelease(shell.page(), Qt::BackButton);
        QCOMPARE(shell.navigation.screen(), Screens::vehicles);
    }

    void overlayKeepsTheOpenPage()
    {
        Shell shell;
        shell.registry.registerScreen(Screens::customers, editorPage);
        // The reply carries id 7, the same as person(), so this sign-in renews the session of the
        // user already in the state and needs no question about lost changes.
        shell.stub.setReply({.status = 200,
                             .body = R"({"token":"tok-2","user":{"id":7,"name":"Ann Lee","role":"service_writer"}})",
                             .headers = {}});
        shell.signIn(QStringLiteral("service_writer"), 3, 2);
        shell.open();
        shell.navigation.go(Screens::customers);
        QPointer<QWidget> page = shell.page();
        page->findChild<QLineEdit*>()->setText(QStringLiteral("half-typed note"));

        // Setting the flag is enough to raise the overlay, and it must be there when update()
        // returns, since the next lines read it without waiting.
        shell.state.update({.sessionExpired = true});
        QPointer<SignInOverlay> overlay = shell.view->overlay();
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->isModal());
        QCOMPARE(overlay->form()->mode(), SignInForm::Mode::Again);
        // Neither Escape nor close() may dismiss the overlay; it goes away once a sign-in
        // succeeds.
        QTest::keyClick(overlay, Qt::Key_Escape);
        overlay->close();
        QVERIFY(overlay->isVisible());
        QCOMPARE(shell.page(), page.data());

        overlay->form()->emailField()->setText(QStringLiteral("ann@shop.test"));
        overlay->form()->passwordField()->setText(QStringLiteral("secret"));
        overlay->form()->submit();
        // The overlay is deleted after the reply arrives, while the page under it must be the same
        // widget with its typed text, and both waiting changes must remain.
        QTRY_VERIFY(!overlay);
        QVERIFY(page);
        QCOMPARE(shell.page(), page.data());
        QCOMPARE(page->findChild<QLineEdit*>()->text(), QStringLiteral("half-typed note"));
        QCOMPARE(shell.state.state().pending.size(), 2);
    }

    // Someone else signing in over the overlay is asked first when that drops waiting changes;
    // "No" leaves the overlay over the same window, with the same page and changes.
    void overlaySignInAsSomeoneElse_data()
    {
        QTest::addColumn<bool>("reply");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void overlaySignInAsSomeoneElse()
    {
        QFETCH(bool, reply);
        // A list rather than a single string, so that the comparison below also proves the
        // question was asked exactly once.
        QStringList asked;
        // Replaces the real dialog, which would block the test waiting for a click, with a
        // callback that records the question and gives the row's answer.
        ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& options) {
            asked << options.title + QStringLiteral(": ") + options.message;
            return reply;
        });
        Shell shell;
        shell.registry.registerScreen(Screens::customers, editorPage);
        shell.stub.setReply({.status = 200,
                             .body = R"({"token":"tok-bob","user":{"id":8,"name":"Bob Roy","role":"service_writer"}})",
                             .headers = {}});
        shell.signIn(QStringLiteral("service_writer"), 3, 2);
        shell.open();
        shell.navigation.go(Screens::customers);
        QPointer<QWidget> page = shell.page();
        shell.state.update({.sessionExpired = true});
        QPointer<SignInOverlay> overlay = shell.view->overlay();
        QVERIFY(overlay);

        SignInForm* form = overlay->form();
        // The spy is in place before submit() so that the signal cannot be missed. It marks the
        // end of the attempt in both rows, whereas the overlay disappears only after "yes".
        QSignalSpy finished(form, &SignInForm::attemptFinished);
        form->emailField()->setText(QStringLiteral("bob@shop.test"));
        form->passwordField()->setText(QStringLiteral("secret"));
        form->submit();
        QVERIFY(finished.wait(5000));

        QCOMPARE(asked, QStringList{QStringLiteral(
                            "Sign in: 2 change(s) haven't synced yet and will be lost if you sign in "
                            "as someone else. Sign in anyway?")});
        const AppState& state = shell.state.state();
        // After "yes" the new user replaces the old one, the two changes are dropped, and the page
        // with the earlier user's input is deleted as well.
        if (reply) {
            QTRY_VERIFY(!overlay);
            QCOMPARE(state.user->id, 8);
            QVERIFY(state.pending.isEmpty());
            QTRY_VERIFY(!page);
            return;
        }
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        // Declining is not a failed sign-in: the form must be usable again and show no error. The
        // old user, the expired flag and both changes stay as they were before the attempt.
        QVERIFY(!form->isBusy());
        QCOMPARE(form->error(), QString());
        QCOMPARE(state.user->id, 7);
        QVERIFY(state.sessionExpired);
        QCOMPARE(state.pending.size(), 2);
        QCOMPARE(shell.page(), page.data());
    }

    void signOutConfirmation_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("signedOut");
        const QString three =
            QStringLiteral("3 change(s) haven't synced yet and will be lost if you sign out. Sign out anyway?");
        QTest::newRow("three waiting, declined") << 3 << false << three << false;
        QTest::newRow("three waiting, confirmed") << 3 << true << three << true;
        // The answer is false here, yet the user is signed out: with nothing to lose the asker is
        // not called, so its answer plays no part.
        QTest::newRow("nothing waiting: no question") << 0 << false << QString() << true;
    }
    void signOutConfirmation()
    {
        QFETCH(int, pending);
        QFETCH(bool, answer);
        QFETCH(bool, signedOut);
        QString asked;
        ConfirmDialog::setAskerForTests([&](const ConfirmDialog::Options& options) {
            asked = options.message;
            return answer;
        });
        Shell shell;
        shell.signIn(QStringLiteral("admin"), 1, pending);
        shell.open();
        // An open detail page lets the last check see that signing out clears the navigation stack
        // and that declining leaves it at one page.
        shell.navigation.push(Route::workOrder(3));

        QToolButton* button = shell.sidebar()->signOutButton();
        QCOMPARE(button->accessibleName(), QStringLiteral("Sign out"));
        QCOMPARE(button->toolTip(), QStringLiteral("Sign out"));
        button->click();

        // QTEST compares with the current row's "question" column directly, so that column is not
        // fetched above. In the third row the text stays empty because nothing was asked.
        QTEST(asked, "question");
        const AppState& state = shell.state.state();
        QCOMPARE(state.user.has_value(), !signedOut);
        QCOMPARE(state.pending.size(), signedOut ? 0 : pending);
        // The sign-in form and the main window exclude each other: after either answer exactly one
        // of them exists. This is checked without waiting, so the switch must be complete when
        // click() returns.
        QCOMPARE(bool(shell.view->signInForm()), signedOut);
        QCOMPARE(bool(shell.view->mainWindow()), !signedOut);
        QCOMPARE(shell.navigation.stack().size(), signedOut ? 0 : 1);
    }

    void firstRunSetup_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qint64>("shopId");
        QTest::addColumn<bool>("setupCompleted");
        QTest::addColumn<bool>("shown");
        QTest::newRow("admin of a new shop") << "admin" << qint64(4) << false << true;
        // Shop id 0 stands for a shop that has not arrived yet. Its setup flag is still false, so
        // without looking at the id an existing shop would be offered the setup until its data
        // loaded.
        QTest::newRow("shop not loaded yet") << "admin" << qint64(0) << false << false;
        QTest::newRow("set-up shop") << "admin" << qint64(4) << true << false;
        QTest::newRow("service writer of a new shop") << "service_writer" << qint64(4) << false << false;
    }
    void firstRunSetup()
    {
        QFETCH(QString, role);
        QFETCH(qint64, shopId);
        QFETCH(bool, setupCompleted);
        QFETCH(bool, shown);
        Shell shell;
        shell.signIn(role, shopId);
        // Copies the shop, changes the flag and puts the whole shop back, so the id and name set
        // by signIn() are kept.
        Shop shop = shell.state.state().shop;
        shop.setup_completed = setupCompleted;
        shell.state.update({.shop = shop});
        RootView& view = shell.open();
        // The factory is set after the window is already open, and the dialog has to exist at once
        // because the next line checks it. A plain QDialog is enough, as only its presence is
        // tested.
        view.setFirstRunSetupFactory([](QWidget* parent) { return new QDialog(parent); });
        QCOMPARE(bool(view.firstRunSetup()), shown);
        if (!shown)
            return;
        // Marking the shop as set up in the state is what must close the dialog; the test does not
        // touch the dialog itself. The check polls because the deletion may come later.
        shop.setup_completed = true;
        shell.state.update({.shop = shop});
        QTRY_VERIFY(!view.firstRunSetup());
    }
};

TAVREL_WIDGET_TEST_MAIN(TestShell)
#include "tst_shell.moc"
