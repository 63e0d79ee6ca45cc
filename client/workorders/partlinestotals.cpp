#include "workorders/partlinestotals.h"

#include "core/widgets/inforow.h"
#include "core/widgets/numberinput.h"
#include "records/format.h"
#include "records/money.h"

#include <QGridLayout>
#include <QLabel>

namespace {

constexpr int kWidth = 300;
constexpr int kLaborWidth = 110;

} // namespace

PartLinesTotals::PartLinesTotals(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("partLinesTotals"));
    setFixedWidth(kWidth);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);

    const auto addRow = [grid](int row, const QString& name, QWidget* value, bool emphasised) {
        auto* label = new QLabel(name);
        label->setObjectName(emphasised ? QStringLiteral("totalStrong") : QStringLiteral("totalLabel"));
        value->setObjectName(emphasised ? QStringLiteral("totalStrong") : QStringLiteral("totalValue"));
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(value, row, 1, Qt::AlignRight);
        // The caption labels the figure; a shown figure (ValueLabel) also reads out its amount.
        label->setBuddy(value);
        if (value->accessibleName().isEmpty())
            value->setAccessibleName(name);
    };
    const auto money = [](const QString& caption) {
        auto* label = new ValueLabel(caption);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(kLaborWidth);
        return label;
    };

    m_labor = new NumberInput;
    m_labor->setMoney(true);
    m_labor->setFixedWidth(kLaborWidth);
    // The row's tooltip lives on a widget spanning the whole row.
    m_laborRow = new QWidget;
    grid->addWidget(m_laborRow, 0, 0, 1, 2);
    addRow(0, QStringLiteral("Labor"), m_labor, false);
    m_parts = money(QStringLiteral("Parts"));
    addRow(1, QStringLiteral("Parts"), m_parts, false);
    m_total = money(QStringLiteral("Total"));
    addRow(2, QStringLiteral("Total"), m_total, true);
    m_paid = money(QStringLiteral("Paid"));
    addRow(3, QStringLiteral("Paid"), m_paid, false);
    m_balance = money(QStringLiteral("Balance Due"));
    addRow(4, QStringLiteral("Balance Due"), m_balance, true);

    connect(m_labor, &NumberInput::valueChanged, this,
            [this](std::optional<double> value) { emit laborEdited(value.value_or(0)); });
}

void PartLinesTotals::showTotals(const WorkOrder& order, double paid, bool editable)
{
    m_labor->setValue(order.labor);
    m_labor->setEnabled(editable);
    const double laborLines = laborLinesTotal(order.parts_lines);
    const QString tip = laborLines != 0
                            ? QStringLiteral("Includes ") + formatMoney(laborLines) + QStringLiteral(" from labor lines")
                            : QString();
    m_laborRow->setToolTip(tip);
    m_labor->setToolTip(tip);
    const double parts = partsSubtotal(order);
    const double total = order.labor + parts;
    m_parts->setValue(formatMoney(parts));
    m_total->setValue(formatMoney(total));
    m_paid->setValue(formatMoney(paid));
    m_balance->setValue(formatMoney(balanceDue(order, paid)));
}

QString PartLinesTotals::figure(const QString& row) const
{
    if (row == QLatin1String("Parts"))
        return m_parts->text();
    if (row == QLatin1String("Total"))
        return m_total->text();
    if (row == QLatin1String("Paid"))
        return m_paid->text();
    if (row == QLatin1String("Balance Due"))
        return m_balance->text();
    return m_labor->text();
}
