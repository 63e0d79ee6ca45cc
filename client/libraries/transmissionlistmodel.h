#pragma once

#include "core/widgets/rowtablemodel.h"
#include "records/library.h"

// The Trans Library table: one row per transmission of the local list, searched in the text of
// transmissionSearchText.
class TransmissionListModel : public RowTableModel<Transmission> {
public:
    enum Column { NameColumn, ManufacturerColumn, TypeColumn, DriveColumn, YearsColumn, AkaColumn };

    explicit TransmissionListModel(QObject* parent = nullptr);
};
