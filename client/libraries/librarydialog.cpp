/*
 * Edits a library's name, icon, description and template in a dialog, on the copy in m_library
 * that save() later sends. Typing writes straight into that copy, while changes of structure, such
 * as adding, moving, removing or changing a kind or type, go through a method that alters the copy
 * and then calls rebuildSections() to create the section widgets anew. The widgets hold positions
 * or uids, not references into the template, so a rebuild must follow a structural change. Signals
 * from controls that the rebuild would replace are mostly deferred to the next turn of the event
 * loop.
 */
#include "libraries/librarydialog.h"

#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "libraries/libraryrules.h"
#include "libraries/librarystore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kMaxWidth = 900;

// A small icon-only button; the tool tip is also what a screen reader hears.
QToolButton* iconButton(const QString& text, const QString& tip, bool enabled, std::function<void()> clicked,
                        QWidget* receiver)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setProperty("iconOnly", true);
    button->setEnabled(enabled);
    QObject::connect(button, &QToolButton::clicked, receiver, [clicked = std::move(clicked)] {
        // After the click: the button itself goes with the rebuild.
        QTimer::singleShot(0, clicked);
    });
    return button;
}

// A type that isn't in the list makes findData() return -1, which is raised to 0, so the first
// type is shown. The field itself keeps its stored type until the user picks another, because the
// caller connects the signal afterwards.
QComboBox* typeBox(const QString& type)
{
    auto* box = new QComboBox;
    for (const QString& key : templateFieldTypes())
        box->addItem(fieldTypeLabel(key), key);
    box->setCurrentIndex(std::max(0, box->findData(type)));
    return box;
}

} // namespace

// The initial values are put into the widgets before their signals are connected, so opening the
// dialog doesn't write anything back into m_library.
LibraryDialog::LibraryDialog(LibraryServices services, const Library& library, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_library(library)
{
    setMaximumWidth(kMaxWidth);
    setMinimumWidth(640);

    m_name = new QLineEdit(m_library.name);
    m_icon = new QComboBox;
    for (const auto& [key, label] : libraryIcons())
        m_icon->addItem(label, key);
    // The match is on the label from libraryIconLabel(), not on the stored key, so the box shows
    // whatever icon that function settles on. The stored key stays as it was until the user picks
    // another.
    m_icon->setCurrentIndex(m_icon->findText(libraryIconLabel(m_library.icon)));
    m_description = new QLineEdit(m_library.description.value_or(QString()));

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(12);
    nameRow->addWidget(FormFields::labelled(QStringLiteral("Name"), m_name), 2);
    nameRow->addWidget(FormFields::labelled(QStringLiteral("Icon"), m_icon), 1);

    auto* titleCaption = new QLabel(QStringLiteral("Automatic title is built from"));
    auto* titleHint = new QLabel(
        QStringLiteral("Pick the identification fields, in order. Leave empty to use the first section's first fields."));
    titleHint->setProperty("dim", true);
    titleHint->setProperty("small", true);
    titleHint->setWordWrap(true);
    m_titleFields = new QWidget;
    m_titleLayout = new QVBoxLayout(m_titleFields);
    m_titleLayout->setContentsMargins(0, 0, 0, 0);
    m_titleLayout->setSpacing(4);

    m_sections = new QWidget;
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(10);

    auto* addSectionButton = new QPushButton(lineIcon(QStringLiteral("add"), Theme::text), QStringLiteral("Add section"));
    addSectionButton->setAccessibleName(addSectionButton->text());
    connect(addSectionButton, &QPushButton::clicked, this, &LibraryDialog::addSection);
    auto* note = new QLabel(QStringLiteral(
        "Renaming a field keeps what's already filled in. Removing one hides it (the data stays on the server)."));
    note->setProperty("dim", true);
    note->setProperty("small", true);
    note->setWordWrap(true);

    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 8, 0);
    formLayout->setSpacing(12);
    formLayout->addLayout(nameRow);
    formLayout->addWidget(FormFields::labelled(QStringLiteral("Description"), m_description));
    formLayout->addWidget(titleCaption);
    formLayout->addWidget(titleHint);
    formLayout->addWidget(m_titleFields);
    formLayout->addWidget(m_sections);
    formLayout->addWidget(addSectionButton, 0, Qt::AlignLeft);
    formLayout->addWidget(note);
    formLayout->addStretch(1);
    m_scroll = FormFields::scrolling(form, QStringLiteral("Library template"));

    m_error = new ErrorBar;
    m_save = new QPushButton(lineIcon(QStringLiteral("save"), Qt::white), QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_error);
    layout->addLayout(FormFields::dialogButtons(cancel, m_save));

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_library.name = text;
        updateTitle();
        updateSave();
    });
    connect(m_icon, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_library.icon = m_icon->itemData(index).toString(); });
    connect(m_description, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Clearing the text stores an empty description, while one that was never touched stays
        // unset.
        m_library.description = text;
    });

    rebuildSections();
    updateTitle();
    updateSave();
    // The body scrolls once it is taller than about seven tenths of the window.
    const int cap = parent ? int(parent->window()->height() * 0.7) : FormFields::dialogHeightCap(this);
    // The cap never falls below 240 pixels: a parent window 1000 high gives 700, and one 300 high
    // gives 240 instead of 210.
    m_scroll->setMaximumHeight(std::max(240, cap));
    // Done last, since the height hint depends on the sections just built and on the cap above.
    resize(kMaxWidth, sizeHint().height());
}

