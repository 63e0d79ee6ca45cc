#pragma once

#include "workorders/editorforms.h"

#include <QWidget>

class EditorCustomerPanel;
class EditorDraft;
class PartLinesSection;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class SheetHeader;
class StateStore;

// The "Shop Copy" sheet: the work order drawn as its printed form and edited in place. Later
// parts of the page plug into its slots: the recall box (in the customer panel), payments
// and signatures.
class EditorSheet : public QWidget
{
    Q_OBJECT
public:
    EditorSheet(StateStore& store, EditorDraft& draft, EditorForms forms, QWidget* parent = nullptr);

    EditorCustomerPanel* customerPanel() const { return m_customerPanel; }
    PartLinesSection* partLines() const { return m_partLines; }
    QComboBox* statusBox() const { return m_status; }
    QComboBox* technicianBox() const { return m_technician; }
    // "complaint", "diagnosis", "repair", "advisor_notes" or "technician_notes".
    QPlainTextEdit* textField(const QString& field) const;
    QString formNumber() const;

    QVBoxLayout* paymentsSlot() const { return m_paymentsSlot; }
    QVBoxLayout* signaturesSlot() const { return m_signaturesSlot; }

private:
    QWidget* textSection(const QString& title, const QString& caption, const QString& field);
    QPlainTextEdit* textArea(const QString& name, const QString& field, int rows);
    void refresh();
    void refreshTechnicians();

    StateStore& m_store;
    EditorDraft& m_draft;
    SheetHeader* m_header = nullptr;
    QComboBox* m_status = nullptr;
    QComboBox* m_technician = nullptr;
    QLabel* m_writtenUp = nullptr;
    EditorCustomerPanel* m_customerPanel = nullptr;
    PartLinesSection* m_partLines = nullptr;
    QList<std::pair<QString, QPlainTextEdit*>> m_texts;
    QVBoxLayout* m_paymentsSlot = nullptr;
    QVBoxLayout* m_signaturesSlot = nullptr;
};
