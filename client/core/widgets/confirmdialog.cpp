#include "core/widgets/confirmdialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

ConfirmDialog::Asker& testAsker()
{
    static ConfirmDialog::Asker asker;
    return asker;
}

} // namespace

bool ConfirmDialog::ask(QWidget* parent, const Options& options)
{
    if (testAsker())
        return testAsker()(options);

    QMessageBox box(options.danger ? QMessageBox::Warning : QMessageBox::Question,
                    options.title, options.title, QMessageBox::NoButton, parent);
    box.setInformativeText(options.message);
    QPushButton* cancel = box.addButton(options.cancelLabel, QMessageBox::RejectRole);
    QPushButton* confirm = box.addButton(options.confirmLabel, QMessageBox::AcceptRole);
    confirm->setProperty("variant", options.danger ? "danger" : "primary");
    box.setDefaultButton(confirm);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == confirm;
}

bool ConfirmDialog::askYesNo(QWidget* parent, const QString& title, const QString& question)
{
    if (testAsker())
        return testAsker()(Options{title, question, QStringLiteral("Yes"), QStringLiteral("No"), false});
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

void ConfirmDialog::setAskerForTests(Asker asker) { testAsker() = std::move(asker); }
