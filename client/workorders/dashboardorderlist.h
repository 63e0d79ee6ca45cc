#pragma once

#include <QListView>

class DashboardOrdersModel;

// The Dashboard's panel of work-order rows. Painted rows, no widget per row, and as tall as
// its rows so that the page scrolls as a whole. A click, Enter or Space opens a row.
class DashboardOrderList : public QListView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;

    explicit DashboardOrderList(DashboardOrdersModel* model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void openRequested(qint64 workOrderId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void fitHeight();
};
