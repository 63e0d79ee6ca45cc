/*
 * Declares the page that lists the transmissions and starts new ones; it keeps the widgets it
 * builds and a guarded pointer to the open dialog.
 */
#pragma once

#include "core/widgets/pageframe.h"
#include "libraries/libraryservices.h"
#include "libraries/transmissiondialog.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class EmptyState;
class QPushButton;
class SearchBox;
class SortableTable;
class TransmissionListModel;

// "Trans Library": the transmissions of the local copy, searched as typed and opened to their
// page. An administrator also adds transmissions here.
class TransmissionLibraryPage : public PageFrame {
    Q_OBJECT
public:
    explicit TransmissionLibraryPage(LibraryServices services, QWidget* parent = nullptr);

    SearchBox* searchBox() const { return m_search; }
    QPushButton* newButton() const { return m_new; }
    SortableTable* table() const { return m_table; }
    TransmissionListModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    // Null when no dialog is open.
    TransmissionDialog* dialog() const { return m_dialog; }

    void openNew();

signals:
    // Tells that a save has run its course, whether it succeeded or not; the outcome is not passed
    // along.
    void saveFinished();

private:
    void reload();
    // Takes the transmission by value, since the signal's reference need not last through the
    // wait.
    QCoro::Task<> save(Transmission transmission);

    LibraryServices m_services;
    SearchBox* m_search = nullptr;
    QPushButton* m_new = nullptr;
    SortableTable* m_table = nullptr;
    TransmissionListModel* m_model = nullptr;
    EmptyState* m_empty = nullptr;
    // Guarded because the dialog deletes itself on closing.
    QPointer<TransmissionDialog> m_dialog;
};
