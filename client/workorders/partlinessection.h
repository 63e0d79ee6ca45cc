#pragma once

#include <QWidget>

class EditorDraft;
class InventoryPicker;
class JobPicker;
class PartLinesTable;
class PartLinesTotals;
class QPushButton;
class StateStore;

// "Parts & Labor" on the work-order sheet: the line table, the buttons that add lines, the
// job and inventory pickers and the totals, all editing the draft's working copy.
class PartLinesSection : public QWidget
{
    Q_OBJECT
public:
    PartLinesSection(StateStore& store, EditorDraft& draft, QWidget* parent = nullptr);

    PartLinesTable* table() const { return m_table; }
    PartLinesTotals* totals() const { return m_totals; }
    QPushButton* addPartButton() const { return m_addPart; }
    QPushButton* fromInventoryButton() const { return m_fromInventory; }
    QPushButton* addJobButton() const { return m_addJob; }
    JobPicker* jobPicker() const { return m_jobPicker; }
    InventoryPicker* inventoryPicker() const { return m_inventoryPicker; }

private:
    void refresh();

    StateStore& m_store;
    EditorDraft& m_draft;
    PartLinesTable* m_table = nullptr;
    PartLinesTotals* m_totals = nullptr;
    QWidget* m_buttons = nullptr;
    QPushButton* m_addPart = nullptr;
    QPushButton* m_fromInventory = nullptr;
    QPushButton* m_addJob = nullptr;
    JobPicker* m_jobPicker = nullptr;
    InventoryPicker* m_inventoryPicker = nullptr;
};
