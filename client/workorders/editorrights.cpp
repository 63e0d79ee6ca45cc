#include "workorders/editorrights.h"

EditorRights editorRights(const AppState& state, qint64 orderId)
{
    const bool technician = currentRole(state) == QLatin1String("technician");
    const bool isNew = orderId == 0;
    EditorRights rights;
    rights.edit = !technician || (!isNew && state.myOrderIds.contains(orderId));
    rights.assignTechnician = rights.edit && !technician;
    rights.recordPayments = rights.edit && !technician;
    rights.deleteOrder = !isNew && !technician;
    return rights;
}
