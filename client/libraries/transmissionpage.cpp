/*
 * Shows one transmission from the shared state with its specification tables from the server, and
 * sends an administrator's edits, new rows and deletions back. The constructor builds the widgets
 * once; refresh() fills them again whenever the transmissions or the user change. Tables come
 * through loadSections(), which starts with the first refresh() that finds the transmission and
 * runs again after a row is added or deleted. Each coroutine keeps a QPointer to the page across
 * its wait and returns without touching a member when the page is gone.
 */
#include "libraries/transmissionpage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/icons.h"
#include "core/widgets/inforow.h"
#include "core/widgets/loadingpanel.h"
#include "core/widgets/section.h"
#include "libraries/transmissionrules.h"
#include "libraries/transmissionspecsection.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// An icon-only button has no text, so its label becomes the tooltip. The accessible name is set in
// both cases, so a screen reader can announce either kind.
QPushButton* headerButton(const QString& label, const QString& icon, bool iconOnly)
{
    auto* button = new QPushButton(lineIcon(icon, Theme::text), iconOnly ? QString() : label);
    if (iconOnly)
        button->setToolTip(label);
    button->setAccessibleName(label);
    return button;
}

} // namespace

TransmissionPage::TransmissionPage(LibraryServices services, qint64 transmissionId, QWidget* parent)
    : PageFrame(QStringLiteral("Transmission"), parent)
    , m_services(services)
    , m_id(transmissionId)
{
    setBackButtonVisible(true);
    connect(this, &PageFrame::backRequested, this, [this] {
        if (m_services.navigation)
            m_services.navigation->back();
    });
    m_edit = headerButton(QStringLiteral("Edit"), QStringLiteral("pencil"), false);
    m_delete = headerButton(QStringLiteral("Delete transmission"), QStringLiteral("binSquare"), true);
    addHeaderAction(m_edit);
    addHeaderAction(m_delete);
    connect(m_edit, &QPushButton::clicked, this, &TransmissionPage::openEdit);
    // The lambda drops the returned task on purpose: a QCoro task starts at once and runs on after
    // its handle is gone.
    connect(m_delete, &QPushButton::clicked, this, [this] { askToDelete(); });

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    m_error = new ErrorBar;
    layout->addWidget(m_error);

    m_overview = new Section(QStringLiteral("Overview"));
    m_aka = new InfoRow(QStringLiteral("Also known as"));
    // Named as a value, so a screen reader hears the text with its caption.
    m_overviewText = new ValueLabel(QStringLiteral("Overview"));
    m_overviewText->setTextFormat(Qt::PlainText);
    m_overviewText->setWordWrap(true);
    m_overviewText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_overview->addBodyWidget(m_aka);
    m_overview->addBodyWidget(m_overviewText);
    layout->addWidget(m_overview);

    m_loadingPanel = new LoadingPanel(QStringLiteral("Loading specs…"));
    m_loadingPanel->hide();
    layout->addWidget(m_loadingPanel);
    // One widget per entry of specSections(), in that order. The lambdas capture a copy of the
    // key, and openAddRow() and deleteRow() look the section up by it.
    for (const SpecSection& spec : specSections()) {
        auto* section = new TransmissionSpecSection(spec);
        const QString key = spec.key;
        connect(section, &TransmissionSpecSection::addRequested, this, [this, key] { openAddRow(key); });
        connect(section, &TransmissionSpecSection::deleteRequested, this,
                [this, key](qint64 rowId) { deleteRow(key, rowId); });
        m_sections.append(section);
        layout->addWidget(section);
    }
    layout->addStretch(1);

    // The order matters: refresh() and isShowingTransmission() take index 0 as "Not found" and
    // index 1 as the content.
    m_pages = new QStackedWidget;
    m_pages->addWidget(new EmptyState(QStringLiteral("Not found")));
    m_pages->addWidget(content);
    setBody(m_pages);

    // The user counts as well as the transmissions, because the header buttons, the sections'
    // admin mode and the display of empty sections depend on isAdmin().
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Transmissions | StateField::User))
            refresh();
    });
    // Must stay last: refresh() uses the pages, buttons and sections created above, and may start
    // the first load.
    refresh();
}

