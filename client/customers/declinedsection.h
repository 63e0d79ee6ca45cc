#pragma once

#include "core/widgets/section.h"
#include "records/declined.h"

#include <QList>

#include <qcoro/qcorotask.h>

class ApiClient;

// "Declined Work" of one vehicle: asks the server once for the vehicle's declined, not yet
// done recommendations and lists them. It stays hidden while there are none, and also when
// the server cannot be asked: the rest of the vehicle page works from the local copy.
class DeclinedSection : public Section {
    Q_OBJECT
public:
    explicit DeclinedSection(QWidget* parent = nullptr);

    // Loads the vehicle's items; a vehicle the server does not know yet has none.
    QCoro::Task<> load(ApiClient& api, qint64 vehicleId);
    const QList<DeclinedItem>& items() const { return m_items; }

signals:
    void loaded();

private:
    void showItems(const QList<DeclinedItem>& items);

    QList<DeclinedItem> m_items;
};
