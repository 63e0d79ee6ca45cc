// Every control the user can reach has an accessible name, so screen readers and UI
// automation can find it: the sign-in screen, every screen of the sidebar, the detail pages
// and the dialogs one click away, for an administrator and for a technician.
#include "fakecredentialstore.h"
#include "httpstub.h"

#include "app/app.h"
#include "core/navigation.h"
#include "core/shell/contentarea.h"
#include "core/shell/mainwindow.h"
#include "core/shell/rootview.h"
#include "core/shell/sidebar.h"
#include "core/signin/signinform.h"
#include "core/statestore.h"
#include "core/widgets/confirmdialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

namespace {

Customer customer(qint64 id, const QString& first, const QString& last)
{
    Customer c;
    c.id = id;
    c.first_name = first;
    c.last_name = last;
    c.phone = QStringLiteral("555-01%1").arg(id);
    c.email = QStringLiteral("%1@mail.test").arg(first.toLower());
    c.address = QStringLiteral("%1 Elm Street").arg(id);
    return c;
}

Vehicle vehicle(qint64 id, qint64 owner, const QString& make, const QString& model)
{
    Vehicle v;
    v.id = id;
    v.customer_id = owner;
    v.year = 2019;
    v.make = make;
    v.model = model;
    v.vin = QStringLiteral("1FTFW1ET5DFC1%1").arg(id, 4, 10, QLatin1Char('0'));
    v.plate = QStringLiteral("ABC-%1").arg(id);
    v.mileage = 84210;
    return v;
}

WorkOrder workOrder(qint64 id, qint64 vehicleId, qint64 customerId, std::optional<qint64> technician,
                    const QString& status)
{
    WorkOrder w = emptyWorkOrder();
    w.id = id;
    w.order_number = QString::number(id + 900);
    w.vehicle_id = vehicleId;
    w.customer_id = customerId;
    w.employee_id = technician;
    w.status = status;
    w.complaint = QStringLiteral("Slips in third gear");
    w.created_at = QStringLiteral("2025-03-05T15:07:00Z");
    w.parts_lines = {makePartLine(QStringLiteral("Clutch pack"), 1, 180),
                     makePartLine(QStringLiteral("Rebuild"), 3.5, 120, QStringLiteral("labor"))};
    w.parts = 180;
    w.labor = 420;
    w.total = 600;
    return w;
}

Employee employee(qint64 id, const QString& name, const QString& role)
{
    Employee e;
    e.id = id;
    e.name = name;
    e.email = QStringLiteral("%1@shop.test").arg(id);
    e.role = role;
    return e;
}

Job job(qint64 id, const QString& name, const QString& category)
{
    Job j;
    j.id = id;
    j.name = name;
    j.category = category;
    j.labor_hours = 2;
    j.parts = {JobPart{.description = QStringLiteral("Filter"), .quantity = 1, .unit_cost = 25}};
    return j;
}

InventoryPart part(qint64 id, const QString& description, double onHand)
{
    InventoryPart p;
    p.id = id;
    p.part_number = QStringLiteral("P-%1").arg(id);
    p.description = description;
    p.quantity_on_hand = onHand;
    p.reorder_threshold = 2;
    p.unit_cost = 40;
    return p;
}

// A small shop: two customers (one still waiting to sync), three vehicles, two work orders
// with lines (100 assigned to the technician, employee 5), employees, jobs and inventory.
StatePatch shopRecords()
{
    StatePatch p;
    p.customers = QList<Customer>{customer(1, "Ann", "Baker"), customer(2, "Carl", "Diaz"),
                                  customer(-1, "Nia", "Local")};
    p.vehicles = QList<Vehicle>{vehicle(10, 1, "Ford", "F-150"), vehicle(11, 1, "Honda", "Civic"),
                                vehicle(12, 2, "Toyota", "Camry")};
    p.workOrders = QList<WorkOrder>{workOrder(100, 10, 1, 5, QStringLiteral("in_progress")),
                                    workOrder(101, 12, 2, std::nullopt, QStringLiteral("open"))};
    p.employees = QList<Employee>{employee(1, "Ada Admin", "admin"), employee(5, "Tom Tech", "technician"),
                                  employee(6, "Sam Writer", "service_writer")};
    p.jobs = QList<Job>{job(1, "Transmission service", "Maintenance"), job(2, "Clutch replacement", "Repair")};
    p.inventory = QList<InventoryPart>{part(1, "ATF fluid, 1 qt", 12), part(2, "Clutch pack", 1)};
    p.shopSettings = ShopSettings{.labor_rate = 120};
    OutboxEntry waiting;
    waiting.kind = QStringLiteral("customer");
    waiting.action = QStringLiteral("create");
    waiting.entityId = -1;
    waiting.record = customer(-1, "Nia", "Local").toJson();
    waiting.summary = QStringLiteral("New customer Nia Local");
    waiting.id = newEntryId();
    waiting.createdAt = QStringLiteral("2025-03-05T15:10:00Z");
    p.pending = QList<OutboxEntry>{waiting};
    return p;
}

// Controls the user can reach; their inner parts (a spin box's editor, a table's headers)
// belong to the control that is checked itself.
bool isControl(const QWidget* w)
{
    if (qobject_cast<const QScrollBar*>(w) || qobject_cast<const QHeaderView*>(w)
        || w->inherits("QTableCornerButton"))
        return false;
    const QWidget* parent = w->parentWidget();
    if (parent && (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent)))
        return false;
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(w)
        || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w)
        || qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

