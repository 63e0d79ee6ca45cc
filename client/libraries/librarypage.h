#pragma once

#include "core/widgets/pageframe.h"
#include "libraries/libraryservices.h"
#include "records/library.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

class EmptyState;
class ErrorBar;
class LibraryDialog;
class LibraryEntriesModel;
class QPushButton;
class QStackedWidget;
class SearchBox;
class SortableTable;

// One library's page: its entries in a sortable table with a search over everything in them;
// an administrator also edits the template, deletes the library and starts new entries. The
// entries are fetched afresh when the page opens.
class LibraryPage : public PageFrame {
    Q_OBJECT
public:
    LibraryPage(LibraryServices services, qint64 libraryId, QWidget* parent = nullptr);

    qint64 libraryId() const { return m_libraryId; }
    bool isShowingLibrary() const;
    SearchBox* searchBox() const { return m_search; }
    SortableTable* table() const { return m_table; }
    LibraryEntriesModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    ErrorBar* errorBar() const { return m_error; }
    QPushButton* editTemplateButton() const { return m_editTemplate; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* newEntryButton() const { return m_newEntry; }
    LibraryDialog* dialog() const;

    void openTemplate();
    QCoro::Task<> confirmDelete();

signals:
    void deleteFinished();

private:
    void fill();
    void updateEmptyText();
    void openEntry(qint64 entryId);

    LibraryServices m_services;
    qint64 m_libraryId = 0;
    QStringList m_shownColumns;
    QStackedWidget* m_pages = nullptr;
    SearchBox* m_search = nullptr;
    QPushButton* m_editTemplate = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_newEntry = nullptr;
    ErrorBar* m_error = nullptr;
    SortableTable* m_table = nullptr;
    LibraryEntriesModel* m_model = nullptr;
    EmptyState* m_empty = nullptr;
    QPointer<LibraryDialog> m_dialog;
    bool m_deleting = false;
};
