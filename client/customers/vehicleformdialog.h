#pragma once

#include "customers/customerservices.h"
#include "records/vehicle.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class ErrorBar;
class OwnerComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Spinner;

// Creates or edits one vehicle, with VIN decoding. Saving stores the record through the
// outbox (so it works without a connection), emits saved() with the stored record and closes;
// only "Decode VIN" needs the server.
class VehicleFormDialog : public QDialog {
    Q_OBJECT
public:
    // No vehicle: a new one, owned by `ownerId` when given.
    VehicleFormDialog(CustomerServices services, std::optional<Vehicle> vehicle = std::nullopt,
                      std::optional<qint64> ownerId = std::nullopt, QWidget* parent = nullptr);

    // Shows the form modally; the stored record when it was saved.
    static std::optional<Vehicle> edit(QWidget* parent, CustomerServices services,
                                       std::optional<Vehicle> vehicle = std::nullopt,
                                       std::optional<qint64> ownerId = std::nullopt);

    // The record as the fields hold it now.
    const Vehicle& record() const { return m_vehicle; }
    bool canSave() const;
    // What "Save" and Enter do; a form that may not be saved stays open as it is.
    void submit();
    // What "Decode VIN" does: asks the server about the VIN in the field and fills the form.
    QCoro::Task<> decodeVin();
    bool isDecoding() const { return m_decoding; }

    OwnerComboBox* ownerField() const { return m_owner; }
    QLineEdit* vinField() const { return m_vin; }
    QLineEdit* yearField() const { return m_year; }
    QLineEdit* makeField() const { return m_make; }
    QLineEdit* modelField() const { return m_model; }
    QLineEdit* plateField() const { return m_plate; }
    QLineEdit* mileageField() const { return m_mileage; }
    // In the order of vehicleSpecFields.
    const QList<QLineEdit*>& specFields() const { return m_specs; }
    QToolButton* moreSpecsButton() const { return m_moreSpecs; }
    QPushButton* decodeButton() const { return m_decode; }
    QLabel* foundMessage() const { return m_found; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* saveButton() const { return m_save; }

signals:
    void saved(const Vehicle& stored);
    void decodeFinished();

private:
    QWidget* buildIdentity();
    QWidget* buildSpecs();
    void showRecord();
    void setDecoding(bool decoding);
    void updateSave();
    void fitHeight();

    CustomerServices m_services;
    Vehicle m_vehicle;
    bool m_decoding = false;
    OwnerComboBox* m_owner = nullptr;
    QLineEdit* m_vin = nullptr;
    QPushButton* m_decode = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_found = nullptr;
    ErrorBar* m_error = nullptr;
    QLineEdit* m_year = nullptr;
    QLineEdit* m_make = nullptr;
    QLineEdit* m_model = nullptr;
    QLineEdit* m_plate = nullptr;
    QLineEdit* m_mileage = nullptr;
    QToolButton* m_moreSpecs = nullptr;
    QWidget* m_specsPanel = nullptr;
    QList<QLineEdit*> m_specs;
    QPushButton* m_save = nullptr;
};
