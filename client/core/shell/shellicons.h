#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Line icons of the sidebar, painted in one colour: one per screen identifier, and
// "signOut". An unknown name gives a plain dot.
QIcon shellIcon(const QString& name, const QColor& colour, int size = 18);
