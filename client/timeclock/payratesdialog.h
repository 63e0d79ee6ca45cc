#pragma once

#include "timeclock/timeclockapi.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

class ErrorBar;
class PayRateModel;
class QPushButton;
class QTableView;
class Spinner;

// "Pay rates": each employee's hourly rate for the timesheet's estimate and the payroll
// export. Loads the list when made; "Save" sends the edited rates one after the other, lowest
// employee id first, and closes once all went through.
class PayRatesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PayRatesDialog(TimeClockApi api, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> save();

    PayRateModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* saveButton() const { return m_save; }
    Spinner* spinner() const { return m_spinner; }

signals:
    void loadFinished();
    void saveFinished();

private:
    void update();

    TimeClockApi m_api;
    bool m_saving = false;
    PayRateModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_save = nullptr;
    Spinner* m_spinner = nullptr;
};
