#pragma once

#include "records/inventory.h"
#include "records/job.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class ErrorBar;
class NumberInput;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Opens a picker of inventory parts under `anchor` and calls `picked` with the part chosen.
// The app passes the work-order editor's inventory picker; without one, "From inventory" is
// not offered.
using InventoryPick = std::function<void(QWidget* anchor, std::function<void(const InventoryPart&)> picked)>;

// Shows one job of the catalogue, editable or read-only. It stores nothing itself: "Save"
// emits saveRequested() with the job as typed, and whoever stores it calls saveFinished():
// on success the dialog closes, on failure it stays open with the input kept and the message
// shown. Save waits while a store is out.
class JobEditorDialog : public QDialog {
    Q_OBJECT
public:
    struct Context {
        QStringList categories;       // jobCategoryOptions of the state's jobs and this one
        double laborRate = 0;
        bool editable = false;
        bool hasInventory = false;    // the state's inventory holds a part
        InventoryPick pickInventory;
    };

    JobEditorDialog(const Job& job, Context context, QWidget* parent = nullptr);

    const Job& job() const { return m_job; }
    bool isEditable() const { return m_context.editable; }
    bool canSave() const;
    void submit();
    void saveFinished(bool saved, const QString& error = {});
    // Appends a part drawn on that inventory part, as "From inventory" does.
    void addInventoryPart(const InventoryPart& part);

    QLineEdit* nameField() const { return m_name; }
    QComboBox* categoryBox() const { return m_category; }
    QLineEdit* newCategoryField() const { return m_newCategory; }
    NumberInput* hoursField() const { return m_hours; }
    QLineEdit* vehiclesField() const { return m_vehicles; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QPushButton* addPartButton() const { return m_addPart; }
    QPushButton* fromInventoryButton() const { return m_fromInventory; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    ErrorBar* errorBar() const { return m_error; }
    QLabel* totalsLine() const { return m_totalsLine; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* rateNote() const { return m_rateNote; }
    // The inputs of one part row (null where the row has none of that kind).
    struct PartRow {
        QLineEdit* description = nullptr;
        QLabel* linkedDescription = nullptr;
        NumberInput* quantity = nullptr;
        NumberInput* price = nullptr;
        QLabel* amount = nullptr;
        QPushButton* remove = nullptr;
    };
    QList<PartRow> partRows() const { return m_rows; }

signals:
    void saveRequested(const Job& job);

private:
    void fillCategories();
    void chooseCategory(int index);
    void rebuildParts();
    void addPartRow(int index, const JobPart& part);
    void updateTotals();
    void updateSave();
    void setPart(int index, const std::function<void(JobPart&)>& change);

    Job m_job;
    Context m_context;
    bool m_saving = false;
    bool m_newCategoryMode = false;
    QLineEdit* m_name = nullptr;
    QComboBox* m_category = nullptr;
    QWidget* m_newCategoryBlock = nullptr;
    QLineEdit* m_newCategory = nullptr;
    NumberInput* m_hours = nullptr;
    QLineEdit* m_vehicles = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QGridLayout* m_parts = nullptr;
    QLabel* m_noParts = nullptr;
    QList<PartRow> m_rows;
    QList<QWidget*> m_rowWidgets;
    QPushButton* m_addPart = nullptr;
    QPushButton* m_fromInventory = nullptr;
    QLabel* m_totalsLine = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_rateNote = nullptr;
    ErrorBar* m_error = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};
