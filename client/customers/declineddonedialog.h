#pragma once

#include "customers/customerservices.h"
#include "customers/declinedrules.h"
#include "records/declined.h"

#include <QDialog>
#include <QList>

#include <qcoro/qcorotask.h>

class ErrorBar;
class QComboBox;
class QPushButton;

// Marks one declined item as done, on one of its vehicle's other work orders or on none.
// "Mark Done" tells the server; on success the dialog emits markedDone() and closes, on a
// failure it shows the message and stays open for another try.
class DeclinedDoneDialog : public QDialog {
    Q_OBJECT
public:
    DeclinedDoneDialog(CustomerServices services, const DeclinedItem& item, QWidget* parent = nullptr);

    const DeclinedItem& item() const { return m_item; }
    const QList<DoneChoice>& choices() const { return m_choices; }
    QComboBox* workOrderBox() const { return m_workOrder; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* doneButton() const { return m_done; }

    QCoro::Task<> submit();

signals:
    void markedDone();
    // A submit ended, whichever way.
    void submitFinished();

private:
    CustomerServices m_services;
    DeclinedItem m_item;
    QList<DoneChoice> m_choices;
    bool m_sending = false;
    QComboBox* m_workOrder = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_done = nullptr;
};
