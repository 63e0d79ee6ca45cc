#include "workorders/paymentssection.h"

#include "core/theme.h"
#include "core/widgets/inforow.h"
#include "core/widgets/numberinput.h"
#include "core/widgets/rowwidgets.h"
#include "records/labels.h"
#include "workorders/editordraft.h"
#include "workorders/editorsheetcells.h"
#include "workorders/paymentrules.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kDateWidth = 130;
constexpr int kMethodWidth = 120;
constexpr int kAmountWidth = 110;
constexpr int kRemoveWidth = 28;

QStringList keysOf(const QList<Payment>& payments)
{
    QStringList keys;
    for (const Payment& p : payments)
        keys << p.payment_key;
    return keys;
}

QLabel* mutedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("dimValue"));
    return label;
}

} // namespace

PaymentsSection::PaymentsSection(EditorDraft& draft, QWidget* parent)
    : QWidget(parent)
    , m_draft(draft)
{
    setObjectName(QStringLiteral("paymentsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(0);

    // The sheet's bar, with the figures on its right.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("sheetBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 3, 8, 3);
    auto* title = new QLabel(QStringLiteral("Payments"));
    title->setObjectName(QStringLiteral("sheetBarTitle"));
    barRow->addWidget(title);
    barRow->addStretch(1);
    m_summary = new ValueLabel(QStringLiteral("Payments"));
    m_summary->setObjectName(QStringLiteral("sheetBarTitle"));
    barRow->addWidget(m_summary);
    layout->addWidget(bar);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("lineHeaderRow"));
    auto* headerRow = sheetRowLayout(header);
    headerRow->addWidget(sheetColumnHeader(QStringLiteral("Date"), kDateWidth, Qt::AlignLeft));
    headerRow->addWidget(sheetColumnHeader(QStringLiteral("Method"), kMethodWidth, Qt::AlignLeft));
    headerRow->addWidget(sheetColumnHeader(QStringLiteral("Reference"), 0, Qt::AlignLeft), 1);
    headerRow->addWidget(sheetColumnHeader(QStringLiteral("Amount"), kAmountWidth, Qt::AlignRight));
    headerRow->addSpacing(kRemoveWidth);
    layout->addWidget(header);

    m_body = new QVBoxLayout;
    m_body->setSpacing(0);
    layout->addLayout(m_body);
    m_empty = new QLabel(QStringLiteral("No payments recorded."));
    m_empty->setObjectName(QStringLiteral("noPartsRow"));
    m_body->addWidget(m_empty);

    m_footer = new QWidget;
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 6, 0, 0);
    m_record = new QPushButton(QStringLiteral("+ Record payment"));
    m_record->setProperty("link", true);
    m_record->setAccessibleName(m_record->text());
    m_record->setCursor(Qt::PointingHandCursor);
    footer->addWidget(m_record);
    footer->addWidget(mutedLabel(QStringLiteral("Deposits and partial payments are fine.")));
    footer->addStretch(1);
    layout->addWidget(m_footer);
    connect(m_record, &QPushButton::clicked, this, [this] {
        m_draft.setPayments(recordPayment(m_draft.payments(), orderTotal(m_draft.order())));
    });

    connect(&m_draft, &EditorDraft::changed, this, &PaymentsSection::refresh);
    refresh();
}

QWidget* PaymentsSection::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return m_rows[row].cells.value(column);
}

QString PaymentsSection::summary() const { return m_summary->text(); }

void PaymentsSection::refresh()
{
    const QList<Payment>& payments = m_draft.payments();
    m_summary->setValue(paymentsSummary(orderTotal(m_draft.order()), payments));
    const bool editable = m_draft.rights().recordPayments;
    m_footer->setVisible(editable);

    QList<Payment> shown;
    for (const Row& row : m_rows)
        shown << row.payment;
    if (!m_built || editable != m_editable || keysOf(payments) != keysOf(shown)) {
        m_built = true;
        m_editable = editable;
        rebuild(payments);
        return;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i].payment = payments[i];
        showValues(i);
    }
}

void PaymentsSection::rebuild(const QList<Payment>& payments)
{
    dropRowWidgets(m_body, m_rows);
    m_empty->setVisible(payments.isEmpty());
    for (int i = 0; i < payments.size(); ++i) {
        m_rows.append({payments[i], nullptr, {}});
        m_rows[i].widget = makeRow(i);
        m_body->addWidget(m_rows[i].widget);
        showValues(i);
    }
}

