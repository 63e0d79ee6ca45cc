#pragma once

#include <QTableView>

class TimeEntryModel;

// A TimeEntryModel shown as lines: the entry's time (the name in bold in front when shown,
// "on the clock" in green), its dim detail line, the hours in a fixed column at the right and
// the small action buttons. As tall as its rows, so the page scrolls rather than the list.
// Keyboard: Enter or Space on an action cell runs it; F2 fixes and Delete deletes the current row.
class TimeEntryList : public QTableView {
    Q_OBJECT
public:
    explicit TimeEntryList(TimeEntryModel* model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void fixRequested(int row);
    void deleteRequested(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runAction(const QModelIndex& index);
    int rowHeight() const;

    TimeEntryModel* m_model = nullptr;
};
