// The Employees screen: the form's and the reset dialog's rules, the row actions, and the
// screen against a real server, whose refusals must reach the user as messages.

#include "admin/employeeformdialog.h"
#include "admin/employeepassworddialog.h"
#include "admin/employeerules.h"
#include "admin/employeespage.h"
#include "admin/employeestore.h"
#include "admin/employeetablemodel.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "sync/realserver.h"
#include "sync/syncrig.h"
#include "testmain.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

Employee employee(qint64 id, const QString& name, const QString& role)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.email = QStringLiteral("%1@shop.test").arg(id);
    e.role = role;
    e.created_at = QStringLiteral("2025-03-05T15:07:00Z");
    return e;
}

// Looks the role up by its stored value, such as "service_writer", not by the label shown. An
// unknown value gives index -1, which leaves the box without a selection.
void pickRole(QComboBox* box, const QString& role)
{
    box->setCurrentIndex(box->findData(role));
}

// A client that makes no calls: the row actions need only the state.
struct OfflineClient {
    // Fills the state directly, with nobody signed in; a test that depends on the signed-in user
    // sets one itself. The employees are listed in an order that differs from the order of their
    // names, so sorting shows.
    OfflineClient()
        : rig(QStringLiteral("http://127.0.0.1:9"))
    {
        rig.store.update({.employees = QList<Employee>{employee(1, "Ada Admin", "admin"),
                                                       employee(5, "Tom Tech", "technician"),
                                                       employee(6, "Sam Writer", "service_writer")}});
    }
    // The services refer to objects owned by `rig`, so the client must outlive a page built from
    // them.
    AdminServices services() { return {rig.store, *rig.api, *rig.loader, rig.outbox.get()}; }
    SyncRig rig;
};

// Counts rows of the source model, before the table sorts them. The result is -1 when nobody has
// the id, and the tests ask for employees that are in the model.
int sourceRowOf(const EmployeeTableModel& model, qint64 id)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.row(row).id == id)
            return row;
    }
    return -1;
}

// Puts the table's current cell on an employee's row and presses Enter there.
void pressEnterOn(EmployeesPage& page, qint64 id, int column)
{
    // The source row isn't the row on screen: the index has to go through the sort proxy before it
    // can become the table's current cell, or Enter would act on another employee.
    const QModelIndex source = page.model()->index(sourceRowOf(*page.model(), id), column);
    page.table()->setCurrentIndex(page.table()->proxy()->mapFromSource(source));
    QTest::keyClick(page.table(), Qt::Key_Return);
}

// Reads the model the table itself displays, so the names come in the order the user sees.
QStringList namesShown(const EmployeesPage& page)
{
    QStringList names;
    const QAbstractItemModel* shown = page.table()->model();
    for (int row = 0; row < shown->rowCount(); ++row)
        names << shown->index(row, EmployeeTableModel::NameColumn).data().toString();
    return names;
}

} // namespace

// The name, form and hint tests work on rules and dialogs alone, and `rowActions` puts a page on
// local state. The others start a shop with `startShop()` and are skipped when that fails. They
// change the server directly through the client to make it differ from the state the page holds,
// then act on the page and wait for its finished signal.
class TestEmployees : public QObject {
    Q_OBJECT

    // The end-to-end tests' shop: Ada, its administrator, signed in on `rig`, and Tom, a technician.
    std::unique_ptr<RealServer> server;
    // Declared after `server`, so the client is destroyed first, the same order that `cleanup()`
    // uses.
    std::unique_ptr<SyncRig> rig;
    qint64 adaId = 0;
    qint64 tomId = 0;

    // Any step that fails gives false, and the callers then skip the test. The objects made up to
    // that point are left for `cleanup()`.
    bool startShop()
    {
        // Checked first, so without a server binary nothing is created.
        if (RealServer::bin().isEmpty())
            return false;
        server = std::make_unique<RealServer>();
        if (!server->usable() || !server->createShop() || !server->start())
            return false;
        rig = std::make_unique<SyncRig>(server->address);
        adaId = signIn(*rig);
        tomId = addOnServer(*rig, "Tom", "Turner", "tom@example.com", "technician");
        // Tom was added by a direct call, so the local list is loaded again to include him; the
        // check below for two employees relies on it. `waitFor` runs an event loop until the
        // coroutine has finished.
        QCoro::waitFor(reloadEmployees(services()));
        return adaId > 0 && tomId > 0 && rig->state().employees.size() == 2;
    }