QWidget* PaymentsSection::makeRow(int index)
{
    const QString key = m_rows[index].payment.payment_key;
    const QString place = QStringLiteral(", payment %1").arg(index + 1);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("lineRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    auto* layout = sheetRowLayout(row);

    auto* date = new QDateEdit;
    // The sheet is in US English whatever the machine's language.
    date->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    date->setDisplayFormat(QStringLiteral("MMM d, yyyy"));
    date->setCalendarPopup(true);
    date->setFixedWidth(kDateWidth);
    date->setAccessibleName(QStringLiteral("Date") + place);
    date->setEnabled(m_editable);
    connect(date, &QDateEdit::dateChanged, this,
            [this, key](QDate day) { edit(key, [day](Payment& p) { p.paid_at = paidAtOf(day); }); });
    layout->addWidget(date);

    auto* method = new QComboBox;
    for (const QString& m : paymentMethods())
        method->addItem(paymentMethodLabel(m), m);
    method->setFixedWidth(kMethodWidth);
    method->setAccessibleName(QStringLiteral("Method") + place);
    method->setEnabled(m_editable);
    connect(method, &QComboBox::activated, this, [this, key, method](int i) {
        const QString chosen = method->itemData(i).toString();
        edit(key, [&chosen](Payment& p) { p.method = chosen; });
    });
    layout->addWidget(method);

    auto* reference = new QLineEdit;
    reference->setPlaceholderText(QStringLiteral("Reference (e.g. Cash App $tag or note)"));
    reference->setAccessibleName(QStringLiteral("Reference") + place);
    reference->setEnabled(m_editable);
    connect(reference, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        edit(key, [&text](Payment& p) { p.reference = text.isEmpty() ? std::nullopt : std::optional(text); });
    });
    layout->addWidget(reference, 1);

    auto* amount = new NumberInput;
    amount->setMoney(true);
    amount->setFixedWidth(kAmountWidth);
    amount->setAccessibleName(QStringLiteral("Amount") + place);
    amount->setEnabled(m_editable);
    connect(amount, &NumberInput::valueChanged, this, [this, key](std::optional<double> value) {
        edit(key, [value](Payment& p) { p.amount = value.value_or(0); });
    });
    layout->addWidget(amount);

    QWidget* remove = nullptr;
    if (m_editable) {
        auto* button = new QToolButton;
        button->setText(QStringLiteral("✕"));
        button->setObjectName(QStringLiteral("removePayment"));
        button->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::red)));
        button->setToolTip(QStringLiteral("Remove"));
        button->setAccessibleName(QStringLiteral("Remove") + place);
        button->setAutoRaise(true);
        button->setFixedWidth(kRemoveWidth);
        connect(button, &QToolButton::clicked, this,
                [this, key] { m_draft.setPayments(removePayment(m_draft.payments(), key)); });
        remove = button;
        layout->addWidget(button);
    } else {
        layout->addSpacing(kRemoveWidth);
    }
    m_rows[index].cells = {date, method, reference, amount, remove};
    return row;
}

void PaymentsSection::showValues(int index)
{
    const Row& row = m_rows[index];
    auto* date = static_cast<QDateEdit*>(row.cells[Date]);
    const QDate day = paidDay(row.payment.paid_at);
    if (date->date() != day) {
        const QSignalBlocker block(date);
        date->setDate(day);
    }
    auto* method = static_cast<QComboBox*>(row.cells[Method]);
    method->setCurrentIndex(method->findData(row.payment.method));
    auto* reference = static_cast<QLineEdit*>(row.cells[Reference]);
    const QString text = row.payment.reference.value_or(QString());
    if (reference->text() != text)
        reference->setText(text);
    static_cast<NumberInput*>(row.cells[Amount])->setValue(row.payment.amount);
}

void PaymentsSection::edit(const QString& key, const std::function<void(Payment&)>& change)
{
    for (Row& row : m_rows) {
        if (row.payment.payment_key == key) {
            Payment payment = row.payment;
            change(payment);
            m_draft.setPayments(changePayment(m_draft.payments(), payment));
            return;
        }
    }
}
