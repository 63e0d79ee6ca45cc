#include "customers/declinedsection.h"

#include "core/apiclient.h"
#include "customers/declinedtext.h"
#include "records/format.h"
#include "records/list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* itemLine(const DeclinedItem& item)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);

    auto* name = plainLabel(item.name);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    layout->addWidget(plainLabel(declinedRecommendationSuffix(item)));
    layout->addSpacing(12);
    auto* order = plainLabel(declinedOrderText(item));
    order->setProperty("dim", true);
    layout->addWidget(order);
    layout->addStretch(1);
    auto* estimate = plainLabel(formatMoney(item.estimate));
    estimate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(estimate);

    line->setAccessibleName(item.name + declinedRecommendationSuffix(item) + QStringLiteral(", ")
                            + declinedOrderText(item) + QStringLiteral(", ") + formatMoney(item.estimate));
    return line;
}

} // namespace

DeclinedSection::DeclinedSection(QWidget* parent)
    : Section(QStringLiteral("Declined Work"), parent)
{
    setVisible(false);
}

QCoro::Task<> DeclinedSection::load(ApiClient& api, qint64 vehicleId)
{
    if (vehicleId <= 0)
        co_return;
    QPointer<DeclinedSection> self(this);
    // Asked directly: a failure here is no news about the connection or the sign-in.
    const Result<QJsonValue> answer =
        co_await api.get(QStringLiteral("/inspections/declined?vehicle_id=") + QString::number(vehicleId));
    if (!self)
        co_return;
    if (answer.ok())
        showItems(normList(answer.value(), normDeclinedItem));
    emit loaded();
}

void DeclinedSection::showItems(const QList<DeclinedItem>& items)
{
    m_items = items;
    for (const DeclinedItem& item : items)
        addBodyWidget(itemLine(item));
    setVisible(!items.isEmpty());
}