    // Valid after `startShop()` has succeeded, since it dereferences `rig`.
    AdminServices services() { return {rig->store, *rig->api, *rig->loader, rig->outbox.get()}; }

    // Posts with the session of the client passed in and returns the new employee's id, or 0 when
    // the call fails. It leaves the local state to the caller.
    static qint64 addOnServer(SyncRig& on, const QString& first, const QString& last, const QString& email,
                              const QString& role)
    {
        const Result<QJsonValue> added = QCoro::waitFor(on.api->post(
            QStringLiteral("/employees"), QJsonObject{{"first_name", first}, {"last_name", last}, {"email", email},
                                                      {"role", role}, {"password", realserver::kPassword}}));
        return added.ok() ? added.value().toObject().value("id").toInteger() : 0;
    }

    // Looks in the local state and not on the server. It therefore still finds Tom after he was
    // deleted directly on the server, which the tests with outdated lists depend on.
    std::optional<Employee> held(qint64 id) const { return employeeById(rig->state(), id); }

private slots:
    // Qt Test runs this after each test function and each data row, also when one failed or was
    // skipped.
    void cleanup()
    {
        // The replacement asker outlives the test that set it, and the one in `rowActions` refers
        // to a local list, so it must not stay in place.
        ConfirmDialog::setAskerForTests({});
        // The client goes before the server it talks to.
        rig.reset();
        server.reset();
        adaId = tomId = 0;
    }

    void nameSplitsAtTheFirstSpace_data();
    void nameSplitsAtTheFirstSpace();
    void formSaveRule_data();
    void formSaveRule();
    void passwordHints_data();
    void passwordHints();

    void rowActions();

    void addedEmployeeAppearsAndCanSignIn();
    void refusalsShowInTheForm_data();
    void refusalsShowInTheForm();
    void failedDeleteShowsInTheErrorBar_data();
    void failedDeleteShowsInTheErrorBar();
    void deleteOfSomeoneAlreadyGoneDropsThem();
    void resetSignsThemOutAndRefusalStaysInTheDialog();
};

void TestEmployees::nameSplitsAtTheFirstSpace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // A single word becomes the first name and leaves the last name empty, which later keeps Save
    // disabled in the edit form.
    QTest::newRow("one word") << "Cher" << "Cher" << "";
    // Everything after the first space belongs to the last name, so "Ann Smith" stays together and
    // joining the two parts gives the full name again.
    QTest::newRow("three words") << "Mary Ann Smith" << "Mary" << "Ann Smith";
    QTest::newRow("none") << "" << "" << "";
}

void TestEmployees::nameSplitsAtTheFirstSpace()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, last);

    const EmployeeForm form = employeeFormFor(employee(4, name, "technician"));
    QCOMPARE(form.id, 4);
    QCOMPARE(form.first_name, first);
    QCOMPARE(form.last_name, last);
}

void TestEmployees::formSaveRule_data()
{
    // `editing`: the dialog opens on "Cher" (an existing employee), else on a new one.
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    // Whether Save goes ahead; a malformed e-mail stops it with a notice.
    QTest::addColumn<bool>("submits");

    // This password has exactly 8 characters, the shortest that is accepted; the next row has 7.
    QTest::newRow("new, complete") << false << "Tom" << "Turner" << "tom@example.com" << "12345678" << true << true;
    QTest::newRow("new, password one short") << false << "Tom" << "Turner" << "tom@example.com" << "1234567" << false
                                             << false;
    QTest::newRow("new, no password") << false << "Tom" << "Turner" << "tom@example.com" << "" << false << false;
    // Eight blanks pass, because the password is counted as typed. The names and the e-mail below
    // are judged without surrounding blanks, so a field of blanks counts as empty there.
    QTest::newRow("new, password of blanks counts") << false << "Tom" << "Turner" << "tom@example.com" << "        "
                                                    << true << true;
    QTest::newRow("blank last name") << false << "Tom" << "  " << "tom@example.com" << "12345678" << false << false;
    QTest::newRow("blank first name") << false << "\t" << "Turner" << "tom@example.com" << "12345678" << false
                                      << false;
    QTest::newRow("blank e-mail") << false << "Tom" << "Turner" << " " << "12345678" << false << false;
    // The one row where `enabled` and `submits` differ: the button checks that an e-mail was
    // entered, and its form is checked when the user saves.
    QTest::newRow("malformed e-mail") << false << "Tom" << "Turner" << "tom@" << "12345678" << true << false;
    QTest::newRow("e-mail with blanks around") << false << "Tom" << "Turner" << " tom@example.com " << "12345678"
                                               << true << true;
    // "Cher" leaves the last name empty, so the form opens with Save disabled, and the next row
    // shows that typing a last name is enough. No password is needed, as an existing employee's
    // form has no such field.
    QTest::newRow("editing one-word name as it opens") << true << "Cher" << "" << "4@shop.test" << "" << false
                                                       << false;
    QTest::newRow("editing, last name typed") << true << "Cher" << "Sarkisian" << "4@shop.test" << "" << true << true;
}

