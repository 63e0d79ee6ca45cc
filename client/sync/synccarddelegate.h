#pragma once

#include <QStyledItemDelegate>

// Paints one waiting change as a card (summary, time of the first save, the server's refusal in
// red with a red border, the retry count) with a "Discard" button at the right, disabled while
// the entry is being sent. A change in conflict shows both PCs' values and "Keep mine" and
// "Keep theirs" instead.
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
    // A card in conflict has "Keep theirs" and "Keep mine" instead, right to left.
    static QRect keepTheirsButtonRect(const QRect& cardRect, const QFont& font);
    static QRect keepMineButtonRect(const QRect& cardRect, const QFont& font);

Q_SIGNALS:
    void discardClicked(const QModelIndex& index);
    void keepMineClicked(const QModelIndex& index);
    void keepTheirsClicked(const QModelIndex& index);
};
