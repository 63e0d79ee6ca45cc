#include "admin/storagepage.h"

#include "admin/storagebar.h"
#include "admin/storagefetch.h"
#include "core/navigation.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/icons.h"
#include "core/widgets/inforow.h"
#include "core/widgets/loadingpanel.h"
#include "core/widgets/section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

ServerStoragePage::ServerStoragePage(AdminServices services, QWidget* parent)
    : PageFrame(Screens::title(Screens::serverStorage), parent)
    , m_services(services)
{
    m_refresh = new QPushButton(lineIcon(Screens::syncQueue, Theme::text), QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(m_refresh->text());
    addHeaderAction(m_refresh);

    m_loading = new LoadingPanel;
    m_failure = new EmptyState(QStringLiteral("Couldn't load storage"));
    m_failure->setIcon(lineIcon(Screens::serverStorage, Theme::textDim, 48));

    m_figures = new Section(QStringLiteral("Droplet Storage"));
    m_figures->setAccessibleName(m_figures->title());
    m_free = new ValueLabel(QStringLiteral("Free space"));
    m_free->setObjectName(QStringLiteral("storageFree"));
    m_free->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700;"));
    m_used = new ValueLabel(QStringLiteral("Used space"));
    m_used->setObjectName(QStringLiteral("storageUsed"));
    m_used->setProperty("dim", true);
    auto* amounts = new QHBoxLayout;
    amounts->setContentsMargins(0, 0, 0, 0);
    amounts->setSpacing(12);
    amounts->addWidget(m_free, 0, Qt::AlignBaseline);
    amounts->addWidget(m_used, 1, Qt::AlignBaseline);
    m_figures->bodyLayout()->addLayout(amounts);
    m_bar = new StorageBar(QStringLiteral("Disk used"));
    m_figures->bodyLayout()->addSpacing(4);
    m_figures->addBodyWidget(m_bar);

    // The section keeps its own height at the top of the page.
    auto* figuresPage = new QWidget;
    auto* figuresLayout = new QVBoxLayout(figuresPage);
    figuresLayout->setContentsMargins(0, 0, 0, 0);
    figuresLayout->addWidget(m_figures);
    figuresLayout->addStretch(1);

    m_stack = new QStackedWidget;
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(figuresPage);
    setBodyMargins(QMargins(20, 16, 20, 20));
    setBody(m_stack);

    connect(m_refresh, &QPushButton::clicked, this, [this] { load(); });
}

QWidget* ServerStoragePage::shown() const
{
    QWidget* current = m_stack->currentWidget();
    return current == m_loading || current == m_failure ? current : m_figures;
}

void ServerStoragePage::showEvent(QShowEvent* event)
{
    PageFrame::showEvent(event);
    // Opening the screen asks afresh; the window coming back from the taskbar does not.
    if (!event->spontaneous())
        load();
}

QCoro::Task<> ServerStoragePage::load()
{
    // Only the newest request counts: an older answer arriving late must not replace it.
    const int serial = ++m_loadSerial;
    QPointer<ServerStoragePage> self(this);
    const Result<StorageFigures> figures = co_await fetchServerStorage(m_services.state, m_services.api);
    if (!self || serial != m_loadSerial)
        co_return;
    if (figures.ok()) {
        showFigures(figures.value());
    } else {
        m_failure->setMessage(figures.error().message);
        m_stack->setCurrentWidget(m_failure);
    }
    emit loadFinished();
}

void ServerStoragePage::showFigures(const StorageFigures& figures)
{
    m_free->setValue(storageFreeText(figures));
    m_used->setValue(storageUsedText(figures));
    m_bar->setFill(storageFillFraction(figures.percent_used),
                   storageLevelColour(storageLevel(figures.percent_used)),
                   storagePercentText(figures.percent_used));
    m_stack->setCurrentWidget(m_figures->parentWidget());
}