// What the control shows, to find it in the code.
QString hint(const QWidget* w)
{
    QStringList parts;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        parts << QStringLiteral("text \"%1\"").arg(button->text());
    if (const auto* edit = qobject_cast<const QLineEdit*>(w); edit && !edit->placeholderText().isEmpty())
        parts << QStringLiteral("placeholder \"%1\"").arg(edit->placeholderText());
    if (!w->toolTip().isEmpty())
        parts << QStringLiteral("tooltip \"%1\"").arg(w->toolTip());
    QStringList owners;
    for (const QWidget* p = w->parentWidget(); p && owners.size() < 3; p = p->parentWidget())
        owners << QString::fromLatin1(p->metaObject()->className());
    parts << QStringLiteral("in %1").arg(owners.join(QStringLiteral(" < ")));
    return parts.join(QStringLiteral(", "));
}

// The name a screen reader announces. On Linux a combo box reports its current value as its
// name, which says nothing about what is chosen there; only its own name or a label's counts.
QString nameOf(QWidget* w, QWidget* window)
{
    if (qobject_cast<QComboBox*>(w)) {
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->buddy() == w)
                return label->text();
        }
        return {};
    }
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// Every nameless control seen so far, each once, with the first page it was on.
class Audit {
public:
    void check(QWidget* window, const QString& page)
    {
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* w : widgets) {
            if (!w->isVisible() || !isControl(w))
                continue;
            if (!nameOf(w, window).trimmed().isEmpty())
                continue;
            const QString what = QStringLiteral("%1 '%2' (%3)")
                                     .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                          hint(w));
            if (!m_found.contains(what))
                m_found.insert(what, page);
        }
    }

    QString report() const
    {
        QStringList lines;
        for (auto it = m_found.cbegin(); it != m_found.cend(); ++it)
            lines << QStringLiteral("  %1 on %2").arg(it.key(), it.value());
        return lines.join('\n');
    }
    bool clean() const { return m_found.isEmpty(); }

private:
    QMap<QString, QString> m_found;
};

QList<QWidget*> openWindows(const QWidget* main)
{
    QList<QWidget*> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != main && w->isVisible())
            open << w;
    }
    return open;
}