// Called again on each change of the name, so the window title follows the typing: "Edit Pumps
// Template". An id of 0 marks a library that hasn't been saved.
void LibraryDialog::updateTitle()
{
    setWindowTitle(m_library.id == 0 ? QStringLiteral("New Library")
                                     : QStringLiteral("Edit ") + m_library.name + QStringLiteral(" Template"));
}

// A name of spaces alone counts as empty. save() makes the same two checks, as it can be called
// without the button.
void LibraryDialog::updateSave()
{
    m_save->setEnabled(!m_saving && !m_library.name.trimmed().isEmpty());
}

// Builds the title checkboxes from the current template. It runs after a rebuild of the sections,
// after a title field is switched, and while section titles or field names are typed.
void LibraryDialog::rebuildTitleFields()
{
    // takeAt() hands over the layout item but not its widget, so the two are released separately.
    // Hiding comes first because deleteLater() leaves the widget in place until the event loop
    // runs, where it would overlap the new ones.
    while (QLayoutItem* item = m_titleLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QList<TitleFieldChoice> choices = titleFieldChoices(m_library.template_);
    if (choices.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Save once to pick title fields for new fields."));
        none->setProperty("dim", true);
        none->setProperty("small", true);
        m_titleLayout->addWidget(none);
        return;
    }
    for (const TitleFieldChoice& choice : choices) {
        auto* box = new QCheckBox(choice.label);
        box->setAccessibleName(choice.label);
        // Set before the signal is connected; otherwise building a ticked box would count as the
        // user ticking it.
        box->setChecked(choice.checked);
        const QString ref = choice.ref;
        connect(box, &QCheckBox::toggled, this, [this, ref](bool on) {
            // setTitleField() rebuilds this very list, so it waits until the checkbox has finished
            // its own signal. With the dialog as context, the call is dropped if the dialog goes
            // first.
            QTimer::singleShot(0, this, [this, ref, on] { setTitleField(ref, on); });
        });
        m_titleLayout->addWidget(box);
    }
}

// Recreates the section boxes from m_library. Their handlers capture section and field positions,
// which are right only until the next structural change, so a method that adds, moves or removes
// something must end here. The title checkboxes are refreshed too, since they are derived from the
// same template.
void LibraryDialog::rebuildSections()
{
    while (QLayoutItem* item = m_sectionsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < m_library.template_.sections.size(); ++i)
        m_sectionsLayout->addWidget(sectionBox(i));
    rebuildTitleFields();
}

// Builds the box for one section: a header row, a line for each field and an add button. The
// section reference is used only while building; the handlers keep the uid or the index, because
// the list may have changed by the time they run.
QWidget* LibraryDialog::sectionBox(int index)
{
    const TemplateSection& section = m_library.template_.sections.at(index);
    const int count = int(m_library.template_.sections.size());
    const bool table = section.kind == QLatin1String("table");
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("section"));
    box->setProperty("sectionUid", section.uid);

    auto* title = new QLineEdit(section.title);
    title->setPlaceholderText(QStringLiteral("Section title"));
    title->setAccessibleName(QStringLiteral("Section title"));
    const QString uid = section.uid;
    // Typing looks the section up by uid and refreshes only the title checkboxes. A full rebuild
    // would replace this editor and lose the cursor at each key press.
    connect(title, &QLineEdit::textChanged, this, [this, uid](const QString& text) {
        for (TemplateSection& s : m_library.template_.sections) {
            if (s.uid == uid)
                s.title = text;
        }
        rebuildTitleFields();
    });
    auto* kind = new QComboBox;
    kind->setAccessibleName(QStringLiteral("Section kind"));
    kind->addItem(QStringLiteral("Fields"), QStringLiteral("fields"));
    kind->addItem(QStringLiteral("Table (rows)"), QStringLiteral("table"));
    kind->setCurrentIndex(table ? 1 : 0);
    connect(kind, &QComboBox::currentIndexChanged, this, [this, kind, index](int) {
        // The choice is read now, while the combo box exists, and applied after its signal is
        // done, since the rebuild replaces the box.
        const QString chosen = kind->currentData().toString();
        QTimer::singleShot(0, this, [this, index, chosen] { setSectionKind(index, chosen); });
    });

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(title, 1);
    header->addWidget(kind);
    // The arrows are disabled at the ends: with three sections, the first can't go up and the
    // last, index 2, can't go down because 2 < 3 - 1 is false.
    header->addWidget(iconButton(QStringLiteral("↑"), QStringLiteral("Move section up"), index > 0,
                                 [this, index] { moveSection(index, -1); }, this));
    header->addWidget(iconButton(QStringLiteral("↓"), QStringLiteral("Move section down"), index < count - 1,
                                 [this, index] { moveSection(index, 1); }, this));
    QToolButton* remove = iconButton(QString(), QStringLiteral("Remove section"), true,
                                     [this, index] { removeSection(index); }, this);
    remove->setIcon(lineIcon(QStringLiteral("bin"), Theme::red));
    header->addWidget(remove);

    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    layout->addLayout(header);
    for (int f = 0; f < section.fields.size(); ++f)
        layout->addWidget(fieldLine(index, f));
    // The fields of a table section are its columns, so only the wording differs; both kinds are
    // stored in the same list.
    auto* add = new QPushButton(lineIcon(QStringLiteral("add"), Theme::text, 14),
                                table ? QStringLiteral("Add column") : QStringLiteral("Add field"));
    add->setAccessibleName(add->text());
    // This rebuild runs inside the click. The button outlives it because rebuildSections() deletes
    // old widgets later, not at once.
    connect(add, &QPushButton::clicked, this, [this, index] { addField(index); });
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(24, 0, 0, 0);
    addRow->addWidget(add);
    addRow->addStretch(1);
    layout->addLayout(addRow);
    return box;
}

