#pragma once

#include <QString>

class QLabel;
class QWidget;

// The label-over-field blocks of the customer and vehicle forms.
namespace FormFields {
// The field under its label; the label names the field for screen readers and focuses it
// on its mnemonic. A required field's label carries a red asterisk.
QWidget* labelled(const QString& label, QWidget* field, bool required = false);
// A one-line message in small text under a field or a form.
QLabel* notice(const QString& colourCss);
} // namespace FormFields
