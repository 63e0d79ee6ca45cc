/*
 * Shows the inspection held by a work order's draft and turns user input into changes to that
 * draft. Most handlers pass a small function to edit(), which applies it to a copy of the
 * inspection and hands the copy back to the draft; the draft's changed signal runs refresh(),
 * which writes the current state into the widgets. Result rows are kept by result key and reused
 * between refreshes, so a row and its input fields survive ordinary edits. Beside the draft,
 * m_baseline holds the inspection as it was when the draft was last seen clean, and rows are told
 * their saved result from it.
 */
#include "workorders/inspectionsheet.h"

#include "core/statestore.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/inforow.h"
#include "records/display.h"
#include "records/format.h"
#include "records/labels.h"
#include "workorders/attachments.h"
#include "workorders/editordraft.h"
#include "workorders/editorsheetcells.h"
#include "workorders/inspectionrecommendations.h"
#include "workorders/inspectionrow.h"
#include "workorders/inspectionrules.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {

// Used both for each table row and for the table's total height, so the two must stay the same or
// rows would be cut off or leave a gap.
constexpr int kRecommendationRowHeight = 24;

// The order is a contract: the count labels are created in it, countLabel() looks up positions in
// it, and refresh() fills in its numbers by the same positions.
const QStringList kCounted{QStringLiteral("green"), QStringLiteral("yellow"), QStringLiteral("red")};

// The alpha runs from 0 to 255: "#2E7D4F" with 0x33 becomes rgba(46, 125, 79, 51), about one fifth
// opaque.
QString colourAt(const QString& hex, int alpha)
{
    const QColor c(hex);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The work-order sheet's look, plus the inspection's own parts.
QString inspectionStyleSheet()
{
    // The shared rules are scoped to the work-order sheet's object name; without the replacement
    // none of those selectors would match here.
    QString css = sheetStyleSheet().replace(QLatin1String("#workOrderSheet"), QLatin1String("#inspectionSheet"));
    css += QStringLiteral(R"(
#inspectionSheet #inspectionRow { border-bottom: 1px solid #d5d9e0; }
#inspectionSheet #categoryBar { background: #e4e8ef; color: #1a1d22; font-weight: 700; padding: 3px 8px; }
#inspectionSheet #resultName { font-weight: 600; }
#inspectionSheet #conditionButton { border: 1px solid transparent; border-radius: 3px; padding: 1px 3px;
    background: transparent; color: #1a1d22; font-size: 11px; }
#inspectionSheet #conditionButton:hover { border-color: #d5d9e0; }
#inspectionSheet #conditionButton:disabled { color: #6b7380; }
#inspectionSheet #decisionButton { border: 1px solid #c4c9d2; padding: 2px 8px; background: white; color: #1a1d22;
    font-size: 11px; }
#inspectionSheet #decisionButton:disabled { color: #8a8f98; }
#inspectionSheet #photoButton { border: 1px solid #d5d9e0; border-radius: 3px; padding: 1px 4px; color: #1a1d22; }
#inspectionSheet #removeItem { color: #D9534F; font-weight: 700; }
#inspectionSheet #recommendCaption { color: #5b6370; font-size: 9px; font-weight: 700; }
#inspectionSheet #decidedLine { color: #6b7380; font-size: 11px; }
#inspectionSheet #uploadError { color: #B03A36; }
#inspectionSheet #emptyNote { font-size: 13px; }
#inspectionSheet #checklistNote { color: #8a8f98; }
#inspectionSheet #countValue { font-weight: 700; }
#inspectionSheet #legend { color: #4a515c; font-size: 11px; }
#inspectionSheet #totals { color: white; }
#inspectionSheet #nothingRecommended { color: #6b7380; padding: 6px 2px; }
#inspectionSheet QCheckBox { color: #111418; }
#inspectionSheet QTableView { background: white; border: none; color: #1a1d22; }
#inspectionSheet QPushButton#removeInspection { color: #B03A36; }
#inspectionSheet QPushButton#startInspection { background: #2A4A80; border: 1px solid #2A4A80; color: white;
    font-weight: 600; padding: 6px 16px; border-radius: 4px; }
#inspectionSheet QPushButton#startInspection:disabled { background: rgba(42, 74, 128, 128);
    border-color: transparent; color: rgba(255, 255, 255, 128); }
)");
    // These rules match on the button's condition property as well as its object name, so one kind
    // of button can have a different checked colour for each condition.
    for (const QString& condition : conditionOrder()) {
        const QString hex = conditionColor(condition);
        css += QStringLiteral("#inspectionSheet #conditionButton[condition=\"%1\"]:checked { border-color: %2; "
                              "background: %3; font-weight: 700; }\n")
                   .arg(condition, hex, colourAt(hex, 0x33));
    }
    for (const QString& decision : decisions()) {
        const QString hex = decisionColor(decision);
        css += QStringLiteral("#inspectionSheet #decisionButton[decision=\"%1\"]:checked { border-color: %2; "
                              "background: %2; color: white; font-weight: 700; }\n")
                   .arg(decision, hex);
    }
    return css;
}

