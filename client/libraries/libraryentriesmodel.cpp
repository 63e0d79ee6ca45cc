/*
 * Turns a library template into the column list of a generic table model. The columns are worked
 * out once, in the constructor, so a template change that affects them calls for a new model,
 * while rows can be replaced at any time. Each field column looks its value up in the entry's JSON
 * by section and field key.
 */
#include "libraries/libraryentriesmodel.h"

#include "core/theme.h"
#include "libraries/libraryrules.h"
#include "records/format.h"

#include <QFont>

namespace {

// The order matters: TitleColumn, filesColumn() and updatedColumn() find their columns by counting
// from the two ends. With three field columns, Title is 0, Files 4 and Updated 5.
QList<TableColumn<LibraryEntry>> columnsFor(const LibraryTemplate& tmpl)
{
    using Column = TableColumn<LibraryEntry>;
    QList<Column> columns{
        Column(QStringLiteral("Title"), [](const LibraryEntry& e) { return e.title; },
               [](const LibraryEntry& e) { return QVariant(e.title); }, 0, Qt::AlignLeft,
               [](const LibraryEntry&, int role) -> QVariant {
                   if (role != Qt::FontRole)
                       return {};
                   QFont semiBold;
                   semiBold.setWeight(QFont::DemiBold);
                   return semiBold;
               }),
    };
    for (const auto& [sectionKey, field] : entryListColumns(tmpl)) {
        // Plain copies for the lambda to capture, since it outlives this loop and the list being
        // walked.
        const QString section = sectionKey;
        const QString key = field.key;
        columns << Column(field.label, [section, key](const LibraryEntry& e) {
            return valueText(entryFieldValue(e.data, section, key));
        });
    }
    columns << Column(QStringLiteral("Files"), [](const LibraryEntry& e) {
        return e.attachment_count > 0 ? QString::number(qint64(e.attachment_count)) : QString();
    }, nullptr, 70, Qt::AlignRight);
    // The cell shows relative wording, which would not order by time, so the stored timestamp is
    // supplied beside it, or an empty string when there is none.
    columns << Column(QStringLiteral("Updated"), [](const LibraryEntry& e) { return formatRelative(e.updated_at); },
                      [](const LibraryEntry& e) { return QVariant(e.updated_at.value_or(QString())); }, 0,
                      Qt::AlignLeft, [](const LibraryEntry&, int role) -> QVariant {
                          return role == Qt::ForegroundRole ? QVariant(Theme::textDim) : QVariant();
                      });
    return columns;
}

} // namespace

LibraryEntriesModel::LibraryEntriesModel(const LibraryTemplate& tmpl, QObject* parent)
    : RowTableModel<LibraryEntry>(columnsFor(tmpl), parent)
{
    setIdentity([](const LibraryEntry& e) { return e.id; });
    setSearchText(entrySearchText);
}
