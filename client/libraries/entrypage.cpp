/*
 * Shows one library entry, for reading or for editing by an admin, and saves or deletes it. Two
 * copies carry the data: m_stored mirrors the state store, while m_working is what the widgets
 * show and the editors write to. Field and table editors change m_working through callbacks;
 * save() sends it off with the title in use and puts the result in both copies. Changes of the
 * store arrive through onStateChanged(), which leaves m_working alone during editing. Switching
 * between reading and editing sets m_editing first and then calls rebuild(), which makes the
 * section widgets anew from m_working.
 */
#include "libraries/entrypage.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/icons.h"
#include "core/widgets/section.h"
#include "libraries/entryattachments.h"
#include "libraries/entryfields.h"
#include "libraries/libraryattachments.h"
#include "libraries/libraryrules.h"
#include "libraries/librarystore.h"
#include "records/format.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Every caption gets this same width in pixels, so the values beside them line up from one field
// to the next.
constexpr int kLabelColumn = 220;

// Key of a field's widget in m_fieldWidgets: section "a" and field "b" give "a.b". Inserting and
// looking up both go through here, so the two can't drift apart.
QString fieldRef(const QString& sectionKey, const QString& fieldKey)
{
    return sectionKey + QLatin1Char('.') + fieldKey;
}

QFrame* thinRule()
{
    auto* rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::css(Theme::border)));
    return rule;
}

} // namespace

EntryPage::EntryPage(LibraryServices services, qint64 libraryId, qint64 entryId, QWidget* parent)
    : PageFrame(QStringLiteral("Entry"), parent)
    , m_services(services)
    , m_libraryId(libraryId)
    , m_entryId(entryId)
{
    setBackButtonVisible(true);
    connect(this, &PageFrame::backRequested, this, [this] {
        if (m_services.navigation)
            m_services.navigation->back();
    });

    m_cancel = new QPushButton(QStringLiteral("✕  Cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_save = new QPushButton(lineIcon(QStringLiteral("save"), Qt::white), QStringLiteral("Save"));
    m_save->setAccessibleName(m_save->text());
    m_save->setProperty("variant", "primary");
    m_edit = new QPushButton(lineIcon(QStringLiteral("pencil"), Theme::text), QStringLiteral("Edit"));
    m_edit->setAccessibleName(m_edit->text());
    m_delete = new QPushButton(lineIcon(QStringLiteral("bin"), Theme::text), QString());
    m_delete->setToolTip(QStringLiteral("Delete entry"));
    m_delete->setAccessibleName(m_delete->toolTip());
    for (QPushButton* button : {m_cancel, m_save, m_edit, m_delete})
        addHeaderAction(button);
    connect(m_cancel, &QPushButton::clicked, this, &EntryPage::cancelEditing);
    // The lambda drops the returned task. A QCoro coroutine starts running at the call and carries
    // on without its task being held.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_edit, &QPushButton::clicked, this, &EntryPage::startEditing);
    connect(m_delete, &QPushButton::clicked, this, [this] { confirmDelete(); });

    m_error = new ErrorBar;
    m_error->setDismissible(true);

    m_titleEdit = new QLineEdit;
    m_titleEdit->setPlaceholderText(QStringLiteral("Filled in from the identification fields"));
    m_titleEdit->setAccessibleName(QStringLiteral("Title"));
    m_titleEdit->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    m_titleNote = new QLabel;
    m_titleNote->setProperty("small", true);
    m_titleNote->setWordWrap(true);
    m_useAutomatic = new QPushButton(QStringLiteral("Use automatic title"));
    m_useAutomatic->setProperty("link", true);
    m_useAutomatic->setAccessibleName(m_useAutomatic->text());
    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(0);
    noteRow->addWidget(m_titleNote);
    noteRow->addWidget(m_useAutomatic);
    noteRow->addStretch(1);
    m_titleSection = new Section(QStringLiteral("Title (required)"));
    m_titleSection->addBodyWidget(m_titleEdit);
    m_titleSection->bodyLayout()->addLayout(noteRow);
    // textEdited fires for typing but not for setText(), so the page can fill the box itself
    // without turning an automatic title into a typed one.
    connect(m_titleEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_automatic = false;
        m_working.title = text;
        refreshTitle();
    });
    connect(m_useAutomatic, &QPushButton::clicked, this, &EntryPage::useAutomaticTitle);

    m_sectionsHolder = new QWidget;
    m_sectionsLayout = new QVBoxLayout(m_sectionsHolder);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(Theme::sectionGap);

    m_updated = new QLabel;
    m_updated->setProperty("dim", true);
    m_updated->setProperty("small", true);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    layout->addWidget(m_error);
    layout->addWidget(m_titleSection);
    layout->addWidget(m_sectionsHolder);
    // Id 0 stands for an entry that isn't saved yet. It has nothing to attach files to, so
    // m_attachments and its panel stay null and uses of them need a check.
    if (m_entryId > 0) {
        m_attachments = new LibraryAttachments(m_services.state, m_services.api, this);
        m_attachmentsPanel = new EntryAttachmentsPanel(*m_attachments, isAdmin(m_services.state.state()));
        layout->addWidget(m_attachmentsPanel);
    }
    layout->addWidget(m_updated);
    layout->addStretch(1);

    // The order of adding matters: index 0 is "Not found" and index 1 the entry, and rebuild() and
    // isShowingEntry() use these numbers.
    m_pages = new QStackedWidget;
    m_pages->addWidget(new EmptyState(QStringLiteral("Not found")));
    m_pages->addWidget(content);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_pages);

    // The page opens on the local copy; it is built afresh for each entry.
    m_stored = storedEntry();
    // With no stored copy the page starts from a blank entry that knows just its library. For an
    // id above 0 that is missing from the state, onStateChanged() fills it in once the entry turns
    // up.
    m_working = m_stored.value_or(LibraryEntry{.library_id = m_libraryId});
    m_editing = m_entryId == 0;
    const std::optional<Library> found = library();
    // Whether a title is automatic is worked out by comparison: a stored title equal to the one
    // the template makes from the data counts as automatic and goes on following the fields, a
    // different one counts as the user's own. A new entry starts as automatic.
    m_automatic = m_entryId == 0
                  || (found && m_stored && m_stored->title == automaticTitle(found->template_, m_stored->data));

    // The user matters as well as the data, because admin rights decide which buttons are visible.
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::Libraries | StateField::LibraryEntries | StateField::User))
            onStateChanged();
    });
    // Has to come after all the widgets are made, since it fills and shows or hides them.
    rebuild();
    if (m_attachments)
        m_attachments->setEntryId(m_entryId);
}

