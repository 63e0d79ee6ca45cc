#pragma once

#include <QColor>
#include <QIcon>

// The line icons of page and section actions, painted in one colour.
enum class ActionIcon { Add, Pencil, Bin, Book };

QIcon actionIcon(ActionIcon icon, const QColor& colour = QColor(0xE6, 0xE9, 0xEE), int size = 16);
