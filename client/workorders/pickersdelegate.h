#pragma once

#include <QStyledItemDelegate>

// Paints a picker's rows from PickerModel's roles: an upper-case group caption, or an entry
// with its title (semibold) over an optional detail line, a small figure and the price at the right.
class PickerRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
