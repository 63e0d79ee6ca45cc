#pragma once

#include "core/appstate.h"

// What the signed-in user may do on one work order's page.
struct EditorRights
{
    bool edit = false;           // status, customer, vehicle, mileage, texts, lines, labor, notes
    bool assignTechnician = false;
    bool recordPayments = false;
    bool deleteOrder = false;    // only offered for a work order that exists

    bool operator==(const EditorRights&) const = default;
};

// Technicians never create, assign, take payments or delete; they edit only the work orders
// assigned to them. Everyone else may do everything. `orderId` 0 is a new work order.
EditorRights editorRights(const AppState& state, qint64 orderId);