bool TransmissionPage::isShowingTransmission() const
{
    return m_pages->currentIndex() == 1;
}

// Returns null for an unknown key, which callers have to check.
TransmissionSpecSection* TransmissionPage::section(const QString& key) const
{
    for (TransmissionSpecSection* section : m_sections) {
        if (section->spec().key == key)
            return section;
    }
    return nullptr;
}

void TransmissionPage::refresh()
{
    const AppState& state = m_services.state.state();
    const std::optional<Transmission> transmission = transmissionById(state.transmissions, m_id);
    const bool admin = isAdmin(state);
    m_edit->setVisible(transmission && admin);
    m_delete->setVisible(transmission && admin);
    // Reached when the id is not in the local list, be it not yet arrived or already removed. The
    // heading is reset so that no old name or subtitle stays above "Not found".
    if (!transmission) {
        m_subtitle.clear();
        setTitle(QStringLiteral("Transmission"));
        setSubtitle(m_subtitle);
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    setTitle(transmission->name);
    m_subtitle = transmissionSubtitle(*transmission);
    setSubtitle(m_subtitle);

    // An unset text and an empty one are treated alike from here on: each hides its own widget,
    // and the whole section hides only when both are empty.
    const QString aka = transmission->aka.value_or(QString());
    const QString overview = transmission->overview.value_or(QString());
    m_overview->setVisible(!aka.isEmpty() || !overview.isEmpty());
    m_aka->setValue(aka);
    m_aka->setVisible(!aka.isEmpty());
    m_overviewText->setValue(overview);
    m_overviewText->setVisible(!overview.isEmpty());
    for (TransmissionSpecSection* section : m_sections)
        section->setAdmin(admin);
    showSections();
    // A transmission that reaches the local copy after the page opened gets its tables too.
    if (m_loadRound == 0)
        loadSections();
}

// While loading, the panel stands in for the tables. Afterwards an administrator sees empty
// sections too, since rows are added from there; others see only sections with rows. With rows in
// 3 of the 15 tables, that is 15 sections against 3.
void TransmissionPage::showSections()
{
    const bool admin = isAdmin(m_services.state.state());
    m_loadingPanel->setVisible(m_loading);
    for (TransmissionSpecSection* section : m_sections)
        section->setVisible(!m_loading && (admin || section->hasRows()));
}

QCoro::Task<> TransmissionPage::loadSections()
{
    QPointer<TransmissionPage> self(this);
    // Numbers this load. If rounds 1 and 2 overlap, m_loadRound is 2 when round 1 returns, so
    // round 1 leaves the rows, the error and m_loading to round 2. A value above 0 also tells
    // refresh() that the first load has begun.
    const int round = ++m_loadRound;
    m_loading = true;
    showSections();
    const Result<SpecTables> loaded = co_await fetchSpecTables(m_services, m_id);
    // Only the latest load speaks: an older one finishing late would show stale rows.
    if (!self || round != m_loadRound)
        co_return;
    if (loaded.ok()) {
        m_tables = loaded.value();
        m_error->clear();
        for (TransmissionSpecSection* section : m_sections)
            section->setRows(m_tables.value(section->spec().key));
    } else {
        // A failed load leaves m_tables and the sections' rows as they were, so rows from an
        // earlier load stay visible under the message.
        m_error->setError(QStringLiteral("Needs a connection: ") + loaded.error().message);
    }
    // Reset on success and failure alike, and before showSections(), which would otherwise keep
    // the sections hidden behind the loading panel.
    m_loading = false;
    showSections();
    emit sectionsLoaded();
}

void TransmissionPage::openEdit()
{
    const std::optional<Transmission> transmission = transmissionById(m_services.state.state().transmissions, m_id);
    if (!transmission || m_editDialog || m_rowDialog)
        return;
    m_editDialog = new TransmissionDialog(*transmission, this);
    // Closing deletes the dialog, which turns the QPointer m_editDialog null. That lets the check
    // above pass the next time; the same holds for m_rowDialog.
    m_editDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_editDialog, &TransmissionDialog::saveRequested, this,
            [this](const Transmission& edited) { save(edited); });
    m_editDialog->open();
}

