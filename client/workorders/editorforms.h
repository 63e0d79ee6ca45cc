#pragma once

#include "records/customer.h"
#include "records/vehicle.h"

#include <functional>
#include <optional>

class QWidget;
struct CustomerServices;

// How the work-order page opens the customer and vehicle forms for "+ New". The forms save
// through the outbox themselves and hand back the stored record (with a local id when it was
// created on this PC). A form that is not given leaves its "+ New" button out.
struct EditorForms
{
    using CustomerSaved = std::function<void(const Customer&)>;
    using VehicleSaved = std::function<void(const Vehicle&)>;

    // Opens the empty customer form over `parent`.
    std::function<void(QWidget* parent, CustomerSaved saved)> newCustomer;
    // Opens the empty vehicle form over `parent` with the owner preset.
    std::function<void(QWidget* parent, std::optional<qint64> ownerId, VehicleSaved saved)> newVehicle;
};

// The customer and vehicle form dialogs of the customers screens, opened window-modal.
EditorForms customerForms(const CustomerServices& services);
