/*
 * Drives a whole work order editor page the way a user does, with clicks, typed keys and combo box
 * choices, and checks what arrives in the draft, the client's state and the outbox. EditorFixture
 * fills the store with a small shop, signInAs() sets the user whose rights apply, and open()
 * builds a page for a route on top of both. An edit goes from the widget into the draft, and
 * saving carries it on into the stored records and the pending outbox entries. Answers from the
 * server are mostly played by calling replaceLocalId() or updating the store while the page is
 * open.
 */
#include "testmain.h"
#include "../sync/stubserver.h"
#include "../sync/syncrig.h"

#include "core/widgets/confirmdialog.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/inforow.h"
#include "core/widgets/numberinput.h"
#include "records/display.h"
#include "records/format.h"
#include "workorders/editorcustomerpanel.h"
#include "workorders/editordraft.h"
#include "workorders/editorpage.h"
#include "workorders/editorsheet.h"
#include "workorders/partlinessection.h"
#include "workorders/print/printjob.h"
#include "workorders/print/printpreview.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The phone number ends in the id, so customer 1 gets 555-011, which the phone checks below spell
// out.
Customer customer(qint64 id, const QString& first, const QString& last)
{
    Customer c;
    c.id = id;
    c.first_name = first;
    c.last_name = last;
    c.phone = QStringLiteral("555-01%1").arg(id);
    return c;
}

// The model text is built from the id passed in and does not follow later id changes: a vehicle
// made with id 0 is still "Model 0" after it has been given another id.
Vehicle vehicle(qint64 id, qint64 owner, const QString& make, std::optional<double> mileage)
{
    Vehicle v;
    v.id = id;
    v.customer_id = owner;
    v.year = 2019;
    v.make = make;
    v.model = QStringLiteral("Model %1").arg(id);
    v.mileage = mileage;
    return v;
}

Employee employee(qint64 id, const QString& name, const QString& role)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.role = role;
    return e;
}

// A signed-in client with a small shop: Baker owns two vehicles, Diaz one; work order 100 is
// assigned to the technician (employee 5), 101 to nobody. The session stays expired so no sync
// pass runs on its own: what the outbox holds is exactly what the editor queued.
struct EditorFixture
{
    // The server listens before its address is handed to the rig. All records go into the store in
    // one update, so a page opened later finds orders, customers, vehicles and employees together.
    EditorFixture()
    {
        QVERIFY(server.listen());
        rig = std::make_unique<SyncRig>(server.address());
        WorkOrder assigned = emptyWorkOrder();
        assigned.id = 100;
        assigned.order_number = QStringLiteral("1001");
        assigned.vehicle_id = 10;
        assigned.employee_id = 5;
        assigned.created_at = QStringLiteral("2025-03-05T15:07:00Z");
        WorkOrder unassigned = emptyWorkOrder();
        unassigned.id = 101;
        unassigned.order_number = QStringLiteral("1002");
        unassigned.vehicle_id = 12;
        // Order 101 names its customer directly. Order 100 is given only a vehicle, so its
        // customer has to be found as the owner of vehicle 10.
        unassigned.customer_id = 2;
        StatePatch p;
        p.workOrders = QList<WorkOrder>{assigned, unassigned};
        // Nobody has orders of their own until signInAs() passes a list.
        p.myOrderIds = QList<qint64>{};
        p.customers = QList<Customer>{customer(1, "Ann", "Baker"), customer(2, "Carl", "Diaz")};
        p.vehicles = QList<Vehicle>{vehicle(10, 1, "Ford", 84210), vehicle(11, 1, "Honda", 120000),
                                    vehicle(12, 2, "Toyota", 1000)};
        p.employees = QList<Employee>{employee(1, "Ada Admin", "admin"), employee(5, "Tom Tech", "technician"),
                                      employee(6, "Sam Writer", "service_writer")};
        p.sessionExpired = true;
        rig->store.update(p);
    }

