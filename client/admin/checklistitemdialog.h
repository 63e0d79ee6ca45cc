#pragma once

#include "records/checklist.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Creates or edits one checklist item. It stores nothing itself: "Save" emits saveRequested()
// with the item as typed, and whoever stores it calls saveFinished(): on success the dialog
// closes, on failure it stays open with the input kept. Save waits while a store is out.
class ChecklistItemDialog : public QDialog {
    Q_OBJECT
public:
    // `categories` are the ones offered while typing in "Category".
    ChecklistItemDialog(const ChecklistItem& item, const QStringList& categories, QWidget* parent = nullptr);

    const ChecklistItem& item() const { return m_item; }
    bool canSave() const;
    void submit();
    void saveFinished(bool saved);

    QLineEdit* categoryField() const { return m_category; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* measureField() const { return m_measure; }
    QCheckBox* activeBox() const { return m_active; }
    QPushButton* saveButton() const { return m_save; }

signals:
    void saveRequested(const ChecklistItem& item);

private:
    void updateSave();

    ChecklistItem m_item;
    bool m_saving = false;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_measure = nullptr;
    QCheckBox* m_active = nullptr;
    QPushButton* m_save = nullptr;
};
