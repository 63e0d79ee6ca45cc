#pragma once

#include "timeclock/timerecords.h"

#include <QDialog>

class ErrorBar;
class QPlainTextEdit;
class QPushButton;

// "Delete this time?": the entry in one line and the reason, which the server keeps in the
// change history. "Delete" emits deleteRequested() with the trimmed reason; whoever sends it
// calls deleteFinished().
class DeleteTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeleteTimeDialog(const TimeEntry& entry, QWidget* parent = nullptr);

    qint64 entryId() const { return m_entryId; }
    void submit();
    void deleteFinished(bool deleted, const QString& message = {});

    QPlainTextEdit* reasonField() const { return m_reason; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void deleteRequested(const QString& reason);

private:
    void update();

    qint64 m_entryId = 0;
    bool m_deleting = false;
    QPlainTextEdit* m_reason = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_delete = nullptr;
};
