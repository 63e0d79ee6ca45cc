#pragma once

#include <QStyledItemDelegate>

// Paints one waiting change as a card (summary, time of the first save, the server's refusal in
// red with a red border) with a "Discard" button at the right, disabled while the entry is being
// sent.
class SyncCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the card's "Discard" button is, for a card drawn in `cardRect`.
    static QRect discardButtonRect(const QRect& cardRect, const QFont& font);

Q_SIGNALS:
    void discardClicked(const QModelIndex& index);
};
