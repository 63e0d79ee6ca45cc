/*
 * Edits a private copy of a job, m_job, and works out its prices as the user types. Field handlers
 * write straight into the copy. Part rows are built from m_job.parts by rebuildParts(), and each
 * row's handlers find their part by its index, so adding or removing a part calls for a rebuild.
 * Saving is a round trip: submit() emits saveRequested() and leaves the dialog open until the
 * owner answers through saveFinished(). Without m_context.editable the same form opens with its
 * inputs disabled and a Close button in place of Save.
 */
#include "admin/jobeditordialog.h"

#include "admin/jobrules.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "core/widgets/formfields.h"
#include "core/widgets/icons.h"
#include "core/widgets/numberinput.h"
#include "records/format.h"
#include "records/money.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kNone = QStringLiteral("None");
// The category box recognises this entry by its place at the end, not by its text.
const QString kNewCategory = QStringLiteral("New category…");
const QString kLinkedTip = QStringLiteral("From inventory — description and price follow your Inventory list");

QLabel* dimLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("dim", true);
    return label;
}

// Names a row for screen readers, counting from 1: index 0 is "Part 1".
QString partName(int index)
{
    return QStringLiteral("Part %1").arg(index + 1);
}

} // namespace

// The body reads m_context, since the context parameter has been moved from. Fields are filled
// before their signals are connected, so opening a job does not write to m_job.
JobEditorDialog::JobEditorDialog(const Job& job, Context context, QWidget* parent)
    : QDialog(parent)
    , m_job(job)
    , m_context(std::move(context))
{
    const bool editable = m_context.editable;
    setWindowTitle(m_job.id == 0 ? QStringLiteral("New Job") : editable ? QStringLiteral("Edit Job") : m_job.name);
    setMinimumWidth(620);

    m_name = new QLineEdit(m_job.name);
    m_name->setPlaceholderText(QStringLiteral("e.g. CVT fluid service"));
    m_category = new QComboBox;
    m_newCategory = new QLineEdit;
    m_newCategory->setPlaceholderText(QStringLiteral("e.g. Suspension"));
    m_hours = new NumberInput;
    m_hours->setValue(m_job.labor_hours);
    m_vehicles = new QLineEdit(m_job.vehicles.value_or(QString()));
    m_vehicles->setPlaceholderText(QStringLiteral("e.g. Nissan CVT 2013–2020"));
    m_notes = FormFields::shortText(2);
    m_notes->setPlainText(m_job.notes.value_or(QString()));

    auto* form = new QVBoxLayout;
    form->setSpacing(12);
    form->addWidget(FormFields::labelled(QStringLiteral("Job name"), m_name));
    auto* categoryRow = new QHBoxLayout;
    categoryRow->setSpacing(12);
    categoryRow->addWidget(FormFields::labelled(QStringLiteral("Category"), m_category), 2);
    categoryRow->addWidget(FormFields::labelled(QStringLiteral("Labor hours"), m_hours), 1);
    form->addLayout(categoryRow);
    // Stays hidden until chooseCategory() meets the last entry of the category box.
    m_newCategoryBlock = FormFields::labelled(QStringLiteral("New category"), m_newCategory);
    m_newCategoryBlock->hide();
    form->addWidget(m_newCategoryBlock);
    form->addWidget(FormFields::labelled(QStringLiteral("Vehicles it's for"), m_vehicles));
    form->addWidget(FormFields::labelled(QStringLiteral("Notes"), m_notes));

    auto* partsCaption = dimLabel(QStringLiteral("PARTS"));
    partsCaption->setProperty("small", true);
    form->addWidget(partsCaption);
    // The grid has a widget of its own so that rebuildParts() can hide the headings together with
    // the rows.
    auto* partsBox = new QWidget;
    m_parts = new QGridLayout(partsBox);
    m_parts->setContentsMargins(0, 0, 0, 0);
    m_parts->setHorizontalSpacing(8);
    m_parts->setVerticalSpacing(6);
    m_parts->setColumnStretch(0, 1);
    const QStringList headings{QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Price"),
                               QStringLiteral("Amount")};
    // Headings take grid row 0, so the part at index i sits in row i + 1. The remove buttons use a
    // fifth column without a heading.
    for (int column = 0; column < headings.size(); ++column) {
        auto* heading = dimLabel(headings.at(column));
        heading->setAlignment(column == 0 ? Qt::AlignLeft : Qt::AlignRight);
        m_parts->addWidget(heading, 0, column);
    }
    m_parts->setColumnMinimumWidth(1, 70);
    m_parts->setColumnMinimumWidth(2, 90);
    m_parts->setColumnMinimumWidth(3, 90);
    m_noParts = dimLabel(QStringLiteral("No parts yet."));
    form->addWidget(partsBox);
    form->addWidget(m_noParts);

    m_addPart = new QPushButton(lineIcon(QStringLiteral("add"), Theme::text), QStringLiteral("Add part"));
    m_addPart->setAccessibleName(m_addPart->text());
    m_fromInventory = new QPushButton(lineIcon(QStringLiteral("inventory"), Theme::text), QStringLiteral("From inventory"));
    m_fromInventory->setAccessibleName(m_fromInventory->text());
    auto* partButtons = new QHBoxLayout;
    partButtons->addWidget(m_addPart);
    partButtons->addWidget(m_fromInventory);
    partButtons->addStretch(1);
    form->addLayout(partButtons);
    m_addPart->setVisible(editable);
    // Needs a list to pick from and a callback to open it; the click handler calls pickInventory
    // without testing it again.
    m_fromInventory->setVisible(editable && m_context.hasInventory && bool(m_context.pickInventory));

    m_totalsLine = dimLabel(QString());
    m_totalsLine->setAlignment(Qt::AlignRight);
    m_total = new QLabel;
    m_total->setAlignment(Qt::AlignRight);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    m_rateNote = new QLabel(QStringLiteral("Set the shop labor rate at the top of the Job List to price labor."));
    m_rateNote->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::yellow)));
    m_rateNote->setWordWrap(true);
    m_rateNote->setAlignment(Qt::AlignRight);
    form->addWidget(m_totalsLine);
    form->addWidget(m_total);
    form->addWidget(m_rateNote);
    // The rate comes with the context and does not change while the dialog is open, so this is
    // decided once.
    m_rateNote->setVisible(m_context.laborRate == 0);

    m_error = new ErrorBar;
    form->addWidget(m_error);
    form->addStretch(1);

    auto* formWidget = new QWidget;
    formWidget->setLayout(form);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(FormFields::scrolling(formWidget, QStringLiteral("Job")), 1);
    // m_save is created in this branch only, which is why updateSave() tests the pointer.
    if (editable) {
        m_save = new QPushButton(lineIcon(QStringLiteral("save"), Qt::white), QStringLiteral("Save"));
        m_close = new QPushButton(QStringLiteral("Cancel"));
        QHBoxLayout* buttons = FormFields::dialogButtons(m_close, m_save);
        if (m_job.id != 0) {
            auto* note = dimLabel(QStringLiteral("Changes here don't affect work orders that already used this job."));
            note->setWordWrap(true);
            buttons->insertWidget(0, note, 1);
        }
        layout->addLayout(buttons);
        connect(m_save, &QPushButton::clicked, this, &JobEditorDialog::submit);
    } else {
        m_close = new QPushButton(QStringLiteral("Close"));
        m_close->setAccessibleName(m_close->text());
        // With no Save button, Enter closes the dialog.
        m_close->setDefault(true);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(m_close);
        layout->addLayout(buttons);
    }
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    fillCategories();
    // Part rows are not in this list because addPartRow() sets their state each time it builds
    // them.
    for (QWidget* input : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_category),
                           static_cast<QWidget*>(m_newCategory), static_cast<QWidget*>(m_hours),
                           static_cast<QWidget*>(m_vehicles), static_cast<QWidget*>(m_notes)})
        input->setEnabled(editable);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_job.name = text;
        updateSave();
    });
    // Connected after fillCategories(), so choosing the first entry by code does not count as the
    // user's choice.
    connect(m_category, &QComboBox::currentIndexChanged, this, &JobEditorDialog::chooseCategory);
    connect(m_newCategory, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_job.category = text.isEmpty() ? std::nullopt : std::optional(text);
    });
    // Empty or negative input counts as 0 hours: typing -2 stores 0, and leaving the field then
    // shows that 0.
    connect(m_hours, &NumberInput::valueChanged, this, [this](std::optional<double> value) {
        m_job.labor_hours = std::max(0.0, value.value_or(0));
        updateTotals();
    });
    connect(m_hours, &QLineEdit::editingFinished, this, [this] { m_hours->setValue(m_job.labor_hours); });
    connect(m_vehicles, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_job.vehicles = text.isEmpty() ? std::nullopt : std::optional(text); });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notes->toPlainText();
        m_job.notes = text.isEmpty() ? std::nullopt : std::optional(text);
    });
    // The new row's widgets exist only after the rebuild, so focus is set last. The pointer is
    // tested because a linked row has no description field.
    connect(m_addPart, &QPushButton::clicked, this, [this] {
        m_job.parts.append(handTypedJobPart());
        rebuildParts();
        if (!m_rows.isEmpty() && m_rows.last().description)
            m_rows.last().description->setFocus();
    });
    connect(m_fromInventory, &QPushButton::clicked, this, [this] {
        // The picker may answer after this dialog is gone; the QPointer is null by then and the
        // choice is dropped.
        m_context.pickInventory(m_fromInventory, [self = QPointer<JobEditorDialog>(this)](const InventoryPart& part) {
            if (self)
                self->addInventoryPart(part);
        });
    });

    // Builds the first rows and, through updateTotals(), the first totals; updateSave() then sets
    // the button for the name as loaded.
    rebuildParts();
    updateSave();
    m_name->setFocus();
}