    // Replaces both the user and the list of that user's own orders; leaving out mine empties the
    // list. Call it before open() when a test checks what the page allows.
    void signInAs(const QString& role, qint64 userId, QList<qint64> mine = {})
    {
        StatePatch p;
        p.user = std::optional(SessionUser{userId, QStringLiteral("User"), role});
        p.myOrderIds = mine;
        rig->store.update(p);
    }

    // Builds the new page first and then destroys the one from the previous call, so pointers to
    // the earlier page, its sheet or its draft must not be used after calling this again.
    EditorPage* open(const Route& route, EditorForms forms = {})
    {
        navigation.push(route);
        page = std::make_unique<EditorPage>(EditorServices{rig->store, *rig->outbox, navigation, nullptr, forms},
                                            route);
        page->show();
        // Keyboard shortcuts and focus belong to the active window, so without this Ctrl+S and
        // Ctrl+P might not reach the page.
        QApplication::setActiveWindow(page.get());
        return page.get();
    }

    const AppState& state() const { return rig->state(); }

    // Members are destroyed in reverse order: the page goes first, while the navigation, the rig
    // and the server it works with still exist.
    StubServer server;
    std::unique_ptr<SyncRig> rig;
    Navigation navigation;
    std::unique_ptr<EditorPage> page;
};

// Picks an entry as a user would. No id means the blank entry at the top of the list; an id that
// the box does not offer gives index -1 and fails the check.
void choose(QComboBox* box, std::optional<qint64> id)
{
    const int index = id ? box->findData(QVariant::fromValue(*id)) : 0;
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    // Qt emits activated() for choices made by the user, not for setCurrentIndex(), so it is
    // emitted here by hand, also when the index was already the current one.
    emit box->activated(index);
}

// Turns each waiting entry into "kind action id", such as "workOrder update 100", in queue order,
// so one comparison checks the number, the order and the targets of the entries.
QStringList queued(const AppState& state)
{
    QStringList out;
    for (const OutboxEntry& e : state.pending)
        out << QStringLiteral("%1 %2 %3").arg(e.kind, e.action).arg(e.entityId);
    return out;
}

} // namespace

