/*
 * Shows one library out of the shared state store and follows its changes. The constructor builds
 * the widgets, calls fill() for what the store already holds, and then starts a fetch of the
 * entries; the fetch's own callback does nothing, so the table changes only through fill().
 * Opening an entry goes through navigation, while editing the template and deleting the library
 * start from dialogs on this page. A library missing from the state switches the page to "Not
 * found".
 */
#include "libraries/librarypage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/icons.h"
#include "core/widgets/searchbox.h"
#include "core/widgets/sortabletable.h"
#include "core/widgets/tablesortproxy.h"
#include "libraries/librarydialog.h"
#include "libraries/libraryentriesmodel.h"
#include "libraries/librarystore.h"
#include "libraries/libraryrules.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Returns a copy, so a caller can keep using it while the state changes, for instance while a
// dialog is open.
std::optional<Library> libraryById(const AppState& state, qint64 id)
{
    for (const Library& library : state.libraries) {
        if (library.id == id)
            return library;
    }
    return std::nullopt;
}

// What decides the table's columns; the uids of a fresh normalisation play no part.
QStringList columnsKey(const LibraryTemplate& tmpl)
{
    // An entry looks like "identification.year|Year". The label is part of it because it is the
    // column's heading, so renaming a field rebuilds the table too.
    QStringList key;
    for (const auto& [section, field] : entryListColumns(tmpl))
        key << section + QLatin1Char('.') + field.key + QLatin1Char('|') + field.label;
    return key;
}

} // namespace

LibraryPage::LibraryPage(LibraryServices services, qint64 libraryId, QWidget* parent)
    : PageFrame(QStringLiteral("Library"), parent)
    , m_services(services)
    , m_libraryId(libraryId)
{
    setBackButtonVisible(true);
    connect(this, &PageFrame::backRequested, this, [this] {
        if (m_services.navigation)
            m_services.navigation->back();
    });

    m_search = new SearchBox;
    m_search->setPlaceholder(QStringLiteral("Search everything in this library"));
    m_search->setFixedWidth(300);
    addHeaderAction(m_search);
    m_editTemplate = new QPushButton(lineIcon(QStringLiteral("pencil"), Theme::text), QStringLiteral("Edit Template"));
    m_editTemplate->setAccessibleName(m_editTemplate->text());
    addHeaderAction(m_editTemplate);
    m_delete = new QPushButton(lineIcon(QStringLiteral("bin"), Theme::text), QString());
    m_delete->setToolTip(QStringLiteral("Delete library"));
    m_delete->setAccessibleName(m_delete->toolTip());
    addHeaderAction(m_delete);
    m_newEntry = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("New Entry"));
    m_newEntry->setAccessibleName(m_newEntry->text());
    m_newEntry->setProperty("variant", "primary");
    addHeaderAction(m_newEntry);

    m_error = new ErrorBar;
    m_error->setDismissible(true);
    m_table = new SortableTable;
    m_empty = new EmptyState;
    m_table->setEmptyContent(m_empty);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_error);
    layout->addWidget(m_table, 1);
    // The order of these two pages is fixed: fill() and isShowingLibrary() use 0 for "Not found"
    // and 1 for the body.
    m_pages = new QStackedWidget;
    m_pages->addWidget(new EmptyState(QStringLiteral("Not found")));
    m_pages->addWidget(body);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_pages);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_table->proxy()->setSearch(text);
        updateEmptyText();
    });
    // The row is used as an index into the source model, not as a position in the sorted and
    // filtered view.
    connect(m_table, &SortableTable::openRequested, this, [this](int row) {
        if (m_model && row >= 0 && row < m_model->rowCount())
            openEntry(m_model->row(row).id);
    });
    connect(m_editTemplate, &QPushButton::clicked, this, &LibraryPage::openTemplate);
    connect(m_delete, &QPushButton::clicked, this, [this] { confirmDelete(); });
    // An entry id of 0 stands for an entry that doesn't exist yet.
    connect(m_newEntry, &QPushButton::clicked, this, [this] { openEntry(0); });
    // The user counts as well, because the buttons and the empty text depend on whether they are
    // an administrator.
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Libraries | StateField::LibraryEntries | StateField::User))
            fill();
    });
    fill();
    QCoro::connect(reloadEntries(m_services, m_libraryId), this, [] {});
}

bool LibraryPage::isShowingLibrary() const { return m_pages->currentIndex() == 1; }