// Builds the row for one field: its name, its type, an extra editor for numbers and choice lists,
// then the move and remove buttons. Text edits of the name and unit find the field by uid; the
// other controls use its position.
QWidget* LibraryDialog::fieldLine(int sectionIndex, int fieldIndex)
{
    const TemplateSection& section = m_library.template_.sections.at(sectionIndex);
    const TemplateField& field = section.fields.at(fieldIndex);
    const int count = int(section.fields.size());
    const QString uid = field.uid;
    auto* line = new QWidget;
    line->setProperty("fieldUid", uid);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(24, 0, 0, 0);
    layout->setSpacing(6);

    const QString caption = section.kind == QLatin1String("table") ? QStringLiteral("Column name")
                                                                   : QStringLiteral("Field name");
    auto* label = new QLineEdit(field.label);
    label->setPlaceholderText(caption);
    label->setAccessibleName(caption);
    // Searches the sections for the field's uid and applies the change to it. If the field has
    // been removed, nothing matches and nothing happens. The helper is copied into the handlers,
    // so it doesn't depend on this call's locals.
    const auto edit = [this, uid](const std::function<void(TemplateField&)>& change) {
        for (TemplateSection& s : m_library.template_.sections) {
            for (TemplateField& f : s.fields) {
                if (f.uid == uid)
                    change(f);
            }
        }
    };
    connect(label, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
        edit([&text](TemplateField& f) { f.label = text; });
        // The title checkboxes are rebuilt from the renamed field, but the field rows stay, so the
        // editor keeps its focus.
        rebuildTitleFields();
    });
    layout->addWidget(label, 1);

    QComboBox* type = typeBox(field.type);
    type->setAccessibleName(QStringLiteral("Field type"));
    connect(type, &QComboBox::currentIndexChanged, this, [this, type, sectionIndex, fieldIndex](int) {
        const QString chosen = type->currentData().toString();
        // Deferred because a new type rebuilds the rows, this combo box included: a number gains a
        // unit editor and a select gains a list of choices.
        QTimer::singleShot(0, this, [this, sectionIndex, fieldIndex, chosen] { setFieldType(sectionIndex, fieldIndex, chosen); });
    });
    layout->addWidget(type);

    // Changing the type doesn't clear the unit, so going from number to another type and back
    // shows the same unit again.
    if (field.type == QLatin1String("number")) {
        auto* unit = new QLineEdit(field.unit.value_or(QString()));
        unit->setPlaceholderText(QStringLiteral("Unit"));
        unit->setAccessibleName(QStringLiteral("Unit"));
        unit->setFixedWidth(80);
        connect(unit, &QLineEdit::textChanged, this,
                [edit](const QString& text) { edit([&text](TemplateField& f) { f.unit = text; }); });
        layout->addWidget(unit);
    }
    if (field.type == QLatin1String("select")) {
        // The text as typed wins over the parsed options, so a rebuild caused by another control
        // doesn't rewrite it, for example by removing a comma just typed. Without typed text, the
        // stored options are joined: Red and Blue show as "Red, Blue".
        auto* choices = new QLineEdit(m_choicesText.value(uid, field.options.join(QStringLiteral(", "))));
        choices->setPlaceholderText(QStringLiteral("Choices, comma-separated"));
        choices->setAccessibleName(QStringLiteral("Choices"));
        connect(choices, &QLineEdit::textChanged, this, [this, sectionIndex, fieldIndex](const QString& text) {
            setChoicesText(sectionIndex, fieldIndex, text);
        });
        layout->addWidget(choices, 1);
    }
    layout->addWidget(iconButton(QStringLiteral("↑"), QStringLiteral("Move field up"), fieldIndex > 0,
                                 [this, sectionIndex, fieldIndex] { moveField(sectionIndex, fieldIndex, -1); }, this));
    // The limits apply within the section: the last field can't move down into the next one.
    layout->addWidget(iconButton(QStringLiteral("↓"), QStringLiteral("Move field down"), fieldIndex < count - 1,
                                 [this, sectionIndex, fieldIndex] { moveField(sectionIndex, fieldIndex, 1); }, this));
    layout->addWidget(iconButton(QStringLiteral("✕"), QStringLiteral("Remove field"), true,
                                 [this, sectionIndex, fieldIndex] { removeField(sectionIndex, fieldIndex); }, this));
    return line;
}

