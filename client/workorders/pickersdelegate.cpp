#include "workorders/pickersdelegate.h"

#include "core/theme.h"
#include "workorders/pickersmodel.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

constexpr int kSideMargin = 10;
constexpr int kRowMargin = 6;
constexpr int kLineGap = 1;
constexpr int kFigureGap = 6;
constexpr int kPriceMinWidth = 80;
constexpr int kCaptionTop = 8;
constexpr int kCaptionBottom = 3;

QFont captionFont(const QFont& base)
{
    QFont font = Theme::scaledFont(base, 0.85);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont smallFont(const QFont& base, bool mono)
{
    QFont font = mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : base;
    font.setPixelSize(11);
    return font;
}

} // namespace

void PickerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect rect = option.rect;
    const QString title = index.data(Qt::DisplayRole).toString();

    if (index.data(PickerModel::CaptionRole).toBool()) {
        const QFont font = captionFont(option.font);
        painter->setFont(font);
        painter->setPen(Theme::textDim);
        const QRect area = rect.adjusted(kSideMargin, kCaptionTop, -kSideMargin, -kCaptionBottom);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(title, Qt::ElideRight, area.width()));
        painter->restore();
        return;
    }

    if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, Theme::rowSelected);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, Theme::rowHover);

    const QRect area = rect.adjusted(kSideMargin, kRowMargin, -kSideMargin, -kRowMargin);
    const QFont bold = titleFont(option.font);
    const QFontMetrics boldMetrics(bold);

    // Right to left: the price, then the figure, then the text gets what is left.
    const QString price = index.data(PickerModel::PriceRole).toString();
    const int priceWidth = qMax(kPriceMinWidth, boldMetrics.horizontalAdvance(price));
    const QRect priceRect(area.right() - priceWidth + 1, area.top(), priceWidth, area.height());
    painter->setFont(bold);
    painter->setPen(Theme::text);
    painter->drawText(priceRect, Qt::AlignRight | Qt::AlignVCenter, price);

    const QFont figureFont = smallFont(option.font, false);
    const QString figure = index.data(PickerModel::FigureRole).toString();
    const int figureWidth = QFontMetrics(figureFont).horizontalAdvance(figure);
    const QRect figureRect(priceRect.left() - kFigureGap - figureWidth, area.top(), figureWidth, area.height());
    painter->setFont(figureFont);
    painter->setPen(index.data(PickerModel::FigureAlertRole).toBool() ? Theme::red : Theme::textDim);
    painter->drawText(figureRect, Qt::AlignRight | Qt::AlignVCenter, figure);

    const QString detail = index.data(PickerModel::DetailRole).toString();
    const QFont detailFont = smallFont(option.font, index.data(PickerModel::DetailMonoRole).toBool());
    const QFontMetrics detailMetrics(detailFont);
    const int textWidth = qMax(0, figureRect.left() - kFigureGap - area.left());
    const int blockHeight = boldMetrics.height() + (detail.isEmpty() ? 0 : kLineGap + detailMetrics.height());
    const int top = area.top() + (area.height() - blockHeight) / 2;

    painter->setFont(bold);
    painter->setPen(Theme::text);
    painter->drawText(QRect(area.left(), top, textWidth, boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(title, Qt::ElideRight, textWidth));
    if (!detail.isEmpty()) {
        painter->setFont(detailFont);
        painter->setPen(Theme::textDim);
        painter->drawText(QRect(area.left(), top + boldMetrics.height() + kLineGap, textWidth, detailMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail, Qt::ElideRight, textWidth));
    }
    painter->restore();
}

QSize PickerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows take the width of the list; only their height is theirs.
    if (index.data(PickerModel::CaptionRole).toBool())
        return {0, kCaptionTop + QFontMetrics(captionFont(option.font)).height() + kCaptionBottom};
    int height = QFontMetrics(titleFont(option.font)).height();
    if (!index.data(PickerModel::DetailRole).toString().isEmpty()) {
        const bool mono = index.data(PickerModel::DetailMonoRole).toBool();
        height += kLineGap + QFontMetrics(smallFont(option.font, mono)).height();
    }
    return {0, height + 2 * kRowMargin};
}
