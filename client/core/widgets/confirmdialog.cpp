#include "core/widgets/confirmdialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

ConfirmDialog::Asker& testAsker()
{
    static ConfirmDialog::Asker asker;
    return asker;
}

// Wide enough that a two-line warning reads as a sentence, not a column of words.
constexpr int messageWidth = 420;

bool showQuestion(QWidget* parent, const ConfirmDialog::Options& options)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("confirmDialog"));
    dialog.setWindowTitle(options.title);
    dialog.setAccessibleName(options.title);
    dialog.setAccessibleDescription(options.message);

    auto* title = new QLabel(options.title, &dialog);
    title->setObjectName(QStringLiteral("confirmDialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFixedWidth(messageWidth);

    auto* message = new QLabel(options.message, &dialog);
    message->setObjectName(QStringLiteral("confirmDialogMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setFixedWidth(messageWidth);
    message->setVisible(!options.message.isEmpty());

    // Cancel comes first in the tab order and is the default: Enter must never destroy a record.
    auto* cancel = new QPushButton(options.cancelLabel, &dialog);
    cancel->setObjectName(QStringLiteral("confirmDialogCancel"));
    cancel->setAccessibleName(options.cancelLabel);
    auto* confirm = new QPushButton(options.confirmLabel, &dialog);
    confirm->setObjectName(QStringLiteral("confirmDialogConfirm"));
    confirm->setAccessibleName(options.confirmLabel);
    confirm->setProperty("variant", options.danger ? "danger" : "primary");
    cancel->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    cancel->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

bool ConfirmDialog::ask(QWidget* parent, const Options& options)
{
    if (testAsker())
        return testAsker()(options);
    return showQuestion(parent, options);
}

bool ConfirmDialog::askYesNo(QWidget* parent, const QString& title, const QString& question)
{
    const Options options{title, question, QStringLiteral("Yes"), QStringLiteral("No"), false};
    if (testAsker())
        return testAsker()(options);
    return showQuestion(parent, options);
}

void ConfirmDialog::setAskerForTests(Asker asker) { testAsker() = std::move(asker); }