// Can run at any time and any number of times. It also copes with a library that disappears while
// the page is open: the model is kept, but the page shows "Not found" until the library is back.
void LibraryPage::fill()
{
    const AppState& state = m_services.state.state();
    const std::optional<Library> library = libraryById(state, m_libraryId);
    const bool admin = isAdmin(state);
    m_search->setVisible(bool(library));
    m_editTemplate->setVisible(library && admin);
    m_delete->setVisible(library && admin);
    m_newEntry->setVisible(library && admin);
    if (!library) {
        setTitle(QStringLiteral("Library"));
        setSubtitle(QString());
        m_pages->setCurrentIndex(0);
        return;
    }
    setTitle(library->name);
    setSubtitle(library->description.value_or(QString()));
    m_table->setAccessibleName(library->name);
    m_pages->setCurrentIndex(1);

    // The model is replaced only when its columns would differ. Otherwise just the rows change,
    // and the table keeps its model and sorting.
    if (!m_model || m_shownColumns != columnsKey(library->template_)) {
        LibraryEntriesModel* old = m_model;
        // Read before the new model goes in, because the position of Updated depends on the number
        // of field columns: it is 4 with two of them and 5 with three. Hence it is remembered as a
        // yes or no, not as an index.
        const bool byUpdated = old && m_table->sortColumn() == old->updatedColumn();
        const Qt::SortOrder order = old ? m_table->sortOrder() : Qt::AscendingOrder;
        m_model = new LibraryEntriesModel(library->template_, this);
        m_shownColumns = columnsKey(library->template_);
        m_table->setSourceModel(m_model);
        m_table->setColumnSizing(LibraryEntriesModel::TitleColumn, 200, 2);
        m_table->setColumnSizing(m_model->filesColumn(), 60, 0);
        m_table->setColumnSizing(m_model->updatedColumn(), 110, 0);
        // A first look reads alphabetically; a template edit keeps the user's order.
        m_table->setSort(byUpdated ? m_model->updatedColumn() : int(LibraryEntriesModel::TitleColumn), order);
        m_table->proxy()->setSearch(m_search->text());
        // The old model goes only after the table has moved to the new one, and not until control
        // is back in the event loop.
        if (old)
            old->deleteLater();
    }
    m_model->setRows(state.libraryEntries.value(m_libraryId));
    updateEmptyText();
}

// The wording depends on the search text and on the user's role, so this has to run after either
// changes. A search of spaces alone counts as none.
void LibraryPage::updateEmptyText()
{
    if (!m_search->text().trimmed().isEmpty()) {
        m_empty->setTitle(QStringLiteral("No matches"));
        m_empty->setMessage(QString());
    } else {
        m_empty->setTitle(QStringLiteral("No entries yet"));
        m_empty->setMessage(isAdmin(m_services.state.state()) ? QStringLiteral("Click New Entry to add one.") : QString());
    }
}

void LibraryPage::openEntry(qint64 entryId)
{
    if (m_services.navigation)
        m_services.navigation->push(Route::libraryEntry(m_libraryId, entryId));
}

void LibraryPage::openTemplate()
{
    const std::optional<Library> library = libraryById(m_services.state.state(), m_libraryId);
    // The pointer clears itself when the closed dialog is deleted, so this blocks a second dialog
    // but not a later one. The role is checked again because this method can be called without the
    // button.
    if (m_dialog || !library || !isAdmin(m_services.state.state()))
        return;
    m_dialog = new LibraryDialog(m_services, *library, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->open();
}

// Emits deleteFinished when the user declines and when the deletion ends, whether it worked or
// not. It emits nothing when a deletion is already under way, the library is unknown or the page
// is gone.
QCoro::Task<> LibraryPage::confirmDelete()
{
    const std::optional<Library> library = libraryById(m_services.state.state(), m_libraryId);
    if (m_deleting || !library)
        co_return;
    // Set before the question is asked, so that a second call returns at once both while the
    // question is open and while the deletion runs. Each path on which the page survives has to
    // reset it.
    m_deleting = true;
    const bool confirmed = ConfirmDialog::ask(
        this, {.title = QStringLiteral("Delete the ") + library->name + QStringLiteral(" library?"),
               .message = QStringLiteral("Deletes every entry and file in it. This can't be undone."),
               .confirmLabel = QStringLiteral("Delete"),
               .danger = true});
    if (!confirmed) {
        m_deleting = false;
        emit deleteFinished();
        co_return;
    }
    // The page may be destroyed during the wait. The copied services live in the coroutine itself,
    // and the guarded pointer is checked before any member is touched again.
    QPointer<LibraryPage> self(this);
    const LibraryServices services = m_services;
    m_error->clear();
    const Result<void> removed = co_await deleteLibrary(services, m_libraryId);
    if (!self)
        co_return;
    m_deleting = false;
    // A failure leaves the user on the page with the message, free to try again; a success leaves
    // the page.
    if (!removed)
        m_error->setError(removed.error().message);
    else if (services.navigation)
        services.navigation->back();
    emit deleteFinished();
}

LibraryDialog* LibraryPage::dialog() const { return m_dialog; }
