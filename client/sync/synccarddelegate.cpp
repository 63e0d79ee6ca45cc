#include "sync/synccarddelegate.h"

#include "core/theme.h"
#include "sync/syncqueuemodel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kGap = 8;      // between cards
constexpr int kPadding = 14; // inside a card

QRect cardRect(const QRect& itemRect)
{
    return itemRect.adjusted(0, 0, 0, -kGap);
}

QFont semibold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont small(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

// The room left of the button for the texts.
int textWidth(const QRect& card, const QFont& font)
{
    return SyncCardDelegate::discardButtonRect(card, font).left() - card.left() - 2 * kPadding;
}

} // namespace

QRect SyncCardDelegate::discardButtonRect(const QRect& card, const QFont& font)
{
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(QStringLiteral("Discard")) + 24, metrics.height() + 12);
    return QRect(QPoint(card.right() - kPadding - size.width(), card.center().y() - size.height() / 2), size);
}

QSize SyncCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect card(0, 0, std::max(option.rect.width(), 300), 100);
    const int width = textWidth(card, option.font);
    int height = 2 * kPadding + QFontMetrics(semibold(option.font)).height() + 4 + QFontMetrics(small(option.font)).height();
    const QString error = index.data(SyncQueueModel::ErrorRole).toString();
    if (!error.isEmpty())
        height += 6 + QFontMetrics(option.font).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, error).height();
    return QSize(card.width(), height + kGap);
}

void SyncCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    const QString error = index.data(SyncQueueModel::ErrorRole).toString();

    QPainterPath outline;
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(outline, Theme::panel);
    painter->setPen(QPen(error.isEmpty() ? Theme::border : Theme::red, 1));
    painter->drawPath(outline);

    const int width = textWidth(card, option.font);
    int y = card.top() + kPadding;
    const auto drawText = [&](const QFont& font, const QColor& colour, const QString& text, int flags) {
        painter->setFont(font);
        painter->setPen(colour);
        const QRect bounds = painter->fontMetrics().boundingRect(QRect(card.left() + kPadding, y, width, 10000), flags, text);
        painter->drawText(bounds, flags, text);
        y = bounds.bottom() + 1;
    };
    const QString summary = QFontMetrics(semibold(option.font))
                                .elidedText(index.data(SyncQueueModel::SummaryRole).toString(), Qt::ElideRight, width);
    drawText(semibold(option.font), Theme::text, summary, Qt::AlignLeft);
    y += 4;
    drawText(small(option.font), Theme::textDim, index.data(SyncQueueModel::SavedRole).toString(), Qt::AlignLeft);
    if (!error.isEmpty()) {
        y += 6;
        drawText(option.font, Theme::red, error, Qt::AlignLeft | Qt::TextWordWrap);
    }

    const bool sending = index.data(SyncQueueModel::SendingRole).toBool();
    const QRect button = discardButtonRect(card, option.font);
    QPainterPath buttonShape;
    buttonShape.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (!sending)
        painter->fillPath(buttonShape, Theme::field);
    painter->setPen(Theme::border);
    painter->drawPath(buttonShape);
    painter->setFont(option.font);
    painter->setPen(sending ? Theme::textDim : Theme::text);
    painter->drawText(button, Qt::AlignCenter, QStringLiteral("Discard"));
    painter->restore();
}

bool SyncCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !index.data(SyncQueueModel::SendingRole).toBool()
            && discardButtonRect(cardRect(option.rect), option.font).contains(mouse->position().toPoint())) {
            Q_EMIT discardClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
