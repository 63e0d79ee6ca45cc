#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QPlainTextEdit;
class QScrollArea;
class QWidget;

// The label-over-field blocks of the forms in dialogs.
namespace FormFields {
// The field under its label; the label names the field for screen readers and focuses it
// on its mnemonic. A required field's label carries a red asterisk.
QWidget* labelled(const QString& label, QWidget* field, bool required = false);
// A one-line message in small text under a field or a form.
QLabel* notice(const QString& colourCss);
// A plain-text field as tall as `lines` lines of its text; longer text scrolls.
QPlainTextEdit* shortText(int lines);
// Holds a form's fields so they scroll when the dialog is short; it asks for the height
// of the whole form and no less than its width.
// It takes the focus to scroll by keyboard, so it is announced by `name`.
QScrollArea* scrolling(QWidget* form, const QString& name);
// A dialog's button row at its right: `cancel`, then `primary` as the default button. Each is
// named by its text for screen readers.
QHBoxLayout* dialogButtons(QPushButton* cancel, QPushButton* primary);
// The most a dialog may be tall: its parent window's height, or the screen's, less a margin.
int dialogHeightCap(const QWidget* dialog);
} // namespace FormFields