bool EntryPage::isShowingEntry() const { return m_pages->currentIndex() == 1; }

// Gives a copy, so callers don't hold a reference into the state. An empty result makes rebuild()
// show "Not found".
std::optional<Library> EntryPage::library() const
{
    for (const Library& library : m_services.state.state().libraries) {
        if (library.id == m_libraryId)
            return library;
    }
    return std::nullopt;
}

std::optional<LibraryEntry> EntryPage::storedEntry() const
{
    if (m_entryId == 0)
        return std::nullopt;
    for (const LibraryEntry& entry : m_services.state.state().libraryEntries.value(m_libraryId)) {
        if (entry.id == m_entryId)
            return entry;
    }
    return std::nullopt;
}

// The leading :: reaches the free function, which this method's own name would otherwise hide.
// Without a library an empty template is used.
QString EntryPage::titleInUse() const
{
    const std::optional<Library> found = library();
    return ::titleInUse(found ? found->template_ : LibraryTemplate{}, m_working, m_automatic);
}

// m_stored is brought up to date even during editing, so a cancel goes back to the newest copy and
// not to the one the editing began from. An entry that disappears from the state leaves m_working
// as it was.
void EntryPage::onStateChanged()
{
    const std::optional<LibraryEntry> stored = storedEntry();
    const bool storedChanged = stored != m_stored;
    m_stored = stored;
    // Edits in progress are never overwritten by a refresh.
    if (m_editing) {
        // Admin rights or the library itself may have changed, so the buttons still need updating.
        refreshActions();
        return;
    }
    if (storedChanged && m_stored)
        m_working = *m_stored;
    rebuild();
}

