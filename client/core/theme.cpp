#include "core/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace Theme {

QStringList fontFamilies()
{
    const QString systemSans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QStringList families{QStringLiteral("Segoe UI Variable Text"), QStringLiteral("Segoe UI")};
    if (!systemSans.isEmpty() && !families.contains(systemSans))
        families << systemSans;
    return families;
}

QFont baseFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies(fontFamilies());
    // Families missing from the machine fall through to the system's sans-serif face.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    return font;
}

QFont scaledFont(QFont font, double factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    return font;
}

QString css(const QColor& colour)
{
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb).toUpper();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QColor withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return colour;
}

QColor statusColour(const QString& status)
{
    if (status == QLatin1String("completed"))
        return green;
    if (status == QLatin1String("in_progress"))
        return yellow;
    return navyBright;
}

namespace {

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, panel);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, textDim);
    p.setColor(QPalette::Button, panel);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, brand);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, navyBright);
    p.setColor(QPalette::LinkVisited, navyBright);
    p.setColor(QPalette::ToolTipBase, panel);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, border);
    p.setColor(QPalette::Midlight, border);
    p.setColor(QPalette::Mid, border);
    p.setColor(QPalette::Dark, sidebar);
    p.setColor(QPalette::Shadow, sidebar);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, withAlpha(textDim, 0.6));
    return p;
}

// Placeholders in the sheet are the colour names in braces, filled from the table above.
const char* const sheetTemplate = R"CSS(
QMainWindow, QDialog, QMessageBox { background: {background}; color: {text}; }
QToolTip { background: {panel}; color: {text}; border: 1px solid {border}; padding: 4px; }

QLabel[dim="true"] { color: {textDim}; }
QLabel[small="true"] { font-size: 11px; }

QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QDateTimeEdit, QComboBox {
    background: {field}; color: {text}; border: 1px solid {border}; border-radius: 6px;
    padding: 5px 8px; selection-background-color: {brand};
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus, QDateTimeEdit:focus, QComboBox:focus { border-color: {navyBright}; }
QLineEdit:disabled, QComboBox:disabled { color: {textDim}; }
QComboBox QAbstractItemView { background: {panel}; border: 1px solid {border}; selection-background-color: {rowSelected}; }

QPushButton, QToolButton {
    background: {panel}; color: {text}; border: 1px solid {border}; border-radius: 6px; padding: 6px 12px;
}
QPushButton:hover, QToolButton:hover { border-color: {navyBright}; }
QPushButton:focus, QToolButton:focus { border-color: {navyBright}; }
QPushButton[variant="primary"] { background: {brand}; border-color: {brand}; color: white; font-weight: 600; }
QPushButton[variant="danger"] { background: {red}; border-color: {red}; color: white; font-weight: 600; }
QToolButton[iconOnly="true"] { padding: 4px; }
QPushButton[link="true"] { background: transparent; border: none; color: {navyBright}; padding: 2px; }
/* Disabled buttons dim both text and fill; each variant needs its own rule to outrank its colours. */
QPushButton:disabled, QToolButton:disabled { background: {background}; border-color: {panel}; color: {textDisabled}; }
QPushButton[variant="primary"]:disabled { background: {brandDisabled}; border-color: transparent; color: {whiteDisabled}; }
QPushButton[variant="danger"]:disabled { background: {redDisabled}; border-color: transparent; color: {whiteDisabled}; }
QPushButton[link="true"]:disabled { background: transparent; color: {textDisabled}; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: {border}; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QTabBar::tab { background: transparent; color: {textDim}; padding: 8px 14px; border: none; border-bottom: 2px solid transparent; }
QTabBar::tab:selected { color: {text}; border-bottom-color: {navyBright}; }

QTableView {
    background: {background}; color: {text}; border: 1px solid {border}; border-radius: 8px;
    gridline-color: {border}; selection-background-color: {rowSelected}; selection-color: {text};
    outline: none;
}
QTableView::item { border-bottom: 1px solid {border}; padding: 0 8px; }
QTableView::item:hover { background: {rowHover}; }
QTableView::item:selected { background: {rowSelected}; color: {text}; }
QHeaderView { background: {background}; border: none; }
QHeaderView::section {
    background: {background}; color: {textDim}; font-size: 11px; font-weight: 600;
    border: none; border-bottom: 1px solid {border}; padding: 6px 8px;
}

#pageHeader { background: {background}; border: none; border-bottom: 1px solid {border}; }
#pageTitle { font-size: 20px; font-weight: 600; color: {text}; }
#pageSubtitle { font-size: 11px; color: {textDim}; }

#emptyStateTitle { font-size: 16px; font-weight: 600; color: {text}; }
#emptyStateMessage { color: {textDim}; }
#loadingLabel { color: {textDim}; }

#errorBar { background: {redTint}; border: 1px solid {redBorder}; border-radius: 6px; }
#errorBarText { color: {text}; }
#errorBar QPushButton { background: transparent; border: 1px solid {redBorder}; padding: 2px 8px; font-size: 11px; }
#errorBar QPushButton:disabled { border-color: {redTint}; color: {textDisabled}; }

#section { background: {panel}; border: 1px solid {border}; border-radius: 8px; }
#sectionTitle { font-weight: 600; color: {text}; }

#infoRowLabel { color: {textDim}; }

#statTile { background: {panel}; border: 1px solid {border}; border-radius: 8px; }
#statTileTitle { font-size: 11px; color: {textDim}; }
#statTileValue { font-size: 24px; font-weight: 700; color: {text}; }
#statTileCaption { font-size: 11px; color: {textDim}; }

#sidebar { background: {sidebar}; border: none; border-right: 1px solid {border}; }
#sidebar QLabel[sectionTitle="true"] { font-size: 11px; color: {textDim}; }
#sidebar QPushButton[sidebarEntry="true"] {
    background: transparent; border: none; border-left: 3px solid transparent; border-radius: 0;
    color: {text}; text-align: left; padding: 6px 12px;
}
#sidebar QPushButton[sidebarEntry="true"]:hover { background: {sidebarHover}; }
#sidebar QPushButton[sidebarEntry="true"][active="true"] {
    background: {sidebarActive}; color: white; border-left-color: {navyBright};
}
#sidebar QPushButton[sidebarEntry="true"]:disabled { background: transparent; color: {textDisabled}; }
#confirmDialog { background: {panel}; }
#confirmDialogTitle { font-size: 15px; font-weight: 600; color: {text}; }
#confirmDialogMessage { color: {textDim}; }

#productMark { color: {silver}; font-weight: 700; }
#productBar { background: {brand}; }
)CSS";

} // namespace

QString applicationStyleSheet()
{
    const std::pair<const char*, QColor> names[] = {
        {"background", background},       {"sidebar", sidebar},
        {"panel", panel},                 {"border", border},
        {"field", field},                 {"text", text},
        {"textDim", textDim},             {"brand", brand},
        {"navyBright", navyBright},       {"silver", silver},
        {"green", green},                 {"yellow", yellow},
        {"red", red},                     {"rowSelected", rowSelected},
        {"rowHover", rowHover},           {"sidebarActive", sidebarActive},
        {"sidebarHover", sidebarHover},   {"redTint", withAlpha(red, 0.13)},
        {"redBorder", withAlpha(red, 0.33)},     {"textDisabled", withAlpha(textDim, 0.6)},
        {"brandDisabled", withAlpha(brand, 0.4)}, {"redDisabled", withAlpha(red, 0.35)},
        {"whiteDisabled", withAlpha(Qt::white, 0.5)},
    };
    QString sheet = QString::fromUtf8(sheetTemplate);
    for (const auto& [name, colour] : names)
        sheet.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), css(colour));
    return sheet;
}

void applyTheme(QApplication& app)
{
    // Fusion honours the palette on every platform; the native styles partly ignore it.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(darkPalette());
    app.setFont(baseFont());
    app.setStyleSheet(applicationStyleSheet());
}

} // namespace Theme
