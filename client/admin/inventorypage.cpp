/*
 * Shows the stock table with its search box, low-stock filter and New Part button, and turns
 * clicks and keys into dialogs and outbox calls. Data flows one way: the StateStore announces an
 * inventory change, reload() copies the list into the model, and the table shows it. Saving or
 * deleting touches neither the model nor the table; it hands the part to the outbox, and the rows
 * follow once the store changes. Rows cross between table and model as model row numbers, which
 * are checked before use.
 */
#include "admin/inventorypage.h"

#include "admin/inventorycells.h"
#include "admin/inventorymodel.h"
#include "admin/inventoryrules.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "sync/outbox.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>

InventoryPage::InventoryPage(AdminServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::inventory), parent)
    , m_services(services)
{
    // The save and delete handlers call the outbox without a check of their own, so a page must be
    // given one.
    Q_ASSERT(m_services.outbox);
    m_lowOnly = new QCheckBox(QStringLiteral("Running low only"));
    m_lowOnly->setAccessibleName(m_lowOnly->text());
    addHeaderAction(m_lowOnly);
    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("Part # or description"));
    addHeaderAction(m_search);
    m_new = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("New Part"));
    m_new->setAccessibleName(m_new->text());
    m_new->setProperty("variant", "primary");
    addHeaderAction(m_new);

    m_model = new InventoryModel(this);
    m_table = new SortableTable;
    m_table->setAccessibleName(Screens::title(Screens::inventory));
    m_table->setSourceModel(m_model);
    m_table->setSort(DescriptionColumn, Qt::AscendingOrder);
    // The description takes most of the free width; figures, dates and the button keep theirs.
    m_table->setColumnSizing(PartNumberColumn, 110, 1);
    m_table->setColumnSizing(DescriptionColumn, 200, 3);
    m_table->setColumnSizing(OnHandColumn, 90, 0);
    m_table->setColumnSizing(ReorderColumn, 100, 0);
    m_table->setColumnSizing(PriceColumn, 110, 0);
    m_table->setColumnSizing(UpdatedColumn, 120, 0);
    m_table->setColumnSizing(DeleteColumn, 48, 0);
    // The view's index counts rows as sorted and filtered, so it is mapped back to the model's row
    // before deleteRow() uses it. The table is the delegate's parent and so destroys it.
    m_table->setItemDelegateForColumn(
        DeleteColumn,
        new RowButtonDelegate(
            [](QPainter& painter, const QRectF& target, const QColor& colour) {
                paintLineIcon(painter, QStringLiteral("binSquare"), target, colour);
            },
            [this](const QModelIndex& index, const QRect&) { deleteRow(m_table->proxy()->mapToSource(index).row()); },
            m_table));
    // Sends the table's key presses through eventFilter() first.
    m_table->installEventFilter(this);

    m_empty = new EmptyState;
    m_empty->setIcon(lineIcon(Screens::inventory, Theme::textDim, 48));
    m_table->setEmptyContent(m_empty);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_table);

    // The empty title depends on both the box and the search text, so either handler refreshes it.
    connect(m_lowOnly, &QCheckBox::toggled, this, [this](bool on) {
        m_model->setLowOnly(on);
        updateEmptyTitle();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& query) {
        m_table->proxy()->setSearch(query);
        updateEmptyTitle();
    });
    // A default part stands for a new one; the dialog tells the two apart by an id of 0.
    connect(m_new, &QPushButton::clicked, this, [this] { openPart(InventoryPart{}); });
    connect(m_table, &SortableTable::openRequested, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            openPart(m_model->row(row));
    });
    // Other fields of the state change too; the mask avoids refilling the table for those.
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & StateField::Inventory)
            reload();
    });
    reload();
    updateEmptyTitle();
}

// Replaces the model's rows with a fresh copy of the store's list. The subtitle is counted from
// the same list, before any filter.
void InventoryPage::reload()
{
    const RecordList<InventoryPart>& parts = m_services.state.state().inventory;
    m_subtitle = inventorySubtitle(parts);
    setSubtitle(m_subtitle);
    QList<InventoryPart> rows;
    rows.reserve(parts.size());
    for (const InventoryPart& part : parts)
        rows.append(part);
    m_model->setRows(std::move(rows));
}

void InventoryPage::updateEmptyTitle()
{
    m_empty->setTitle(inventoryEmptyTitle(!m_search->text().isEmpty(), m_lowOnly->isChecked()));
}

// One dialog at a time: WA_DeleteOnClose destroys it after closing, which resets the QPointer and
// lets the next one open. open() returns at once, and the dialog edits its own copy of the part,
// so a reload meanwhile does not disturb it.
void InventoryPage::openPart(const InventoryPart& part)
{
    if (m_dialog)
        return;
    m_dialog = new InventoryPartDialog(part, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &InventoryPartDialog::saveRequested, this,
            [this](const InventoryPart& edited) { m_services.outbox->saveInventoryPart(edited); });
    m_dialog->open();
}

void InventoryPage::deleteRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Copied: the question runs an event loop in which the list may change.
    const InventoryPart part = m_model->row(row);
    ConfirmDialog::Options question;
    question.title = QStringLiteral("Delete %1?").arg(part.description);
    question.confirmLabel = QStringLiteral("Delete");
    question.danger = true;
    if (!ConfirmDialog::ask(this, question))
        return;
    // Goes by the copied id and not by the row, which may hold another part after the question.
    m_services.outbox->deleteRecord(QStringLiteral("inventory"), part.id, part.description);
}

bool InventoryPage::eventFilter(QObject* watched, QEvent* event)
{
    // The row's delete button is painted, not a widget; the Delete key reaches it by keyboard.
    if (watched == m_table && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Without a usable selection deleteRow() returns on its range check; the key counts as
        // handled either way.
        deleteRow(m_table->selectedSourceRow());
        return true;
    }
    return PageFrame::eventFilter(watched, event);
}
