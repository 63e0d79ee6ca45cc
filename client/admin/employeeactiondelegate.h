#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Paints an EmployeeTableModel action cell as its small icon button and reports clicks on it.
class EmployeeActionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Called with the (view's) index of the clicked cell.
    void setOnClick(std::function<void(const QModelIndex&)> onClick) { m_onClick = std::move(onClick); }
    // Where the button sits inside a cell.
    static QRect buttonRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    std::function<void(const QModelIndex&)> m_onClick;
};
