#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

// The client's line icons, drawn in code in one colour on a 24 x 24 grid with a 2-unit pen.
// Names: every screen identifier (Screens::…), "signOut", "add", "pencil", "book",
// "printer", "save", "bin" (tapered, the work-order header's), "binSquare" (the customer and
// vehicle pages'), "cloudOff". An unknown name gives a plain dot.

// The icon at `size` logical pixels, sharp on normal and high-density screens alike.
QIcon lineIcon(const QString& name, const QColor& colour, int size = 16);

// Draws the icon straight into `target`, for delegates that paint it in a cell; the
// painter's state is left as it was.
void paintLineIcon(QPainter& painter, const QString& name, const QRectF& target, const QColor& colour);