QLabel* dot(const QString& condition)
{
    auto* label = new QLabel;
    label->setPixmap(conditionDot(condition).pixmap(10, 10));
    return label;
}

QStringList photoChoice(QWidget* parent)
{
    // The filter follows the image formats that Qt can read on this PC. HEIC and HEIF are offered
    // even when Qt cannot read them, and duplicates are dropped because an installed plugin may
    // already list them. Cancelling the dialog gives an empty list, which addPhotos() takes as
    // nothing to do.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    patterns << QStringLiteral("*.heic") << QStringLiteral("*.heif");
    patterns.removeDuplicates();
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Add photos of this finding"), QString(),
                                         QStringLiteral("Images (%1)").arg(patterns.join(u' ')));
}

} // namespace

// The store and the draft are held by reference and must outlive the sheet. The attachments may be
// null, and then no photo is loaded or uploaded. The file dialog is reached through m_chooser, so
// another function can take its place.
InspectionSheet::InspectionSheet(StateStore& store, EditorDraft& draft, WorkOrderAttachments* attachments,
                                 QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_draft(draft)
    , m_attachments(attachments)
    , m_chooser(photoChoice)
{
    auto* layout = sheetPage(this, QStringLiteral("inspectionSheet"), inspectionStyleSheet());
    m_header = new SheetHeader(QStringLiteral("Multi-Point Inspection"));
    layout->addWidget(m_header);
    m_pages = new QStackedWidget;
    // The order of these two calls matters: refresh() shows page 0 when there is no inspection and
    // page 1 when there is one.
    m_pages->addWidget(emptyPage());
    m_pages->addWidget(inspectionPage());
    layout->addWidget(m_pages);

    // Connected only after both pages are built, because refresh() writes to widgets that the page
    // functions create.
    connect(&m_draft, &EditorDraft::changed, this, &InspectionSheet::refresh);
    // The checklist is not among what the draft follows.
    connect(&m_store, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & StateField::InspectionItems)
            refresh();
    });
    if (m_attachments)
        connect(m_attachments, &WorkOrderAttachments::changed, this, [this] {
            // The rows come first, so that refreshPhotos() works on the rows now shown;
            // refreshRows() by itself reloads photos only when it has made a new row.
            refresh();
            refreshPhotos();
        });
    refresh();
}

QWidget* InspectionSheet::emptyPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(10);
    auto* note = new QLabel(QStringLiteral("No inspection on this work order yet."));
    note->setObjectName(QStringLiteral("emptyNote"));
    layout->addWidget(note, 0, Qt::AlignHCenter);
    m_checklistNote = new QLabel(QStringLiteral("The checklist hasn't downloaded yet — connect and sync once."));
    m_checklistNote->setObjectName(QStringLiteral("checklistNote"));
    layout->addWidget(m_checklistNote, 0, Qt::AlignHCenter);
    m_start = new QPushButton(QStringLiteral("Start Inspection"));
    m_start->setProperty("variant", QStringLiteral("primary"));
    m_start->setAccessibleName(QStringLiteral("Start Inspection"));
    m_start->setObjectName(QStringLiteral("startInspection"));
    connect(m_start, &QPushButton::clicked, this, &InspectionSheet::start);
    layout->addWidget(m_start, 0, Qt::AlignHCenter);
    return page;
}