void TestEmployees::formSaveRule()
{
    QFETCH(bool, editing);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    QFETCH(bool, submits);

    EmployeeFormDialog dialog(editing ? employeeFormFor(employee(4, "Cher", "technician")) : newEmployeeForm());
    QCOMPARE(dialog.windowTitle(), editing ? QStringLiteral("Edit Employee") : QStringLiteral("Add Employee"));
    // An edit form returns null for the password field, which is why the password is entered below
    // just for a new employee.
    QCOMPARE(dialog.passwordField() == nullptr, editing);
    // Holds in both cases: it is the role a new form starts with and also the role "Cher" is given
    // here.
    QCOMPARE(dialog.roleBox()->currentData().toString(), QStringLiteral("technician"));
    dialog.firstNameField()->setText(first);
    dialog.lastNameField()->setText(last);
    dialog.emailField()->setText(email);
    if (!editing)
        dialog.passwordField()->setText(password);
    QCOMPARE(dialog.saveButton()->isEnabled(), enabled);

    QSignalSpy requested(&dialog, &EmployeeFormDialog::saveRequested);
    // The notice reports itself visible only while its window is shown.
    dialog.show();
    // Enter in a field must follow the same rule as the button. While Save is disabled the key
    // sends no request and brings up no notice either.
    QTest::keyClick(dialog.emailField(), Qt::Key_Return);
    QCOMPARE(requested.size(), submits ? 1 : 0);
    // The notice belongs to the one case where the button was enabled and the save was still
    // stopped.
    QCOMPARE(dialog.emailNotice()->isVisible(), enabled && !submits);
    if (submits) {
        QVERIFY(!dialog.saveButton()->isEnabled()); // nothing more while the store is out
        // The password reaches the request unchanged, including the row made of blanks.
        QCOMPARE(requested.first().first().value<EmployeeForm>().password, password);
    }
}

void TestEmployees::passwordHints_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("formHint");
    QTest::addColumn<QString>("resetHint");

    QTest::newRow("empty") << "" << "8 or more characters" << "8 or more characters";
    // The number in the hint is what is missing from 8: one character typed leaves 7, seven typed
    // leave 1.
    QTest::newRow("one") << "a" << "Password needs at least 8 characters (7 more)." << "7 more characters needed";
    QTest::newRow("seven") << "abcdefg" << "Password needs at least 8 characters (1 more)." << "1 more characters needed";
    QTest::newRow("eight") << "abcdefgh" << "8 or more characters" << "8 or more characters";
}

void TestEmployees::passwordHints()
{
    QFETCH(QString, password);
    QFETCH(QString, formHint);
    QFETCH(QString, resetHint);
    // An empty field isn't in error: it shows the same neutral hint as a password that is long
    // enough. Lengths 1 to 7 are marked.
    const bool inError = !password.isEmpty() && password.size() < 8;

    EmployeeFormDialog form(newEmployeeForm());
    form.passwordField()->setText(password);
    QCOMPARE(form.passwordHint()->text(), formHint);
    QCOMPARE(form.passwordField()->property("inError").toBool(), inError);
    // A screen reader hears the hint with the field.
    QCOMPARE(form.passwordField()->accessibleDescription(), formHint);
    QCOMPARE(form.passwordField()->placeholderText(), QStringLiteral("8 or more characters"));

    EmployeePasswordDialog reset(employee(5, "Tom Tech", "technician"));
    QCOMPARE(reset.windowTitle(), QStringLiteral("Reset password for Tom Tech"));
    reset.passwordField()->setText(password);
    QCOMPARE(reset.hint()->text(), resetHint);
    QCOMPARE(reset.passwordField()->property("inError").toBool(), inError);
    // The empty password has a neutral hint too, but Reset stays disabled for it, since the button
    // looks at the length alone.
    QCOMPARE(reset.resetButton()->isEnabled(), password.size() >= 8);
}

