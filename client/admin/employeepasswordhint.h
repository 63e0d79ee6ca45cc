#pragma once

#include <QString>

class QLabel;
class QLineEdit;

// The hint under a password field. While `inError` the field and the hint turn red; the hint
// is also the field's description, so a screen reader hears how many characters are missing.
QLabel* employeePasswordHint(QLineEdit* field);
void showEmployeePasswordHint(QLineEdit* field, QLabel* hint, const QString& text, bool inError);