QWidget* InspectionSheet::inspectionPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // Inspected by, Status, Results.
    m_technician = new QComboBox;
    m_technician->setAccessibleName(QStringLiteral("Inspected by"));
    // QComboBox emits activated for a choice by the user, not for a change made in code, so
    // refilling the list from the draft does not come back as an edit. An entry without a valid id
    // stands for no technician.
    connect(m_technician, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_technician->itemData(index);
        edit([&id](Inspection& i) {
            i.technician_id = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        });
    });
    m_complete = new QCheckBox(QStringLiteral("Inspection complete"));
    m_complete->setAccessibleName(QStringLiteral("Inspection complete"));
    // As with the technician, clicked is not emitted by setChecked(), so showing the draft's
    // status does not write it again.
    connect(m_complete, &QCheckBox::clicked, this, [this](bool checked) {
        edit([checked](Inspection& i) {
            i.status = checked ? QStringLiteral("completed") : QStringLiteral("in_progress");
        });
    });
    auto* counts = new QWidget;
    auto* countsRow = new QHBoxLayout(counts);
    countsRow->setContentsMargins(0, 0, 0, 0);
    countsRow->setSpacing(4);
    for (const QString& condition : kCounted) {
        auto* count = new ValueLabel(conditionLabel(condition));
        count->setObjectName(QStringLiteral("countValue"));
        countsRow->addWidget(dot(condition));
        countsRow->addWidget(count);
        countsRow->addSpacing(8);
        m_counts << count;
    }
    countsRow->addStretch(1);
    counts->setMinimumHeight(22);
    auto* cells = new QHBoxLayout;
    cells->setSpacing(0);
    cells->addWidget(sheetCell(QStringLiteral("Inspected by"), m_technician), 1);
    cells->addWidget(sheetCell(QStringLiteral("Status"), m_complete), 1);
    cells->addWidget(sheetCell(QStringLiteral("Results"), counts), 1);
    layout->addLayout(cells);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(4);
    // The legend covers whatever conditionOrder() returns, while the counts above are limited to
    // the conditions in kCounted.
    for (const QString& condition : conditionOrder()) {
        legend->addWidget(dot(condition));
        auto* label = new QLabel(conditionLabel(condition));
        label->setObjectName(QStringLiteral("legend"));
        legend->addWidget(label);
        legend->addSpacing(10);
    }
    legend->addStretch(1);
    layout->addLayout(legend);

    // The rows have a container of their own so that refreshRows() can hide and lay out this part
    // without hiding the rest of the page.
    auto* groups = new QWidget;
    m_groups = new QVBoxLayout(groups);
    m_groups->setContentsMargins(0, 0, 0, 0);
    m_groups->setSpacing(0);
    layout->addWidget(groups);

    m_addItem = new QPushButton(QStringLiteral("+ Add item to this inspection"));
    m_addItem->setProperty("link", true);
    m_addItem->setAccessibleName(QStringLiteral("Add item to this inspection"));
    m_addItem->setCursor(Qt::PointingHandCursor);
    connect(m_addItem, &QPushButton::clicked, this, &InspectionSheet::addItem);
    layout->addWidget(m_addItem, 0, Qt::AlignLeft);

    QWidget* bar = sheetBar(QStringLiteral("Recommendations"));
    m_totals = new ValueLabel(QStringLiteral("Recommendation totals"));
    m_totals->setObjectName(QStringLiteral("totals"));
    bar->layout()->addWidget(m_totals);
    layout->addWidget(bar);
    m_nothing = new QLabel(QStringLiteral("Nothing recommended yet. Items marked Soon or Now show up here."));
    m_nothing->setObjectName(QStringLiteral("nothingRecommended"));
    layout->addWidget(m_nothing);
    m_recommendationsModel = new InspectionRecommendationsModel(this);
    m_recommendations = new QTableView;
    m_recommendations->setModel(m_recommendationsModel);
    m_recommendations->setAccessibleName(QStringLiteral("Recommendations"));
    m_recommendations->horizontalHeader()->hide();
    m_recommendations->verticalHeader()->hide();
    m_recommendations->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_recommendations->verticalHeader()->setDefaultSectionSize(kRecommendationRowHeight);
    m_recommendations->horizontalHeader()->setSectionResizeMode(InspectionRecommendationsModel::Item, QHeaderView::Stretch);
    m_recommendations->horizontalHeader()->setSectionResizeMode(InspectionRecommendationsModel::Estimate, QHeaderView::Fixed);
    m_recommendations->horizontalHeader()->setSectionResizeMode(InspectionRecommendationsModel::Decision, QHeaderView::Fixed);
    m_recommendations->setColumnWidth(InspectionRecommendationsModel::Estimate, 100);
    m_recommendations->setColumnWidth(InspectionRecommendationsModel::Decision, 100);
    m_recommendations->setShowGrid(false);
    m_recommendations->setSelectionMode(QAbstractItemView::NoSelection);
    m_recommendations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_recommendations->setFocusPolicy(Qt::NoFocus);
    m_recommendations->setFrameShape(QFrame::NoFrame);
    // The table is made exactly as tall as its rows in refreshRecommendations(), so it grows with
    // the page and does not scroll by itself.
    m_recommendations->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_recommendations->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_recommendations->setIconSize(QSize(10, 10));
    layout->addWidget(m_recommendations);

    m_notes = new QPlainTextEdit;
    m_notes->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels: a line spacing of 16 gives a height of 50.
    m_notes->setFixedHeight(2 * m_notes->fontMetrics().lineSpacing() + 18);
    // Unlike the signals used above, textChanged is also emitted when code sets the text, which is
    // why refresh() blocks signals around setPlainText().
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        // The saved notes decide how an emptied field is stored. If they were unset, typing a word
        // and deleting it stores unset again rather than an empty string, so the notes are back to
        // their saved value.
        const std::optional<QString> before = m_baseline ? m_baseline->notes : std::nullopt;
        const std::optional<QString> typed = enteredText(m_notes->toPlainText(), before);
        edit([&typed](Inspection& i) { i.notes = typed; });
    });
    layout->addWidget(sheetCell(QStringLiteral("Inspection notes"), m_notes));

    m_remove = new QPushButton(QStringLiteral("Remove inspection from this work order"));
    m_remove->setObjectName(QStringLiteral("removeInspection"));
    m_remove->setProperty("link", true);
    m_remove->setAccessibleName(QStringLiteral("Remove inspection from this work order"));
    m_remove->setCursor(Qt::PointingHandCursor);
    connect(m_remove, &QPushButton::clicked, this, &InspectionSheet::askToRemove);
    layout->addWidget(m_remove, 0, Qt::AlignRight);
    return page;
}