void TestEmployees::rowActions()
{
    OfflineClient client;
    // Makes Ada the signed-in user, so her row is the user's own; the missing Delete action
    // depends on that.
    client.rig.store.update({.user = SessionUser{1, QStringLiteral("Ada Admin"), QStringLiteral("admin")}});
    EmployeesPage page(client.services());
    // Watches the model for as long as the page is in use and reports broken model rules as test
    // failures.
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const EmployeeTableModel& model = *page.model();

    // Sorted by name, so Sam with id 6 stands before Tom with id 5.
    QCOMPARE(namesShown(page), (QStringList{"Ada Admin", "Sam Writer", "Tom Tech"}));
    // Rows of the source model, as `actionAt()` is asked on that model. They stay right because
    // the list of employees doesn't change in this test.
    const int ada = sourceRowOf(model, 1);
    const int tom = sourceRowOf(model, 5);
    QCOMPARE(model.index(tom, EmployeeTableModel::RoleColumn).data().toString(), QStringLiteral("Technician"));
    // Nobody can delete themselves.
    QCOMPARE(model.actionAt(ada, EmployeeTableModel::DeleteColumn), QString());
    QCOMPARE(model.actionAt(ada, EmployeeTableModel::ResetColumn), QStringLiteral("Reset password"));
    QCOMPARE(model.actionAt(tom, EmployeeTableModel::DeleteColumn), QStringLiteral("Delete"));
    QCOMPARE(model.index(tom, EmployeeTableModel::EditColumn).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Edit Tom Tech"));

    QList<ConfirmDialog::Options> asked;
    // Takes the place of the dialog, which would wait for a user: it notes what would be asked and
    // answers no. Nothing is deleted, so no server is needed.
    ConfirmDialog::setAskerForTests([&asked](const ConfirmDialog::Options& options) {
        asked.append(options);
        return false;
    });
    QSignalSpy deleteEnded(&page, &EmployeesPage::deleteFinished);
    // Ada's delete cell offers no action, so Enter there must do nothing. The short wait lets
    // queued work run first, so a question or dialog that opens late would still be noticed.
    pressEnterOn(page, 1, EmployeeTableModel::DeleteColumn);
    QTest::qWait(0);
    QVERIFY(asked.isEmpty());
    QVERIFY(!page.formDialog() && !page.passwordDialog());

    pressEnterOn(page, 5, EmployeeTableModel::DeleteColumn);
    // The finished signal comes even though the answer was no, so a listener can count on it after
    // each question.
    QVERIFY(deleteEnded.wait(2000));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Delete Tom Tech?"));
    QCOMPARE(asked.first().message, QStringLiteral("They won't be able to sign in any more."));
    QCOMPARE(asked.first().confirmLabel, QStringLiteral("Delete"));
    QVERIFY(asked.first().danger);

    // Enter on a button's cell runs that button, not the row's edit.
    pressEnterOn(page, 5, EmployeeTableModel::ResetColumn);
    // Polled, as the dialog may open after the key press has returned.
    QTRY_VERIFY(page.passwordDialog());
    QVERIFY(!page.formDialog());
    page.passwordDialog()->reject();
    QTRY_VERIFY(!page.passwordDialog());

    // The e-mail column holds no button, so Enter falls back to editing the row. Sam's name
    // arrives split into its two parts, and the role shows as its label.
    pressEnterOn(page, 6, EmployeeTableModel::EmailColumn);
    QTRY_VERIFY(page.formDialog());
    QCOMPARE(page.formDialog()->windowTitle(), QStringLiteral("Edit Employee"));
    QCOMPARE(page.formDialog()->firstNameField()->text(), QStringLiteral("Sam"));
    QCOMPARE(page.formDialog()->lastNameField()->text(), QStringLiteral("Writer"));
    QCOMPARE(page.formDialog()->roleBox()->currentText(), QStringLiteral("Service Writer"));
    page.formDialog()->reject();
}

void TestEmployees::addedEmployeeAppearsAndCanSignIn()
{
    if (!startShop())
        QSKIP("No tavrel-server to test against");
    EmployeesPage page(services());
    QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(namesShown(page), (QStringList{"Ada Admin", "Tom Turner"}));

    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EmployeeFormDialog* dialog = page.formDialog();
    QVERIFY(dialog);
    // Typed with blanks around it, yet the list further down shows "Bea Brown" with single
    // spacing, so the name is trimmed on its way.
    QTest::keyClicks(dialog->firstNameField(), QStringLiteral(" Bea "));
    QTest::keyClicks(dialog->lastNameField(), QStringLiteral("Brown"));
    QTest::keyClicks(dialog->emailField(), QStringLiteral("bea@example.com"));
    pickRole(dialog->roleBox(), QStringLiteral("service_writer"));
    // Passwords go as typed, blanks included.
    const QString password = QStringLiteral(" bea's pw ");
    QTest::keyClicks(dialog->passwordField(), password);

    QSignalSpy saved(&page, &EmployeesPage::saveFinished);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(saved.wait(10000));
    QTRY_VERIFY(!page.formDialog());

    // The new employee takes her place by name between Ada and Tom without a reload by the test.
    QCOMPARE(namesShown(page), (QStringList{"Ada Admin", "Bea Brown", "Tom Turner"}));
    const EmployeeTableModel& model = *page.model();
    // The server chose her id, so the row is found by name. If she were missing, -1 would give an
    // invalid index with empty data and the comparisons below would fail.
    int bea = -1;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.row(row).name == QLatin1String("Bea Brown"))
            bea = row;
    }
    QCOMPARE(model.index(bea, EmployeeTableModel::EmailColumn).data().toString(), QStringLiteral("bea@example.com"));
    QCOMPARE(model.index(bea, EmployeeTableModel::RoleColumn).data().toString(), QStringLiteral("Service Writer"));
    // The text depends on when the test runs, so it is checked just for being there.
    QVERIFY(!model.index(bea, EmployeeTableModel::AddedColumn).data().toString().isEmpty());
    QVERIFY(page.errorBar()->isHidden());

    // Signs in from a second client with the blanks still in the password. That would fail if the
    // form or the server had trimmed it.
    SyncRig beasPc(server->address);
    QVERIFY(signIn(beasPc, QStringLiteral("bea@example.com"), password) > 0);
}

