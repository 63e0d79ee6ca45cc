#pragma once

#include "admin/adminservices.h"
#include "admin/jobeditordialog.h"
#include "core/widgets/pageframe.h"
#include "records/job.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class EmptyState;
class ErrorBar;
class JobListModel;
class JobRateBar;
class QMenu;
class QPushButton;
class SearchBox;
class SortableTable;

// "Job List": the shop's canned jobs with their hours, parts and totals at the shop labor
// rate, and the rate itself. Everyone browses and opens jobs; administrators also create,
// edit, duplicate and delete them and set the rate. Every change is a direct server call.
class JobListPage : public PageFrame {
    Q_OBJECT
public:
    // `pickInventory` serves the editor's "From inventory"; without it the button is not offered.
    explicit JobListPage(AdminServices services, InventoryPick pickInventory = {}, QWidget* parent = nullptr);

    SearchBox* searchBox() const { return m_search; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* newButton() const { return m_new; }   // null unless admin
    JobRateBar* rateBar() const { return m_rateBar; }
    ErrorBar* errorBar() const { return m_error; }
    SortableTable* table() const { return m_table; }
    JobListModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    JobEditorDialog* dialog() const { return m_dialog; }

    void openJob(const Job& job);
    // The menu of a model row: "Edit…", "Duplicate", "Delete…". The caller owns it.
    QMenu* rowMenu(int row);
    // Asks, then deletes the job of that model row.
    QCoro::Task<> deleteRow(int row);
    QCoro::Task<> saveRate(double rate);
    QCoro::Task<> reload();

signals:
    void saveFinished();
    void deleteFinished();
    void rateSaveFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isAdminUser() const;
    void fill();
    void updateEmptyState();
    QCoro::Task<> save(Job job);

    AdminServices m_services;
    InventoryPick m_pickInventory;
    bool m_admin = false;
    SearchBox* m_search = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_new = nullptr;
    JobRateBar* m_rateBar = nullptr;
    ErrorBar* m_error = nullptr;
    SortableTable* m_table = nullptr;
    JobListModel* m_model = nullptr;
    EmptyState* m_empty = nullptr;
    QPointer<JobEditorDialog> m_dialog;
};
