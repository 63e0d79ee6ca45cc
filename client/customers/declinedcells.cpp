#include "customers/declinedcells.h"

#include "core/theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QFont smallFont(const QFont& font)
{
    return Theme::scaledFont(font, 0.85);
}

} // namespace

DeclinedCellDelegate::DeclinedCellDelegate(Look look, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_look(look)
{
}

QRect DeclinedCellDelegate::buttonRect(const QRect& cell, const QString& label, const QFont& font)
{
    const QFontMetrics metrics(smallFont(font));
    const QSize size(metrics.horizontalAdvance(label) + 20, metrics.height() + 8);
    return QRect(QPoint(cell.left() + 8, cell.center().y() - size.height() / 2 + 1), size);
}

void DeclinedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* view = opt.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    // Where the table's plain cells put their text, so every column lines up with its header.
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
    const QString text = opt.text;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);

    const QString detail = index.data(DetailRole).toString();
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor main = selected ? opt.palette.color(QPalette::HighlightedText) : Theme::text;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (m_look) {
    case Look::Inline: {
        QFont bold = opt.font;
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        const QString name = boldMetrics.elidedText(text, Qt::ElideRight, area.width());
        painter->setFont(bold);
        painter->setPen(main);
        painter->drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), name);
        const int used = boldMetrics.horizontalAdvance(name);
        if (!detail.isEmpty() && used < area.width()) {
            const QRect rest = area.adjusted(used, 0, 0, 0);
            painter->setFont(opt.font);
            painter->setPen(Theme::textDim);
            painter->drawText(rest, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                              QFontMetrics(opt.font).elidedText(detail, Qt::ElideRight, rest.width()));
        }
        break;
    }
    case Look::Stacked: {
        const QFont small = smallFont(opt.font);
        const QFontMetrics metrics(opt.font);
        const QFontMetrics smallMetrics(small);
        const int height = metrics.height() + (detail.isEmpty() ? 0 : smallMetrics.height());
        QRect line(area.left(), area.center().y() - height / 2 + 1, area.width(), metrics.height());
        painter->setFont(opt.font);
        painter->setPen(main);
        painter->drawText(line, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                          metrics.elidedText(text, Qt::ElideRight, line.width()));
        if (!detail.isEmpty()) {
            line = QRect(line.left(), line.bottom() + 1, line.width(), smallMetrics.height());
            painter->setFont(small);
            painter->setPen(Theme::textDim);
            painter->drawText(line, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                              smallMetrics.elidedText(detail, Qt::ElideRight, line.width()));
        }
        break;
    }
    case Look::Button: {
        const QRect button = buttonRect(option.rect, text, opt.font);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->fillPath(shape, Theme::field);
        painter->setPen(Theme::border);
        painter->drawPath(shape);
        painter->setFont(smallFont(opt.font));
        painter->setPen(Theme::text);
        painter->drawText(button, Qt::AlignCenter, text);
        break;
    }
    }
    painter->restore();
}

bool DeclinedCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (m_look == Look::Button && m_onClick && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QString label = index.data().toString();
        if (mouse->button() == Qt::LeftButton
            && buttonRect(option.rect, label, option.font).contains(mouse->position().toPoint())) {
            m_onClick(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
