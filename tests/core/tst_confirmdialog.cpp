#include "testmain.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

enum class Kind { Delete, Discard, YesNo };
enum class Answer { Enter, Return, EnterOnBox, Escape, CloseWindow, ClickCancel, ClickConfirm };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Delete: return "delete";
    case Kind::Discard: return "discard";
    case Kind::YesNo: return "yes/no";
    }
    return "";
}

const char* answerName(Answer answer)
{
    switch (answer) {
    case Answer::Enter: return "Enter";
    case Answer::Return: return "Return";
    case Answer::EnterOnBox: return "Enter with no button focused";
    case Answer::Escape: return "Escape";
    case Answer::CloseWindow: return "closing the window";
    case Answer::ClickCancel: return "clicking cancel";
    case Answer::ClickConfirm: return "clicking confirm";
    }
    return "";
}

QPushButton* buttonNamed(QDialog* dialog, const QString& name)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == name)
            return button;
    return nullptr;
}

// The colour covering most of a widget: a button's fill rather than its label.
QRgb dominantColour(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            best = it.key(), most = it.value();
    return best;
}

// A shown window to own the box, and a way to act on the box while the question is modal.
struct AskFixture {
    AskFixture()
    {
        window.resize(800, 600);
        window.show();
    }

    // Runs `question`, hands the box to `act` once it is up and returns the answer. A box
    // that `act` leaves open is rejected after a while so a fault fails instead of hanging.
    bool ask(const std::function<bool(QWidget*)>& question, const std::function<void(QDialog*)>& act)
    {
        QTimer::singleShot(0, &window, [this, act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            sawDialog = true;
            act(dialog);
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                leftOpen = true;
                dialog->reject();
            }
        });
        guard.start(3000);
        return question(&window);
    }

    QWidget window;
    bool sawDialog = false;
    bool leftOpen = false;
};

ConfirmDialog::Options deleteOptions(bool danger)
{
    ConfirmDialog::Options options;
    options.title = QStringLiteral("Delete Mia Hoffmann-Schreiber?");
    options.message = QStringLiteral(
        "Their vehicles and work orders stay on the server only if the server allows it. This can't be undone.");
    options.confirmLabel = danger ? QStringLiteral("Delete") : QStringLiteral("Discard");
    options.danger = danger;
    return options;
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Answer)

class TestConfirmDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Theme::applyTheme(*qApp);
    }

    void init()
    {
        ConfirmDialog::setAskerForTests({});
        // The offscreen platform's own notices are the only warnings allowed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support).*")));
    }

    void onlyTheConfirmButtonConfirms_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("confirmed");

        for (Kind kind : {Kind::Delete, Kind::Discard, Kind::YesNo})
            for (Answer answer : {Answer::Enter, Answer::Return, Answer::EnterOnBox, Answer::Escape, Answer::CloseWindow,
                                  Answer::ClickCancel, Answer::ClickConfirm})
                QTest::addRow("%s, %s", kindName(kind), answerName(answer))
                    << kind << answer << (answer == Answer::ClickConfirm);
    }

    void onlyTheConfirmButtonConfirms()
    {
        QFETCH(Kind, kind);
        QFETCH(Answer, answer);
        QFETCH(bool, confirmed);

        const ConfirmDialog::Options options = deleteOptions(kind == Kind::Delete);
        const QString confirmLabel = kind == Kind::YesNo ? QStringLiteral("Yes") : options.confirmLabel;
        const QString cancelLabel = kind == Kind::YesNo ? QStringLiteral("No") : options.cancelLabel;

        AskFixture f;
        QStringList buttonsWithoutName;
        bool foundButtons = false;
        const bool result = f.ask(
            [&](QWidget* parent) {
                return kind == Kind::YesNo
                    ? ConfirmDialog::askYesNo(parent, QStringLiteral("Sign out"), QStringLiteral("Sign out anyway?"))
                    : ConfirmDialog::ask(parent, options);
            },
            [&](QDialog* dialog) {
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->accessibleName().isEmpty())
                        buttonsWithoutName << button->text();
                QPushButton* confirm = buttonNamed(dialog, confirmLabel);
                QPushButton* cancel = buttonNamed(dialog, cancelLabel);
                foundButtons = confirm && cancel;
                if (!foundButtons)
                    return;
                // Keys go where a person's would: to whatever has the focus when the box opens.
                QWidget* focused = dialog->focusWidget() ? dialog->focusWidget() : dialog;
                switch (answer) {
                case Answer::Enter: QTest::keyClick(focused, Qt::Key_Enter); break;
                case Answer::Return: QTest::keyClick(focused, Qt::Key_Return); break;
                case Answer::EnterOnBox: QTest::keyClick(dialog, Qt::Key_Enter); break;
                case Answer::Escape: QTest::keyClick(focused, Qt::Key_Escape); break;
                case Answer::CloseWindow: dialog->close(); break;
                case Answer::ClickCancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
                case Answer::ClickConfirm: QTest::mouseClick(confirm, Qt::LeftButton); break;
                }
            });

        QVERIFY(f.sawDialog);
        QVERIFY(foundButtons);
        QVERIFY2(!f.leftOpen, "the box stayed open");
        QVERIFY2(buttonsWithoutName.isEmpty(), qPrintable(buttonsWithoutName.join(u", ")));
        QCOMPARE(result, confirmed);
    }

    void looksLikeTheApp_data()
    {
        QTest::addColumn<bool>("danger");
        QTest::addColumn<QColor>("confirmFill");

        QTest::newRow("danger") << true << Theme::red;
        QTest::newRow("not danger") << false << Theme::brand;
    }

    void looksLikeTheApp()
    {
        QFETCH(bool, danger);
        QFETCH(QColor, confirmFill);

        const ConfirmDialog::Options options = deleteOptions(danger);
        AskFixture f;
        QRgb fill = 0;
        QRgb labelColour = 0;
        QRgb background = 0;
        int titleWeight = 0;
        int messageWidth = 0;
        QRect message, confirm, cancel, dialogRect;
        f.ask([&](QWidget* parent) { return ConfirmDialog::ask(parent, options); },
              [&](QDialog* dialog) {
                  QPushButton* confirmButton = buttonNamed(dialog, options.confirmLabel);
                  QPushButton* cancelButton = buttonNamed(dialog, options.cancelLabel);
                  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
                  if (confirmButton && cancelButton && labels.size() >= 2) {
                      fill = dominantColour(confirmButton);
                      labelColour = confirmButton->palette().color(QPalette::ButtonText).rgb();
                      background = dominantColour(dialog);
                      QLabel* titleLabel = nullptr;
                      QLabel* messageLabel = nullptr;
                      for (QLabel* label : labels) {
                          if (label->text() == options.title)
                              titleLabel = label;
                          else if (label->text() == options.message)
                              messageLabel = label;
                      }
                      if (titleLabel && messageLabel) {
                          titleWeight = titleLabel->font().weight();
                          messageWidth = messageLabel->width();
                          message = messageLabel->geometry();
                      }
                      confirm = confirmButton->geometry();
                      cancel = cancelButton->geometry();
                      dialogRect = dialog->rect();
                  }
                  dialog->reject();
              });

        QVERIFY(f.sawDialog);
        QCOMPARE(QColor(fill), confirmFill);
        QCOMPARE(QColor(labelColour), QColor(Qt::white));
        QCOMPARE(QColor(background), Theme::panel);
        QVERIFY2(titleWeight >= QFont::DemiBold, qPrintable(QString::number(titleWeight)));
        // A long warning wraps in a readable width instead of a narrow column.
        QVERIFY2(messageWidth >= 400, qPrintable(QString::number(messageWidth)));
        // Buttons sit under the message, at the right.
        QVERIFY(cancel.top() > message.bottom());
        QVERIFY(confirm.top() > message.bottom());
        QVERIFY(dialogRect.right() - qMax(confirm.right(), cancel.right()) < 40);
        QVERIFY(qMin(confirm.left(), cancel.left()) > dialogRect.width() / 2);
    }
};

TAVREL_WIDGET_TEST_MAIN(TestConfirmDialog)
#include "tst_confirmdialog.moc"