void TestEmployees::refusalsShowInTheForm_data()
{
    // `who`: "new", "ada" (the signed-in administrator) or "tom"; `removed`: Tom is removed on
    // the server once the dialog is open.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("message");

    const QString taken = QStringLiteral("An employee with this email already exists.");
    // The capitals differ from Ada's stored address, so this row shows that the check for
    // duplicates ignores case.
    QTest::newRow("new, e-mail in use") << "new" << "ADA@example.com" << "technician" << false << taken;
    QTest::newRow("edit, e-mail in use") << "tom" << "ada@example.com" << "technician" << false << taken;
    // `startShop()` creates one administrator, so changing Ada's role would leave the shop without
    // any.
    QTest::newRow("demoting the last administrator")
        << "ada" << "ada@example.com" << "service_writer" << false
        << "The shop needs at least one administrator.";
    QTest::newRow("removed meanwhile") << "tom" << "tom@example.com" << "admin" << true
                                       << "That employee does not exist.";
}

void TestEmployees::refusalsShowInTheForm()
{
    QFETCH(QString, who);
    QFETCH(QString, email);
    QFETCH(QString, role);
    QFETCH(bool, removed);
    QFETCH(QString, message);
    if (!startShop())
        QSKIP("No tavrel-server to test against");
    // Kept to show that a refused save leaves the local list alone, including the row where Tom is
    // gone from the server.
    const RecordList<Employee> before = rig->state().employees;
    EmployeesPage page(services());

    if (who == QLatin1String("new"))
        QTest::mouseClick(page.addButton(), Qt::LeftButton);
    else
        page.openForm(*held(who == QLatin1String("ada") ? adaId : tomId));
    EmployeeFormDialog* dialog = page.formDialog();
    QVERIFY(dialog);
    // A new form needs both names and a password of at least 8 characters before it can be saved.
    // An existing employee's form already has the names.
    if (who == QLatin1String("new")) {
        dialog->firstNameField()->setText(QStringLiteral("Al"));
        dialog->lastNameField()->setText(QStringLiteral("Other"));
        dialog->passwordField()->setText(QStringLiteral("long enough"));
    }
    dialog->emailField()->setText(email);
    pickRole(dialog->roleBox(), role);
    // Deleted directly on the server while the dialog is open, so neither the dialog nor the local
    // list knows of it and the save is sent as usual.
    if (removed)
        QVERIFY(QCoro::waitFor(rig->api->del(QStringLiteral("/employees/%1").arg(tomId))).ok());

    QSignalSpy saved(&page, &EmployeesPage::saveFinished);
    dialog->submit();
    QVERIFY(saved.wait(10000));

    // The dialog stays open as the same object with the entries in place and Save enabled again,
    // so the user can correct them. The message appears in the dialog, and the page's own error
    // bar stays hidden.
    QCOMPARE(page.formDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->errorBar()->error(), message);
    QVERIFY(dialog->errorBar()->isVisible());
    QCOMPARE(dialog->emailField()->text(), email);
    QCOMPARE(dialog->roleBox()->currentData().toString(), role);
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(rig->state().employees, before);
    QVERIFY(page.errorBar()->isHidden());
    dialog->reject();
}