QString InspectionSheet::formNumber() const
{
    // isHidden() tells whether the label itself was hidden, as refreshHeader() does without an
    // inspection. isVisible() would also be false whenever the sheet is not on screen.
    return m_header->number()->isHidden() ? QString() : m_header->number()->text();
}

ValueLabel* InspectionSheet::countLabel(const QString& condition) const
{
    // A condition that is not counted has index -1, for which value() returns a null pointer.
    return m_counts.value(kCounted.indexOf(condition));
}

QStringList InspectionSheet::groupTitles() const
{
    // Read from the structure last built by refreshRows(), so the titles are those of the rows on
    // the sheet and not a fresh grouping of the draft.
    QStringList titles;
    for (const auto& [category, keys] : m_structure)
        titles << category;
    return titles;
}

void InspectionSheet::start()
{
    const AppState& s = m_store.state();
    // An existing inspection is never replaced by a new one, and an empty checklist starts
    // nothing. The rights are checked here too, not only through the button's enabled state.
    if (m_draft.inspection() || !m_draft.rights().edit || s.inspectionItems.isEmpty())
        return;
    // This goes to the draft directly because edit() does nothing while there is no inspection.
    m_draft.setInspection(newInspection(s.inspectionItems.toList(), presetTechnician(m_draft.order(), s)));
}

void InspectionSheet::addItem()
{
    if (!m_draft.rights().edit)
        return;
    edit([](Inspection& i) { i = withCustomItem(i); });
}

