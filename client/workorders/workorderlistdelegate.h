#pragma once

#include <QStyledItemDelegate>

// Paints the cells of the work order list that are more than text: the number with the
// waiting-to-sync mark behind it, the concern cut at its width limit, and the status pill.
class WorkOrderListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit WorkOrderListDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The widest a concern is drawn, however wide its column is.
    static constexpr int kConcernMaxWidth = 320;

private:
    void paintBackground(QPainter* painter, QStyleOptionViewItem& option, const QModelIndex& index) const;
};

