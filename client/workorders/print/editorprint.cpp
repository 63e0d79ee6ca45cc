#include "workorders/print/editorprint.h"

#include "core/appstate.h"
#include "records/money.h"
#include "workorders/attachments.h"
#include "workorders/editordraft.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

PrintData editorPrintData(const EditorDraft& draft, const AppState& state, const WorkOrderAttachments* attachments)
{
    PrintData data;
    data.order = recalcTotals(draft.order());
    data.order.amount_paid = draft.paid();
    data.customer = draft.customer();
    data.vehicle = draft.vehicle();
    const auto technician = employeeById(state, data.order.employee_id);
    data.technicianName = technician ? technician->name : data.order.technician_name.value_or(QString());
    data.inspection = draft.inspection();
    if (data.inspection) {
        if (const auto inspector = employeeById(state, data.inspection->technician_id))
            data.inspection->technician_name = inspector->name;
    }
    data.payments = draft.payments();
    if (attachments) {
        data.signatures = attachments->signatures();
        for (const QString& kind : {QStringLiteral("total_due"), QStringLiteral("terms")}) {
            if (const auto address = attachments->signatureImage(kind))
                data.signatureAddresses.insert(kind, *address);
        }
    }
    data.shop = state.shop;
    data.logoAddress = state.shopLogo;
    return data;
}

QCoro::Task<> attachmentsSettled(QPointer<WorkOrderAttachments> attachments, int limitMs)
{
    using namespace std::chrono_literals;
    QElapsedTimer waited;
    waited.start();
    // A short poll rather than a wait on the signal: it ends even when the page closes.
    while (attachments && attachments->loading() && waited.elapsed() < limitMs)
        co_await QCoro::sleepFor(50ms);
}
