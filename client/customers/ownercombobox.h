#pragma once

#include "records/customer.h"
#include "records/recordlist.h"

#include <QComboBox>

#include <optional>

// The owner drop-down of the vehicle form: options read "Last, First" in last-name order,
// while the closed box shows the chosen customer's usual name.
class OwnerComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit OwnerComboBox(QWidget* parent = nullptr);

    void setCustomers(const RecordList<Customer>& customers);
    // Chooses the customer, or none (the placeholder) for none or an unknown id.
    void setOwnerId(std::optional<qint64> id);
    std::optional<qint64> ownerId() const;

signals:
    void ownerChosen(std::optional<qint64> id);

protected:
    void paintEvent(QPaintEvent* event) override;
};
