/*
 * Keeps two texts for each customer: the list label from ownerChoices() and the usual name that
 * paintEvent() draws in the closed box. The customer's id is the item data that setOwnerId()
 * searches and ownerId() returns. setCustomers() has to run before setOwnerId(), since an id that
 * isn't listed leaves the box on its placeholder.
 */
#include "customers/ownercombobox.h"

#include "customers/vehiclerules.h"
#include "records/display.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {
// Has to stay Qt::UserRole, because addItem(label, id) stores its data under that role.
constexpr int IdRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
} // namespace

OwnerComboBox::OwnerComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setPlaceholderText(QStringLiteral("Choose customer…"));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);
    // activated fires only when the user picks an entry, so filling the box or calling
    // setOwnerId() doesn't emit ownerChosen.
    connect(this, &QComboBox::activated, this, [this] { emit ownerChosen(ownerId()); });
}

void OwnerComboBox::setCustomers(const RecordList<Customer>& customers)
{
    // Read before clear() drops the selection; it is restored at the end, or becomes none if that
    // customer is no longer listed.
    const std::optional<qint64> chosen = ownerId();
    QHash<qint64, QString> names;
    for (const Customer& customer : customers)
        names.insert(customer.id, customerName(customer));
    clear();
    for (const auto& [id, label] : ownerChoices(customers)) {
        addItem(label, id);
        setItemData(count() - 1, names.value(id), NameRole);
    }
    setOwnerId(chosen);
}

void OwnerComboBox::setOwnerId(std::optional<qint64> id)
{
    setCurrentIndex(id ? findData(*id, IdRole) : -1);
}

std::optional<qint64> OwnerComboBox::ownerId() const
{
    // Without this check an empty selection would convert to id 0 instead of none.
    if (currentIndex() < 0)
        return std::nullopt;
    return currentData(IdRole).toLongLong();
}

void OwnerComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (currentIndex() >= 0) {
        option.currentText = currentData(NameRole).toString();
    } else {
        // QComboBox draws its placeholder in its own paintEvent, which this one replaces.
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
