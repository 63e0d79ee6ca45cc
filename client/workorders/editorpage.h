#pragma once

#include "core/navigation.h"
#include "core/widgets/pageframe.h"
#include "workorders/editorforms.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class ApiClient;
class DataLoader;
class EditorDraft;
class EditorSheet;
class ErrorBar;
class Outbox;
class PrintJob;
class PrintPreview;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class StateStore;
class WorkOrderAttachments;

// What the work-order page needs from the running client.
struct EditorServices
{
    StateStore& state;
    Outbox& outbox;
    Navigation& navigation;
    DataLoader* loader = nullptr; // null: the inspection and payments are not fetched
    EditorForms forms{};
    ApiClient* api = nullptr; // null: no photos, files or signatures are loaded
    // The double-sided print preference, read at each print; null: double-sided.
    std::function<bool()> doubleSided{};
};

// The work-order editor (routes `workOrder` and `newWorkOrder`): the header actions, the
// "Shop Copy" sheet and the "Customer Copy" tab. Built afresh for every route.
class EditorPage : public PageFrame
{
    Q_OBJECT
public:
    EditorPage(EditorServices services, const Route& route, QWidget* parent = nullptr);

    EditorDraft& draft() const { return *m_draft; }
    EditorSheet* sheet() const { return m_sheet; }
    ErrorBar* errorBar() const { return m_error; }
    QTabBar* tabs() const { return m_tabs; }
    QPushButton* saveButton() const { return m_save; }
    QToolButton* deleteButton() const { return m_delete; }
    QPushButton* manualButton() const { return m_manual; }
    QPushButton* printButton() const { return m_print; }
    QString statusText() const;
    // The work order's photos, files and signatures; null without an API client.
    WorkOrderAttachments* attachments() const { return m_attachments; }

    // Later parts of the page plug in here.
    QVBoxLayout* inspectionSlot() const { return m_inspectionSlot; }
    QVBoxLayout* attachmentsSlot() const { return m_attachmentsSlot; }
    QVBoxLayout* customerCopySlot() const { return m_customerCopySlot; }
    PrintJob* printJob() const { return m_printJob; }
    PrintPreview* preview() const { return m_preview; }
    // The Print menu's "Save as PDF…" submenu.
    QMenu* pdfMenu() const { return m_pdfMenu; }

    // The save sequence of Save and Ctrl+S.
    void save();
    // Asks, then deletes the work order and goes back.
    void askToDelete();

signals:
    // "customer", "shop", or both in that order.
    void printRequested(const QStringList& copies);

private:
    void buildHeader();
    void refresh();
    void lookUpManual();
    void print(const QStringList& copies);
    QCoro::Task<> saveAsPdf(QStringList copies);

    StateStore& m_store;
    Navigation& m_navigation;
    EditorDraft* m_draft = nullptr;
    EditorSheet* m_sheet = nullptr;
    ErrorBar* m_error = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_statusMark = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_manual = nullptr;
    QPushButton* m_print = nullptr;
    QMenu* m_pdfMenu = nullptr;
    PrintJob* m_printJob = nullptr;
    PrintPreview* m_preview = nullptr;
    std::function<bool()> m_doubleSided;
    QPushButton* m_save = nullptr;
    QToolButton* m_delete = nullptr;
    QVBoxLayout* m_inspectionSlot = nullptr;
    QVBoxLayout* m_attachmentsSlot = nullptr;
    QVBoxLayout* m_customerCopySlot = nullptr;
    WorkOrderAttachments* m_attachments = nullptr;
};
