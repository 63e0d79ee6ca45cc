#include "core/widgets/searchbox.h"

#include "core/theme.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon magnifierIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::textDim, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(5, 5, 16, 16));
    painter.drawLine(QPointF(19, 19), QPointF(27, 27));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

SearchBox::SearchBox(QWidget* parent)
    : QLineEdit(parent)
{
    // Each action shows as an icon-only button of its own; its text names the button.
    QAction* magnifier = addAction(magnifierIcon(), QLineEdit::LeadingPosition);
    magnifier->setText(tr("Search"));
    setClearButtonEnabled(true);
    for (QAction* action : actions()) {
        if (action != magnifier) {
            action->setText(tr("Clear search"));
            action->setToolTip(tr("Clear search"));
        }
    }
    setFixedWidth(280);
    setPlaceholder(tr("Search"));
}

void SearchBox::setPlaceholder(const QString& placeholder)
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
}
