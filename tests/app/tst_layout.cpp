// Every screen at the smallest window the app allows and at its usual size: page titles are
// shown whole, table columns are readable or the table scrolls sideways, the whole sidebar
// is in view, dialogs fit the window, and nothing logs a Qt warning on the way.
#include "fakecredentialstore.h"
#include "httpstub.h"
#include "shopfixture.h"
#include "testmain.h"

#include "app/app.h"
#include "core/navigation.h"
#include "core/shell/contentarea.h"
#include "core/shell/mainwindow.h"
#include "core/shell/rootview.h"
#include "core/shell/sidebar.h"
#include "core/statestore.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/elidedlabel.h"
#include "core/widgets/pageframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Notices of the offscreen platform about window-manager features it lacks; they say nothing
// about the app.
bool offscreenNotice(const QString& message)
{
    return message.startsWith(QLatin1String("This plugin does not support"));
}

// Qt's message handler is a plain function without any context, so what it collects has to live at
// file scope. Every data row empties the list before it starts.
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

// Collects warnings and everything graver, and passes messages of every kind on to the earlier
// handler so they still reach the log. The offscreen notices are dropped from both.
void collectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !offscreenNotice(message))
        warnings << message;
    if (!offscreenNotice(message) && previousHandler)
        previousHandler(type, context, message);
}

// Keeps each finding once, in the order found. The same sidebar entry or dialog may be measured
// several times on one page without filling the report.
class Findings {
public:
    void add(const QString& what, const QString& where)
    {
        const QString line = QStringLiteral("  %1 on %2").arg(what, where);
        if (!m_lines.contains(line))
            m_lines << line;
    }
    QString report() const { return m_lines.join(QLatin1Char('\n')); }
    bool clean() const { return m_lines.isEmpty(); }

private:
    QStringList m_lines;
};

// A widget is wholly in view when no ancestor clips any of it.
bool wholeInView(QWidget* w)
{
    // The visible region is what remains after all ancestors have clipped it. An entry half
    // scrolled out of its area has a smaller bounding box than its own rectangle.
    return w->isVisible() && w->visibleRegion().boundingRect() == w->rect();
}

// Measures the page as it is laid out now, so the caller has to let pending events run first.
// Problems are only noted, and the tour goes on.
void checkPage(Findings& findings, QWidget* window, QWidget* page, Sidebar* sidebar, const QString& where)
{
    for (ElidedLabel* title : page->findChildren<ElidedLabel*>()) {
        // Only an elided label two levels below a PageFrame counts as a page title. Other elided
        // labels are allowed to be cut.
        if (title->isVisible() && title->isElided() && qobject_cast<PageFrame*>(title->parentWidget()->parentWidget()))
            findings.add(QStringLiteral("the title \"%1\" is cut").arg(title->text()), where);
    }
    for (QTableView* table : page->findChildren<QTableView*>()) {
        // A maximum above 0 means that the table scrolls sideways, so a narrow column can still be
        // reached and is no finding.
        if (!table->isVisible() || table->horizontalScrollBar()->maximum() > 0)
            continue;
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            if (table->isColumnHidden(column))
                continue;
            const QString header = table->model()->headerData(column, Qt::Horizontal).toString();
            // Its caption, and its longest value up to a fair share: a long concern may be cut,
            // a vehicle squeezed to a stub may not.
            int longest = 0;
            // The first 50 rows stand for the rest, which keeps long tables quick. The 16 px leave
            // room for the cell's margins.
            for (int row = 0; row < std::min(table->model()->rowCount(), 50); ++row) {
                const QString text = table->model()->index(row, column).data().toString();
                longest = std::max(longest, table->fontMetrics().horizontalAdvance(text) + 16);
            }
            // The caption must always fit, a value only up to 120 px. With a caption of 60 px, a
            // value of 80 px asks for 80 and one of 300 px for 120; a caption of 140 px asks for
            // 140 whatever the values are.
            const int needed = std::max(table->horizontalHeader()->sectionSizeHint(column), std::min(longest, 120));
            if (table->columnWidth(column) < needed)
                findings.add(QStringLiteral("the column \"%1\" is %2 px wide and does not scroll")
                                 .arg(header)
                                 .arg(table->columnWidth(column)),
                             where);
        }
    }
    // Below 900 px the sidebar scrolls; from there up it shows whole.
    for (QPushButton* entry : sidebar->findChildren<QPushButton*>()) {
        // At a height of 700 this check is off, and at 900 it is on. Entries hidden inside the
        // sidebar are left out, as they are not meant to be seen.
        if (window->height() >= 900 && entry->isVisibleTo(sidebar) && !wholeInView(entry))
            findings.add(QStringLiteral("the sidebar's \"%1\" is out of view").arg(entry->text()), where);
    }
}

