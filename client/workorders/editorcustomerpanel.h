#pragma once

#include "core/widgets/inforow.h"
#include "workorders/editorforms.h"

#include <QWidget>

class EditorDraft;
class NumberInput;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StateStore;

// The "Customer & Vehicle" rows of the work-order sheet: who and what the work order is for,
// with the contact and vehicle details looked up afresh from the local state.
class EditorCustomerPanel : public QWidget
{
    Q_OBJECT
public:
    EditorCustomerPanel(StateStore& store, EditorDraft& draft, EditorForms forms, QWidget* parent = nullptr);

    QComboBox* customerBox() const { return m_customer; }
    QComboBox* vehicleBox() const { return m_vehicle; }
    NumberInput* mileageInput() const { return m_mileage; }
    QLabel* mileageText() const { return m_mileageText; }
    QPushButton* newCustomerButton() const { return m_newCustomer; }
    QPushButton* newVehicleButton() const { return m_newVehicle; }
    // Where the recall box goes.
    QVBoxLayout* recallSlot() const { return m_recallSlot; }
    QString shownValue(const QString& label) const;

private:
    void refresh();
    void fillCustomers();
    void fillVehicles();

    StateStore& m_store;
    EditorDraft& m_draft;
    EditorForms m_forms;
    QComboBox* m_customer = nullptr;
    QComboBox* m_vehicle = nullptr;
    QPushButton* m_newCustomer = nullptr;
    QPushButton* m_newVehicle = nullptr;
    ValueLabel* m_phone = nullptr;
    ValueLabel* m_email = nullptr;
    ValueLabel* m_vin = nullptr;
    NumberInput* m_mileage = nullptr;
    ValueLabel* m_mileageText = nullptr;
    ValueLabel* m_plate = nullptr;
    QWidget* m_addressRow = nullptr;
    ValueLabel* m_address = nullptr;
    QVBoxLayout* m_recallSlot = nullptr;
};