// Fills the box with None, the known categories and the "new" entry, in that order. With Brakes
// and Engine these are rows 0 to 3, and a job in Engine selects row 2.
void JobEditorDialog::fillCategories()
{
    // Refilling changes the current row. While None is alone in the box it is also the last entry,
    // which chooseCategory() would take for the "new" one and clear the job's category.
    const QSignalBlocker blocker(m_category);
    m_category->clear();
    m_category->addItem(kNone);
    m_category->addItems(m_context.categories);
    m_category->addItem(kNewCategory);
    const QString own = m_job.category.value_or(QString()).trimmed();
    const int at = own.isEmpty() ? 0 : m_category->findText(own, Qt::MatchExactly);
    // findText() gives -1 for a category that is not listed, and the box then shows None. Signals
    // are blocked, so m_job.category keeps its value.
    m_category->setCurrentIndex(std::max(0, at));
}

// Runs when the selected entry changes. With two known categories the box has 4 entries, so index
// 3 opens the text field, 1 and 2 store their text, and 0 or -1 stores null.
void JobEditorDialog::chooseCategory(int index)
{
    m_newCategoryMode = index == m_category->count() - 1;
    m_newCategoryBlock->setVisible(m_newCategoryMode);
    if (m_newCategoryMode) {
        m_newCategory->clear();
        // Set here as well because clear() emits no textChanged when the field is already empty,
        // and the previous category would stay in the job.
        m_job.category = std::nullopt;
        m_newCategory->setFocus();
        return;
    }
    m_job.category = index <= 0 ? std::nullopt : std::optional(m_category->itemText(index));
}

