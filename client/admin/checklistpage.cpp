/*
 * Shows the checklist held in the shared state and sends edits and moves to the store functions.
 * Data runs one way: a button starts save() or move(), the stored answer changes the state, and
 * the state's signal makes rebuild() replace the sections; neither coroutine touches the lines
 * itself. Both coroutines can outlast the page, so they check a guarded pointer after waiting
 * before they use a member. Failures go to the error bar, and a failed save also leaves the dialog
 * open.
 */
#include "admin/checklistpage.h"

#include "admin/checklistitemdialog.h"
#include "admin/checklistrules.h"
#include "admin/checkliststore.h"
#include "core/navigation.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/icons.h"
#include "core/widgets/section.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Dynamic property holding the item's id. It is set on the line, where itemLine() looks for it,
// and on the line's buttons, where rebuild() reads it from the focused one.
const char* const kItemId = "checklistItemId";

// `role` becomes the object name, by which rebuild() finds the same button again on a newly made
// line.
QToolButton* iconButton(const QIcon& icon, const QString& tip, const QString& role, qint64 id, const QString& itemName)
{
    auto* button = new QToolButton;
    button->setObjectName(role);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // Many lines carry the same three buttons; the description says whose they are.
    button->setAccessibleDescription(itemName);
    button->setProperty("iconOnly", true);
    button->setProperty(kItemId, id);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Names and labels are typed by users and the result is shown as rich text, so both are escaped:
// "Belts & hoses" becomes "Belts &amp; hoses". The wording has to match checklistLineText(), which
// gives the same line to screen readers.
QString lineHtml(const ChecklistItem& item)
{
    QString html = item.name.toHtmlEscaped();
    if (const auto label = shownMeasureLabel(item))
        html += QStringLiteral("<span style=\"color:%1\"> · measures %2</span>")
                    .arg(Theme::css(Theme::textDim), label->toHtmlEscaped());
    if (!item.active)
        html += QStringLiteral(" (hidden)");
    return html;
}

} // namespace

ChecklistPage::ChecklistPage(AdminServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::checklist), parent)
    , m_services(services)
{
    setSubtitle(QStringLiteral("What every multi-point inspection starts with. Changes apply to new inspections."));
    m_add = new QPushButton(lineIcon(QStringLiteral("add"), Qt::white), QStringLiteral("Add Item"));
    m_add->setAccessibleName(QStringLiteral("Add Item"));
    m_add->setProperty("variant", "primary");
    addHeaderAction(m_add);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::sectionGap);
    m_error = new ErrorBar;
    m_error->setDismissible(true);
    layout->addWidget(m_error);
    m_sectionsLayout = new QVBoxLayout;
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(Theme::sectionGap);
    layout->addLayout(m_sectionsLayout);
    auto* empty = new EmptyState(QStringLiteral("No checklist items yet"),
                                 QStringLiteral("New inspections start from the items added here."));
    empty->setIcon(lineIcon(Screens::checklist, Theme::textDim, 48));
    m_empty = empty;
    layout->addWidget(m_empty);
    layout->addStretch(1);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(body);

    // The new item is worked out at the click, so its category and sort_order follow the list as
    // it is then.
    connect(m_add, &QPushButton::clicked, this,
            [this] { openItem(newChecklistItem(m_services.state.state().inspectionItems)); });
    // The signal carries a set of changed fields; changes that leave the checklist alone must not
    // cost a rebuild.
    connect(&m_services.state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & StateField::InspectionItems)
            rebuild();
    });
    // The signal reports later changes only, so the first filling is done here.
    rebuild();
}

// Searches the sections now on the page, so a pointer it returned before is dangling after the
// next rebuild().
QWidget* ChecklistPage::itemLine(qint64 id) const
{
    for (Section* section : m_sections) {
        for (QWidget* line : section->findChildren<QWidget*>(QStringLiteral("checklistLine"))) {
            if (line->property(kItemId).toLongLong() == id)
                return line;
        }
    }
    return nullptr;
}

