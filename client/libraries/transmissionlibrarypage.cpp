/*
 * Shows the held transmissions in a searchable table and lets an administrator add one. Data flows
 * one way: the state store signals a change, reload() copies the transmissions into the model, and
 * the table shows them through its proxy, which does the searching. Adding goes from openNew()
 * through the dialog's signal to save(), which awaits the server call and then reports back to the
 * dialog. A successful save or an opened row leads to the transmission's page when there is a
 * navigation.
 */
#include "libraries/transmissionlibrarypage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "libraries/transmissionlistmodel.h"
#include "libraries/transmissionrules.h"
#include "libraries/transmissionstore.h"

#include <QPushButton>

TransmissionLibraryPage::TransmissionLibraryPage(LibraryServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::transLibrary), parent)
    , m_services(services)
{
    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("4L60E, 46RE, Aisin…"));
    addHeaderAction(m_search);
    m_new = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("New Transmission"));
    m_new->setAccessibleName(m_new->text());
    m_new->setProperty("variant", "primary");
    addHeaderAction(m_new);

    m_model = new TransmissionListModel(this);
    m_table = new SortableTable;
    m_table->setAccessibleName(Screens::title(Screens::transLibrary));
    m_table->setSourceModel(m_model);
    m_table->setSort(TransmissionListModel::NameColumn, Qt::AscendingOrder);
    m_table->setColumnSizing(TransmissionListModel::NameColumn, 140, 2);
    m_table->setColumnSizing(TransmissionListModel::ManufacturerColumn, 130, 2);
    m_table->setColumnSizing(TransmissionListModel::TypeColumn, 150, 2);
    m_table->setColumnSizing(TransmissionListModel::DriveColumn, 80, 0);
    m_table->setColumnSizing(TransmissionListModel::YearsColumn, 110, 0);
    m_table->setColumnSizing(TransmissionListModel::AkaColumn, 150, 3);

    m_empty = new EmptyState(transmissionEmptyTitle(false));
    m_empty->setIcon(lineIcon(Screens::transLibrary, Theme::textDim, 48));
    m_table->setEmptyContent(m_empty);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_table);

    // The empty table's title depends on whether a search is active; a query of blanks alone
    // counts as none.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& query) {
        m_table->proxy()->setSearch(query);
        m_empty->setTitle(transmissionEmptyTitle(!query.trimmed().isEmpty()));
    });
    connect(m_new, &QPushButton::clicked, this, &TransmissionLibraryPage::openNew);
    connect(m_table, &SortableTable::openRequested, this, [this](int row) {
        // The row is used as an index into the model, so it is checked against the model's range
        // first.
        if (row >= 0 && row < m_model->rowCount() && m_services.navigation)
            m_services.navigation->push(Route::transmission(m_model->row(row).id));
    });
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        // The user matters as well as the transmissions, because the "New Transmission" button
        // depends on the administrator right.
        if (fields & (StateField::Transmissions | StateField::User))
            reload();
    });
    reload();
}

void TransmissionLibraryPage::reload()
{
    const AppState& state = m_services.state.state();
    m_new->setVisible(isAdmin(state));
    QList<Transmission> rows;
    rows.reserve(state.transmissions.size());
    for (const Transmission& transmission : state.transmissions)
        rows.append(transmission);
    m_model->setRows(std::move(rows));
}

void TransmissionLibraryPage::openNew()
{
    // One dialog at a time. The right is checked here too, as openNew() is public and does not
    // depend on the button being visible.
    if (m_dialog || !isAdmin(m_services.state.state()))
        return;
    m_dialog = new TransmissionDialog(Transmission{}, this);
    // Deleting the dialog on close resets the QPointer `m_dialog`, which is what allows openNew()
    // to open the next one.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &TransmissionDialog::saveRequested, this,
            [this](const Transmission& transmission) { save(transmission); });
    m_dialog->open();
}

QCoro::Task<> TransmissionLibraryPage::save(Transmission transmission)
{
    // The page may be destroyed during the wait, so `self` is tested before any member is touched,
    // and the services are copied to a local first.
    QPointer<TransmissionLibraryPage> self(this);
    const LibraryServices services = m_services;
    const Result<Transmission> saved = co_await saveTransmission(services, std::move(transmission));
    if (!self)
        co_return;
    // The user can cancel while the call runs; the dialog may then be gone, though the save itself
    // goes on.
    if (m_dialog)
        m_dialog->saveFinished(saved.ok(), saved.ok() ? QString() : saved.error().message);
    if (saved.ok() && m_services.navigation)
        m_services.navigation->push(Route::transmission(saved.value().id));
    // Emitted after a failed save as well as a good one.
    emit saveFinished();
}