void LibraryDialog::addSection()
{
    TemplateSection section;
    // The uid is set here because the text editors use it to find their section again; two
    // sections sharing one would both take the same typed title.
    section.uid = localUid();
    section.title = QStringLiteral("New section");
    m_library.template_.sections.append(section);
    rebuildSections();
}

void LibraryDialog::removeSection(int section)
{
    // The move and remove buttons call in after a delay, so a position may be out of date by then;
    // one outside the list is ignored.
    if (section < 0 || section >= m_library.template_.sections.size())
        return;
    m_library.template_.sections.removeAt(section);
    rebuildSections();
}

// Shifts a section by the given number of places, -1 for up and 1 for down. With three sections,
// moving index 2 by 1 gives 3, which is outside the list, so nothing changes.
void LibraryDialog::moveSection(int section, int by)
{
    QList<TemplateSection>& sections = m_library.template_.sections;
    const int to = section + by;
    if (section < 0 || section >= sections.size() || to < 0 || to >= sections.size())
        return;
    sections.move(section, to);
    rebuildSections();
}

void LibraryDialog::setSectionKind(int section, const QString& kind)
{
    // The bounds are tested first, because the last condition indexes into the list. Choosing the
    // kind already set is ignored and saves a rebuild.
    if (section < 0 || section >= m_library.template_.sections.size()
        || m_library.template_.sections[section].kind == kind)
        return;
    // The fields are left alone, so switching to a table turns them into columns and switching
    // back restores them as fields.
    m_library.template_.sections[section].kind = kind;
    rebuildSections();
}

