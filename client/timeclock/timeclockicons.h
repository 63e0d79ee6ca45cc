#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The time clock's own line icons, drawn like the shared set (24 x 24 grid, 2-unit stroke):
// "arrowLeft", "arrowRight", "swap", "refresh", "money". Any other name is taken from the
// shared set (core/widgets/icons.h).
QIcon timeClockIcon(const QString& name, const QColor& colour, int size = 16);
