#pragma once

#include "core/widgets/recordlistpage.h"
#include "customers/customerservices.h"
#include "customers/vehiclerules.h"

// The `vehicles` screen: every vehicle on this PC that matches the search, sorted by title.
class VehiclesPage : public RowListPage<VehicleRow> {
    Q_OBJECT
public:
    explicit VehiclesPage(CustomerServices services, QWidget* parent = nullptr);
};