void LibraryDialog::addField(int section)
{
    if (section < 0 || section >= m_library.template_.sections.size())
        return;
    // The new field starts with the defaults of TemplateField and goes to the end. Its uid must be
    // set before the rebuild, since the row's editors capture it.
    TemplateField field;
    field.uid = localUid();
    m_library.template_.sections[section].fields.append(field);
    rebuildSections();
}

void LibraryDialog::removeField(int section, int field)
{
    if (section < 0 || section >= m_library.template_.sections.size())
        return;
    // The section is checked before this reference is taken, as indexing outside a QList isn't
    // allowed; the field position can then be checked against the right list.
    QList<TemplateField>& fields = m_library.template_.sections[section].fields;
    if (field < 0 || field >= fields.size())
        return;
    fields.removeAt(field);
    rebuildSections();
}

// Reorders a field within its own section. Moving field 1 by -1 puts it at 0 and pushes the former
// first field to 1; a target outside the section is refused.
void LibraryDialog::moveField(int section, int field, int by)
{
    if (section < 0 || section >= m_library.template_.sections.size())
        return;
    QList<TemplateField>& fields = m_library.template_.sections[section].fields;
    const int to = field + by;
    if (field < 0 || field >= fields.size() || to < 0 || to >= fields.size())
        return;
    fields.move(field, to);
    rebuildSections();
}

void LibraryDialog::setFieldType(int section, int field, const QString& type)
{
    if (section < 0 || section >= m_library.template_.sections.size())
        return;
    QList<TemplateField>& fields = m_library.template_.sections[section].fields;
    if (field < 0 || field >= fields.size() || fields[field].type == type)
        return;
    // Only the type changes. Options and unit stay in the field even when the new type shows no
    // editor for them.
    fields[field].type = type;
    rebuildSections();
}

// Keeps both forms of the choices: the raw text by uid, for showing again after a rebuild, and the
// parsed list, which is what the template holds. There is no rebuild here, since it would replace
// the editor being typed in.
void LibraryDialog::setChoicesText(int section, int field, const QString& text)
{
    if (section < 0 || section >= m_library.template_.sections.size())
        return;
    QList<TemplateField>& fields = m_library.template_.sections[section].fields;
    if (field < 0 || field >= fields.size())
        return;
    m_choicesText.insert(fields[field].uid, text);
    fields[field].options = parseChoices(text);
}

// Adds or removes a field from those that make up the automatic title. The order of the list is
// the order of ticking: with a and b chosen, unticking a and ticking it again gives b, a.
void LibraryDialog::setTitleField(const QString& ref, bool on)
{
    QStringList& refs = m_library.template_.title_fields;
    // A request that matches the current state is ignored, so a field is never added twice.
    if (on == refs.contains(ref))
        return;
    if (on)
        refs.append(ref);
    else
        refs.removeAll(ref);
    // The checkboxes are read again from the template, so what they show follows the list just
    // changed.
    rebuildTitleFields();
}

// Sends the edited library and closes the dialog on success. On failure the dialog stays open with
// the edits and the error, and can be saved again.
QCoro::Task<> LibraryDialog::save()
{
    if (m_saving || m_library.name.trimmed().isEmpty())
        co_return;
    // The dialog may be closed and deleted while the request runs. This pointer then turns null,
    // and the code after the wait leaves without touching any member.
    QPointer<LibraryDialog> self(this);
    // Set before the wait, so a second click or call returns at once, and the Save button is
    // disabled for as long as the request runs.
    m_saving = true;
    updateSave();
    m_error->clear();
    const LibraryServices services = m_services;
    // Decided before the request from the id it starts with; a new library has its page opened
    // afterwards, an edited one doesn't.
    const bool isNew = m_library.id == 0;
    const Result<Library> saved = co_await saveLibrary(services, m_library);
    if (!self)
        co_return;
    m_saving = false;
    updateSave();
    if (!saved) {
        m_error->setError(saved.error().message);
        emit saveFinished(false);
        co_return;
    }
    // The id comes from the server's answer, because m_library still holds 0 for a new library.
    if (isNew && services.navigation)
        services.navigation->push(Route::library(saved.value().id));
    emit saveFinished(true);
    // Comes last because it closes the dialog, which is also deleted on closing when its opener
    // asked for that. Listeners of saveFinished have been told by then.
    accept();
}
