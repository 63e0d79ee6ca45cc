#pragma once

#include "core/widgets/inforow.h"

#include <QString>
#include <QWidget>

#include <optional>

struct AppState;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The building blocks of the printed-form look of the work-order sheet.

// A black bar with a title and, optionally, a small caption after it.
QWidget* sheetBar(const QString& title, const QString& caption = {});
// A boxed cell: a small upper-case label over its field. The label names the field for
// screen readers too; a ValueLabel field reads out its text as the value.
QWidget* sheetCell(const QString& label, QWidget* field);
// A read-only value of a cell.
ValueLabel* sheetValue();
// A row of a ruled table on the sheet (parts and labor, payments): its layout, and a column's
// header label (`width` 0: it shares the free width).
QHBoxLayout* sheetRowLayout(QWidget* row);
QLabel* sheetColumnHeader(const QString& text, int width, Qt::Alignment align);

// The width of a printed form's page on screen.
inline constexpr int kSheetWidth = 816;
// Makes `sheet` a page of a printed form (its name for the style sheet, the width, the text size
// and the margins) and returns its column.
QVBoxLayout* sheetPage(QWidget* sheet, const QString& name, const QString& styleSheet);

// The head of a form: the shop's logo, name and contact line on the left; the form's title, its
// number, date and the copy badge on the right; a rule under it.
class SheetHeader : public QWidget
{
public:
    explicit SheetHeader(const QString& title, QWidget* parent = nullptr);

    // The shop as the state has it; the logo is decoded again only when it changed.
    void showShop(const AppState& state);
    ValueLabel* number() const { return m_number; }
    ValueLabel* date() const { return m_date; }
    QLabel* badge() const { return m_badge; }

private:
    QLabel* m_logo = nullptr;
    std::optional<QString> m_logoAddress;
    bool m_logoShown = false;
    QLabel* m_shopName = nullptr;
    QLabel* m_shopLine = nullptr;
    ValueLabel* m_number = nullptr;
    ValueLabel* m_date = nullptr;
    QLabel* m_badge = nullptr;
};

// Fills `box` with `none` and the shop's employees by name, plus the chosen one when this PC does
// not know it (by `chosenName`, else "Employee #id"), and selects the chosen one. The entries are
// replaced only when they changed, so an open drop-down is not reset for nothing.
void showEmployeeChoice(QComboBox* box, const AppState& state, const QString& none, std::optional<qint64> chosen,
                        const std::optional<QString>& chosenName);

// The colours and faces of everything on the sheet.
QString sheetStyleSheet();
