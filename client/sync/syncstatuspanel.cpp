#include "sync/syncstatuspanel.h"

#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/icons.h"
#include "sync/outbox.h"
#include "sync/syncstatus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A dot for online, a ring for offline: the colour carries the meaning, the shape repeats it.
QPixmap statusIcon(bool online, qreal ratio)
{
    const int side = 14;
    const QIcon icon = online ? lineIcon(QStringLiteral("online"), Theme::green, side)
                              : lineIcon(QStringLiteral("offline"), Theme::yellow, side);
    return icon.pixmap(QSize(side, side), ratio);
}

} // namespace

SyncStatusPanel::SyncStatusPanel(StateStore& store, Outbox& outbox, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    setAccessibleName(QStringLiteral("Sync status"));
    m_icon = new QLabel(this);
    m_headline = new QLabel(this);
    m_detail = new QLabel(this);
    // The sidebar is narrow: "Offline — saving on this PC" must wrap, not be cut off.
    m_headline->setWordWrap(true);
    m_detail->setWordWrap(true);
    m_detail->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(Theme::css(Theme::textDim)));
    m_syncNow = new QToolButton(this);
    m_syncNow->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_syncNow->setToolTip(QStringLiteral("Sync now"));
    m_syncNow->setAccessibleName(QStringLiteral("Sync now"));
    m_syncNow->setAutoRaise(true);
    // A sync brings only what changed on the server; the menu fetches everything again.
    auto* menu = new QMenu(m_syncNow);
    QAction* reload = menu->addAction(QStringLiteral("Reload Everything from the Server"));
    m_syncNow->setMenu(menu);
    m_syncNow->setPopupMode(QToolButton::MenuButtonPopup);
    connect(reload, &QAction::triggered, this, [&outbox] { outbox.reloadEverything(); });

    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(m_headline);
    lines->addWidget(m_detail);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addLayout(lines, 1);
    row->addWidget(m_syncNow, 0, Qt::AlignVCenter);

    connect(m_syncNow, &QToolButton::clicked, this, [&outbox] { outbox.syncNow(); });
    connect(&m_store, &StateStore::changed, this, &SyncStatusPanel::redraw);
    m_clock.setInterval(30'000);
    connect(&m_clock, &QTimer::timeout, this, &SyncStatusPanel::redraw);
    m_clock.start();
    redraw();
}

QString SyncStatusPanel::headline() const
{
    return m_headline->text();
}

QString SyncStatusPanel::detail() const
{
    return m_detail->text();
}

void SyncStatusPanel::redraw()
{
    const AppState& state = m_store.state();
    const SyncStatusText text = syncStatusText(state);
    m_icon->setPixmap(statusIcon(text.online, devicePixelRatioF()));
    m_icon->setAccessibleName(text.online ? QStringLiteral("Online") : QStringLiteral("Offline"));
    m_headline->setText(text.headline);
    m_headline->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(text.warning ? Theme::yellow : Theme::text)));
    m_detail->setText(text.detail);
    m_detail->setVisible(!text.detail.isEmpty());
    m_syncNow->setEnabled(!state.syncing);
}
