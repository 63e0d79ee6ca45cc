#include "customers/declineddonedialog.h"

#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/errorbar.h"
#include "customers/declinedcalls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int textWidth = 420;

QLabel* wrappedLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(textWidth);
    return label;
}

} // namespace

DeclinedDoneDialog::DeclinedDoneDialog(CustomerServices services, const DeclinedItem& item, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_item(item)
    , m_choices(declinedDoneChoices(services.state.state().workOrders, item))
{
    const QString title = QStringLiteral("Mark “%1” as done").arg(item.name);
    const QString question = QStringLiteral("Which work order was it done on? It comes off the declined list.");
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(question);

    auto* heading = wrappedLabel(title);
    QFont headingFont = Theme::scaledFont(heading->font(), 1.15);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    auto* text = wrappedLabel(question);
    text->setProperty("dim", true);

    m_workOrder = new QComboBox;
    m_workOrder->setAccessibleName(QStringLiteral("Work order"));
    for (const DoneChoice& choice : std::as_const(m_choices))
        m_workOrder->addItem(choice.label);
    m_workOrder->setCurrentIndex(preselectedDoneChoice(m_choices));
    text->setBuddy(m_workOrder);

    m_error = new ErrorBar;

    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAccessibleName(cancel->text());
    cancel->setAutoDefault(false);
    m_done = new QPushButton(QStringLiteral("Mark Done"));
    m_done->setAccessibleName(m_done->text());
    m_done->setProperty("variant", "primary");
    m_done->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_done);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(m_workOrder);
    layout->addWidget(m_error);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_done, &QPushButton::clicked, this, &DeclinedDoneDialog::submit);
    m_workOrder->setFocus();
}

QCoro::Task<> DeclinedDoneDialog::submit()
{
    if (m_sending)
        co_return;
    const int chosen = m_workOrder->currentIndex();
    const std::optional<qint64> workOrderId = chosen >= 0 ? m_choices.at(chosen).workOrderId : std::nullopt;
    m_sending = true;
    m_done->setEnabled(false);
    m_error->clear();
    QPointer<DeclinedDoneDialog> self(this);
    const Result<void> done = co_await resolveDeclined(m_services.state, m_services.api, m_item.id, workOrderId);
    if (!self)
        co_return;
    m_sending = false;
    m_done->setEnabled(true);
    if (done.ok()) {
        emit markedDone();
        accept();
    } else {
        m_error->setError(done.error().message);
    }
    emit submitFinished();
}
