#pragma once

#include "records/inventory.h"

#include <QDialog>

class NumberInput;
class QLineEdit;
class QPushButton;

// Creates or edits one inventory part. It stores nothing itself: "Save" (or Enter, under the
// same rule) emits saveRequested() with the part as typed and closes; inventory saves go
// through the outbox and never wait for the server.
class InventoryPartDialog : public QDialog {
    Q_OBJECT
public:
    explicit InventoryPartDialog(const InventoryPart& part, QWidget* parent = nullptr);

    const InventoryPart& part() const { return m_part; }
    bool canSave() const;
    void submit();

    QLineEdit* partNumberField() const { return m_partNumber; }
    QLineEdit* descriptionField() const { return m_description; }
    NumberInput* onHandField() const { return m_onHand; }
    NumberInput* reorderField() const { return m_reorder; }
    NumberInput* priceField() const { return m_price; }
    QPushButton* saveButton() const { return m_save; }

signals:
    void saveRequested(const InventoryPart& part);

private:
    void updateSave();

    InventoryPart m_part;
    QLineEdit* m_partNumber = nullptr;
    QLineEdit* m_description = nullptr;
    NumberInput* m_onHand = nullptr;
    NumberInput* m_reorder = nullptr;
    NumberInput* m_price = nullptr;
    QPushButton* m_save = nullptr;
};
