#pragma once

#include "records/library.h"

#include <QDialog>

class ErrorBar;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "New Transmission" (id 0) or "Edit Transmission". It stores nothing itself: "Save" emits
// saveRequested() with the transmission as typed, and whoever stores it calls saveFinished():
// on success the dialog closes, on failure it shows the message and keeps the input.
class TransmissionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransmissionDialog(const Transmission& transmission, QWidget* parent = nullptr);

    const Transmission& transmission() const { return m_transmission; }
    bool canSave() const;
    void submit();
    void saveFinished(bool saved, const QString& message = {});

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* manufacturerField() const { return m_manufacturer; }
    QLineEdit* typeField() const { return m_type; }
    QLineEdit* driveField() const { return m_drive; }
    QLineEdit* yearStartField() const { return m_yearStart; }
    QLineEdit* yearEndField() const { return m_yearEnd; }
    QLineEdit* akaField() const { return m_aka; }
    QPlainTextEdit* overviewField() const { return m_overview; }
    QPushButton* saveButton() const { return m_save; }
    ErrorBar* errorBar() const { return m_error; }

signals:
    void saveRequested(const Transmission& transmission);

private:
    void updateSave();

    Transmission m_transmission;
    bool m_saving = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_manufacturer = nullptr;
    QLineEdit* m_type = nullptr;
    QLineEdit* m_drive = nullptr;
    QLineEdit* m_yearStart = nullptr;
    QLineEdit* m_yearEnd = nullptr;
    QLineEdit* m_aka = nullptr;
    QPlainTextEdit* m_overview = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_save = nullptr;
};