void InspectionSheet::askToRemove()
{
    // The same conditions as those that show the button in refresh(); keep the two in step.
    if (!m_draft.inspection() || !m_draft.rights().edit || !canDecide(m_store.state()))
        return;
    ConfirmDialog::Options options;
    options.title = QStringLiteral("Remove the whole inspection?");
    options.message = QStringLiteral("Clears every item. Save the work order to make it permanent.");
    options.confirmLabel = QStringLiteral("Remove");
    options.danger = true;
    if (!ConfirmDialog::ask(this, options))
        return;
    // The change is applied to the draft's inspection as it is after the dialog closes, not to a
    // copy taken before the question was asked.
    edit([](Inspection& i) { i = cleared(i); });
}

void InspectionSheet::addPhotos(const QString& resultKey)
{
    // One upload at a time for each result; different results can upload side by side.
    if (!m_attachments || m_uploading.contains(resultKey) || !m_chooser)
        return;
    const QStringList paths = m_chooser(this);
    if (paths.isEmpty())
        return;
    // Recorded by key before the upload starts, so that makeRow() can show the busy state on a row
    // created while it is still running.
    m_uploading.insert(resultKey);
    if (InspectionRow* row = m_rows.value(resultKey)) {
        // The message from an earlier failed try is cleared before the new one starts.
        row->setUploadError({});
        row->setUploading(true);
    }
    // With the sheet as context object, the callback is not run if the sheet is destroyed before
    // the upload ends. The key is captured by value because it is needed long after this call has
    // returned.
    QCoro::connect(m_attachments->uploadPhotos(paths, resultKey), this, [this, resultKey](const Result<void>& result) {
        m_uploading.remove(resultKey);
        // The row may have been rebuilt meanwhile: it is looked up by its key.
        if (InspectionRow* row = m_rows.value(resultKey)) {
            row->setUploading(false);
            row->setUploadError(result.ok() ? QString() : result.error().message);
        }
    });
}

// The common path for changes to an existing inspection. The change works on a copy and the draft
// receives the whole inspection in one call, so a change that touches several fields never shows
// half done. Without an inspection the change is not run.
void InspectionSheet::edit(const std::function<void(Inspection&)>& change)
{
    if (!m_draft.inspection())
        return;
    Inspection next = *m_draft.inspection();
    change(next);
    m_draft.setInspection(next);
}

void InspectionSheet::refresh()
{
    // The baseline follows the draft only while the draft is clean. If the notes are "ok" when
    // saved and the user types "ok, recheck", the draft becomes dirty and the baseline keeps "ok";
    // once the draft is clean again, the baseline takes the new text.
    if (!m_draft.isDirty() && m_baseline != m_draft.inspection()) {
        m_baseline = m_draft.inspection();
        m_baselineMoved = true;
    }
    refreshHeader();
    const AppState& s = m_store.state();
    const std::optional<Inspection>& inspection = m_draft.inspection();
    const bool edit = m_draft.rights().edit;
    m_pages->setCurrentIndex(inspection ? 1 : 0);
    // Only the shown page takes room.
    for (int i = 0; i < m_pages->count(); ++i) {
        // A stacked widget otherwise asks for the size of its largest page, so the short empty
        // page would be as tall as the inspection; Ignored takes a page out of that calculation.
        const QSizePolicy::Policy policy = i == m_pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_pages->widget(i)->setSizePolicy(policy, policy);
    }
    if (!inspection) {
        const bool haveChecklist = !s.inspectionItems.isEmpty();
        m_checklistNote->setVisible(!haveChecklist);
        m_start->setEnabled(edit && haveChecklist);
        // Existing rows are not touched on this path, so the flag makes the next refreshRows()
        // hand them their saved results again.
        m_baselineMoved = true;
        return;
    }

    refreshTechnicians(*inspection);
    m_technician->setEnabled(edit);
    {
        const QSignalBlocker block(m_complete);
        m_complete->setChecked(inspection->status == QLatin1String("completed"));
    }
    m_complete->setEnabled(edit);
    const ConditionCounts counts = conditionCounts(*inspection);
    // Matched to the labels by position, so the values must have the order and length of kCounted.
    const QList<int> values{counts.green, counts.yellow, counts.red};
    for (int i = 0; i < m_counts.size(); ++i) {
        if (m_counts[i]->text() != QString::number(values[i]))
            m_counts[i]->setValue(QString::number(values[i]));
    }

    refreshRows(*inspection);
    m_addItem->setVisible(edit);
    refreshRecommendations(*inspection);

    const QString notes = inspection->notes.value_or(QString());
    // While the user types, the draft's text already equals the field's. Setting it again would
    // move the cursor and drop the undo history, so it is set only when it differs.
    if (m_notes->toPlainText() != notes) {
        // Without the blocker, showing the draft's notes would run the textChanged handler and
        // write them back as an edit.
        const QSignalBlocker block(m_notes);
        m_notes->setPlainText(notes);
    }
    m_notes->setEnabled(edit);
    m_remove->setVisible(edit && canDecide(s));
}

