#include "workorders/editorcustomerpanel.h"

#include "core/statestore.h"
#include "core/widgets/numberinput.h"
#include "records/display.h"
#include "records/format.h"
#include "workorders/editordraft.h"
#include "workorders/editorsheetcells.h"

#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "Last, First", leaving out an empty part.
QString listName(const Customer& customer)
{
    QStringList parts;
    if (!customer.last_name.trimmed().isEmpty())
        parts << customer.last_name;
    if (!customer.first_name.trimmed().isEmpty())
        parts << customer.first_name;
    return parts.join(QStringLiteral(", "));
}

QPushButton* newButton(const QString& tooltip)
{
    auto* button = new QPushButton(QStringLiteral("+ New"));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setProperty("link", true);
    return button;
}

// Fills a drop-down unless it already holds exactly these entries, so the list the user is
// looking at is not rebuilt by an unrelated change.
void fillBox(QComboBox* box, const QList<std::pair<QString, QVariant>>& entries)
{
    bool same = box->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = box->itemText(i) == entries[i].first && box->itemData(i) == entries[i].second;
    if (same)
        return;
    const QSignalBlocker block(box);
    box->clear();
    for (const auto& [text, id] : entries)
        box->addItem(text, id);
}

void selectId(QComboBox* box, std::optional<qint64> id)
{
    const int index = id ? box->findData(QVariant::fromValue(*id)) : 0;
    const QSignalBlocker block(box);
    box->setCurrentIndex(std::max(index, 0));
}

std::optional<qint64> chosenId(const QComboBox* box, int index)
{
    const QVariant data = box->itemData(index);
    return data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
}

QString text(const std::optional<QString>& value) { return value.value_or(QString()); }

} // namespace

EditorCustomerPanel::EditorCustomerPanel(StateStore& store, EditorDraft& draft, EditorForms forms, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_draft(draft)
    , m_forms(std::move(forms))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Customer, Phone, Email.
    auto* customerField = new QWidget;
    auto* customerRow = new QHBoxLayout(customerField);
    customerRow->setContentsMargins(0, 0, 0, 0);
    m_customer = new QComboBox;
    m_customer->setAccessibleName(QStringLiteral("Customer"));
    customerRow->addWidget(m_customer, 1);
    m_newCustomer = newButton(QStringLiteral("New customer"));
    customerRow->addWidget(m_newCustomer);
    m_phone = sheetValue();
    m_email = sheetValue();
    auto* first = new QHBoxLayout;
    first->setSpacing(0);
    first->addWidget(sheetCell(QStringLiteral("Customer"), customerField), 3);
    first->addWidget(sheetCell(QStringLiteral("Phone"), m_phone), 2);
    first->addWidget(sheetCell(QStringLiteral("Email"), m_email), 2);
    layout->addLayout(first);
    m_customer->setAccessibleName(QStringLiteral("Customer"));

    // Vehicle, VIN, Mileage, Plate.
    auto* vehicleField = new QWidget;
    auto* vehicleRow = new QHBoxLayout(vehicleField);
    vehicleRow->setContentsMargins(0, 0, 0, 0);
    m_vehicle = new QComboBox;
    m_vehicle->setAccessibleName(QStringLiteral("Vehicle"));
    vehicleRow->addWidget(m_vehicle, 1);
    m_newVehicle = newButton(QStringLiteral("New vehicle"));
    vehicleRow->addWidget(m_newVehicle);
    m_vin = sheetValue();
    m_vin->setStyleSheet(QStringLiteral("font-family: monospace;"));
    auto* mileageField = new QWidget;
    auto* mileageLayout = new QVBoxLayout(mileageField);
    mileageLayout->setContentsMargins(0, 0, 0, 0);
    m_mileage = new NumberInput;
    m_mileage->setInteger(true);
    m_mileage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_mileage->setAccessibleName(QStringLiteral("Mileage"));
    m_mileageText = sheetValue();
    m_mileageText->setAccessibleName(QStringLiteral("Mileage"));
    mileageLayout->addWidget(m_mileage);
    mileageLayout->addWidget(m_mileageText);
    m_plate = sheetValue();
    auto* second = new QHBoxLayout;
    second->setSpacing(0);
    second->addWidget(sheetCell(QStringLiteral("Vehicle"), vehicleField), 3);
    second->addWidget(sheetCell(QStringLiteral("VIN"), m_vin), 2);
    second->addWidget(sheetCell(QStringLiteral("Mileage"), mileageField), 1);
    second->addWidget(sheetCell(QStringLiteral("Plate"), m_plate), 1);
    layout->addLayout(second);

    m_address = sheetValue();
    m_address->setWordWrap(true);
    m_addressRow = sheetCell(QStringLiteral("Address"), m_address);
    layout->addWidget(m_addressRow);

    m_recallSlot = new QVBoxLayout;
    m_recallSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_recallSlot);

    connect(m_customer, &QComboBox::activated, this,
            [this](int index) { m_draft.chooseCustomer(chosenId(m_customer, index)); });
    connect(m_vehicle, &QComboBox::activated, this,
            [this](int index) { m_draft.chooseVehicle(chosenId(m_vehicle, index)); });
    connect(m_mileage, &NumberInput::valueChanged, this, [this](std::optional<double> value) {
        WorkOrder order = m_draft.order();
        order.mileage = value;
        m_draft.setOrder(order);
    });
    connect(m_newCustomer, &QPushButton::clicked, this, [this] {
        QPointer<EditorCustomerPanel> self(this);
        m_forms.newCustomer(window(), [self](const Customer& customer) {
            if (self)
                self->m_draft.takeNewCustomer(customer);
        });
    });
    connect(m_newVehicle, &QPushButton::clicked, this, [this] {
        QPointer<EditorCustomerPanel> self(this);
        const std::optional<Customer> owner = m_draft.customer();
        m_forms.newVehicle(window(), owner ? std::optional(owner->id) : std::nullopt, [self](const Vehicle& vehicle) {
            if (self)
                self->m_draft.takeNewVehicle(vehicle);
        });
    });

    connect(&m_draft, &EditorDraft::changed, this, &EditorCustomerPanel::refresh);
    refresh();
}