// Throws away the row widgets and builds them anew from m_job.parts. Handlers capture their index
// by value: after removing part 1 of 0, 1 and 2, the old third row would still write to index 2.
void JobEditorDialog::rebuildParts()
{
    for (QWidget* widget : std::as_const(m_rowWidgets)) {
        m_parts->removeWidget(widget);
        // Taking a widget out of the layout does not hide it, and it lives on until the event loop
        // deletes it.
        widget->hide();
        // Later: the remove button that asked for this may still be inside its click.
        widget->deleteLater();
    }
    m_rowWidgets.clear();
    m_rows.clear();
    // Keeps m_rows in step with m_job.parts, so the same index serves both.
    for (int i = 0; i < m_job.parts.size(); ++i)
        addPartRow(i, m_job.parts.at(i));
    m_parts->parentWidget()->setVisible(!m_job.parts.isEmpty());
    m_noParts->setVisible(m_job.parts.isEmpty());
    updateTotals();
}

// Builds the widgets of one part in grid row index + 1. A linked part shows its description and
// price as labels, since they follow the inventory; a hand-typed part gets fields for both.
// Quantity can be edited in either case. Widgets placed in the grid also go into m_rowWidgets, or
// the next rebuild would leave them behind.
void JobEditorDialog::addPartRow(int index, const JobPart& part)
{
    const bool editable = m_context.editable;
    const int gridRow = index + 1;
    const QString name = partName(index);
    PartRow row;
    if (part.inventory_id) {
        auto* cell = new QWidget;
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* icon = new QLabel;
        icon->setPixmap(lineIcon(QStringLiteral("inventory"), Theme::textDim).pixmap(16, 16));
        icon->setToolTip(kLinkedTip);
        row.linkedDescription = new QLabel(part.description);
        row.linkedDescription->setToolTip(kLinkedTip);
        row.linkedDescription->setAccessibleName(name + QStringLiteral(" description"));
        row.linkedDescription->setAccessibleDescription(kLinkedTip);
        line->addWidget(icon);
        line->addWidget(row.linkedDescription, 1);
        m_parts->addWidget(cell, gridRow, 0);
        // The cell alone is listed: the icon and the label are its children and are deleted with
        // it.
        m_rowWidgets << cell;
        auto* price = new QLabel(formatMoney(part.unit_cost));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        price->setAccessibleName(name + QStringLiteral(" price"));
        m_parts->addWidget(price, gridRow, 2);
        m_rowWidgets << price;
    } else {
        row.description = new QLineEdit(part.description);
        row.description->setPlaceholderText(QStringLiteral("Part # and description"));
        row.description->setAccessibleName(name + QStringLiteral(" description"));
        row.description->setEnabled(editable);
        row.price = new NumberInput;
        row.price->setMoney(true);
        row.price->setValue(part.unit_cost);
        row.price->setAccessibleName(name + QStringLiteral(" price"));
        row.price->setEnabled(editable);
        row.price->setFixedWidth(100);
        m_parts->addWidget(row.description, gridRow, 0);
        m_parts->addWidget(row.price, gridRow, 2);
        m_rowWidgets << row.description << row.price;
        connect(row.description, &QLineEdit::textChanged, this,
                [this, index](const QString& text) { setPart(index, [&text](JobPart& p) { p.description = text; }); });
        connect(row.price, &NumberInput::valueChanged, this, [this, index](std::optional<double> value) {
            setPart(index, [value](JobPart& p) { p.unit_cost = value.value_or(0); });
        });
        // The handler copies this pointer, as row is a local variable that is gone when the signal
        // arrives.
        NumberInput* priceField = row.price;
        connect(row.price, &QLineEdit::editingFinished, this, [this, index, priceField] {
            // An old field can lose focus while a rebuild hides it, when the list may already be
            // shorter than its index.
            if (index < m_job.parts.size())
                priceField->setValue(m_job.parts.at(index).unit_cost);
        });
    }
    row.quantity = new NumberInput;
    row.quantity->setValue(part.quantity);
    row.quantity->setAccessibleName(name + QStringLiteral(" quantity"));
    row.quantity->setEnabled(editable);
    row.quantity->setFixedWidth(70);
    m_parts->addWidget(row.quantity, gridRow, 1);
    m_rowWidgets << row.quantity;
    // An emptied quantity counts as 0, so the amount falls to 0 while the user retypes it.
    connect(row.quantity, &NumberInput::valueChanged, this, [this, index](std::optional<double> value) {
        setPart(index, [value](JobPart& p) { p.quantity = value.value_or(0); });
    });
    NumberInput* quantityField = row.quantity;
    connect(row.quantity, &QLineEdit::editingFinished, this, [this, index, quantityField] {
        if (index < m_job.parts.size())
            quantityField->setValue(m_job.parts.at(index).quantity);
    });

    row.amount = new QLabel;
    row.amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_parts->addWidget(row.amount, gridRow, 3);
    m_rowWidgets << row.amount;

    if (editable) {
        row.remove = new QPushButton(lineIcon(QStringLiteral("binSquare"), Theme::textDim), QString());
        row.remove->setToolTip(QStringLiteral("Remove part"));
        row.remove->setAccessibleName(QStringLiteral("Remove part"));
        row.remove->setAccessibleDescription(name);
        row.remove->setFlat(true);
        m_parts->addWidget(row.remove, gridRow, 4);
        m_rowWidgets << row.remove;
        connect(row.remove, &QPushButton::clicked, this, [this, index] {
            if (index < m_job.parts.size()) {
                // The list changes first, then the rows are rebuilt from it; this button is among
                // the widgets replaced.
                m_job.parts.removeAt(index);
                rebuildParts();
            }
        });
    }
    m_rows.append(row);
}

