#include "workorders/pickers.h"

#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/searchbox.h"
#include "records/format.h"
#include "records/money.h"
#include "workorders/pickersfilter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 460;
constexpr int kListHeight = 360;
constexpr int kResultRole = Qt::UserRole + 1;

QLabel* label(const QString& text, const QString& style)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

// Name (and a line under it) at the left, then the figures at the right.
QWidget* pickerRow(const QString& title, const QString& under, const QString& underStyle,
                   const QList<QLabel*>& figures)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(label(title, QStringLiteral("font-weight: 600;")));
    if (!under.isEmpty())
        text->addWidget(label(under, underStyle));
    layout->addLayout(text, 1);
    for (QLabel* figure : figures) {
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(figure);
    }
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

QString dim() { return QStringLiteral("color: %1; font-size: 11px;").arg(Theme::css(Theme::textDim)); }

} // namespace

PickerPopover::PickerPopover(const QString& placeholder, QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral("PickerPopover { background: %1; border: 1px solid %2; border-radius: 6px; }")
                      .arg(Theme::css(Theme::panel), Theme::css(Theme::border)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_search = new SearchBox;
    m_search->setPlaceholder(placeholder);
    m_search->setMinimumWidth(kWidth - 16);
    layout->addWidget(m_search);
    m_list = new QListWidget;
    m_list->setAccessibleName(placeholder);
    m_list->setMaximumHeight(kListHeight);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(m_list);
    m_message = new QLabel;
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("color: %1; padding: 16px;").arg(Theme::css(Theme::textDim)));
    layout->addWidget(m_message);

    connect(m_search, &QLineEdit::textChanged, this, [this] { refill(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_results == 1)
            pickResult(0);
    });
    const auto onItem = [this](QListWidgetItem* item) {
        const QVariant result = item->data(kResultRole);
        if (result.isValid())
            pickResult(result.toInt());
    };
    connect(m_list, &QListWidget::itemClicked, this, onItem);
    connect(m_list, &QListWidget::itemActivated, this, onItem);
}

void PickerPopover::popUp(QWidget* anchor)
{
    refill();
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - width())));
    }
    move(at);
    show();
    m_search->setFocus(Qt::PopupFocusReason);
}

QString PickerPopover::message() const { return m_list->isHidden() ? m_message->text() : QString(); }

void PickerPopover::pickResult(int result)
{
    if (result < 0 || result >= m_results)
        return;
    picked(result);
    m_search->clear();
    hide();
}

void PickerPopover::addCaption(const QString& caption)
{
    auto* item = new QListWidgetItem(caption.toUpper(), m_list);
    item->setFlags(Qt::NoItemFlags);
    item->setForeground(Theme::textDim);
    QFont font = item->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    item->setFont(font);
}

void PickerPopover::addRow(QWidget* row, int result, const QString& description)
{
    auto* item = new QListWidgetItem(m_list);
    item->setData(kResultRole, result);
    item->setData(Qt::AccessibleTextRole, description);
    item->setSizeHint(row->sizeHint());
    m_list->setItemWidget(item, row);
    ++m_results;
}

void PickerPopover::showMessage(const QString& message)
{
    m_message->setText(message);
    m_message->show();
    m_list->hide();
}

void PickerPopover::refill()
{
    m_list->clear();
    m_results = 0;
    m_message->clear();
    m_message->hide();
    m_list->show();
    fill(m_search->text());
}

void PickerPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    m_search->clear();
}

// ---- jobs ----

JobPicker::JobPicker(StateStore& store, QWidget* parent)
    : PickerPopover(QStringLiteral("Search jobs, vehicles or parts"), parent)
    , m_store(store)
{
}

void JobPicker::fill(const QString& query)
{
    const AppState& s = m_store.state();
    m_shown.clear();
    if (s.jobs.isEmpty()) {
        showMessage(QStringLiteral("No jobs yet — add them under Resources → Job List."));
        return;
    }
    const QList<JobGroup> groups = jobPickerGroups(s.jobs, query);
    if (groups.isEmpty()) {
        showMessage(QStringLiteral("No jobs match “") + query + QStringLiteral("”."));
        return;
    }
    const double rate = s.shopSettings.labor_rate;
    for (const JobGroup& group : groups) {
        addCaption(group.category);
        for (const Job& job : group.jobs) {
            const QString hours = formatNumber(job.labor_hours, 2) + QStringLiteral(" hr");
            const QString price = formatMoney(jobTotal(job, rate));
            auto* hoursLabel = label(hours, dim());
            auto* priceLabel = label(price, QStringLiteral("font-weight: 600;"));
            priceLabel->setMinimumWidth(80);
            const QString vehicles = job.vehicles.value_or(QString()).trimmed();
            addRow(pickerRow(job.name, vehicles, dim(), {hoursLabel, priceLabel}), int(m_shown.size()),
                   job.name + QStringLiteral(", ") + hours + QStringLiteral(", ") + price);
            m_shown.append(job);
        }
    }
}

void JobPicker::picked(int result) { emit jobPicked(m_shown.at(result)); }

// ---- inventory ----

InventoryPicker::InventoryPicker(StateStore& store, QWidget* parent)
    : PickerPopover(QStringLiteral("Search part # or description"), parent)
    , m_store(store)
{
}

void InventoryPicker::fill(const QString& query)
{
    const AppState& s = m_store.state();
    m_shown.clear();
    if (s.inventory.isEmpty()) {
        showMessage(QStringLiteral("Your inventory is empty."));
        return;
    }
    m_shown = inventoryPickerMatches(s.inventory, query);
    if (m_shown.isEmpty()) {
        showMessage(QStringLiteral("No parts match “") + query + QStringLiteral("”."));
        return;
    }
    const QString mono = QStringLiteral("font-family: monospace; color: %1; font-size: 11px;")
                             .arg(Theme::css(Theme::textDim));
    for (int i = 0; i < m_shown.size(); ++i) {
        const InventoryPart& part = m_shown.at(i);
        const QString stock = formatNumber(part.quantity_on_hand, 2) + QStringLiteral(" on hand");
        auto* stockLabel = label(stock, isLowStock(part)
                                            ? QStringLiteral("color: %1; font-size: 11px;").arg(Theme::css(Theme::red))
                                            : dim());
        auto* priceLabel = label(formatMoney(part.unit_cost), QStringLiteral("font-weight: 600;"));
        priceLabel->setMinimumWidth(80);
        const QString number = part.part_number.value_or(QString()).trimmed();
        addRow(pickerRow(part.description, number, mono, {stockLabel, priceLabel}), i,
               part.description + QStringLiteral(", ") + stock + QStringLiteral(", ") + formatMoney(part.unit_cost));
    }
}

void InventoryPicker::picked(int result) { emit partPicked(m_shown.at(result)); }
