#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QApplication;

// The dark theme in one place: every colour a screen paints comes from here.
namespace Theme {

inline constexpr QColor background{0x16, 0x18, 0x1C};
inline constexpr QColor sidebar{0x0E, 0x10, 0x13};
inline constexpr QColor panel{0x1C, 0x1F, 0x24};
inline constexpr QColor border{0x2D, 0x31, 0x38};
inline constexpr QColor field{0x1E, 0x21, 0x27};
inline constexpr QColor text{0xE6, 0xE9, 0xEE};
inline constexpr QColor textDim{0x9A, 0xA1, 0xAC};
inline constexpr QColor brand{0x2A, 0x4A, 0x80};
inline constexpr QColor navyBright{0x6A, 0x8F, 0xD0};
inline constexpr QColor silver{0xC5, 0xCC, 0xD6};
inline constexpr QColor green{0x3F, 0xA6, 0x6B};
inline constexpr QColor yellow{0xD9, 0xA6, 0x2E};
inline constexpr QColor red{0xD9, 0x53, 0x4F};

// Row and sidebar states that have no name of their own.
inline constexpr QColor rowSelected{0x24, 0x32, 0x4A};
inline constexpr QColor rowHover{0x1E, 0x22, 0x28};
inline constexpr QColor sidebarActive{0x1F, 0x2A, 0x3D};
inline constexpr QColor sidebarHover{0x18, 0x1B, 0x20};

// Gap between stacked sections and between a page's blocks.
inline constexpr int sectionGap = 16;

// "Segoe UI Variable Text", then "Segoe UI", then whatever sans-serif face the system has.
QStringList fontFamilies();
QFont baseFont();
// The font at `factor` of its size, whether it was sized in points or in pixels (the app's is
// in pixels, where a point size reads as -1).
QFont scaledFont(QFont font, double factor);

// "#RRGGBB" for a colour, or "rgba(r, g, b, a)" when it is not opaque.
QString css(const QColor& colour);
// The colour at the given opacity (0 to 1), for tinted backgrounds and borders.
QColor withAlpha(QColor colour, double opacity);

// The colour of a work-order status: completed, in_progress, anything else reads as open.
QColor statusColour(const QString& status);

QString applicationStyleSheet();
// Fusion style, the dark palette, the base font and the style sheet.
void applyTheme(QApplication& app);

} // namespace Theme
