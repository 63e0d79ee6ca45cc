#include "workorders/pickers.h"

#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/searchbox.h"
#include "workorders/pickersdelegate.h"
#include "workorders/pickersfilter.h"
#include "workorders/pickersmodel.h"
#include "workorders/pickersplacement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 460;
constexpr int kMargin = 8;
constexpr int kListHeight = 360;

} // namespace

PickerPopover::PickerPopover(const QString& placeholder, const QString& listName, QWidget* parent)
    : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral("PickerPopover { background: %1; border: 1px solid %2; border-radius: 6px; }")
                      .arg(Theme::css(Theme::panel), Theme::css(Theme::border)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_search = new SearchBox;
    m_search->setPlaceholder(placeholder);
    m_search->setFixedWidth(kWidth - 2 * kMargin);
    m_search->installEventFilter(this);
    layout->addWidget(m_search);

    m_list = new QListView;
    m_list->setAccessibleName(listName);
    m_list->setItemDelegate(new PickerRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_list);

    m_message = new QLabel;
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("color: %1; padding: 16px;").arg(Theme::css(Theme::textDim)));
    m_message->hide();
    layout->addWidget(m_message);

    connect(m_search, &QLineEdit::textChanged, this, [this] { refill(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QVariant current = m_list->currentIndex().data(PickerModel::ResultRole);
        if (current.isValid())
            pickResult(current.toInt());
        else if (resultCount() == 1)
            pickResult(0);
    });
    // A click can arrive as both clicked and activated; the first pick hides the pop-over, so
    // the second one picks nothing.
    const auto onIndex = [this](const QModelIndex& index) {
        const QVariant result = index.data(PickerModel::ResultRole);
        if (isVisible() && result.isValid())
            pickResult(result.toInt());
    };
    connect(m_list, &QAbstractItemView::clicked, this, onIndex);
    connect(m_list, &QAbstractItemView::activated, this, onIndex);
}

void PickerPopover::setModel(PickerModel* model)
{
    m_model = model;
    m_list->setModel(model);
}

void PickerPopover::popUp(QWidget* anchor)
{
    m_anchor = anchor;
    refill();
    place();
    show();
    // The window's frame is known once it is shown.
    place();
    m_search->setFocus(Qt::PopupFocusReason);
}

// Below the anchor where it fits, above where only that fits, otherwise with a shorter list
// on the roomier side.
void PickerPopover::place()
{
    adjustSize();
    if (!m_anchor)
        return;
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QScreen* screen = m_anchor->screen();
    if (!screen) {
        move(anchor.bottomLeft() + QPoint(0, 1));
        return;
    }
    const QRect available = screen->availableGeometry();
    QRect spot = popupGeometry(anchor, frameSize(), available);
    if (spot.height() < frameSize().height() && m_list->isVisibleTo(this)) {
        const int shorter = m_list->minimumHeight() - (frameSize().height() - spot.height());
        m_list->setFixedHeight(std::max(shorter, m_list->sizeHintForRow(0)));
        adjustSize();
        spot = popupGeometry(anchor, frameSize(), available);
    }
    move(spot.topLeft());
}

QString PickerPopover::message() const { return m_list->isHidden() ? m_message->text() : QString(); }

int PickerPopover::resultCount() const { return m_model->resultCount(); }

void PickerPopover::pickResult(int result)
{
    if (result < 0 || result >= resultCount())
        return;
    picked(result);
    m_search->clear();
    hide();
}

bool PickerPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveCurrent(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// From the search box the list has no focus of its own, so the arrows step through the
// entries here, over the captions.
void PickerPopover::moveCurrent(int step)
{
    const int rows = m_model->rowCount();
    const QModelIndex current = m_list->currentIndex();
    int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : rows - 1);
    while (row >= 0 && row < rows && !m_model->index(row, 0).data(PickerModel::ResultRole).isValid())
        row += step;
    if (row < 0 || row >= rows)
        return;
    const QModelIndex next = m_model->index(row, 0);
    m_list->setCurrentIndex(next);
    // Keep an entry's caption in sight when moving onto the first entry of a group.
    if (row > 0 && m_model->index(row - 1, 0).data(PickerModel::CaptionRole).toBool())
        m_list->scrollTo(m_model->index(row - 1, 0));
    m_list->scrollTo(next);
}

void PickerPopover::refill()
{
    const QString message = fill(m_search->text());
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_list->setVisible(message.isEmpty());
    fitListHeight();
    if (isVisible())
        place();
}

// The list is as tall as its rows up to a cap, and scrolls beyond it. Only the rows that fit
// are measured, so a long list costs no more than a short one here.
void PickerPopover::fitListHeight()
{
    int height = 0;
    for (int row = 0, rows = m_model->rowCount(); row < rows && height < kListHeight; ++row)
        height += m_list->sizeHintForRow(row);
    m_list->setFixedHeight(std::min(height, kListHeight) + 2 * m_list->frameWidth());
}

void PickerPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    m_search->clear();
}

// ---- jobs ----

JobPicker::JobPicker(StateStore& store, QWidget* parent)
    : PickerPopover(QStringLiteral("Search jobs, vehicles or parts"), QStringLiteral("Jobs"), parent)
    , m_store(store)
    , m_model(new JobPickerModel(this))
{
    setModel(m_model);
}

QString JobPicker::fill(const QString& query)
{
    const AppState& s = m_store.state();
    const QList<JobGroup> groups = s.jobs.isEmpty() ? QList<JobGroup>() : jobPickerGroups(s.jobs, query);
    m_model->setGroups(groups, s.shopSettings.labor_rate);
    if (s.jobs.isEmpty())
        return QStringLiteral("No jobs yet — add them under Resources → Job List.");
    if (groups.isEmpty())
        return QStringLiteral("No jobs match “") + query + QStringLiteral("”.");
    return {};
}

void JobPicker::picked(int result) { emit jobPicked(m_model->job(result)); }

// ---- inventory ----

InventoryPicker::InventoryPicker(StateStore& store, QWidget* parent)
    : PickerPopover(QStringLiteral("Search part # or description"), QStringLiteral("Inventory parts"), parent)
    , m_store(store)
    , m_model(new InventoryPickerModel(this))
{
    setModel(m_model);
}

QString InventoryPicker::fill(const QString& query)
{
    const AppState& s = m_store.state();
    m_model->setParts(inventoryPickerMatches(s.inventory, query));
    if (s.inventory.isEmpty())
        return QStringLiteral("Your inventory is empty.");
    if (m_model->resultCount() == 0)
        return QStringLiteral("No parts match “") + query + QStringLiteral("”.");
    return {};
}

void InventoryPicker::picked(int result) { emit partPicked(m_model->part(result)); }