void ChecklistPage::rebuild()
{
    // A move rebuilds the lines under the button just pressed; the focus follows the item.
    qint64 focusId = 0;
    QString focusRole;
    // Noted before the sections are deleted, since the focused button goes with them. Focus
    // outside this page, or on a widget without an item id such as "Add Item", is left alone.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)
                                                         && focused->property(kItemId).isValid()) {
        focusId = focused->property(kItemId).toLongLong();
        focusRole = focused->objectName();
    }

    // Deleting a section also takes it out of the layout and destroys its lines and buttons.
    for (Section* section : std::as_const(m_sections))
        delete section;
    m_sections.clear();

    const RecordList<ChecklistItem>& items = m_services.state.state().inspectionItems;
    for (const QString& category : checklistCategories(items)) {
        auto* section = new Section(category);
        section->setAccessibleName(category);
        const QList<ChecklistItem> inCategory = checklistCategoryItems(items, category);
        // A category with a single item passes true for both ends, which disables both move
        // buttons.
        for (qsizetype i = 0; i < inCategory.size(); ++i)
            section->addBodyWidget(makeLine(inCategory.at(i), i == 0, i == inCategory.size() - 1));
        m_sectionsLayout->addWidget(section);
        m_sections.append(section);
    }
    m_empty->setVisible(items.isEmpty());

    if (focusId != 0) {
        if (QWidget* line = itemLine(focusId)) {
            // An item that has just reached the top has its "Move up" disabled, and a disabled
            // button can't take the focus. "Edit" is enabled on every line, so it takes over and
            // keyboard users keep their place.
            auto* button = line->findChild<QToolButton*>(focusRole);
            if (!button || !button->isEnabled())
                button = line->findChild<QToolButton*>(QStringLiteral("edit"));
            button->setFocus();
        }
    }
}

// `first` and `last` tell where the item stands in its category and only decide which move buttons
// are enabled.
QWidget* ChecklistPage::makeLine(const ChecklistItem& item, bool first, bool last)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("checklistLine"));
    line->setProperty(kItemId, item.id);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* text = new QLabel(lineHtml(item));
    text->setObjectName(QStringLiteral("checklistLineText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    // The label's own text is markup, so assistive tools get the plain version.
    text->setAccessibleName(checklistLineText(item));
    layout->addWidget(text, 1);

    auto* up = iconButton(chevronIcon(-1), QStringLiteral("Move up"), QStringLiteral("moveUp"), item.id, item.name);
    up->setEnabled(!first);
    auto* down =
        iconButton(chevronIcon(1), QStringLiteral("Move down"), QStringLiteral("moveDown"), item.id, item.name);
    down->setEnabled(!last);
    auto* edit = iconButton(lineIcon(QStringLiteral("pencil"), Theme::textDim), QStringLiteral("Edit"),
                            QStringLiteral("edit"), item.id, item.name);
    layout->addWidget(up);
    layout->addWidget(down);
    layout->addWidget(edit);

    // Fades the whole line, buttons included, but they still work: a hidden item can be moved and
    // edited.
    if (!item.active) {
        auto* dim = new QGraphicsOpacityEffect(line);
        dim->setOpacity(0.5);
        line->setGraphicsEffect(dim);
    }

    // Moves capture just the id, so the move is planned from the state at the time of the click.
    // "Edit" captures a copy of the item, which stays current because the line is made anew
    // whenever the checklist changes.
    const qint64 id = item.id;
    connect(up, &QToolButton::clicked, this, [this, id] { move(id, -1); });
    connect(down, &QToolButton::clicked, this, [this, id] { move(id, 1); });
    connect(edit, &QToolButton::clicked, this, [this, item] { openItem(item); });
    return line;
}

void ChecklistPage::openItem(const ChecklistItem& item)
{
    // One dialog at a time: save() reports to m_dialog, so a second one would take the first one's
    // place there.
    if (m_dialog)
        return;
    m_dialog = new ChecklistItemDialog(item, checklistCategories(m_services.state.state().inspectionItems), this);
    // Deleting the dialog on close resets the QPointer, which is what lets openItem() open the
    // next one.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &ChecklistItemDialog::saveRequested, this, [this](const ChecklistItem& edited) { save(edited); });
    m_dialog->open();
}

// Takes the item by value: the dialog's signal passes a reference into the dialog, which may be
// gone before the coroutine ends.
QCoro::Task<> ChecklistPage::save(ChecklistItem item)
{
    QPointer<ChecklistPage> self(this);
    m_error->clear();
    const Result<ChecklistItem> stored = co_await storeChecklistItem(m_services, std::move(item));
    if (!self)
        co_return;
    if (!stored.ok())
        m_error->setError(stored.error().message);
    // The dialog may have been cancelled and deleted while the call was out; the outcome then
    // shows only in the error bar and the list.
    if (m_dialog)
        m_dialog->saveFinished(stored.ok());
    emit saveFinished();
}

// A move with no neighbour that way counts as a success and still emits moveFinished(); a call
// dropped because another is out emits nothing.
QCoro::Task<> ChecklistPage::move(qint64 id, int direction)
{
    // A second move while one is out would plan from values about to change.
    if (m_moving)
        co_return;
    m_moving = true;
    QPointer<ChecklistPage> self(this);
    m_error->clear();
    const Result<void> moved = co_await moveChecklistItem(m_services, id, direction);
    // The page may have been destroyed during the wait, so even m_moving must not be touched
    // before this test.
    if (!self)
        co_return;
    m_moving = false;
    if (!moved.ok())
        m_error->setError(moved.error().message);
    emit moveFinished();
}