// Applies one field's change to a part and refreshes the amounts. It does not rebuild the rows,
// which would destroy the field being typed in. An index outside the list is ignored.
void JobEditorDialog::setPart(int index, const std::function<void(JobPart&)>& change)
{
    if (index < 0 || index >= m_job.parts.size())
        return;
    change(m_job.parts[index]);
    updateTotals();
}

// Ends the path from the "From inventory" button: the chosen part becomes a linked job part at the
// end of the list, and the rebuild gives it a row.
void JobEditorDialog::addInventoryPart(const InventoryPart& part)
{
    m_job.parts.append(linkedJobPart(part));
    rebuildParts();
}

// Recomputes each amount and the job's totals from m_job, not from the text in the fields.
void JobEditorDialog::updateTotals()
{
    for (int i = 0; i < m_rows.size() && i < m_job.parts.size(); ++i) {
        const JobPart& part = m_job.parts.at(i);
        // The product goes through cents before it is shown: 2.5 at 19.99 is 49.975, which is no
        // whole number of cents.
        const QString amount = formatMoney(fromCents(toCents(part.quantity * part.unit_cost)));
        m_rows[i].amount->setText(amount);
        // An accessible name replaces the label's text for a screen reader, so the amount has to
        // be part of it.
        m_rows[i].amount->setAccessibleName(partName(i) + QStringLiteral(" amount ") + amount);
    }
    const double rate = m_context.laborRate;
    m_totalsLine->setText(jobTotalsLine(m_job, rate));
    m_total->setText(QStringLiteral("Job total ") + formatMoney(jobTotal(m_job, rate)));
}

// A name made of blanks does not count. Whether a save is under way is left to submit() and
// updateSave().
bool JobEditorDialog::canSave() const
{
    return m_context.editable && !m_job.name.trimmed().isEmpty();
}

// Starts a save and keeps the dialog open. The owner must answer with saveFinished(), since until
// then m_saving turns away further calls and keeps the button disabled.
void JobEditorDialog::submit()
{
    if (m_saving || !canSave())
        return;
    // Set before the signal, so that an owner who answers at once, inside the emit, finds the flag
    // set and its reset is not overwritten.
    m_saving = true;
    m_error->clear();
    updateSave();
    emit saveRequested(m_job);
}

// Success closes the dialog. Failure shows the error and enables Save again, with everything typed
// still in m_job for another try.
void JobEditorDialog::saveFinished(bool saved, const QString& error)
{
    m_saving = false;
    if (saved) {
        accept();
        return;
    }
    m_error->setError(error);
    updateSave();
}

void JobEditorDialog::updateSave()
{
    if (m_save)
        m_save->setEnabled(!m_saving && canSave());
}
