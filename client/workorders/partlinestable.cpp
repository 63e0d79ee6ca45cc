#include "workorders/partlinestable.h"

#include "core/widgets/inforow.h"
#include "core/widgets/numberinput.h"
#include "core/widgets/rowwidgets.h"
#include "records/format.h"
#include "records/money.h"
#include "workorders/editorsheetcells.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kQuantityWidth = 70;
constexpr int kMoneyWidth = 100;
constexpr int kRemoveWidth = 28;

const QString kLaborTip = QStringLiteral(
    "Labor line — counts toward Labor, not Parts. Qty is hours, Unit is the hourly rate.");

bool isLabor(const PartLine& line) { return line.line_type == QLatin1String("labor"); }

QList<QString> keysOf(const QList<PartLine>& lines)
{
    QList<QString> keys;
    for (const PartLine& line : lines)
        keys << line.key + (isLabor(line) ? QStringLiteral("/labor") : QString());
    return keys;
}

} // namespace

PartLinesTable::PartLinesTable(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("partLinesTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("lineHeaderRow"));
    auto* headerRow = sheetRowLayout(header);
    headerRow->addWidget(sheetColumnHeader(QStringLiteral("Description"), 0, Qt::AlignLeft), 1);
    QLabel* hours = sheetColumnHeader(QStringLiteral("Qty / Hrs"), kQuantityWidth, Qt::AlignRight);
    hours->setToolTip(QStringLiteral("Hours, on labor lines"));
    headerRow->addWidget(hours);
    headerRow->addWidget(sheetColumnHeader(QStringLiteral("Unit"), kMoneyWidth, Qt::AlignRight));
    headerRow->addWidget(sheetColumnHeader(QStringLiteral("Amount"), kMoneyWidth, Qt::AlignRight));
    headerRow->addSpacing(kRemoveWidth);
    layout->addWidget(header);

    m_body = new QVBoxLayout;
    m_body->setSpacing(0);
    layout->addLayout(m_body);

    auto* noParts = new QLabel(QStringLiteral("No parts"));
    noParts->setObjectName(QStringLiteral("noPartsRow"));
    noParts->setAlignment(Qt::AlignCenter);
    m_noParts = noParts;
    m_body->addWidget(m_noParts);
}

QWidget* PartLinesTable::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return m_rows[row].cells.value(column);
}

void PartLinesTable::setLines(const QList<PartLine>& lines, bool editable)
{
    QList<PartLine> shown;
    for (const Row& row : m_rows)
        shown << row.line;
    if (editable != m_editable || keysOf(lines) != keysOf(shown) || m_rows.isEmpty() != lines.isEmpty()) {
        m_editable = editable;
        rebuild(lines);
        return;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i].line = lines[i];
        showValues(i);
    }
}

void PartLinesTable::rebuild(const QList<PartLine>& lines)
{
    dropRowWidgets(m_body, m_rows);
    m_noParts->setVisible(lines.isEmpty());
    for (int i = 0; i < lines.size(); ++i) {
        m_rows.append({lines[i], nullptr, {}});
        m_rows[i].widget = makeRow(i, lines[i]);
        m_body->addWidget(m_rows[i].widget);
        showValues(i);
    }
}

QWidget* PartLinesTable::makeRow(int index, const PartLine& line)
{
    const QString key = line.key;
    const QString place = QStringLiteral(", line %1").arg(index + 1);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("lineRow"));
    row->setProperty("labor", isLabor(line));
    row->setAttribute(Qt::WA_StyledBackground);
    auto* layout = sheetRowLayout(row);

    auto* description = new QLineEdit;
    description->setPlaceholderText(QStringLiteral("Part # and description"));
    description->setAccessibleName(QStringLiteral("Description") + place);
    description->setEnabled(m_editable);
    connect(description, &QLineEdit::textEdited, this,
            [this, key](const QString& text) { edit(key, [&text](PartLine& l) { l.description = text; }); });
    if (isLabor(line)) {
        auto* badge = new QLabel(QStringLiteral("LABOR"));
        badge->setObjectName(QStringLiteral("laborBadge"));
        badge->setToolTip(kLaborTip);
        badge->setAccessibleName(QStringLiteral("Labor line"));
        layout->addWidget(badge);
    }
    layout->addWidget(description, 1);

    auto* quantity = new NumberInput;
    quantity->setFixedWidth(kQuantityWidth);
    quantity->setAccessibleName(QStringLiteral("Qty / Hrs") + place);
    quantity->setEnabled(m_editable);
    connect(quantity, &NumberInput::valueChanged, this, [this, key](std::optional<double> value) {
        edit(key, [value](PartLine& l) { l.quantity = value.value_or(0); });
    });
    layout->addWidget(quantity);

    auto* unit = new NumberInput;
    unit->setMoney(true);
    unit->setFixedWidth(kMoneyWidth);
    unit->setAccessibleName(QStringLiteral("Unit") + place);
    unit->setEnabled(m_editable);
    connect(unit, &NumberInput::valueChanged, this, [this, key](std::optional<double> value) {
        edit(key, [value](PartLine& l) { l.unit_cost = value.value_or(0); });
    });
    layout->addWidget(unit);

    auto* amount = new ValueLabel(QStringLiteral("Amount") + place);
    amount->setFixedWidth(kMoneyWidth);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(amount);

    QWidget* remove = nullptr;
    if (m_editable) {
        auto* button = new QToolButton;
        button->setText(QStringLiteral("✕"));
        button->setToolTip(QStringLiteral("Remove"));
        button->setAccessibleName(QStringLiteral("Remove") + place);
        button->setAutoRaise(true);
        button->setFixedWidth(kRemoveWidth);
        connect(button, &QToolButton::clicked, this, [this, key] { emit removeRequested(key); });
        remove = button;
        layout->addWidget(button);
    } else {
        layout->addSpacing(kRemoveWidth);
    }
    m_rows[index].cells = {description, quantity, unit, amount, remove};
    return row;
}

void PartLinesTable::showValues(int index)
{
    Row& row = m_rows[index];
    auto* description = static_cast<QLineEdit*>(row.cells[Description]);
    if (description->text() != row.line.description)
        description->setText(row.line.description);
    static_cast<NumberInput*>(row.cells[Quantity])->setValue(row.line.quantity);
    static_cast<NumberInput*>(row.cells[Unit])->setValue(row.line.unit_cost);
    static_cast<ValueLabel*>(row.cells[Amount])->setValue(formatMoney(lineTotal(row.line)));
}

void PartLinesTable::edit(const QString& key, const std::function<void(PartLine&)>& change)
{
    for (Row& row : m_rows) {
        if (row.line.key == key) {
            change(row.line);
            const PartLine line = row.line;
            emit lineEdited(line);
            return;
        }
    }
}
