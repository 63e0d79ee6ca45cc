#include "workorders/editorsheet.h"

#include "core/statestore.h"
#include "records/display.h"
#include "records/format.h"
#include "records/labels.h"
#include "workorders/editorcustomerpanel.h"
#include "workorders/editordraft.h"
#include "workorders/editorsheetcells.h"
#include "workorders/partlinessection.h"

#include <QAbstractTextDocumentLayout>
#include <QCollator>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSheetMinHeight = 1056;

using TextField = std::optional<QString> WorkOrder::*;

TextField memberOf(const QString& field)
{
    if (field == QLatin1String("complaint"))
        return &WorkOrder::complaint;
    if (field == QLatin1String("diagnosis"))
        return &WorkOrder::diagnosis;
    if (field == QLatin1String("repair"))
        return &WorkOrder::repair;
    if (field == QLatin1String("advisor_notes"))
        return &WorkOrder::advisor_notes;
    return &WorkOrder::technician_notes;
}

// An emptied field keeps the saved copy's own empty form, so clearing what was never there
// does not count as a change.
std::optional<QString> typedText(const QString& text, const std::optional<QString>& saved)
{
    if (!text.isEmpty())
        return text;
    return saved && saved->isEmpty() ? saved : std::nullopt;
}

// A text area at least `rows` lines high that grows with its content.
void growWithContent(QPlainTextEdit* edit, int rows)
{
    const auto fit = [edit, rows] {
        const int lines = std::max(rows, int(edit->document()->documentLayout()->documentSize().height()));
        const QMargins m = edit->contentsMargins();
        edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + m.top() + m.bottom()
                             + 2 * int(edit->document()->documentMargin()) + 6);
    };
    QObject::connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit, fit);
    fit();
}

} // namespace

EditorSheet::EditorSheet(StateStore& store, EditorDraft& draft, EditorForms forms, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_draft(draft)
{
    auto* layout = sheetPage(this, QStringLiteral("workOrderSheet"), sheetStyleSheet());
    setMinimumHeight(kSheetMinHeight);
    m_header = new SheetHeader(QStringLiteral("Repair Order"));
    layout->addWidget(m_header);

    // Status, Technician, Written up.
    m_status = new QComboBox;
    for (const QString& status : workOrderStatuses())
        m_status->addItem(statusLabel(status), status);
    m_technician = new QComboBox;
    m_writtenUp = sheetValue();
    m_writtenUp->setObjectName(QStringLiteral("dimValue"));
    auto* cells = new QHBoxLayout;
    cells->setSpacing(0);
    cells->addWidget(sheetCell(QStringLiteral("Status"), m_status), 1);
    cells->addWidget(sheetCell(QStringLiteral("Technician"), m_technician), 1);
    cells->addWidget(sheetCell(QStringLiteral("Written up"), m_writtenUp), 1);
    layout->addLayout(cells);
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        WorkOrder order = m_draft.order();
        order.status = m_status->itemData(index).toString();
        m_draft.setOrder(order);
    });
    connect(m_technician, &QComboBox::activated, this, [this](int index) {
        WorkOrder order = m_draft.order();
        const QVariant id = m_technician->itemData(index);
        order.employee_id = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        m_draft.setOrder(order);
    });

    layout->addWidget(sheetBar(QStringLiteral("Customer & Vehicle")));
    m_customerPanel = new EditorCustomerPanel(m_store, m_draft, std::move(forms));
    layout->addWidget(m_customerPanel);

    layout->addWidget(textSection(QStringLiteral("Customer Concern"), QStringLiteral("What the customer says is wrong"),
                                  QStringLiteral("complaint")));
    layout->addWidget(textSection(QStringLiteral("Diagnosis"), QStringLiteral("What you found"),
                                  QStringLiteral("diagnosis")));
    layout->addWidget(textSection(QStringLiteral("Repair Performed"), QStringLiteral("What was done"),
                                  QStringLiteral("repair")));

    layout->addWidget(sheetBar(QStringLiteral("Parts & Labor")));
    m_partLines = new PartLinesSection(m_store, m_draft);
    layout->addWidget(m_partLines);

    m_paymentsSlot = new QVBoxLayout;
    m_paymentsSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_paymentsSlot);

    layout->addWidget(sheetBar(QStringLiteral("Internal Notes — shop copy only")));
    auto* notes = new QHBoxLayout;
    notes->setSpacing(0);
    notes->addWidget(sheetCell(QStringLiteral("Advisor notes"),
                               textArea(QStringLiteral("Advisor notes"), QStringLiteral("advisor_notes"), 3)));
    notes->addWidget(sheetCell(QStringLiteral("Technician notes"),
                               textArea(QStringLiteral("Technician notes"), QStringLiteral("technician_notes"), 3)));
    layout->addLayout(notes);

    m_signaturesSlot = new QVBoxLayout;
    m_signaturesSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_signaturesSlot);
    layout->addStretch(1);

    connect(&m_draft, &EditorDraft::changed, this, &EditorSheet::refresh);
    refresh();
}

QWidget* EditorSheet::textSection(const QString& title, const QString& caption, const QString& field)
{
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(sheetBar(title, caption));
    layout->addWidget(textArea(title, field, 2));
    return section;
}

QPlainTextEdit* EditorSheet::textArea(const QString& name, const QString& field, int rows)
{
    auto* edit = new QPlainTextEdit;
    edit->setAccessibleName(name);
    edit->setTabChangesFocus(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    growWithContent(edit, rows);
    const TextField member = memberOf(field);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, member] {
        WorkOrder order = m_draft.order();
        const std::optional<QString> typed = typedText(edit->toPlainText(), m_draft.savedOrder().*member);
        if (order.*member == typed)
            return;
        order.*member = typed;
        m_draft.setOrder(order);
    });
    m_texts.append({field, edit});
    return edit;
}

QPlainTextEdit* EditorSheet::textField(const QString& field) const
{
    for (const auto& [name, edit] : m_texts) {
        if (name == field)
            return edit;
    }
    return nullptr;
}

QString EditorSheet::formNumber() const { return m_header->number()->text(); }

void EditorSheet::refreshTechnicians()
{
    // An assigned employee this PC does not know is still shown, not silently "Unassigned".
    showEmployeeChoice(m_technician, m_store.state(), QStringLiteral("Unassigned"), m_draft.order().employee_id,
                       m_draft.order().technician_name);
}

void EditorSheet::refresh()
{
    const AppState& s = m_store.state();
    const WorkOrder& order = m_draft.order();
    const EditorRights rights = m_draft.rights();

    m_header->showShop(s);
    m_header->number()->setText(m_draft.isNew() ? QStringLiteral("NEW") : displayNumber(order));
    m_header->date()->setText(order.created_at ? formatDate(order.created_at)
                                               : formatDate(QDate::currentDate().toString(Qt::ISODate)));

    {
        const QSignalBlocker block(m_status);
        m_status->setCurrentIndex(std::max(0, m_status->findData(order.status)));
    }
    m_status->setEnabled(rights.edit);
    refreshTechnicians();
    m_technician->setEnabled(rights.assignTechnician);
    m_writtenUp->setText(m_draft.isNew() ? QString() : formatDateTime(order.created_at));

    for (const auto& [field, edit] : m_texts) {
        const QString value = (order.*memberOf(field)).value_or(QString());
        if (edit->toPlainText() != value) {
            const QSignalBlocker block(edit);
            edit->setPlainText(value);
        }
        edit->setEnabled(rights.edit);
    }
}
