/*
 * Shows a PageFrame at chosen widths and checks how its header divides the space between the
 * title, the centre widget and the action buttons. One data-driven test builds a fresh page for
 * each row and measures the parts, while the other drives a single page through several widths and
 * reads back the arrangement it picked. Both show the page and let pending events run before
 * measuring, because layout work is queued rather than done inside resize(). The theme is applied
 * once, ahead of the tests, so that all sizes are taken under the same style.
 */
#include "testmain.h"
#include "core/theme.h"
#include "core/widgets/elidedlabel.h"
#include "core/widgets/pageframe.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

class TestPageFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::applyTheme(*qApp); }

    // A crowded header gives way to its title: tabs and buttons move below it, whole.
    void titleIsShownWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("oneRow");

        // 864 px is the page beside the sidebar in the smallest window, 1164 in the usual one.
        QTest::newRow("smallest, tabs and many buttons") << 864 << 5 << 6 << true << false;
        QTest::newRow("smallest, many buttons") << 864 << 0 << 7 << false << false;
        QTest::newRow("smallest, tabs only") << 864 << 6 << 0 << true << false;
        QTest::newRow("1100 wide, tabs and many buttons") << 1100 << 5 << 6 << true << false;
        QTest::newRow("wide: one row") << 1600 << 3 << 2 << true << true;
    }

    void titleIsShownWhole()
    {
        QFETCH(int, width);
        QFETCH(int, tabs);
        QFETCH(int, actions);
        QFETCH(bool, back);
        QFETCH(bool, oneRow);

        PageFrame page(QStringLiteral("Work Order Pending Approval"));
        page.setSubtitle(QStringLiteral("RO 1001 · Waiting to sync"));
        page.setBackButtonVisible(back);
        QTabBar* tabBar = nullptr;
        if (tabs > 0) {
            tabBar = new QTabBar;
            for (int i = 0; i < tabs; ++i)
                tabBar->addTab(QStringLiteral("Section %1").arg(i + 1));
            page.setCentre(tabBar);
        }
        // Kept so that each button's place can be checked after the layout has settled.
        QList<QPushButton*> buttons;
        for (int i = 0; i < actions; ++i) {
            buttons << new QPushButton(QStringLiteral("Action number %1").arg(i + 1));
            page.addHeaderAction(buttons.last());
        }
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();

        auto* title = page.findChild<ElidedLabel*>(QStringLiteral("pageTitle"));
        QVERIFY(title);
        QVERIFY2(title->width() >= title->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 of %2 px").arg(title->width()).arg(title->sizeHint().width())));
        QVERIFY(!title->isElided());
        // Compares two booleans, so a narrow row accepts either of the arrangements that move
        // something below the title.
        QCOMPARE(page.headerArrangement() == PageFrame::HeaderArrangement::OneRow, oneRow);

        // What gave way is still whole on the page, apart from the title.
        const QRect titleArea(title->mapTo(&page, QPoint()), title->size());
        QList<QWidget*> parts(buttons.begin(), buttons.end());
        if (tabBar)
            parts << tabBar;
        for (QWidget* part : parts) {
            // mapTo() brings each part into page coordinates, the same as titleArea, so the
            // rectangles compare correctly whatever parent the part has.
            const QRect area(part->mapTo(&page, QPoint()), part->size());
            QVERIFY(part->isVisible());
            QVERIFY2(page.rect().contains(area), qPrintable(part->objectName()));
            // Rectangles that merely touch do not intersect, so a part may sit directly against
            // the title.
            QVERIFY(!area.intersects(titleArea));
        }
        // Equality rules out a squeezed tab bar as well as a stretched one.
        if (tabBar)
            QCOMPARE(tabBar->width(), tabBar->sizeHint().width());
    }

    void arrangementFollowsTheWidth()
    {
        PageFrame page(QStringLiteral("Work Order Pending Approval"));
        auto* tabBar = new QTabBar;
        for (const char* tab : {"Details", "Parts", "Inspection", "History"})
            tabBar->addTab(QString::fromLatin1(tab));
        page.setCentre(tabBar);
        page.addHeaderAction(new QPushButton(QStringLiteral("Save Changes")));
        page.show();

        // The closing 1600 repeats the first step: after AllBelow at 450 the header must return to
        // OneRow, so the arrangement has to follow the present width and not stick at the
        // narrowest one reached.
        const QList<std::pair<int, PageFrame::HeaderArrangement>> steps = {
            {1600, PageFrame::HeaderArrangement::OneRow},
            {700, PageFrame::HeaderArrangement::CentreBelow},
            {450, PageFrame::HeaderArrangement::AllBelow},
            {1600, PageFrame::HeaderArrangement::OneRow},
        };
        for (const auto& [width, arrangement] : steps) {
            page.resize(width, 500);
            QCoreApplication::processEvents();
            QCOMPARE(page.headerArrangement(), arrangement);
        }
    }
};

TAVREL_WIDGET_TEST_MAIN(TestPageFrame)
#include "tst_pageframe.moc"