// Brings the whole page in line with m_working and m_editing, so both must be set before the call.
// The buttons are refreshed ahead of the early return, because a missing library has to hide them
// too.
void EntryPage::rebuild()
{
    const std::optional<Library> found = library();
    refreshActions();
    if (!found) {
        setTitle(QStringLiteral("Entry"));
        setSubtitle(QString());
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    setSubtitle(found->name);
    m_titleSection->setVisible(m_editing);
    // refreshTitle() writes to the box just for automatic titles, so a title of the user's own has
    // to be put in here.
    if (m_editing)
        m_titleEdit->setText(titleInUse());
    rebuildSections();
    refreshTitle();

    const bool saved = m_working.id > 0;
    QString updated;
    // The line needs a saved entry, reading mode and a time. The name is left off when absent or
    // empty, giving "Last updated" and the time alone.
    if (saved && !m_editing && m_working.updated_at) {
        updated = QStringLiteral("Last updated ") + formatDateTime(m_working.updated_at);
        if (m_working.updated_by_name && !m_working.updated_by_name->isEmpty())
            updated += QStringLiteral(" by ") + *m_working.updated_by_name;
    }
    m_updated->setText(updated);
    m_updated->setVisible(!updated.isEmpty());
}

void EntryPage::rebuildSections()
{
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The widget is hidden at once because deleteLater() waits for the event loop, and it waits so
    // that a widget whose signal led here isn't destroyed in the middle of its own call.
    while (QLayoutItem* item = m_sectionsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The map still points to the widgets just given up, so it is emptied before fieldWidget() can
    // return one of them.
    m_fieldWidgets.clear();
    const std::optional<Library> found = library();
    if (!found)
        return;
    for (const TemplateSection& section : found->template_.sections) {
        // Copied because section refers into the local library copy, which is gone when this
        // method returns, while the callbacks that capture the key live on.
        const QString sectionKey = section.key;
        if (section.kind == QLatin1String("table")) {
            // The block keeps its own rows and passes back the complete list. The callback stores
            // it without rebuilding the page, so the block being worked in survives.
            auto* block = new EntryTableBlock(section, entryTableRows(m_working.data, sectionKey), m_editing,
                                              [this, sectionKey](const QList<QJsonObject>& rows) {
                                                  m_working.data = withTableRows(m_working.data, sectionKey, rows);
                                              });
            m_sectionsLayout->addWidget(block);
            continue;
        }
        auto* box = new Section(section.title);
        for (int i = 0; i < section.fields.size(); ++i) {
            const TemplateField& field = section.fields[i];
            // Rules go between fields, not around them: three fields get two.
            if (i > 0)
                box->addBodyWidget(thinRule());
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(12);
            auto* caption = new QLabel(field.label);
            caption->setProperty("dim", true);
            caption->setFixedWidth(kLabelColumn);
            caption->setWordWrap(true);
            row->addWidget(caption, 0, Qt::AlignTop);
            const QJsonValue value = entryFieldValue(m_working.data, sectionKey, field.key);
            QWidget* shown = nullptr;
            if (m_editing) {
                const QString fieldKey = field.key;
                shown = entryFieldEditor(field, value, [this, sectionKey, fieldKey](const QJsonValue& changed) {
                    setFieldValue(sectionKey, fieldKey, changed);
                });
                // An editor made of several widgets can name the one that takes focus as its
                // proxy; the caption is then tied to that one instead of the outer widget.
                caption->setBuddy(shown->focusProxy() ? shown->focusProxy() : shown);
            } else {
                shown = new EntryValueView(field, value);
            }
            row->addWidget(shown, 1);
            m_fieldWidgets.insert(fieldRef(sectionKey, field.key), shown);
            box->addBodyWidget(line);
        }
        m_sectionsLayout->addWidget(box);
    }
}

// Null for an unknown key and for table sections, whose blocks aren't entered in the map.
QWidget* EntryPage::fieldWidget(const QString& sectionKey, const QString& fieldKey) const
{
    return m_fieldWidgets.value(fieldRef(sectionKey, fieldKey));
}

// Updates the page heading, and during editing the title box and its note. A new entry is headed
// "New Entry" whatever its title; otherwise a title of nothing but spaces shows as "Untitled".
void EntryPage::refreshTitle()
{
    const QString inUse = titleInUse();
    if (m_entryId == 0)
        setTitle(QStringLiteral("New Entry"));
    else {
        const QString shown = m_editing ? inUse : m_working.title;
        setTitle(shown.trimmed().isEmpty() ? QStringLiteral("Untitled") : shown);
    }
    if (!m_editing)
        return;
    // The automatic title follows the fields; a typed one is left where the cursor is.
    if (m_automatic && m_titleEdit->text() != inUse)
        m_titleEdit->setText(inUse);
    const bool blank = inUse.trimmed().isEmpty();
    // Offered just when a non-blank title of the user's own is there to be replaced.
    m_useAutomatic->setVisible(!blank && !m_automatic);
    if (blank) {
        m_titleNote->setText(QStringLiteral("A title is required to save — fill in the identification fields or type one."));
        m_titleNote->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::red)));
    } else {
        // The second text ends in a space because the link button follows it in a row with no
        // spacing.
        m_titleNote->setText(m_automatic ? QStringLiteral("Filled in automatically. Type over it to use your own title.")
                                         : QStringLiteral("Your own title. "));
        m_titleNote->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::textDim)));
    }
}

