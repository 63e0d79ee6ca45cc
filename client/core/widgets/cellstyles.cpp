#include "core/widgets/cellstyles.h"

#include "core/theme.h"

#include <QFont>
#include <QFontDatabase>

namespace TableCells {

QVariant bold(int role)
{
    if (role != Qt::FontRole)
        return {};
    QFont font;
    font.setBold(true);
    return font;
}

QVariant monospace(int role)
{
    if (role != Qt::FontRole)
        return {};
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

QVariant dimmed(int role)
{
    if (role != Qt::ForegroundRole)
        return {};
    return Theme::textDim;
}

} // namespace TableCells
