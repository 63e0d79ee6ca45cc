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
    return Theme::scaledFont(font, 0.85);
}

QSize buttonSize(const QString& label, const QFont& font)
{
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(label) + 24, metrics.height() + 12);
}

// The room left of the buttons for the texts.
int textWidth(const QRect& card, const QFont& font, bool conflict)
{
    const QRect leftmost = conflict ? SyncCardDelegate::keepMineButtonRect(card, font)
                                    : SyncCardDelegate::discardButtonRect(card, font);
    return leftmost.left() - card.left() - 2 * kPadding;
}

bool inConflict(const QModelIndex& index)
{
    return !index.data(SyncQueueModel::ConflictRole).toStringList().isEmpty();
}

void paintButton(QPainter* painter, const QRect& button, const QString& label, bool enabled, const QFont& font)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (enabled)
        painter->fillPath(shape, Theme::field);
    painter->setPen(Theme::border);
    painter->drawPath(shape);
    painter->setFont(font);
    painter->setPen(enabled ? Theme::text : Theme::textDim);
    painter->drawText(button, Qt::AlignCenter, label);
}

} // namespace

QRect SyncCardDelegate::discardButtonRect(const QRect& card, const QFont& font)
{
    const QSize size = buttonSize(QStringLiteral("Discard"), font);
    return QRect(QPoint(card.right() - kPadding - size.width(), card.center().y() - size.height() / 2), size);
}

QRect SyncCardDelegate::keepTheirsButtonRect(const QRect& card, const QFont& font)
{
    const QSize size = buttonSize(QStringLiteral("Keep theirs"), font);
    return QRect(QPoint(card.right() - kPadding - size.width(), card.center().y() - size.height() / 2), size);
}

QRect SyncCardDelegate::keepMineButtonRect(const QRect& card, const QFont& font)
{
    const QSize size = buttonSize(QStringLiteral("Keep mine"), font);
    const QRect theirs = keepTheirsButtonRect(card, font);
    return QRect(QPoint(theirs.left() - 8 - size.width(), theirs.top()), size);
}

QSize SyncCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect card(0, 0, std::max(option.rect.width(), 300), 100);
    const int width = textWidth(card, option.font, inConflict(index));
    int height = 2 * kPadding + QFontMetrics(semibold(option.font)).height() + 4 + QFontMetrics(small(option.font)).height();
    const QFontMetrics metrics(option.font);
    const auto wrapped = [&](const QString& text) {
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
    };
    const QString error = index.data(SyncQueueModel::ErrorRole).toString();
    if (!error.isEmpty())
        height += 6 + wrapped(error);
    for (const QString& line : index.data(SyncQueueModel::ConflictRole).toStringList())
        height += 2 + wrapped(line);
    const QString retry = index.data(SyncQueueModel::RetryRole).toString();
    if (!retry.isEmpty())
        height += 4 + QFontMetrics(small(option.font)).height();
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
    // A refusal is red; a conflict is a choice to make, in the same yellow as its heading.
    const QColor edge = error.isEmpty() ? Theme::border : inConflict(index) ? Theme::yellow : Theme::red;
    painter->setPen(QPen(edge, 1));
    painter->drawPath(outline);

    const bool conflict = inConflict(index);
    const int width = textWidth(card, option.font, conflict);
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
        drawText(option.font, conflict ? Theme::yellow : Theme::red, error, Qt::AlignLeft | Qt::TextWordWrap);
    }
    for (const QString& line : index.data(SyncQueueModel::ConflictRole).toStringList()) {
        y += 2;
        drawText(option.font, Theme::text, line, Qt::AlignLeft | Qt::TextWordWrap);
    }
    const QString retry = index.data(SyncQueueModel::RetryRole).toString();
    if (!retry.isEmpty()) {
        y += 4;
        drawText(small(option.font), Theme::textDim, retry, Qt::AlignLeft);
    }

    const bool sending = index.data(SyncQueueModel::SendingRole).toBool();
    if (conflict) {
        paintButton(painter, keepMineButtonRect(card, option.font), QStringLiteral("Keep mine"), !sending, option.font);
        paintButton(painter, keepTheirsButtonRect(card, option.font), QStringLiteral("Keep theirs"), !sending, option.font);
    } else {
        paintButton(painter, discardButtonRect(card, option.font), QStringLiteral("Discard"), !sending, option.font);
    }
    painter->restore();
}

bool SyncCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QRect card = cardRect(option.rect);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton && !index.data(SyncQueueModel::SendingRole).toBool()) {
            if (inConflict(index)) {
                if (keepMineButtonRect(card, option.font).contains(at)) {
                    Q_EMIT keepMineClicked(index);
                    return true;
                }
                if (keepTheirsButtonRect(card, option.font).contains(at)) {
                    Q_EMIT keepTheirsClicked(index);
                    return true;
                }
            } else if (discardButtonRect(card, option.font).contains(at)) {
                Q_EMIT discardClicked(index);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
