#pragma once

#include "timeclock/timeclockapi.h"
#include "timeclock/timerecords.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

class ErrorBar;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Time clock settings": the first day of the work week, the weekly overtime threshold and
// the shop's time zone. "Save" sends them and, on success, emits saved() with what the
// server stored; whoever opened the dialog closes it.
class TimeClockSettingsDialog : public QDialog {
    Q_OBJECT
public:
    TimeClockSettingsDialog(TimeClockApi api, const TimeClockSettings& settings, QWidget* parent = nullptr);

    QCoro::Task<> save();

    QComboBox* weekdayField() const { return m_weekday; }
    QLineEdit* overtimeField() const { return m_overtime; }
    QComboBox* zoneField() const { return m_zone; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* saveButton() const { return m_save; }

signals:
    void saved(const TimeClockSettings& settings);
    void saveFinished();

private:
    TimeClockApi m_api;
    QComboBox* m_weekday = nullptr;
    QLineEdit* m_overtime = nullptr;
    QComboBox* m_zone = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_save = nullptr;
};
