#pragma once

#include "core/widgets/inforow.h"

#include <QString>

class QWidget;

// The building blocks of the printed-form look of the work-order sheet.

// A black bar with a title and, optionally, a small caption after it.
QWidget* sheetBar(const QString& title, const QString& caption = {});
// A boxed cell: a small upper-case label over its field. The label names the field for
// screen readers too; a ValueLabel field reads out its text as the value.
QWidget* sheetCell(const QString& label, QWidget* field);
// A read-only value of a cell.
ValueLabel* sheetValue();
// The colours and faces of everything on the sheet.
QString sheetStyleSheet();
