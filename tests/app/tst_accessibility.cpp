// Every control the user can reach has an accessible name, so screen readers and UI
// automation can find it: the sign-in screen, every screen of the sidebar, the detail pages
// and the dialogs one click away, for an administrator and for a technician.
#include "testmain.h"
#include "fakecredentialstore.h"
#include "shopfixture.h"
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
#include "core/widgets/emptystate.h"
#include "core/widgets/searchbox.h"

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
#include <QToolButton>

#include <memory>

namespace {

// Controls the user can reach; their inner parts (a spin box's editor, a table's headers)
// belong to the control that is checked itself.
bool isControl(const QWidget* w)
{
    // These are turned away first because the long test below would accept them: a scroll bar is a
    // slider, a header is an item view, and the corner button is a button. The corner button's
    // class is private to Qt, so it can only be recognised by name.
    if (qobject_cast<const QScrollBar*>(w) || qobject_cast<const QHeaderView*>(w)
        || w->inherits("QTableCornerButton"))
        return false;
    const QWidget* parent = w->parentWidget();
    // Only the direct parent is looked at, which is where a spin box or an editable combo box
    // keeps its line edit. Without this the inner edit would be reported beside its owner.
    if (parent && (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent)))
        return false;
    // The focus policy catches custom widgets that take the keyboard. The casts add controls that
    // are used with the mouse although their focus is switched off, as tool bar buttons often are.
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
    // Up to three ancestors are named, nearest first, which usually leads to the class that builds
    // the control.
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
        // The order is the control's own name, then the label that has it as buddy, then nothing,
        // which check() counts as nameless.
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        // The whole window is searched, since a buddy label need not share the combo box's parent.
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->buddy() == w)
                return label->text();
        }
        return {};
    }
    // For other controls the interface's answer counts, including what Qt derives by itself, such
    // as a button's text. A widget without an interface gives an empty name and is reported.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// Every nameless control seen so far, each once, with the first page it was on.
class Audit {
public:
    // Looks at what is visible at the moment of the call, so a caller must first bring the page up
    // and let its events run. Calling it again for the same window adds only what is new.
    void check(QWidget* window, const QString& page)
    {
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        // findChildren() returns descendants only, and a window can itself be something that takes
        // focus.
        widgets.prepend(window);
        for (QWidget* w : widgets) {
            // isVisible() is also false when an ancestor is hidden, so pages that are not in front
            // wait for their own turn.
            if (!w->isVisible() || !isControl(w))
                continue;
            // A name made of spaces alone is as good as none.
            if (!nameOf(w, window).trimmed().isEmpty())
                continue;
            // This description is the map's key, so controls alike in class, object name and hint
            // share one entry. All three values go into a single arg() call, so a percent sign in
            // a button's text is not taken for a placeholder.
            const QString what = QStringLiteral("%1 '%2' (%3)")
                                     .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                          hint(w));
            // The sidebar is checked again with every screen, so without this its entries would be
            // put down to the last page and not the first.
            if (!m_found.contains(what))
                m_found.insert(what, page);
        }
    }

    QString report() const
    {
        QStringList lines;
        // QMap keeps its keys sorted, so the report has the same order however the pages were
        // visited.
        for (auto it = m_found.cbegin(); it != m_found.cend(); ++it)
            lines << QStringLiteral("  %1 on %2").arg(it.key(), it.value());
        return lines.join('\n');
    }
    bool clean() const { return m_found.isEmpty(); }

private:
    QMap<QString, QString> m_found;
};

// Top-level widgets other than the main window: the dialogs and popups a click has brought up.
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
        // Rejecting is the way out that cancels, so a form is left without being accepted.
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }
    // Widgets given to deleteLater() go only when their DeferredDelete event is delivered, and
    // processEvents() alone does not do that outside an event loop. Sending it here removes closed
    // dialogs before the next one is opened.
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
    // The steps after click() run only once it returns, so this relies on dialogs that open
    // without blocking.
    const auto buttons = page->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        // Buttons are matched by their whole text. If a caption changes, its entry in opensADialog
        // has to change with it, or the dialog is silently left out of the check.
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
                // A fold is recognised as a checkable button, not yet checked, whose text starts
                // with "More". Its contents are invisible until it is clicked, so check() passed
                // over them the first time.
                if (fold->isVisible() && fold->isCheckable() && !fold->isChecked()
                    && fold->text().startsWith(QStringLiteral("More"))) {
                    fold->click();
                    audit.check(dialog, name + QStringLiteral(" (unfolded)"));
                }
            }
        }
        // Each dialog is closed before the next button is tried, so openWindows() finds only what
        // the latest click opened.
        closeAll(window);
    }
}

} // namespace

