/*
 * Makes the hint label for a password field and keeps the look of field and label in step.
 */
#include "admin/employeepasswordhint.h"

#include "core/theme.h"

#include <QLabel>
#include <QLineEdit>

QLabel* employeePasswordHint(QLineEdit* field)
{
    auto* hint = new QLabel;
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setProperty("small", true);
    hint->setBuddy(field);
    return hint;
}

// The text goes to both the label and the field's accessible description. Without an error the
// field's own sheet is emptied, which gives its border back to the inherited style.
void showEmployeePasswordHint(QLineEdit* field, QLabel* hint, const QString& text, bool inError)
{
    hint->setText(text);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(inError ? Theme::red : Theme::textDim)));
    // The field's own sheet outranks the application's focus colour, so the mark stays while typing.
    field->setStyleSheet(inError ? QStringLiteral("QLineEdit { border-color: %1; }").arg(Theme::css(Theme::red))
                                 : QString());
    field->setProperty("inError", inError);
    field->setAccessibleDescription(text);
}
