/*
 * Describes how a transmission becomes a table row: columns() pairs each heading with functions
 * that read the cell from the record, and the constructor hands these to the generic row model
 * together with the row identity and the search text.
 */
#include "libraries/transmissionlistmodel.h"

#include "core/widgets/cellstyles.h"
#include "libraries/transmissionrules.h"

#include <QFont>

namespace {

// An invalid QVariant for other roles leaves them to the view's defaults.
QVariant semiBold(int role)
{
    if (role != Qt::FontRole)
        return {};
    QFont font;
    font.setWeight(QFont::DemiBold);
    return font;
}

QString text(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

// The order has to match the model's column constants, which the page uses for sorting and sizing.
QList<TableColumn<Transmission>> columns()
{
    using Column = TableColumn<Transmission>;
    return {
        Column(QStringLiteral("Transmission"), [](const Transmission& t) { return t.name; },
               [](const Transmission& t) { return QVariant(t.name); }, 0, Qt::AlignLeft,
               [](const Transmission&, int role) { return semiBold(role); }),
        Column(QStringLiteral("Manufacturer"), [](const Transmission& t) { return text(t.manufacturer); },
               [](const Transmission& t) { return QVariant(text(t.manufacturer)); }),
        Column(QStringLiteral("Type"), [](const Transmission& t) { return text(t.type); }),
        Column(QStringLiteral("Drive"), [](const Transmission& t) { return text(t.drive_type); }),
        Column(QStringLiteral("Years"), [](const Transmission& t) { return yearRange(t); },
               [](const Transmission& t) { return QVariant(t.year_start.value_or(0)); }),
        Column(QStringLiteral("Also known as"), [](const Transmission& t) { return text(t.aka); }, nullptr, 0,
               Qt::AlignLeft, [](const Transmission&, int role) { return TableCells::dimmed(role); }),
    };
}

} // namespace

// Rows are identified by id, since a name can be edited or occur twice.
TransmissionListModel::TransmissionListModel(QObject* parent)
    : RowTableModel<Transmission>(columns(), parent)
{
    setIdentity([](const Transmission& transmission) { return transmission.id; });
    setSearchText(transmissionSearchText);
}
