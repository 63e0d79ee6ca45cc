#include "workorders/editorforms.h"

#include "customers/customerformdialog.h"
#include "customers/customerservices.h"
#include "customers/vehicleformdialog.h"

EditorForms customerForms(const CustomerServices& services)
{
    EditorForms forms;
    forms.newCustomer = [services](QWidget* parent, EditorForms::CustomerSaved saved) {
        auto* dialog = new CustomerFormDialog(services, std::nullopt, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &CustomerFormDialog::saved, dialog, std::move(saved));
        dialog->open();
    };
    forms.newVehicle = [services](QWidget* parent, std::optional<qint64> ownerId, EditorForms::VehicleSaved saved) {
        auto* dialog = new VehicleFormDialog(services, std::nullopt, ownerId, parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &VehicleFormDialog::saved, dialog, std::move(saved));
        dialog->open();
    };
    return forms;
}
