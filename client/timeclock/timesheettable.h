#pragma once

#include <QTableView>

class TimesheetModel;

// The timesheet as a table as tall as its rows; it scrolls sideways on a narrow window and
// its cells never wrap. A click (or Enter) on an employee's row asks to filter by them.
class TimesheetTable : public QTableView {
    Q_OBJECT
public:
    explicit TimesheetTable(TimesheetModel* model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void rowClicked(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TimesheetModel* m_model = nullptr;
};