// Cancel and Save belong to editing, Edit and Delete to reading, and all four need an admin and a
// known library. Save stays visible but disabled while a save is running.
void EntryPage::refreshActions()
{
    const bool admin = isAdmin(m_services.state.state()) && library().has_value();
    m_cancel->setVisible(admin && m_editing);
    m_save->setVisible(admin && m_editing);
    m_save->setEnabled(!m_saving);
    m_edit->setVisible(admin && !m_editing);
    m_delete->setVisible(admin && !m_editing && m_entryId > 0);
}

void EntryPage::startEditing()
{
    if (m_editing || !isAdmin(m_services.state.state()))
        return;
    m_editing = true;
    m_error->clear();
    rebuild();
}

// A new entry has no reading view to return to, so cancelling leaves the page. Otherwise m_working
// is reset from m_stored, or kept when there is no stored copy.
void EntryPage::cancelEditing()
{
    if (!m_editing)
        return;
    if (m_entryId == 0) {
        if (m_services.navigation)
            m_services.navigation->back();
        return;
    }
    m_working = m_stored.value_or(m_working);
    m_editing = false;
    m_error->clear();
    rebuild();
}

void EntryPage::useAutomaticTitle()
{
    m_automatic = true;
    refreshTitle();
}

// Replaces the data in m_working without a rebuild, so the editor being typed in keeps its focus.
// The title needs a refresh just when it is made from the fields.
void EntryPage::setFieldValue(const QString& sectionKey, const QString& fieldKey, const QJsonValue& value)
{
    m_working.data = withFieldValue(m_working.data, sectionKey, fieldKey, value);
    if (m_automatic)
        refreshTitle();
}

// Returns without a signal when a save is running or nothing is being edited; past that check, a
// blank title or a failed save emits saveFinished(false).
QCoro::Task<> EntryPage::save()
{
    if (m_saving || !m_editing)
        co_return;
    const QString title = titleInUse().trimmed();
    if (title.isEmpty()) {
        m_error->setError(kTitleMissing);
        emit saveFinished(false);
        co_return;
    }
    // The page may be destroyed while the request is under way. The pointer then turns null, and
    // the coroutine must stop before it touches a member.
    QPointer<EntryPage> self(this);
    m_saving = true;
    m_error->clear();
    refreshActions();
    // Local copies, so that the steps after the wait and after saveFinished don't depend on the
    // page still existing.
    const LibraryServices services = m_services;
    const qint64 libraryId = m_libraryId;
    // Read before the wait, because m_working later takes on the saved entry with its id.
    const bool isNew = m_working.id == 0;
    const Result<LibraryEntry> saved = co_await saveEntry(services, m_working, title);
    if (!self)
        co_return;
    m_saving = false;
    // On failure m_editing and m_working are left alone, so the user's input stays in the form for
    // another try.
    if (!saved) {
        m_error->setError(saved.error().message);
        refreshActions();
        emit saveFinished(false);
        co_return;
    }
    m_working = saved.value();
    // Updating m_stored too means that the same entry arriving through the state isn't taken for a
    // change.
    m_stored = saved.value();
    m_editing = false;
    rebuild();
    emit saveFinished(true);
    // The new entry gets its own page, so "back" returns to the library, not a blank form.
    if (isNew && services.navigation)
        services.navigation->replaceTop(Route::libraryEntry(libraryId, saved.value().id));
}

QCoro::Task<> EntryPage::confirmDelete()
{
    if (m_deleting || m_editing || m_entryId <= 0)
        co_return;
    // Set before the question is asked, so a second call while the dialog is open returns at once.
    m_deleting = true;
    const bool confirmed = ConfirmDialog::ask(this, {.title = QStringLiteral("Delete ") + m_working.title + QLatin1Char('?'),
                                                     .message = QStringLiteral("This can't be undone."),
                                                     .confirmLabel = QStringLiteral("Delete"),
                                                     .danger = true});
    // Declining also emits deleteFinished, so the signal says that the attempt is over, not that
    // the entry is gone.
    if (!confirmed) {
        m_deleting = false;
        emit deleteFinished();
        co_return;
    }
    QPointer<EntryPage> self(this);
    const LibraryServices services = m_services;
    m_error->clear();
    const Result<void> removed = co_await deleteEntry(services, m_libraryId, m_entryId);
    if (!self)
        co_return;
    m_deleting = false;
    // A failure keeps the page open with the message; a success leaves it, as its entry no longer
    // exists.
    if (!removed)
        m_error->setError(removed.error().message);
    else if (services.navigation)
        services.navigation->back();
    emit deleteFinished();
}