QString EditorCustomerPanel::shownValue(const QString& label) const
{
    if (label == QLatin1String("Phone"))
        return m_phone->text();
    if (label == QLatin1String("Email"))
        return m_email->text();
    if (label == QLatin1String("VIN"))
        return m_vin->text();
    if (label == QLatin1String("Plate"))
        return m_plate->text();
    if (label == QLatin1String("Address"))
        return m_addressRow->isHidden() ? QString() : m_address->text();
    if (label == QLatin1String("Mileage"))
        return m_mileage->isHidden() ? m_mileageText->text() : m_mileage->text();
    return {};
}

void EditorCustomerPanel::fillCustomers()
{
    QList<Customer> customers = m_store.state().customers.toList();
    QCollator collator;
    std::stable_sort(customers.begin(), customers.end(), [&collator](const Customer& a, const Customer& b) {
        return collator.compare(a.last_name, b.last_name) < 0;
    });
    QList<std::pair<QString, QVariant>> entries{{QStringLiteral("Choose customer…"), QVariant()}};
    for (const Customer& c : customers)
        entries.append({listName(c), QVariant::fromValue(c.id)});
    fillBox(m_customer, entries);
}

void EditorCustomerPanel::fillVehicles()
{
    const std::optional<qint64> owner = m_draft.order().customer_id;
    QList<std::pair<QString, QVariant>> entries{{QStringLiteral("Choose vehicle…"), QVariant()}};
    for (const Vehicle& v : m_store.state().vehicles) {
        if (!owner || v.customer_id == owner)
            entries.append({vehicleTitle(v), QVariant::fromValue(v.id)});
    }
    fillBox(m_vehicle, entries);
}

void EditorCustomerPanel::refresh()
{
    const WorkOrder& order = m_draft.order();
    const bool editable = m_draft.rights().edit;
    const std::optional<Vehicle> vehicle = m_draft.vehicle();
    const std::optional<Customer> customer = m_draft.customer();

    fillCustomers();
    fillVehicles();
    selectId(m_customer, order.customer_id);
    selectId(m_vehicle, order.vehicle_id);
    m_customer->setEnabled(editable);
    m_vehicle->setEnabled(editable);
    m_newCustomer->setVisible(editable && bool(m_forms.newCustomer));
    m_newVehicle->setVisible(editable && bool(m_forms.newVehicle));
    m_newVehicle->setEnabled(customer.has_value());

    m_phone->setValue(customer ? text(customer->phone) : QString());
    m_email->setValue(customer ? text(customer->email) : QString());
    m_vin->setValue(vehicle && vehicle->vin ? *vehicle->vin : text(order.vin));
    m_plate->setValue(vehicle ? text(vehicle->plate) : QString());

    m_mileage->setVisible(editable);
    m_mileageText->setVisible(!editable);
    m_mileage->setValue(order.mileage);
    m_mileage->setPlaceholderText(vehicle && vehicle->mileage ? formatNumber(vehicle->mileage, 0)
                                                              : QStringLiteral("Miles"));
    m_mileageText->setValue(formatNumber(order.mileage ? order.mileage : (vehicle ? vehicle->mileage : std::nullopt), 0));

    const QString address = customer ? text(customer->address) : QString();
    m_address->setValue(address);
    m_addressRow->setVisible(!address.trimmed().isEmpty());
}
