#include "core/widgets/searchbox.h"

#include "core/theme.h"
#include "core/widgets/icons.h"

#include <QAction>

SearchBox::SearchBox(QWidget* parent)
    : QLineEdit(parent)
{
    // Each action shows as an icon-only button of its own; its text names the button.
    QAction* magnifier = addAction(lineIcon(QStringLiteral("magnifier"), Theme::textDim), QLineEdit::LeadingPosition);
    magnifier->setText(tr("Search"));
    setClearButtonEnabled(true);
    // The clear button's action is QLineEdit's own and not among actions(); its button takes
    // its name from the action's text.
    for (QAction* action : findChildren<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        action->setText(tr("Clear search"));
        action->setToolTip(tr("Clear search"));
    }
    setFixedWidth(280);
    setPlaceholder(tr("Search"));
}

void SearchBox::setPlaceholder(const QString& placeholder)
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
}
