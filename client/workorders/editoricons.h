#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Line icons of the work-order page header: "book", "printer", "save", "bin" and
// "cloudOff". An unknown name gives a plain dot.
QIcon editorIcon(const QString& name, const QColor& colour, int size = 16);
