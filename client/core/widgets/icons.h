#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

// The client's line icons: SVG files in client/core/icons (the resource ":/icons"), drawn on a
// 24 x 24 grid with a 2-unit stroke and tinted to one colour.
// Names: every screen identifier (Screens::…), "signOut", "add", "pencil", "book",
// "printer", "save", "bin" (tapered, the work-order header's), "binSquare" (the customer and
// vehicle pages'), "cloudOff", "wrench", "magnifier", and the sync status marks "online" (a
// filled dot) and "offline" (a struck-through ring). An unknown name gives a plain dot.

// The icon at `size` logical pixels, sharp on normal and high-density screens alike.
QIcon lineIcon(const QString& name, const QColor& colour, int size = 16);

// Draws the icon straight into `target`, for delegates that paint it in a cell; the
// painter's state is left as it was.
void paintLineIcon(QPainter& painter, const QString& name, const QRectF& target, const QColor& colour);

// A chevron pointing up (direction -1) or down (+1), in the weight of the line icons; faint
// when disabled, so the ends of a list read at a glance. For move-up and move-down buttons.
QIcon chevronIcon(int direction);
