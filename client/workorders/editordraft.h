#pragma once

#include "core/navigation.h"
#include "core/statestore.h"
#include "records/customer.h"
#include "records/inspection.h"
#include "records/payment.h"
#include "records/vehicle.h"
#include "records/workorder.h"
#include "workorders/editorrights.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class DataLoader;
class Outbox;

// The working copies of one work-order page and the saved copies they are compared with.
// Edits change only the working copies, so typing never touches the store, the cache or the
// network; Save hands them to the outbox. The draft follows the local state (sync results,
// the server's id for a new work order) only while it holds no unsaved edits.
class EditorDraft : public QObject
{
    Q_OBJECT
public:
    // `loader` may be null (no detail loading).
    EditorDraft(StateStore& store, Outbox& outbox, DataLoader* loader, const Route& route,
                QObject* parent = nullptr);

    const WorkOrder& order() const { return m_order; }
    const WorkOrder& savedOrder() const { return m_savedOrder; }
    const std::optional<Inspection>& inspection() const { return m_inspection; }
    const QList<Payment>& payments() const { return m_payments; }

    bool isNew() const { return m_order.id == 0; }
    bool isDirty() const;
    // An outbox entry for this work order, its inspection or its payments is waiting.
    bool waitingToSync() const;
    EditorRights rights() const;
    std::optional<Vehicle> vehicle() const;
    // The working copy's customer, else its vehicle's owner.
    std::optional<Customer> customer() const;
    // The sum of the payments' working copy.
    double paid() const;

    // Any edit of the work order's own fields (texts, status, technician, mileage, labor, lines
    // through the rules of partlinesrules.h).
    void setOrder(const WorkOrder& order);
    // A recall check the server stored for this work order: it is no edit of the page, so the
    // working copy and the saved copy both take it.
    void takeRecallCheck(const std::optional<RecallCheck>& check);
    void setInspection(const std::optional<Inspection>& inspection);
    void setPayments(const QList<Payment>& payments);

    // The vehicle stays when it belongs to the customer, else the customer's first vehicle.
    void chooseCustomer(std::optional<qint64> customerId);
    // The customer follows the vehicle; a new work order without mileage takes the vehicle's.
    void chooseVehicle(std::optional<qint64> vehicleId);
    // Records just created through the customer and vehicle forms.
    void takeNewCustomer(const Customer& customer);
    void takeNewVehicle(const Vehicle& vehicle);

    struct SaveOutcome
    {
        QString error;          // shown in the error bar; empty when the save went through
        bool created = false;   // a new work order got its local id: rebuild the page for it
        qint64 id = 0;          // the work order's id after the save
    };
    // Work order, then inspection, then payments: each queued only when it changed.
    SaveOutcome save();
    // Removes the work order and its queued changes; nothing reaches the server for one that
    // was never sent.
    void deleteOrder();

signals:
    // The working copies, or what is shown beside them (vehicle, customer, sync mark, rights),
    // changed.
    void changed();

private:
    void follow(StateFields fields);
    void followOrder();
    bool followReferences();
    void followDetails();
    void loadDetails();
    WorkOrder withOwner(WorkOrder order) const;

    StateStore& m_store;
    Outbox& m_outbox;
    DataLoader* m_loader;
    WorkOrder m_order;
    WorkOrder m_savedOrder;
    std::optional<Inspection> m_inspection;
    std::optional<Inspection> m_savedInspection;
    QList<Payment> m_payments;
    QList<Payment> m_savedPayments;
    qint64 m_loadedId = 0;
};