void InspectionSheet::refreshHeader()
{
    const AppState& s = m_store.state();
    m_header->showShop(s);

    const std::optional<Inspection>& inspection = m_draft.inspection();
    m_header->number()->setVisible(inspection.has_value());
    m_header->date()->setVisible(inspection.has_value());
    m_header->badge()->setVisible(inspection.has_value());
    if (!inspection)
        return;
    const QString number = m_draft.isNew() ? QStringLiteral("NEW") : displayNumber(m_draft.order());
    if (m_header->number()->text() != number)
        m_header->number()->setText(number);
    // An inspection with no start time shows today's date; this is display only and is not stored
    // in the draft.
    const QString date = inspection->started_at ? formatDate(inspection->started_at)
                                                : formatDate(QDate::currentDate().toString(Qt::ISODate));
    if (m_header->date()->text() != date)
        m_header->date()->setText(date);
}

void InspectionSheet::refreshTechnicians(const Inspection& inspection)
{
    // A technician this PC does not know is still named, not shown as nobody.
    showEmployeeChoice(m_technician, m_store.state(), QStringLiteral("—"), inspection.technician_id,
                       inspection.technician_name);
}

// Creates a row and routes its signals: edits and removal go through edit(), photo requests to
// addPhotos(). The result is found in the draft by its key, so a row stays correct when its
// position in the list changes.
InspectionRow* InspectionSheet::makeRow(const InspectionResult& result)
{
    auto* row = new InspectionRow(result);
    const QString key = result.result_key;
    connect(row, &InspectionRow::edited, this, [this](const InspectionResult& edited) {
        edit([&edited](Inspection& i) { i = withResult(i, edited); });
    });
    connect(row, &InspectionRow::removeRequested, this,
            [this](const QString& key) { edit([&key](Inspection& i) { i = withoutResult(i, key); }); });
    connect(row, &InspectionRow::photoRequested, this, &InspectionSheet::addPhotos);
    // An upload may have begun on an earlier row for the same key.
    row->setUploading(m_uploading.contains(key));
    return row;
}