// Each test builds its own EditorFixture, so records and pages do not carry over from one test or
// data row to the next. The dialog asker and the print platform are shared by the process and have
// to be put back.
class TestEditor : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and data row. The asker set by the delete test refers to a local
    // variable, so it must be gone before another test can open a dialog.
    void init() { ConfirmDialog::setAskerForTests({}); }

    // The edit, assign and remove columns are the expected rights. A new work order cannot be
    // deleted even by a role that may delete stored ones, and an assigned technician may edit but
    // neither reassign nor delete.
    void rights_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("assign");
        QTest::addColumn<bool>("remove");
        QTest::newRow("admin") << "admin" << false << false << true << true << true;
        QTest::newRow("service writer") << "service_writer" << false << false << true << true << true;
        QTest::newRow("service writer, new") << "service_writer" << false << true << true << true << false;
        QTest::newRow("technician, assigned") << "technician" << true << false << true << false << false;
        QTest::newRow("technician, not assigned") << "technician" << false << false << false << false << false;
    }
    // Compares the controls with the three expected rights: the fields, the vehicle and the parts
    // follow edit, the technician box follows assign and the delete button follows remove.
    void rights()
    {
        QFETCH(QString, role);
        QFETCH(bool, assigned);
        QFETCH(bool, isNew);
        QFETCH(bool, edit);
        QFETCH(bool, assign);
        QFETCH(bool, remove);
        EditorFixture f;
        // The technician is employee 5 in both rows, the one order 100 names. What differs is the
        // list of own orders, so that list decides the right to edit, not the employee on the
        // order.
        f.signInAs(role, role == QLatin1String("technician") ? 5 : 6, assigned ? QList<qint64>{100} : QList<qint64>{});
        EditorPage* page = f.open(isNew ? Route::newWorkOrder(10) : Route::workOrder(100));
        EditorSheet* sheet = page->sheet();

        QCOMPARE(!page->saveButton()->isHidden(), edit);
        QCOMPARE(sheet->statusBox()->isEnabled(), edit);
        QCOMPARE(sheet->textField(QStringLiteral("complaint"))->isEnabled(), edit);
        QCOMPARE(sheet->textField(QStringLiteral("technician_notes"))->isEnabled(), edit);
        QCOMPARE(sheet->customerPanel()->vehicleBox()->isEnabled(), edit);
        QCOMPARE(!sheet->customerPanel()->mileageInput()->isHidden(), edit);
        // isVisibleTo(page) also notices a hidden parent between the button and the page, where
        // isHidden() looks at the button alone.
        QCOMPARE(sheet->partLines()->addPartButton()->isVisibleTo(page), edit);
        QCOMPARE(sheet->technicianBox()->isEnabled(), assign);
        QCOMPARE(!page->deleteButton()->isHidden(), remove);
        // Printing and the manual are for everyone once the work order exists.
        QVERIFY(page->manualButton()->isEnabled());
        QCOMPARE(page->printButton()->isEnabled(), !isNew);
    }

    // Customer and vehicle narrow each other: a customer limits the vehicle list and takes a
    // vehicle, while a vehicle of another owner changes the customer. Every step starts from the
    // choice the previous one left.
    void choosingCustomerAndVehicle()
    {
        EditorFixture f;
        EditorPage* page = f.open(Route::newWorkOrder());
        EditorCustomerPanel* panel = page->sheet()->customerPanel();
        const EditorDraft& draft = page->draft();

        // Diaz sorts after Baker; the list reads "Last, First".
        QCOMPARE(panel->customerBox()->itemText(1), QStringLiteral("Baker, Ann"));
        QCOMPARE(panel->vehicleBox()->count(), 4); // no customer yet: every vehicle

        choose(panel->customerBox(), 1); // two vehicles: the first is taken
        QCOMPARE(draft.order().customer_id, std::optional<qint64>(1));
        QCOMPARE(draft.order().vehicle_id, std::optional<qint64>(10));
        // Baker's two vehicles and the blank entry.
        QCOMPARE(panel->vehicleBox()->count(), 3);
        QCOMPARE(panel->shownValue(QStringLiteral("Phone")), QStringLiteral("555-011"));

        choose(panel->vehicleBox(), 11); // still Baker's: the customer stays
        QCOMPARE(draft.order().customer_id, std::optional<qint64>(1));

        // Without a customer the vehicle is cleared too, and the vehicle list must offer
        // everyone's vehicles again, or the next choose() would not find vehicle 12.
        choose(panel->customerBox(), std::nullopt);
        QCOMPARE(draft.order().vehicle_id, std::optional<qint64>());
        choose(panel->vehicleBox(), 12); // Diaz's vehicle switches the customer
        QCOMPARE(draft.order().customer_id, std::optional<qint64>(2));
        QCOMPARE(panel->customerBox()->currentData().toLongLong(), 2);
    }

    // Each read-only cell of the sheet is heard as its caption with the value shown in it.
    void valueCellsAreHeard_data()
    {
        // The caption picks the cell, the value is the text expected in it.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value"); // empty: whatever the cell shows, as long as it shows something
        QTest::newRow("phone") << "Phone" << "555-011";
        QTest::newRow("email") << "Email" << "ann.baker.longname@example-mail.test";
        QTest::newRow("vin") << "VIN" << "1FTFW1ET5DFC10042";
        QTest::newRow("plate") << "Plate" << "ABC-1234";
        QTest::newRow("address") << "Address" << "12 Elm Street";
        // The expected text comes from the same formatter, so the row does not depend on how
        // thousands are separated.
        QTest::newRow("mileage") << "Mileage" << formatNumber(84210, 0);
        QTest::newRow("written up") << "Written up" << QString();
        QTest::newRow("ro number") << "RO #" << QString();
        QTest::newRow("date") << "Date" << QString();
    }
    // Finds the cell by its caption, then compares what is shown with what assistive software is
    // given as name, value and text.
    void valueCellsAreHeard()
    {
        QFETCH(QString, caption);
        QFETCH(QString, value);
        EditorFixture f;
        // The fixture's records have no email, address, VIN or plate. The state is read-only, so
        // copies are filled in and put back through the store before the page opens.
        QList<Customer> customers = f.state().customers.toList();
        for (Customer& c : customers) {
            if (c.id == 1) {
                c.email = QStringLiteral("ann.baker.longname@example-mail.test");
                c.address = QStringLiteral("12 Elm Street");
            }
        }
        QList<Vehicle> vehicles = f.state().vehicles.toList();
        for (Vehicle& v : vehicles) {
            if (v.id == 10) {
                v.vin = QStringLiteral("1FTFW1ET5DFC10042");
                v.plate = QStringLiteral("ABC-1234");
            }
        }
        StatePatch p;
        p.customers = customers;
        p.vehicles = vehicles;
        f.rig->store.update(p);
        f.signInAs(QStringLiteral("admin"), 1);
        EditorPage* page = f.open(Route::workOrder(100));

        ValueLabel* cell = nullptr;
        for (ValueLabel* label : page->sheet()->findChildren<ValueLabel*>()) {
            if (label->caption() == caption)
                cell = label;
        }
        QVERIFY(cell);
        const QString shown = cell->spokenValue();
        if (value.isEmpty())
            QVERIFY(!shown.trimmed().isEmpty());
        else
            QCOMPARE(shown, value);
        // This is the interface a screen reader gets. The caption has to be the name and the shown
        // text the value, so that neither is read without the other.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(cell);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), caption);
        QCOMPARE(face->text(QAccessible::Value), shown);
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text);
        // The text interface must return the same string over its whole length, since a reader may
        // fetch the text piece by piece instead of asking for the value.
        QCOMPARE(text->text(0, text->characterCount()), shown);
    }

    // Starts on Baker's vehicle 10 and adds a customer and then a vehicle from the panel. Both
    // records get negative local ids from the outbox, and the panel must choose them at once.
    void newCustomerAndVehicleThroughForms()
    {
        EditorFixture f;
        // Records which owner the panel hands to the vehicle form.
        std::optional<qint64> presetOwner;
        EditorForms forms;
        // Stand-ins for the dialogs: they save through the outbox and hand back the record.
        forms.newCustomer = [&f](QWidget*, EditorForms::CustomerSaved saved) {
            saved(f.rig->outbox->saveCustomer(customer(0, "Eve", "Fox")));
        };
        forms.newVehicle = [&f, &presetOwner](QWidget*, std::optional<qint64> owner, EditorForms::VehicleSaved saved) {
            presetOwner = owner;
            saved(f.rig->outbox->saveVehicle(vehicle(0, owner.value_or(0), "Mazda", 5000)));
        };
        EditorPage* page = f.open(Route::newWorkOrder(10), forms);
        EditorCustomerPanel* panel = page->sheet()->customerPanel();
        const EditorDraft& draft = page->draft();

        QTest::mouseClick(panel->newCustomerButton(), Qt::LeftButton);
        // The first record made on this PC gets id -1.
        QCOMPARE(draft.order().customer_id, std::optional<qint64>(-1));
        // Vehicle 10 belongs to Baker, so it cannot stay chosen for the new customer.
        QCOMPARE(draft.order().vehicle_id, std::optional<qint64>());
        QCOMPARE(panel->customerBox()->currentText(), QStringLiteral("Fox, Eve"));

        QVERIFY(panel->newVehicleButton()->isEnabled());
        QTest::mouseClick(panel->newVehicleButton(), Qt::LeftButton);
        QCOMPARE(presetOwner, std::optional<qint64>(-1));
        // Local ids count down across customers and vehicles, so the first new vehicle is -2, not
        // -1.
        QCOMPARE(draft.order().vehicle_id, std::optional<qint64>(-2));
        QCOMPARE(draft.order().customer_id, std::optional<qint64>(-1));
        QCOMPARE(draft.order().mileage, std::optional<double>(84210)); // it had one already
        QVERIFY(page->saveButton()->isEnabled());
    }

    // The sync pass that follows a "+ New" save may give the customer and the vehicle their
    // server ids while the page is still open: the choice stays shown and is saved with them.
    void newCustomerAndVehicleReachingTheServerStayChosen()
    {
        EditorFixture f;
        EditorForms forms;
        forms.newCustomer = [&f](QWidget*, EditorForms::CustomerSaved saved) {
            saved(f.rig->outbox->saveCustomer(customer(0, "Eve", "Fox")));
        };
        forms.newVehicle = [&f](QWidget*, std::optional<qint64> owner, EditorForms::VehicleSaved saved) {
            saved(f.rig->outbox->saveVehicle(vehicle(0, owner.value_or(0), "Mazda", 5000)));
        };
        // Opened without a vehicle, so both the customer and the vehicle of this order come from
        // the forms.
        EditorPage* page = f.open(Route::newWorkOrder(), forms);
        EditorCustomerPanel* panel = page->sheet()->customerPanel();
        const EditorDraft& draft = page->draft();

        QTest::mouseClick(panel->newCustomerButton(), Qt::LeftButton);
        // Plays the part of the sync pass in which the server answers the customer's create with
        // id 77. The draft must follow, although nobody touched the page.
        f.rig->outbox->replaceLocalId(QStringLiteral("customer"), -1, 77);
        QCOMPARE(draft.order().customer_id, std::optional<qint64>(77));
        QCOMPARE(panel->customerBox()->currentText(), QStringLiteral("Fox, Eve"));

        // The number -1 is not used again after its replacement, so the vehicle becomes -2.
        QTest::mouseClick(panel->newVehicleButton(), Qt::LeftButton);
        QCOMPARE(draft.order().vehicle_id, std::optional<qint64>(-2));
        f.rig->outbox->replaceLocalId(QStringLiteral("vehicle"), -2, 88);
        QCOMPARE(draft.order().vehicle_id, std::optional<qint64>(88));
        // "Model 0" is the text given when the vehicle was made with id 0; the new id 88 does not
        // change it.
        QCOMPARE(panel->vehicleBox()->currentText(), QStringLiteral("2019 Mazda Model 0"));

        QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
        // The work order is the newest entry, behind what the forms queued. Its body must name
        // vehicle 88, not the local -2.
        const OutboxEntry& queuedOrder = f.state().pending.last();
        QCOMPARE(queuedOrder.kind, QStringLiteral("workOrder"));
        QCOMPARE(queuedOrder.body.value(QStringLiteral("vehicle_id")).toInteger(), 88);
    }

    // Only a new work order takes over the vehicle's mileage. Order 101 already exists, so
    // choosing vehicle 12 with its 1000 miles must leave the order's mileage empty.
    void mileagePrefill_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<qint64>("vehicleId");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("new work order") << true << qint64(10) << std::optional<double>(84210);
        QTest::newRow("existing work order") << false << qint64(12) << std::optional<double>();
    }
    void mileagePrefill()
    {
        QFETCH(bool, isNew);
        QFETCH(qint64, vehicleId);
        QFETCH(std::optional<double>, expected);
        EditorFixture f;
        EditorPage* page = f.open(isNew ? Route::newWorkOrder() : Route::workOrder(101));
        // Order 101 already has vehicle 12; choose() still reports the choice as a user action, so
        // the page gets its chance to fill in the mileage.
        choose(page->sheet()->customerPanel()->vehicleBox(), vehicleId);
        QCOMPARE(page->draft().order().mileage, expected);
    }

    // The shortcut must do nothing on an unchanged page, and after an edit must store and queue
    // the order exactly once.
    void ctrlS()
    {
        EditorFixture f;
        EditorPage* page = f.open(Route::workOrder(100));
        // A copy of the orders, to show that the first Ctrl+S also left the stored records alone.
        const QList<WorkOrder> before = f.state().workOrders.toList();

        QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier); // nothing changed: nothing happens
        QVERIFY(f.state().pending.isEmpty());
        QCOMPARE(f.state().workOrders, before);
        QVERIFY(!page->saveButton()->isEnabled());
        QCOMPARE(page->statusText(), QString());

        QTest::keyClicks(page->sheet()->textField(QStringLiteral("complaint")), QStringLiteral("Slips in 3rd"));
        QCOMPARE(page->statusText(), QStringLiteral("Unsaved changes"));
        QVERIFY(page->saveButton()->isEnabled());
        QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(queued(f.state()), QStringList{QStringLiteral("workOrder update 100")});
        // The stored record changes with the save itself, without waiting for the server.
        QCOMPARE(*workOrderById(f.state(), 100)->complaint, QStringLiteral("Slips in 3rd"));
        QCOMPARE(page->statusText(), QStringLiteral(" Saved on this PC — will sync"));
    }

    // The button is disabled and explains itself in a tooltip, but the shortcut can still be
    // pressed, so that way has to end in an error message and an empty queue.
    void savingWithoutVehicle()
    {
        EditorFixture f;
        EditorPage* page = f.open(Route::newWorkOrder());
        QVERIFY(!page->saveButton()->isEnabled());
        QCOMPARE(page->saveButton()->toolTip(), QStringLiteral("Pick a vehicle first"));
        QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(page->errorBar()->error(), QStringLiteral("Pick a vehicle before saving."));
        QVERIFY(f.state().pending.isEmpty());
    }

    // Follows an order that the server has not seen from its first save to its deletion. Deleting
    // it must take back the waiting entries instead of adding a delete for an id the server does
    // not know.
    void newWorkOrderQueuesThreeEntriesThenDeletesWithoutServer()
    {
        EditorFixture f;
        EditorPage* page = f.open(Route::newWorkOrder(10));
        QCOMPARE(page->title(), QStringLiteral("New Work Order"));
        QCOMPARE(page->sheet()->formNumber(), QStringLiteral("NEW"));

        // The inspection and the payment are set on the draft directly, since only their way
        // through saving matters here.
        Inspection inspection;
        InspectionResult brakes;
        brakes.result_key = QStringLiteral("r1");
        brakes.name = QStringLiteral("Brakes");
        inspection.results = {brakes};
        Payment deposit;
        deposit.payment_key = QStringLiteral("p1");
        deposit.amount = 100;
        page->draft().setInspection(inspection);
        page->draft().setPayments({deposit});
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);

        // The create stands first because the inspection and the payments belong to order -1,
        // which has to exist before they can be attached to it.
        QCOMPARE(queued(f.state()), (QStringList{QStringLiteral("workOrder create -1"),
                                                 QStringLiteral("inspection update -1"),
                                                 QStringLiteral("payments update -1")}));
        // Saving moves on to the stored order's own route; the test then opens that route itself.
        QCOMPARE(f.navigation.top(), std::optional(Route::workOrder(-1)));
        QCOMPARE(f.state().payments.value(-1).size(), 1);

        // The rebuilt page reads the stored work order, marked as waiting.
        EditorPage* rebuilt = f.open(Route::workOrder(-1));
        QCOMPARE(rebuilt->title(), QStringLiteral("Work Order Pending"));
        QCOMPARE(rebuilt->statusText(), QStringLiteral(" Saved on this PC — will sync"));
        QVERIFY(rebuilt->draft().inspection().has_value());
        QCOMPARE(rebuilt->draft().paid(), 100.0);

        QString asked;
        // Answers the confirmation in place of the dialog: it keeps the title and returns true,
        // which confirms the deletion.
        ConfirmDialog::setAskerForTests([&asked](const ConfirmDialog::Options& o) {
            asked = o.title;
            return true;
        });
        QTest::mouseClick(rebuilt->deleteButton(), Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("Delete work order Pending?"));
        // All three entries are gone and no delete has been queued; the order, its inspection and
        // its payments have left the state as well.
        QVERIFY(f.state().pending.isEmpty());
        QVERIFY(!workOrderById(f.state(), -1));
        QVERIFY(!f.state().inspections.contains(-1));
        QVERIFY(!f.state().payments.contains(-1));

        // With the session back, a sync pass has nothing about it to send.
        f.rig->store.update({.sessionExpired = false});
        f.rig->sync();
        for (const StubRequest& request : f.server.requests)
            QVERIFY2(!request.path.startsWith("/work-orders") || request.method == "GET", request.path.constData());
    }

    // The same open page receives two changes from outside, the first without edits and the second
    // with one, and may only adopt the first.
    void followsStateWithoutOverwritingEdits()
    {
        EditorFixture f;
        EditorPage* page = f.open(Route::newWorkOrder(10));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        EditorPage* rebuilt = f.open(Route::workOrder(-1));

        // The server's id arrives: a page without edits moves to the server's record.
        f.rig->outbox->replaceLocalId(QStringLiteral("workOrder"), -1, 555);
        QCOMPARE(rebuilt->draft().order().id, 555);
        // The order has no order number yet, so the title uses the server's id.
        QCOMPARE(rebuilt->title(), QStringLiteral("Work Order #555"));

        // A refresh changes the record while the user is typing: the typing wins.
        QTest::keyClicks(rebuilt->sheet()->textField(QStringLiteral("diagnosis")), QStringLiteral("Worn clutch"));
        // Stands for a refresh that brings an order number for the record on the page.
        QList<WorkOrder> orders = f.state().workOrders.toList();
        for (WorkOrder& o : orders) {
            if (o.id == 555)
                o.order_number = QStringLiteral("1003");
        }
        f.rig->store.update({.workOrders = orders});
        // The draft is kept whole: it does not take even the order number, a field the user did
        // not touch.
        QCOMPARE(rebuilt->draft().order().order_number, std::optional<QString>());
        QCOMPARE(*rebuilt->draft().order().diagnosis, QStringLiteral("Worn clutch"));
        QCOMPARE(rebuilt->statusText(), QStringLiteral("Unsaved changes"));
    }

    // The draft still holds -1 when it is saved, although the stored order is already 556. Saving
    // has to find the current id and queue an update, not a second create.
    void editsMadeBeforeTheServersIdGoToIt()
    {
        EditorFixture f;
        EditorPage* page = f.open(Route::newWorkOrder(10));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        EditorPage* rebuilt = f.open(Route::workOrder(-1));
        QTest::keyClicks(rebuilt->sheet()->textField(QStringLiteral("repair")), QStringLiteral("New clutch"));

        // The create is sent and answered while the page holds an edit.
        f.rig->store.update({.pending = QList<OutboxEntry>{}});
        f.rig->outbox->replaceLocalId(QStringLiteral("workOrder"), -1, 556);
        // Because of the unsaved edit the page does not move to the server's record.
        QCOMPARE(rebuilt->draft().order().id, -1);

        QTest::mouseClick(rebuilt->saveButton(), Qt::LeftButton);
        QCOMPARE(queued(f.state()), QStringList{QStringLiteral("workOrder update 556")});
        QCOMPARE(*workOrderById(f.state(), 556)->repair, QStringLiteral("New clutch"));
    }

    // Each copy opens at its own top: scrolling down the long shop copy and switching tabs
    // must not leave the customer copy scrolled past its content, nor the other way round.
    void copiesOpenAtTheirTop()
    {
        EditorFixture f;
        f.signInAs(QStringLiteral("admin"), 1);
        EditorPage* page = f.open(Route::workOrder(100));
        QWidget* printout = page->preview();
        // A low window, so that the shop copy is taller than the view and can be scrolled at all.
        page->resize(1100, 600);
        QApplication::processEvents();

        // Walks up from the page body to the scroll area that contains it, which both copies
        // share.
        QScrollArea* scroll = nullptr;
        for (QWidget* w = page->body(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea*>(w);
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // Only the widget's top left corner has to be inside the viewport, since the copies may be
        // taller than it.
        const auto inView = [&](QWidget* w) {
            return w->isVisible() && scroll->viewport()->rect().contains(w->mapTo(scroll->viewport(), QPoint(0, 0)));
        };
        // Without room to scroll, the bar would stand at 0 throughout and the checks below would
        // prove nothing.
        QVERIFY2(bar->maximum() > 0, "the shop copy is taller than the window");
        bar->setValue(bar->maximum());

        // Tab 1 is the customer copy and tab 0 the shop copy. Events are processed after each
        // switch so that layout and scroll range are settled before the bar is read.
        page->tabs()->setCurrentIndex(1);
        QApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        QVERIFY(inView(printout));

        page->tabs()->setCurrentIndex(0);
        QApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        // The sheet's corner must be visible, or at least must not lie above the top edge of the
        // viewport.
        QVERIFY(inView(page->sheet()) || page->sheet()->mapTo(scroll->viewport(), QPoint(0, 0)).y() >= 0);
    }

    // Two print shortcuts in a row must lead to one question to the printer, and a work order that
    // is not stored must lead to none.
    void ctrlPPrintsOnce()
    {
        EditorFixture f;
        f.signInAs(QStringLiteral("admin"), 1);
        int asked = 0;
        int pages = 0;
        // Takes the place of the system's print dialog: it counts the calls, keeps the page count
        // and answers false, so nothing is printed.
        const PrintPlatform previous = setPrintPlatform({[&](QPrinter&, int pageCount, QWidget*) -> QCoro::Task<bool> {
            ++asked;
            pages = pageCount;
            co_return false;
        }});
        EditorPage* page = f.open(Route::workOrder(100));
        QSignalSpy finished(page->printJob(), &PrintJob::finished);
        QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier);
        // Pressed before the event loop has run for the first job, so this request meets a job
        // still in progress.
        QTest::keyClick(page, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(finished.wait(10000));
        // Leaves a second job time to ask, if one had been started after all.
        QTest::qWait(50);
        QCOMPARE(asked, 1);
        QCOMPARE(pages, 1); // the customer copy: no terms, no inspection

        // A new work order has nothing to print.
        EditorPage* fresh = f.open(Route::newWorkOrder(10));
        QSignalSpy freshFinished(fresh->printJob(), &PrintJob::finished);
        QTest::keyClick(fresh, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(!freshFinished.wait(300));
        QCOMPARE(asked, 1);
        // The replaced platform refers to the local counters, so it is taken out before they go
        // out of scope.
        setPrintPlatform(previous);
    }

    // The customer copy shows the working copy, unsaved edits included.
    void previewShowsUnsavedEdits()
    {
        EditorFixture f;
        f.signInAs(QStringLiteral("admin"), 1);
        EditorPage* page = f.open(Route::workOrder(100));
        QTest::keyClicks(page->sheet()->textField(QStringLiteral("complaint")), QStringLiteral("Pulls left"));
        // The spy is set up before the tab switch, which starts the layout, so the signal cannot
        // be missed.
        QSignalSpy laidOut(page->preview(), &PrintPreview::laidOut);
        page->tabs()->setCurrentIndex(1);
        QVERIFY(laidOut.wait(10000));
        // The printout is painted, so its text is read from the description it offers to screen
        // readers.
        const QString spoken = page->preview()->accessibleDescription();
        QVERIFY2(spoken.contains(QStringLiteral("Pulls left")), qPrintable(spoken));
        // Order 100 has no customer of its own in the fixture; the name comes from the owner of
        // vehicle 10.
        QVERIFY(spoken.contains(QStringLiteral("Customer: Ann Baker")));
        QCOMPARE(page->preview()->pages().size(), 1);
    }
};

TAVREL_WIDGET_TEST_MAIN(TestEditor)
#include "tst_editor.moc"
