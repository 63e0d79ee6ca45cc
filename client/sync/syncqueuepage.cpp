#include "sync/syncqueuepage.h"

#include "core/widgets/confirmdialog.h"
#include "core/statestore.h"
#include "core/widgets/emptystate.h"
#include "sync/outbox.h"
#include "sync/synccarddelegate.h"
#include "sync/syncqueuemodel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>

SyncQueuePage::SyncQueuePage(StateStore& store, Outbox& outbox, QWidget* parent)
    : PageFrame(QStringLiteral("Waiting to Sync"), parent), m_store(store), m_outbox(outbox)
{
    setSubtitle(QStringLiteral("Changes saved on this PC that haven't reached the server yet"));
    m_tryAgain = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Try Again Now"));
    m_tryAgain->setAccessibleName(QStringLiteral("Try Again Now"));
    addHeaderAction(m_tryAgain);
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_outbox.retryAll(); });

    m_model = new SyncQueueModel(store, this);
    m_model->setSendingId(m_outbox.inFlightId());
    connect(&m_outbox, &Outbox::inFlightChanged, this, [this] { m_model->setSendingId(m_outbox.inFlightId()); });
    m_list = new QListView;
    m_list->setAccessibleName(QStringLiteral("Waiting changes"));
    m_list->setModel(m_model);
    m_list->setMaximumWidth(900);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(false);
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    auto* delegate = new SyncCardDelegate(m_list);
    m_list->setItemDelegate(delegate);
    connect(delegate, &SyncCardDelegate::discardClicked, this,
            [this](const QModelIndex& index) { askToDiscard(index.row()); });
    connect(delegate, &SyncCardDelegate::keepMineClicked, this, [this](const QModelIndex& index) { resolve(index.row(), true); });
    connect(delegate, &SyncCardDelegate::keepTheirsClicked, this,
            [this](const QModelIndex& index) { resolve(index.row(), false); });

    // Keyboard and screen-reader users reach "Discard" through the selected card.
    auto* discard = new QAction(QStringLiteral("Discard"), m_list);
    discard->setShortcut(QKeySequence::Delete);
    discard->setShortcutContext(Qt::WidgetShortcut);
    connect(discard, &QAction::triggered, this, [this] {
        if (m_list->currentIndex().isValid())
            askToDiscard(m_list->currentIndex().row());
    });
    m_list->addAction(discard);
    // A change in conflict is settled with "Keep mine" or "Keep theirs" instead.
    auto* keepMine = new QAction(QStringLiteral("Keep mine"), m_list);
    auto* keepTheirs = new QAction(QStringLiteral("Keep theirs"), m_list);
    connect(keepMine, &QAction::triggered, this, [this] { resolve(m_list->currentIndex().row(), true); });
    connect(keepTheirs, &QAction::triggered, this, [this] { resolve(m_list->currentIndex().row(), false); });
    m_list->addAction(keepMine);
    m_list->addAction(keepTheirs);
    const auto enableActions = [this, discard, keepMine, keepTheirs] {
        const QModelIndex current = m_list->currentIndex();
        const bool sending = current.data(SyncQueueModel::SendingRole).toBool();
        const bool conflict = !current.data(SyncQueueModel::ConflictRole).toStringList().isEmpty();
        discard->setEnabled(current.isValid() && !sending && !conflict);
        keepMine->setEnabled(conflict && !sending);
        keepTheirs->setEnabled(conflict && !sending);
    };
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, discard, enableActions);
    connect(m_model, &QAbstractItemModel::dataChanged, discard, enableActions);
    connect(m_model, &QAbstractItemModel::modelReset, discard, enableActions);
    enableActions();
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_empty = new EmptyState(QStringLiteral("Everything is synced"));
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_empty);
    auto* column = new QWidget;
    auto* columnLayout = new QHBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(m_list, 1);
    columnLayout->addStretch(0);
    m_stack->addWidget(column);
    setBody(m_stack);

    connect(m_model, &QAbstractItemModel::modelReset, this, &SyncQueuePage::showCurrent);
    showCurrent();
}

void SyncQueuePage::showCurrent()
{
    m_stack->setCurrentIndex(m_model->rowCount() == 0 ? 0 : 1);
}

void SyncQueuePage::resolve(int row, bool keepMine)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const OutboxEntry entry = m_model->entryAt(row);
    if (entry.state != OutboxEntry::State::Conflict || entry.id == m_outbox.inFlightId())
        return;
    if (keepMine)
        m_outbox.keepMine(entry);
    else
        m_outbox.keepTheirs(entry);
}

void SyncQueuePage::askToDiscard(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const OutboxEntry entry = m_model->entryAt(row);
    // A request on the wire cannot be called back: the change may reach the server after all.
    if (entry.id == m_outbox.inFlightId())
        return;
    ConfirmDialog::Options options;
    options.title = QStringLiteral("Throw away this change?");
    options.message = QStringLiteral("“") + entry.summary + QStringLiteral("” will be removed from this PC and never sent.");
    options.confirmLabel = QStringLiteral("Discard");
    options.danger = true;
    if (!ConfirmDialog::ask(this, options))
        return;
    // The dialog waited for the user while sync went on: the entry may have been sent, or be
    // on the wire now, or have taken a later edit.
    const QList<OutboxEntry>& pending = m_store.state().pending;
    const auto now = std::find_if(pending.cbegin(), pending.cend(), [&](const OutboxEntry& e) { return e.id == entry.id; });
    if (now == pending.cend() || now->id == m_outbox.inFlightId())
        return;
    m_outbox.discardEntry(*now);
}
