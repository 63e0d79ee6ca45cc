#pragma once

#include "timeclock/timerecords.h"

#include <QDialog>
#include <QList>

#include <optional>

class ErrorBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class Spinner;
class StateStore;
class WorkOrderPicker;

// "Add time" or "Fix time · {name}": an entry's times, work order and note, with the reason
// the change is made. "Save" emits saveRequested() with the form; whoever sends it calls
// saveFinished(). A failed save keeps every field as typed.
class TimeEntryDialog : public QDialog {
    Q_OBJECT
public:
    // `entry` none for a new entry, which starts on `employee` (the Team tab's filter).
    TimeEntryDialog(StateStore& state, std::optional<TimeEntry> entry, std::optional<qint64> employee,
                    QWidget* parent = nullptr);

    bool isNew() const { return !m_entryId; }
    std::optional<qint64> entryId() const { return m_entryId; }
    TimeEntryForm form() const;
    bool canSave() const;
    void submit();
    void saveFinished(bool saved, const QString& message = {});
    // The entry's change history; an empty one shows nothing.
    void setChanges(const QList<TimeChange>& changes);

    QComboBox* employeeField() const { return m_employee; }
    QLineEdit* clockInField() const { return m_clockIn; }
    QLineEdit* clockOutField() const { return m_clockOut; }
    WorkOrderPicker* picker() const { return m_picker; }
    QLineEdit* noteField() const { return m_note; }
    QPlainTextEdit* reasonField() const { return m_reason; }
    ErrorBar* errorBar() const { return m_error; }
    QToolButton* historyToggle() const { return m_historyToggle; }
    QLabel* historyText() const { return m_history; }
    QPushButton* saveButton() const { return m_save; }

signals:
    void saveRequested(const TimeEntryForm& form);

private:
    void update();

    std::optional<qint64> m_entryId;
    bool m_saving = false;
    QComboBox* m_employee = nullptr;
    QLineEdit* m_clockIn = nullptr;
    QLineEdit* m_clockOut = nullptr;
    WorkOrderPicker* m_picker = nullptr;
    QLineEdit* m_note = nullptr;
    QPlainTextEdit* m_reason = nullptr;
    ErrorBar* m_error = nullptr;
    QToolButton* m_historyToggle = nullptr;
    QLabel* m_history = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    Spinner* m_spinner = nullptr;
};