void TestEmployees::failedDeleteShowsInTheErrorBar_data()
{
    // `cause`: "demoted" (another administrator made Ada a technician meanwhile) or "offline".
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("message");

    QTest::newRow("no longer an administrator") << "demoted" << "Only an administrator can do this.";
    QTest::newRow("server gone") << "offline" << "Can't reach the server. Check your internet connection.";
}

void TestEmployees::failedDeleteShowsInTheErrorBar()
{
    QFETCH(QString, cause);
    QFETCH(QString, message);
    if (!startShop())
        QSKIP("No tavrel-server to test against");
    EmployeesPage page(services());
    // Needed for the `isVisible()` check on the error bar further down.
    page.show();

    if (cause == QLatin1String("demoted")) {
        // The server refuses to demote the last administrator, so Ada can be demoted only once
        // there is a second one. Bo does it from his own session, which leaves the local state
        // still showing her as administrator.
        addOnServer(*rig, "Bo", "Boss", "bo@example.com", "admin");
        SyncRig bosPc(server->address);
        QVERIFY(signIn(bosPc, QStringLiteral("bo@example.com")) > 0);
        const Result<QJsonValue> demoted = QCoro::waitFor(bosPc.api->put(
            QStringLiteral("/employees/%1").arg(adaId),
            QJsonObject{{"first_name", "Ada"}, {"last_name", "Admin"}, {"email", realserver::kEmail},
                        {"role", "technician"}}));
        QVERIFY(demoted.ok());
    } else {
        server->stop();
    }
    // Taken after the change on the server and before the delete, so the comparison below covers
    // what the failed delete does to the local list.
    const RecordList<Employee> before = rig->state().employees;

    // Answers yes, so the delete really goes out and the failure comes from the server or the
    // network.
    ConfirmDialog::setAskerForTests([](const ConfirmDialog::Options&) { return true; });
    QSignalSpy deleted(&page, &EmployeesPage::deleteFinished);
    page.confirmDelete(*held(tomId));
    QVERIFY(deleted.wait(10000));

    QCOMPARE(page.errorBar()->error(), message);
    QVERIFY(page.errorBar()->isVisible());
    // Tom stays in the list, because a failed delete says nothing about him being gone.
    QCOMPARE(rig->state().employees, before);
    QTest::mouseClick(page.errorBar()->dismissButton(), Qt::LeftButton);
    QVERIFY(page.errorBar()->isHidden());
}

