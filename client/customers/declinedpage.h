#pragma once

#include "core/widgets/pageframe.h"
#include "core/widgets/rowtablemodel.h"
#include "customers/customerservices.h"
#include "customers/declineddonedialog.h"
#include "records/declined.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class EmptyState;
class ErrorBar;
class LoadingPanel;
class QPushButton;
class QStackedWidget;
class SearchBox;
class SortableTable;

// The `declined` screen: every declined recommendation of the shop not done yet, with the
// customer's phone for a follow-up call. The list lives on the server only: it is read each
// time the screen shows and after an item is marked done; a failed read keeps what was shown.
class DeclinedPage : public PageFrame {
    Q_OBJECT
public:
    enum Column { ItemColumn, CustomerColumn, VehicleColumn, DeclinedColumn, RoColumn, EstimateColumn, MarkDoneColumn };

    explicit DeclinedPage(CustomerServices services, QWidget* parent = nullptr);

    SearchBox* searchBox() const { return m_search; }
    QPushButton* refreshButton() const { return m_refresh; }
    ErrorBar* errorBar() const { return m_error; }
    LoadingPanel* loadingPanel() const { return m_loading; }
    SortableTable* table() const { return m_table; }
    EmptyState* emptyState() const { return m_empty; }
    // All the items of the last list read, in the server's order.
    RowTableModel<DeclinedItem>* model() const { return m_model; }
    QString subtitle() const { return m_subtitle; }
    // The open mark-done dialog, if any.
    DeclinedDoneDialog* doneDialog() const { return m_dialog; }

    QCoro::Task<> load();
    // `row` is a row of the model.
    void markDone(int row);

signals:
    // A read of the list ended, whichever way.
    void loadFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openRow(int row);
    void updateSubtitle();
    void updateEmptyState();
    void updateBody();

    CustomerServices m_services;
    SearchBox* m_search = nullptr;
    QPushButton* m_refresh = nullptr;
    ErrorBar* m_error = nullptr;
    QStackedWidget* m_stack = nullptr;
    LoadingPanel* m_loading = nullptr;
    SortableTable* m_table = nullptr;
    EmptyState* m_empty = nullptr;
    RowTableModel<DeclinedItem>* m_model = nullptr;
    QString m_subtitle;
    QPointer<DeclinedDoneDialog> m_dialog;
    bool m_loaded = false;
    int m_loadSerial = 0;
};
