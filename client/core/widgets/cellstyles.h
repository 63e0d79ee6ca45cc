#pragma once

#include <QVariant>

// Cell looks shared by the record tables, for TableColumn::extra: each answers its role and
// nothing for any other.
namespace TableCells {
QVariant bold(int role);
QVariant monospace(int role);
QVariant dimmed(int role);
} // namespace TableCells
