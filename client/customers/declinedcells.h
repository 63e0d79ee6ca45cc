#pragma once

#include <QStyledItemDelegate>

#include <functional>

// The cells of the Declined Work table that hold more than one plain text. Each paints the row's
// background as the table's other cells do, then its own content.
class DeclinedCellDelegate : public QStyledItemDelegate {
public:
    // The cell's second text, dimmed: after the bold main text (Inline) or under it in small
    // print (Stacked).
    static constexpr int DetailRole = Qt::UserRole + 40;

    enum class Look {
        Inline,   // bold display text, then the detail
        Stacked,  // display text over the detail
        Button,   // a small button labelled with the display text
    };

    explicit DeclinedCellDelegate(Look look, QObject* parent = nullptr);

    // For Button: called with the (view's) index whose button was clicked.
    void setOnClick(std::function<void(const QModelIndex&)> onClick) { m_onClick = std::move(onClick); }
    // Where a Button cell's button sits inside the cell.
    static QRect buttonRect(const QRect& cell, const QString& label, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    Look m_look;
    std::function<void(const QModelIndex&)> m_onClick;
};
