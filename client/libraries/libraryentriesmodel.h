#pragma once

#include "core/widgets/rowtablemodel.h"
#include "records/library.h"

// The entries of one library as its page lists them: the title, up to three of the template's
// identification fields, the number of files and when the entry last changed. The search looks
// in the title, the subtitle and every value.
class LibraryEntriesModel : public RowTableModel<LibraryEntry> {
public:
    explicit LibraryEntriesModel(const LibraryTemplate& tmpl, QObject* parent = nullptr);

    static constexpr int TitleColumn = 0;
    // The "Files" and "Updated" columns follow the field columns.
    int filesColumn() const { return columnCount() - 2; }
    int updatedColumn() const { return columnCount() - 1; }
};