// The main test gathers its findings over the whole tour and fails once at the end with the full
// list, so one run shows everything there is to name. The two smaller tests pin the exact names of
// single widgets.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and data row, also a failed one, so the answer set for one
    // test does not reach the next.
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    void everyControlHasAName_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qint64>("userId");
        // The ids belong to employees of the fixture's shop: 1 is its administrator, and 5 is the
        // technician who has work order 100.
        QTest::newRow("admin") << QStringLiteral("admin") << qint64(1);
        QTest::newRow("technician") << QStringLiteral("technician") << qint64(5);
    }
    void everyControlHasAName()
    {
        QFETCH(QString, role);
        QFETCH(qint64, userId);
        // Nothing is ever deleted or discarded here; any question is declined.
        ConfirmDialog::setAskerForTests([](const ConfirmDialog::Options&) { return false; });

        shopfixture::AppOnStub fixture;
        App& app = fixture.app;
        RootView* window = app.window();
        StateStore& state = *app.state();
        // The window has to be on screen, because the audit skips whatever is not visible.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        Audit audit;
        SignInForm* form = window->signInForm();
        QVERIFY(form);
        // The sign-in screen gets its check now, since the sign-in below replaces it. The second
        // check follows the click on the link, which brings out the server field.
        audit.check(window, QStringLiteral("the sign-in screen"));
        form->serverLink()->click();
        audit.check(window, QStringLiteral("the sign-in screen with the server field"));

        fixture.signIn(userId, role);
        // The main window is there only after the sign-in, so its sidebar and content are fetched
        // below this line.
        QVERIFY(window->mainWindow());
        // With the records missing, the tour would check empty pages and prove little.
        QCOMPARE(state.state().workOrders.size(), 2);
        Sidebar* sidebar = window->mainWindow()->sidebar();
        ContentArea* content = window->mainWindow()->content();
        Navigation& navigation = app.navigation();

        const QStringList screens = shopfixture::allScreens();
        int visited = 0;
        for (const QString& screen : screens) {
            QPushButton* entry = sidebar->entry(screen);
            // A role's sidebar has entries for some screens only; the others give null and are
            // skipped.
            if (!entry)
                continue;
            entry->click();
            // Makes sure the click really led there; otherwise the previous page would be checked
            // under this screen's name.
            QCOMPARE(navigation.screen(), screen);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("the %1 screen").arg(Screens::title(screen));
            audit.check(window, name);
            checkDialogs(audit, window, content->currentPage(), name);
            ++visited;
        }
        // Since missing entries are skipped, a sidebar without any would pass unnoticed. This sets
        // a lower limit for both roles.
        QVERIFY(visited >= 6);

        // Pages the sidebar does not lead to, with ids from the fixture. Order 100 has a
        // technician and order 101 has none.
        const QList<Route> routes{Route::workOrder(100), Route::workOrder(101), Route::newWorkOrder(10),
                                  Route::customer(1), Route::vehicle(10)};
        for (const Route& route : routes) {
            // Each detail page is pushed on top of the dashboard, not on top of the detail page
            // before it.
            navigation.go(Screens::dashboard);
            navigation.push(route);
            QCoreApplication::processEvents();
            // A new work order has no id of its own yet, so the name gives its vehicle:
            // newWorkOrder(10) ends in 10, as does vehicle(10).
            const QString name = QStringLiteral("the %1 page (%2 %3)")
                                     .arg(routeTitle(route), routeKindName(route.kind))
                                     .arg(route.kind == Route::Kind::NewWorkOrder ? *route.vehicleId : route.id);
            audit.check(window, name);
            checkDialogs(audit, window, content->currentPage(), name);
        }

        if (!audit.clean())
            QFAIL(qPrintable(QStringLiteral("Controls without an accessible name:\n") + audit.report()));
    }

    // The search box's icon buttons are named after what they do.
    void searchBoxButtonsHaveNames()
    {
        SearchBox box;
        box.setText(QStringLiteral("brake")); // the clear button shows with text only
        box.show();
        QStringList names;
        for (QToolButton* button : box.findChildren<QToolButton*>()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            QVERIFY(face);
            names << face->text(QAccessible::Name);
        }
        // Sorted, because the order of the child widgets does not matter. The list must match
        // exactly, so a further icon button fails until it is added here.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Clear search"), QStringLiteral("Search")}));
    }

    // An empty state's title and message are read out.
    void emptyStateIsHeard()
    {
        EmptyState state(QStringLiteral("No customers yet"), QStringLiteral("Add the first one."));
        state.show();
        QStringList names;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&state);
        QVERIFY(face);
        // The children of the accessible interface are what a screen reader walks through. Parts
        // the empty state does not use are marked invisible and left out.
        for (int i = 0; i < face->childCount(); ++i) {
            if (!face->child(i)->state().invisible)
                names << face->child(i)->text(QAccessible::Name);
        }
        QVERIFY2(names.contains(QStringLiteral("No customers yet")), qPrintable(names.join(u'|')));
        QVERIFY(names.contains(QStringLiteral("Add the first one.")));
    }
};

TAVREL_WIDGET_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