// Takes its argument by value, because the reference carried by saveRequested() may be gone once
// the coroutine has been suspended.
QCoro::Task<> TransmissionPage::save(Transmission transmission)
{
    QPointer<TransmissionPage> self(this);
    const Result<Transmission> saved = co_await saveTransmission(m_services, std::move(transmission));
    if (!self)
        co_return;
    // The dialog may have been closed while the save was running. If it is still open, it gets an
    // empty message on success and the server's message on failure.
    if (m_editDialog)
        m_editDialog->saveFinished(saved.ok(), saved.ok() ? QString() : saved.error().message);
    emit saveFinished();
}

void TransmissionPage::openAddRow(const QString& sectionKey)
{
    const TransmissionSpecSection* target = section(sectionKey);
    if (!target || m_editDialog || m_rowDialog || !isAdmin(m_services.state.state()))
        return;
    m_rowDialog = new TransmissionRowDialog(target->spec(), this);
    m_rowDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_rowDialog, &TransmissionRowDialog::addRequested, this,
            [this, sectionKey](const QJsonObject& row) { addRow(sectionKey, row); });
    m_rowDialog->open();
}

QCoro::Task<> TransmissionPage::addRow(QString sectionKey, QJsonObject row)
{
    // Looked up before the wait, as the section's path is part of the request.
    const TransmissionSpecSection* target = section(sectionKey);
    if (!target)
        co_return;
    QPointer<TransmissionPage> self(this);
    const Result<void> added = co_await addSpecRow(m_services, m_id, target->spec().path, std::move(row));
    if (!self)
        co_return;
    if (m_rowDialog)
        m_rowDialog->addFinished(added.ok(), added.ok() ? QString() : added.error().message);
    // Sent before the reload, so a listener hears rowAddFinished() first and sectionsLoaded() once
    // the tables are back.
    emit rowAddFinished();
    if (added.ok())
        co_await loadSections();
}

QCoro::Task<> TransmissionPage::deleteRow(QString sectionKey, qint64 rowId)
{
    const TransmissionSpecSection* target = section(sectionKey);
    if (!target || !isAdmin(m_services.state.state()))
        co_return;
    QPointer<TransmissionPage> self(this);
    const Result<void> removed = co_await deleteSpecRow(m_services, target->spec().path, rowId);
    if (!self)
        co_return;
    // A failed delete starts no reload, so the message stays; a later successful load clears it.
    if (!removed.ok())
        m_error->setError(removed.error().message);
    emit deleteFinished();
    if (removed.ok())
        co_await loadSections();
}

QCoro::Task<> TransmissionPage::askToDelete()
{
    const std::optional<Transmission> transmission = transmissionById(m_services.state.state().transmissions, m_id);
    if (!transmission || m_deleting)
        co_return;
    // Set before the question, whose event loop could let a second call in. It stays set until the
    // user declines or the server has answered.
    m_deleting = true;
    QPointer<TransmissionPage> self(this);
    // The question runs an event loop of its own, in which the page may close.
    const bool confirmed = ConfirmDialog::ask(
        this, {.title = QStringLiteral("Delete ") + transmission->name + QLatin1Char('?'),
               .message = QStringLiteral("Removes it and all of its spec tables. This can't be undone."),
               .confirmLabel = QStringLiteral("Delete"),
               .danger = true});
    if (!self)
        co_return;
    if (!confirmed) {
        m_deleting = false;
        co_return;
    }
    // A copy in the coroutine's own frame, so the navigation can still be reached after
    // deleteFinished() without going through a member of the page.
    const LibraryServices services = m_services;
    const Result<void> removed = co_await deleteTransmission(services, m_id);
    if (!self)
        co_return;
    m_deleting = false;
    if (removed.ok()) {
        emit deleteFinished();
        if (services.navigation)
            services.navigation->back();
        co_return;
    }
    // The page stays open after a failure, and m_deleting is already false, so the user can try
    // again.
    m_error->setError(removed.error().message);
    emit deleteFinished();
}
