#pragma once

#include "admin/adminservices.h"
#include "admin/inventorypartdialog.h"
#include "core/widgets/pageframe.h"
#include "records/inventory.h"

#include <QPointer>

class EmptyState;
class InventoryModel;
class QCheckBox;
class QPushButton;
class SearchBox;
class SortableTable;

// "Inventory": the shop's parts stock, sorted and searched, with the parts running low marked
// and, on request, shown alone. Saves and deletes go through the outbox, so the screen works
// the same offline.
class InventoryPage : public PageFrame {
    Q_OBJECT
public:
    explicit InventoryPage(AdminServices services, QWidget* parent = nullptr);

    QCheckBox* lowOnlyBox() const { return m_lowOnly; }
    SearchBox* searchBox() const { return m_search; }
    QPushButton* newButton() const { return m_new; }
    SortableTable* table() const { return m_table; }
    InventoryModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    QString subtitleText() const { return m_subtitle; }
    // The open part dialog, if any.
    InventoryPartDialog* dialog() const { return m_dialog; }

    void openPart(const InventoryPart& part);
    // Asks, then deletes the part of that model row.
    void deleteRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    void updateEmptyTitle();

    AdminServices m_services;
    QCheckBox* m_lowOnly = nullptr;
    SearchBox* m_search = nullptr;
    QPushButton* m_new = nullptr;
    SortableTable* m_table = nullptr;
    InventoryModel* m_model = nullptr;
    EmptyState* m_empty = nullptr;
    QPointer<InventoryPartDialog> m_dialog;
    QString m_subtitle;
};