// Works in three steps: rebuild the layout if groups or rows changed, give the rows their saved
// results if the baseline or the rows changed, then write the current results into the rows. The
// first two are skipped on an ordinary edit, which keeps the widget being typed in where it is.
void InspectionSheet::refreshRows(const Inspection& inspection)
{
    const QList<InspectionGroup> groups = inspectionGroups(inspection);
    // Holds titles and keys in display order, and nothing else. With Brakes {a, b} and Tires {c},
    // removing b or moving it to another category changes the structure, but rating a does not.
    QList<std::pair<QString, QStringList>> structure;
    for (const InspectionGroup& group : groups) {
        QStringList keys;
        for (int index : group.rows)
            keys << inspection.results.at(index).result_key;
        structure.append({group.category, keys});
    }

    const AppState& s = m_store.state();
    const QList<ChecklistItem> items = s.inspectionItems.toList();
    InspectionRowRights rights;
    rights.edit = m_draft.rights().edit;
    rights.decide = canDecide(s);
    // The page points the attachments at the server's id; either says the work order is there.
    rights.photos = m_attachments && rights.edit && (m_attachments->onServer() || m_draft.order().id > 0);

    // Set only when a row is created; rows that are merely moved keep the photos they have.
    bool photosMoved = false;
    if (structure != m_structure) {
        // Rows that stay are moved, not remade: only results that came or went cost anything.
        // The box is laid out once, when it shows again, rather than once per row added.
        QWidget* box = m_groups->parentWidget();
        const bool shown = !box->isHidden();
        box->hide();
        // takeAt() hands over the layout item, which has to be deleted here. That does not delete
        // the widget in it, so the rows live on as children of the box.
        while (QLayoutItem* item = m_groups->takeAt(0))
            delete item;
        for (QWidget* bar : std::as_const(m_groupBars))
            delete bar;
        m_groupBars.clear();
        QHash<QString, InspectionRow*> kept;
        m_shownRows.clear();
        for (const InspectionGroup& group : groups) {
            auto* bar = new QLabel(group.category);
            bar->setObjectName(QStringLiteral("categoryBar"));
            m_groups->addWidget(bar);
            m_groupBars << bar;
            for (int index : group.rows) {
                const InspectionResult& result = inspection.results.at(index);
                if (kept.contains(result.result_key))
                    continue; // a key twice over is one result to edit
                // take() removes the row from m_rows, so what is left there after the loop belongs
                // to results that are gone. With rows a, b, c and results a, c, d, rows a and c
                // are reused, d is made and b is left over.
                InspectionRow* row = m_rows.take(result.result_key);
                if (!row) {
                    row = makeRow(result);
                    // Filled in before it joins the sheet, so its parts are styled once.
                    row->setResult(result, rights, measurementPlaceholder(result, items));
                    photosMoved = true;
                }
                kept.insert(result.result_key, row);
                m_groups->addWidget(row);
                m_shownRows << row;
            }
        }
        for (InspectionRow* gone : std::as_const(m_rows)) {
            // Later: the remove button that asked for this may still be in its click.
            gone->hide();
            gone->deleteLater();
        }
        m_rows = kept;
        m_structure = structure;
        // The earlier state is put back, so a box that was already hidden stays hidden.
        box->setVisible(shown);
        // New rows have no saved result yet, so the next step must run even if the baseline is the
        // same.
        m_baselineMoved = true;
    }

    if (m_baselineMoved) {
        QHash<QString, InspectionResult> saved;
        if (m_baseline) {
            for (const InspectionResult& r : m_baseline->results)
                saved.insert(r.result_key, r);
        }
        for (InspectionRow* row : std::as_const(m_shownRows)) {
            const auto found = saved.constFind(row->key());
            // A result absent from the baseline, such as an item just added, has no saved version
            // and gets an empty optional.
            row->setSaved(found != saved.cend() ? std::optional(*found) : std::nullopt);
        }
        m_baselineMoved = false;
    }

    // Done on every refresh, so changed values, rights and measurement hints reach the rows that
    // were kept as well.
    for (const InspectionResult& result : inspection.results) {
        if (InspectionRow* row = m_rows.value(result.result_key))
            row->setResult(result, rights, measurementPlaceholder(result, items));
    }
    // Left until m_shownRows is complete, because refreshPhotos() goes through that list.
    if (photosMoved)
        refreshPhotos();
}

void InspectionSheet::refreshPhotos()
{
    if (!m_attachments)
        return;
    for (InspectionRow* row : std::as_const(m_shownRows)) {
        const QList<Photo> photos = m_attachments->findingPhotos(row->key());
        QList<std::pair<qint64, QImage>> images;
        for (const Photo& photo : photos) {
            const QImage image = m_attachments->photoImage(photo.id);
            if (!image.isNull())
                images.append({photo.id, image});
        }
        // Photos whose image is not available yet are left out of the list but still counted:
        // three photos with two images loaded pass two images and the count 3.
        row->setPhotos(images, int(photos.size()));
    }
}

void InspectionSheet::refreshRecommendations(const Inspection& inspection)
{
    // The model is filled first because the row count, and with it the visibility and height
    // below, is read from it; three rows give 3 * 24 = 72 pixels.
    m_recommendationsModel->setInspection(inspection);
    const int count = m_recommendationsModel->rowCount();
    m_nothing->setVisible(count == 0);
    m_recommendations->setVisible(count > 0);
    m_recommendations->setFixedHeight(count * kRecommendationRowHeight);
    const DecisionTotals totals = decisionTotals(inspection);
    // The totals are blank with no recommendations, rather than showing two zero amounts.
    const QString text = count > 0 ? QStringLiteral("Approved ") + formatMoney(totals.approved)
            + QStringLiteral(" · Declined ") + formatMoney(totals.declined)
                                   : QString();
    if (m_totals->text() != text)
        m_totals->setValue(text);
}
