#pragma once

#include <QString>

class QLabel;
class QWidget;

// The building blocks of the printed-form look of the work-order sheet.

// A black bar with a title and, optionally, a small caption after it.
QWidget* sheetBar(const QString& title, const QString& caption = {});
// A boxed cell: a small upper-case label over its field. The label names the field for
// screen readers too.
QWidget* sheetCell(const QString& label, QWidget* field);
// A read-only value of a cell.
QLabel* sheetValue();
// The colours and faces of everything on the sheet.
QString sheetStyleSheet();