void closeAll(const QWidget* main)
{
    for (QWidget* w : openWindows(main)) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The buttons on a page that open a form or a picker.
const QStringList opensADialog{QStringLiteral("New Customer"), QStringLiteral("New Vehicle"), QStringLiteral("Edit"),
                               QStringLiteral("Add Vehicle"),  QStringLiteral("+ New"),       QStringLiteral("Add job"),
                               QStringLiteral("From inventory")};

// Opens each dialog the page offers, checks it (with its folded parts unfolded) and closes it.
void checkDialogs(Audit& audit, RootView* window, QWidget* page, const QString& pageName)
{
    const auto buttons = page->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (!button->isVisible() || !button->isEnabled() || !opensADialog.contains(button->text()))
            continue;
        button->click();
        QCoreApplication::processEvents();
        for (QWidget* dialog : openWindows(window)) {
            const QString name = QStringLiteral("%1 › \"%2\" %3")
                                     .arg(pageName, button->text(),
                                          QString::fromLatin1(dialog->metaObject()->className()));
            audit.check(dialog, name);
            for (QAbstractButton* fold : dialog->findChildren<QAbstractButton*>()) {
                if (fold->isVisible() && fold->isCheckable() && !fold->isChecked()
                    && fold->text().startsWith(QStringLiteral("More"))) {
                    fold->click();
                    audit.check(dialog, name + QStringLiteral(" (unfolded)"));
                }
            }
        }
        closeAll(window);
    }
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    void everyControlHasAName_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qint64>("userId");
        QTest::newRow("admin") << QStringLiteral("admin") << qint64(1);
        QTest::newRow("technician") << QStringLiteral("technician") << qint64(5);
    }
    void everyControlHasAName()
    {
        QFETCH(QString, role);
        QFETCH(qint64, userId);
        // Nothing is ever deleted or discarded here; any question is declined.
        ConfirmDialog::setAskerForTests([](const ConfirmDialog::Options&) { return false; });

        // The server accepts every call and never answers: the first sync pass waits for it
        // and leaves the records below as they are.
        HttpStub stub;
        stub.setReply({.silent = true});
        QTemporaryDir dir;
        App app({.dataFolder = dir.path(),
                 .credentials = std::make_unique<FakeCredentialStore>(std::make_shared<FakeCredentials>())});
        QCoro::waitFor(app.start());
        RootView* window = app.window();
        StateStore& state = *app.state();
        state.update({.server = stub.address()});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        Audit audit;
        SignInForm* form = window->signInForm();
        QVERIFY(form);
        audit.check(window, QStringLiteral("the sign-in screen"));
        form->serverLink()->click();
        audit.check(window, QStringLiteral("the sign-in screen with the server field"));

        Shop shop;
        shop.id = 1;
        shop.name = QStringLiteral("Main Street Transmission");
        state.update({.shop = shop,
                      .token = QStringLiteral("tok"),
                      .user = SessionUser{userId, QStringLiteral("Pat Doe"), role}});
        StatePatch records = shopRecords();
        records.myOrderIds = role == QStringLiteral("technician") ? QList<qint64>{100} : QList<qint64>{};
        state.update(records);
        QVERIFY(window->mainWindow());
        QCOMPARE(state.state().workOrders.size(), 2);
        Sidebar* sidebar = window->mainWindow()->sidebar();
        ContentArea* content = window->mainWindow()->content();
        Navigation& navigation = app.navigation();

        const QStringList screens{Screens::dashboard,   Screens::workOrders, Screens::customers,
                                  Screens::vehicles,    Screens::declined,   Screens::inventory,
                                  Screens::employees,   Screens::timeClock,  Screens::transLibrary,
                                  Screens::libraries,   Screens::jobList,    Screens::checklist,
                                  Screens::reports,     Screens::serverStorage, Screens::auditLog,
                                  Screens::shopInfo,    Screens::syncQueue,  Screens::settings};
        int visited = 0;
        for (const QString& screen : screens) {
            QPushButton* entry = sidebar->entry(screen);
            if (!entry)
                continue;
            entry->click();
            QCOMPARE(navigation.screen(), screen);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("the %1 screen").arg(Screens::title(screen));
            audit.check(window, name);
            checkDialogs(audit, window, content->currentPage(), name);
            ++visited;
        }
        QVERIFY(visited >= 6);

        const QList<Route> routes{Route::workOrder(100), Route::workOrder(101), Route::newWorkOrder(10),
                                  Route::customer(1), Route::vehicle(10)};
        for (const Route& route : routes) {
            navigation.go(Screens::dashboard);
            navigation.push(route);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("the %1 page (%2 %3)")
                                     .arg(routeTitle(route), routeKindName(route.kind))
                                     .arg(route.kind == Route::Kind::NewWorkOrder ? *route.vehicleId : route.id);
            audit.check(window, name);
            checkDialogs(audit, window, content->currentPage(), name);
        }

        if (!audit.clean())
            QFAIL(qPrintable(QStringLiteral("Controls without an accessible name:\n") + audit.report()));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
