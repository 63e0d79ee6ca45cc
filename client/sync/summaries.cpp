#include "sync/summaries.h"

#include "records/display.h"
#include "sync/outboxrules.h"

namespace {

QString verb(bool isNew)
{
    return isNew ? QStringLiteral("New") : QStringLiteral("Edit");
}

QString orderNumber(qint64 workOrderId, const WorkOrder* order)
{
    return order ? displayNumber(*order) : QString::number(workOrderId);
}

} // namespace

QString customerSummary(const Customer& customer, bool isNew)
{
    return verb(isNew) + QStringLiteral(" customer ") + customerName(customer);
}

QString vehicleSummary(const Vehicle& vehicle, bool isNew)
{
    return verb(isNew) + QStringLiteral(" vehicle ") + vehicleTitle(vehicle);
}

QString workOrderSummary(const WorkOrder& order, bool isNew, const Vehicle* vehicle)
{
    if (isNew)
        return QStringLiteral("New work order for ") + (vehicle ? vehicleTitle(*vehicle) : QStringLiteral("vehicle"));
    return QStringLiteral("Edit work order ") + displayNumber(order);
}

QString inventorySummary(const InventoryPart& part, bool isNew)
{
    return verb(isNew) + QStringLiteral(" part ") + part.description;
}

QString inspectionSummary(qint64 workOrderId, const WorkOrder* order)
{
    return QStringLiteral("Inspection on work order ") + orderNumber(workOrderId, order);
}

QString paymentsSummary(qint64 workOrderId, const WorkOrder* order)
{
    return QStringLiteral("Payments on work order ") + orderNumber(workOrderId, order);
}

QString deleteSummary(const QString& kind, const QString& name)
{
    return QStringLiteral("Delete ") + kindLabel(kind).toLower() + QLatin1Char(' ') + name;
}
