/*
 * Fills a combo box from the shared state and turns the user's pick into an optional work order
 * id. The stored id, not the combo's index, is what counts: fill() rebuilds the items around it
 * when the work orders, the user's order ids or the user change. A pick emits picked(), while
 * setSelected() changes the choice silently.
 */
#include "timeclock/workorderpicker.h"

#include "core/appstate.h"
#include "core/statestore.h"
#include "timeclock/timerules.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

WorkOrderPicker::WorkOrderPicker(StateStore& state, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    m_label = new QLabel(label);
    m_label->setProperty("dim", true);
    m_combo = new QComboBox;
    m_combo->setObjectName(QStringLiteral("workOrderPicker"));
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(24);
    m_label->setBuddy(m_combo);
    m_combo->setAccessibleName(label);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(m_combo);

    // activated fires for a user's choice but not for setCurrentIndex(), so a refill emits
    // nothing. The shop time item carries no data, and its invalid QVariant becomes no id.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_combo->itemData(index);
        m_selected = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        emit picked(m_selected);
    });
    connect(&m_state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::WorkOrders | StateField::MyOrderIds | StateField::User))
            fill();
    });
    fill();
}

void WorkOrderPicker::setSelected(std::optional<qint64> id)
{
    m_selected = id;
    fill();
}

void WorkOrderPicker::setLabel(const QString& label)
{
    m_label->setText(label);
    m_combo->setAccessibleName(label);
}

QString WorkOrderPicker::label() const
{
    return m_label->text();
}

void WorkOrderPicker::fill()
{
    m_combo->clear();
    m_combo->addItem(QStringLiteral("None (shop time)"));
    // Index 0 is shop time. With orders 5 and 9 listed and 9 selected, current becomes 2; an id
    // that is not listed leaves it at 0.
    int current = 0;
    for (const WorkOrder& order : pickableWorkOrders(m_state.state(), m_selected)) {
        m_combo->addItem(workOrderLabel(order), QVariant::fromValue(order.id));
        if (m_selected && order.id == *m_selected)
            current = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(current);
}