void TestEmployees::deleteOfSomeoneAlreadyGoneDropsThem()
{
    if (!startShop())
        QSKIP("No tavrel-server to test against");
    EmployeesPage page(services());
    QVERIFY(QCoro::waitFor(rig->api->del(QStringLiteral("/employees/%1").arg(tomId))).ok());
    // The page still shows Tom after he was deleted on the server, so the user can try to delete
    // him again.
    QCOMPARE(namesShown(page), (QStringList{"Ada Admin", "Tom Turner"}));

    ConfirmDialog::setAskerForTests([](const ConfirmDialog::Options&) { return true; });
    QSignalSpy deleted(&page, &EmployeesPage::deleteFinished);
    page.confirmDelete(*held(tomId));
    QVERIFY(deleted.wait(10000));

    // For a delete, "already gone" is the result the user wanted, so it counts as success and the
    // row disappears. Editing or resetting such an employee reports an error instead.
    QVERIFY(page.errorBar()->isHidden());
    QCOMPARE(namesShown(page), QStringList{"Ada Admin"});
}

void TestEmployees::resetSignsThemOutAndRefusalStaysInTheDialog()
{
    if (!startShop())
        QSKIP("No tavrel-server to test against");
    // Tom's own session, opened before the reset so that its end can be checked afterwards.
    SyncRig tomsPc(server->address);
    QVERIFY(signIn(tomsPc, QStringLiteral("tom@example.com")) > 0);
    EmployeesPage page(services());

    page.openPasswordReset(*held(tomId));
    EmployeePasswordDialog* dialog = page.passwordDialog();
    QVERIFY(dialog);
    // One spy serves both resets in this test; the second `wait()` looks for a further signal and
    // isn't satisfied by the first.
    QSignalSpy reset(&page, &EmployeesPage::resetFinished);
    QTest::keyClicks(dialog->passwordField(), QStringLiteral("fresh password"));
    QTest::mouseClick(dialog->resetButton(), Qt::LeftButton);
    QVERIFY(reset.wait(10000));

    // After success the dialog doesn't close but turns into a note: the field is emptied and
    // hidden, Reset goes away, and the remaining button reads "Close".
    QVERIFY(dialog->isDone());
    // Asks whether the note would show if the dialog did, which makes the check independent of the
    // dialog being on screen.
    QVERIFY(dialog->doneNote()->isVisibleTo(dialog));
    QCOMPARE(dialog->doneNote()->text(), QStringLiteral("Password changed. Give them the new one in person."));
    QVERIFY(!dialog->passwordField()->isVisibleTo(dialog));
    QCOMPARE(dialog->passwordField()->text(), QString());
    QVERIFY(!dialog->resetButton()->isVisibleTo(dialog));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Close"));
    // Tom's session ended with the reset; the new password lets him in again.
    const Result<QJsonValue> stale = QCoro::waitFor(tomsPc.api->get(QStringLiteral("/employees")));
    QVERIFY(!stale.ok());
    QCOMPARE(stale.error().kind, ApiError::Kind::Unauthorized);
    QVERIFY(signIn(tomsPc, QStringLiteral("tom@example.com"), QStringLiteral("fresh password")) > 0);
    // In the done state this button just closes the dialog. It has to be gone before the next
    // reset opens a new one.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!page.passwordDialog());

    // Someone removed on another PC: the dialog says so and may be tried again.
    QVERIFY(QCoro::waitFor(rig->api->del(QStringLiteral("/employees/%1").arg(tomId))).ok());
    // The local list still holds Tom, so the dialog can be opened for him although the server no
    // longer knows him.
    page.openPasswordReset(*held(tomId));
    dialog = page.passwordDialog();
    QVERIFY(dialog);
    dialog->passwordField()->setText(QStringLiteral("another password"));
    dialog->submit();
    QVERIFY(reset.wait(10000));
    // A refused reset keeps the dialog in its entry state with the typed password, unlike the
    // success above, which clears it.
    QVERIFY(!dialog->isDone());
    QCOMPARE(dialog->errorBar()->error(), QStringLiteral("That employee does not exist."));
    QCOMPARE(dialog->passwordField()->text(), QStringLiteral("another password"));
    QVERIFY(dialog->resetButton()->isEnabled());
    dialog->reject();
}

TAVREL_WIDGET_TEST_MAIN(TestEmployees)
#include "tst_employees.moc"
