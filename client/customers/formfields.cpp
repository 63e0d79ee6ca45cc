#include "customers/formfields.h"

#include "core/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace FormFields {

QWidget* labelled(const QString& label, QWidget* field, bool required)
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* name = new QLabel(block);
    name->setTextFormat(Qt::RichText);
    name->setText(label.toHtmlEscaped()
                  + (required ? QStringLiteral(" <span style=\"color:%1\">*</span>").arg(Theme::css(Theme::red))
                              : QString()));
    name->setProperty("dim", true);
    name->setBuddy(field);
    field->setAccessibleName(label);
    if (required)
        field->setAccessibleDescription(QStringLiteral("Required"));
    layout->addWidget(name);
    layout->addWidget(field);
    return block;
}

QLabel* notice(const QString& colourCss)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colourCss));
    label->hide();
    return label;
}

} // namespace FormFields
