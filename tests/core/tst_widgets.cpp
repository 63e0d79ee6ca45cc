#include "testmain.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/numberinput.h"
#include "core/widgets/pageframe.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/statusbadge.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using OptionalNumber = std::optional<double>;
Q_DECLARE_METATYPE(OptionalNumber)

namespace {

// A window with the number input and a second field to move the focus to.
struct InputFixture {
    InputFixture()
    {
        auto* layout = new QVBoxLayout(&window);
        input = new NumberInput(&window);
        other = new QLineEdit(&window);
        layout->addWidget(input);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        // Activation focuses the first field; start with the focus elsewhere.
        other->setFocus();
    }

    bool focus(QWidget* widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    }

    QWidget window;
    NumberInput* input = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    void numberInputTyping_data()
    {
        QTest::addColumn<bool>("money");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whileFocused");
        QTest::addColumn<OptionalNumber>("value");
        QTest::addColumn<QString>("afterLeaving");

        QTest::newRow("money keeps what is typed, then two decimals")
            << true << false << "12.5" << "12.5" << OptionalNumber(12.5) << "12.50";
        QTest::newRow("money with sign and grouping")
            << true << false << "$1,250.5" << "$1,250.5" << OptionalNumber(1250.5) << "1250.50";
        QTest::newRow("money letters give no value")
            << true << false << "abc" << "abc" << OptionalNumber() << "";
        QTest::newRow("integer drops everything but digits")
            << false << true << "1a2.5b" << "125" << OptionalNumber(125) << "125";
        QTest::newRow("integer with no digits")
            << false << true << "-x" << "" << OptionalNumber() << "";
        QTest::newRow("plain number shows its shortest text")
            << false << false << "0.10" << "0.10" << OptionalNumber(0.1) << "0.1";
        QTest::newRow("plain negative")
            << false << false << "-3" << "-3" << OptionalNumber(-3) << "-3";
    }

    void numberInputTyping()
    {
        QFETCH(bool, money);
        QFETCH(bool, integer);
        QFETCH(QString, typed);
        QFETCH(QString, whileFocused);
        QFETCH(OptionalNumber, value);
        QFETCH(QString, afterLeaving);

        InputFixture f;
        f.input->setMoney(money);
        f.input->setInteger(integer);
        QSignalSpy changes(f.input, &NumberInput::valueChanged);
        QVERIFY(f.focus(f.input));

        QTest::keyClicks(f.input, typed);
        QCOMPARE(f.input->text(), whileFocused);
        QCOMPARE(changes.size(), typed.size());
        QCOMPARE(changes.last().at(0).value<OptionalNumber>(), value);
        QCOMPARE(f.input->value(), value);

        QVERIFY(f.focus(f.other));
        QCOMPARE(f.input->text(), afterLeaving);
    }

    void numberInputShowsValueAndSelectsOnFocus()
    {
        InputFixture f;
        f.input->setMoney(true);
        f.input->setValue(1234.5);
        QCOMPARE(f.input->text(), QStringLiteral("1234.50"));

        QVERIFY(f.focus(f.input));
        QTRY_COMPARE(f.input->selectedText(), QStringLiteral("1234.50"));

        // Typing over the selection replaces the value; the owner's update while typing
        // does not disturb what is on screen.
        QTest::keyClicks(f.input, "7");
        f.input->setValue(7);
        QCOMPARE(f.input->text(), QStringLiteral("7"));

        f.input->setValue(std::nullopt);
        QVERIFY(f.focus(f.other));
        QCOMPARE(f.input->text(), QString());
    }

    void errorBar()
    {
        ErrorBar bar;
        QVERIFY(bar.isHidden());

        bar.setError(QStringLiteral("Could not reach the server."));
        QVERIFY(!bar.isHidden());
        QVERIFY(bar.dismissButton()->isHidden());

        bar.setDismissible(true);
        QSignalSpy dismissed(&bar, &ErrorBar::dismissed);
        bar.dismissButton()->click();
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(bar.isHidden());
        QCOMPARE(bar.error(), QString());
    }

    void pageFrameBackButton()
    {
        PageFrame page(QStringLiteral("Work Order"));
        QToolButton* back = page.backButton();
        QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
        QVERIFY(back->isHidden());

        page.setBackButtonVisible(true);
        QVERIFY(!back->isHidden());
        QSignalSpy backs(&page, &PageFrame::backRequested);
        back->click();
        QCOMPARE(backs.size(), 1);
    }

    void searchBoxIsNamedByItsPlaceholder()
    {
        SearchBox box;
        QCOMPARE(box.accessibleName(), QStringLiteral("Search"));
        box.setPlaceholder(QStringLiteral("Search customers"));
        QCOMPARE(box.accessibleName(), QStringLiteral("Search customers"));
    }

    void statusBadge_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");

        QTest::newRow("open") << "open" << "Open" << Theme::navyBright;
        QTest::newRow("in progress") << "in_progress" << "In Progress" << Theme::yellow;
        QTest::newRow("completed") << "completed" << "Completed" << Theme::green;
    }

    void statusBadge()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QColor, colour);

        StatusBadge badge(status);
        QCOMPARE(badge.text(), label);
        QVERIFY(badge.styleSheet().contains(QStringLiteral("color: ") + Theme::css(colour)));
    }

    void disabledButtonsLookDisabled_data()
    {
        // Where the button sits (object name of its parent), and the property that picks its style.
        QTest::addColumn<QString>("container");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("filled");

        QTest::newRow("plain") << QString() << QByteArray() << QVariant() << true;
        QTest::newRow("primary") << QString() << QByteArray("variant") << QVariant("primary") << true;
        QTest::newRow("danger") << QString() << QByteArray("variant") << QVariant("danger") << true;
        QTest::newRow("link") << QString() << QByteArray("link") << QVariant(true) << false;
        QTest::newRow("error bar") << "errorBar" << QByteArray() << QVariant() << false;
        QTest::newRow("sidebar entry") << "sidebar" << QByteArray("sidebarEntry") << QVariant(true) << false;
    }

    void disabledButtonsLookDisabled()
    {
        QFETCH(QString, container);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(bool, filled);

        // The sheet on a host window styles its children exactly as on the application.
        QWidget host;
        host.setStyleSheet(Theme::applicationStyleSheet());
        auto* parent = new QWidget(&host);
        parent->setObjectName(container);
        auto* layout = new QVBoxLayout(parent);
        auto* button = new QPushButton(QStringLiteral("Save changes"), parent);
        if (!property.isEmpty())
            button->setProperty(property.constData(), value);
        layout->addWidget(button);
        host.resize(240, 80);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        const QImage enabled = button->grab().toImage();
        button->setEnabled(false);
        const QImage disabled = button->grab().toImage();

        QCOMPARE(disabled.size(), enabled.size());
        QVERIFY2(disabled != enabled, "a disabled button renders like an enabled one");
        if (filled) {
            // Dimmed fill too, not only the label: a point beside the label inside the border.
            const QPoint inside(4, enabled.height() / 2);
            QVERIFY(disabled.pixel(inside) != enabled.pixel(inside));
        }
    }

    void styleSheetUsesOnlyKnownColours()
    {
        // A misspelt colour name would stay in the sheet as "{name}" and void its rule.
        const QString sheet = Theme::applicationStyleSheet();
        const QRegularExpressionMatch leftover = QRegularExpression(QStringLiteral("\\{[A-Za-z]+\\}")).match(sheet);
        QVERIFY2(!leftover.hasMatch(), qPrintable(leftover.captured()));
        QVERIFY(sheet.contains(Theme::css(Theme::background)));
    }
};

TAVREL_WIDGET_TEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
