#pragma once

#include "core/widgets/rowtablemodel.h"
#include "customers/customerservices.h"
#include "customers/importrules.h"

#include <QDialog>
#include <QList>

#include <qcoro/qcorotask.h>

class ErrorBar;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QTableView;

// Imports customers and their vehicles from a CSV file: the file's columns matched to our fields
// (each can be changed), the first lines with the problems found on each, and one call to the
// server that adds the good lines. The new records arrive with the next sync.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // Lines shown in the preview; all of them are imported.
    static constexpr int kPreviewLines = 100;

    explicit ImportDialog(CustomerServices services, QWidget* parent = nullptr);

    // Reads the file on a worker and shows it; a file that can't be read shows why.
    QCoro::Task<> openFile(QString path);
    // Sends the good lines.
    QCoro::Task<> submit();

    // Changes what a column fills, as its drop-down does.
    void setColumnField(int column, ImportField field);

    const QList<ImportLine>& lines() const { return m_lines; }
    const QList<QComboBox*>& columnBoxes() const { return m_boxes; }
    RowTableModel<ImportLine>* preview() const { return m_preview; }
    QTableView* previewTable() const { return m_table; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* outcomeLabel() const { return m_outcome; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* importButton() const { return m_import; }

signals:
    void fileShown();
    void imported(const ImportOutcome& outcome);
    // A submit ended, whichever way.
    void submitFinished();

private:
    QCoro::Task<> chooseFile();
    void showFile(const QString& name, const CsvFile& file);
    void recompute();

    CustomerServices m_services;
    QList<CsvRecord> m_records; // without the header
    QList<ImportField> m_columns;
    QList<ImportLine> m_lines;
    bool m_busy = false;

    QPushButton* m_choose = nullptr;
    QLabel* m_fileName = nullptr;
    ErrorBar* m_error = nullptr;
    QWidget* m_columnsBox = nullptr;
    QFormLayout* m_columnsForm = nullptr;
    QList<QComboBox*> m_boxes;
    QLabel* m_summary = nullptr;
    RowTableModel<ImportLine>* m_preview = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_outcome = nullptr;
    QPushButton* m_import = nullptr;
};