const QStringList opensADialog{QStringLiteral("New Customer"), QStringLiteral("New Vehicle"), QStringLiteral("Edit"),
                               QStringLiteral("Add Vehicle"),  QStringLiteral("+ New"),       QStringLiteral("Add job"),
                               QStringLiteral("From inventory")};

// Opens each dialog the page offers, one at a time, and compares its height with the window's. It
// relies on dialogs that open without blocking, since the measuring starts when click() has
// returned.
void checkDialogs(Findings& findings, QWidget* window, QWidget* page, const QString& where)
{
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !button->isEnabled() || !opensADialog.contains(button->text()))
            continue;
        button->click();
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == window || !top->isVisible())
                continue;
            // Unfolded, as the tallest it gets.
            for (QAbstractButton* fold : top->findChildren<QAbstractButton*>()) {
                if (fold->isVisible() && fold->isCheckable() && !fold->isChecked() && fold->text().startsWith("More"))
                    fold->click();
            }
            // Unfolding changes the layout, and the new height is there only after these events
            // have run.
            QCoreApplication::processEvents();
            // The frame's height includes the title bar. A dialog exactly as tall as the window
            // passes: at 700, the first height reported is 701.
            if (top->frameGeometry().height() > window->height())
                findings.add(QStringLiteral("\"%1\" opens a dialog %2 px tall")
                                 .arg(button->text())
                                 .arg(top->frameGeometry().height()),
                             where);
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->reject();
            else
                top->close();
        }
        // Deletes the closed dialogs for good, so that the next round does not meet them among the
        // top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    // The handler stays in place for the whole run. The one it replaces is kept, both to pass
    // messages on to and to be put back at the end.
    void initTestCase() { previousHandler = qInstallMessageHandler(collectWarnings); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }
    void cleanup() { ConfirmDialog::setAskerForTests({}); }

    void everyScreenFits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("role");
        // The two rows 700 px high test the tightest layout, where the sidebar may scroll. The two
        // rows 900 px high also require every sidebar entry to be in view, once at the least
        // width.
        QTest::newRow("smallest, admin") << QSize(1100, 700) << QStringLiteral("admin");
        QTest::newRow("usual, admin") << QSize(1400, 900) << QStringLiteral("admin");
        QTest::newRow("smallest that shows the whole sidebar, admin") << QSize(1100, 900) << QStringLiteral("admin");
        QTest::newRow("smallest, technician") << QSize(1100, 700) << QStringLiteral("technician");
    }
    void everyScreenFits()
    {
        QFETCH(QSize, size);
        QFETCH(QString, role);
        warnings.clear();
        // Any question that comes up, for instance when a form is dismissed, gets "no" at once and
        // does not wait for a user.
        ConfirmDialog::setAskerForTests([](const ConfirmDialog::Options&) { return false; });
        shopfixture::AppOnStub fixture;
        App& app = fixture.app;
        RootView* window = app.window();
        // Resized before the sign-in, so the main window and its pages are laid out at this size
        // from the start.
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The id has to fit the role: in the fixture's shop, 1 is the administrator and 5 the
        // technician.
        fixture.signIn(role == QLatin1String("admin") ? 1 : 5, role);
        QVERIFY(window->mainWindow());
        Sidebar* sidebar = window->mainWindow()->sidebar();
        ContentArea* content = window->mainWindow()->content();
        Navigation& navigation = app.navigation();

        Findings findings;
        for (const QString& screen : shopfixture::allScreens()) {
            QPushButton* entry = sidebar->entry(screen);
            // Null means that this role's sidebar does not offer the screen.
            if (!entry)
                continue;
            entry->click();
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1 at %2×%3").arg(Screens::title(screen)).arg(size.width()).arg(size.height());
            checkPage(findings, window, content->currentPage(), sidebar, where);
            checkDialogs(findings, window, content->currentPage(), where);
        }
        for (const Route& route : {Route::workOrder(100), Route::newWorkOrder(10), Route::customer(1), Route::vehicle(10)}) {
            // Going back to the dashboard keeps the detail pages from piling up on one another.
            navigation.go(Screens::dashboard);
            navigation.push(route);
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("the %1 page at %2×%3").arg(routeTitle(route)).arg(size.width()).arg(size.height());
            checkPage(findings, window, content->currentPage(), sidebar, where);
            checkDialogs(findings, window, content->currentPage(), where);
        }
        // QFAIL leaves the function, so layout findings are reported first and the collected
        // warnings come up only once every screen fits.
        if (!findings.clean())
            QFAIL(qPrintable(QStringLiteral("Screens that do not fit:\n") + findings.report()));
        // Covers everything logged since the row began, including the start of the app, the
        // sign-in and each dialog.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

TAVREL_WIDGET_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
