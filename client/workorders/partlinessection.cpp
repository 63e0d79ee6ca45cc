#include "workorders/partlinessection.h"

#include "core/statestore.h"
#include "workorders/editordraft.h"
#include "workorders/partlinesrules.h"
#include "workorders/partlinestable.h"
#include "workorders/partlinestotals.h"
#include "workorders/pickers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* linkButton(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setProperty("link", true);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

PartLinesSection::PartLinesSection(StateStore& store, EditorDraft& draft, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_draft(draft)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_table = new PartLinesTable;
    layout->addWidget(m_table);
    connect(m_table, &PartLinesTable::lineEdited, this,
            [this](const PartLine& line) { m_draft.setOrder(changeLine(m_draft.order(), line)); });
    connect(m_table, &PartLinesTable::removeRequested, this,
            [this](const QString& key) { m_draft.setOrder(removeLine(m_draft.order(), key)); });

    m_buttons = new QWidget;
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_addPart = linkButton(QStringLiteral("+ Add part"));
    m_fromInventory = linkButton(QStringLiteral("From inventory"));
    m_addJob = linkButton(QStringLiteral("Add job"));
    buttons->addWidget(m_addPart);
    buttons->addWidget(m_fromInventory);
    buttons->addWidget(m_addJob);
    buttons->addStretch(1);
    layout->addWidget(m_buttons);

    m_jobPicker = new JobPicker(m_store, this);
    m_inventoryPicker = new InventoryPicker(m_store, this);
    connect(m_addPart, &QPushButton::clicked, this, [this] { m_draft.setOrder(addBlankPart(m_draft.order())); });
    connect(m_addJob, &QPushButton::clicked, this, [this] { m_jobPicker->popUp(m_addJob); });
    connect(m_fromInventory, &QPushButton::clicked, this, [this] { m_inventoryPicker->popUp(m_fromInventory); });
    connect(m_jobPicker, &JobPicker::jobPicked, this, [this](const Job& job) {
        // The rate at the moment of picking: a later rate change does not reprice the lines.
        m_draft.setOrder(addJob(m_draft.order(), job, m_store.state().shopSettings.labor_rate));
    });
    connect(m_inventoryPicker, &InventoryPicker::partPicked, this,
            [this](const InventoryPart& part) { m_draft.setOrder(addInventoryPart(m_draft.order(), part)); });

    auto* totalsRow = new QHBoxLayout;
    totalsRow->addStretch(1);
    m_totals = new PartLinesTotals;
    totalsRow->addWidget(m_totals);
    layout->addLayout(totalsRow);
    connect(m_totals, &PartLinesTotals::laborEdited, this, [this](double labor) {
        WorkOrder order = m_draft.order();
        order.labor = labor;
        m_draft.setOrder(order);
    });

    connect(&m_draft, &EditorDraft::changed, this, &PartLinesSection::refresh);
    refresh();
}

void PartLinesSection::refresh()
{
    const bool editable = m_draft.rights().edit;
    const WorkOrder& order = m_draft.order();
    m_table->setLines(order.parts_lines, editable);
    m_buttons->setVisible(editable);
    m_fromInventory->setVisible(!m_store.state().inventory.isEmpty());
    m_totals->showTotals(order, m_draft.paid(), editable);
}
