#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in a row and wraps them to further rows when the width runs out.
// Rows are right-aligned when asked, as the actions of a page header are.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, Qt::Alignment rowAlignment = Qt::AlignLeft);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    Qt::Alignment m_rowAlignment;
};
