#include "core/shell/contentarea.h"

#include "core/shell/screenregistry.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/pageframe.h"

#include <QStackedWidget>
#include <QVBoxLayout>

QWidget* placeholderPage(const QString& title, Navigation* backTo)
{
    auto* frame = new PageFrame(title);
    frame->setBody(new EmptyState(title));
    if (backTo) {
        frame->setBackButtonVisible(true);
        QObject::connect(frame, &PageFrame::backRequested, backTo, &Navigation::back);
    }
    return frame;
}

ContentArea::ContentArea(Navigation& navigation, const ScreenRegistry& registry, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("contentArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    connect(&m_navigation, &Navigation::changed, this, &ContentArea::follow);
    follow();
}

QWidget* ContentArea::currentPage() const
{
    return m_pages->currentWidget();
}

void ContentArea::follow()
{
    if (m_navigation.screen() != m_screen || !m_screenPage) {
        discard(m_screenPage);
        m_screen = m_navigation.screen();
        m_screenPage = build(std::nullopt);
    }

    const auto& stack = m_navigation.stack();
    qsizetype kept = 0;
    while (kept < m_open.size() && kept < stack.size() && m_open[kept].route == stack[kept])
        ++kept;
    while (m_open.size() > kept) {
        auto closed = m_open.takeLast();
        discard(closed.page);
    }
    for (qsizetype i = kept; i < stack.size(); ++i)
        m_open.append({stack[i], nullptr});

    if (m_open.isEmpty()) {
        m_pages->setCurrentWidget(m_screenPage);
        return;
    }
    auto& top = m_open.last();
    if (!top.page)
        top.page = build(top.route);
    m_pages->setCurrentWidget(top.page);
}

QWidget* ContentArea::build(const std::optional<Route>& route)
{
    QWidget* page = route ? m_registry.createRoute(*route) : m_registry.createScreen(m_screen);
    if (!page)
        page = route ? placeholderPage(routeTitle(*route), &m_navigation)
                     : placeholderPage(Screens::title(m_screen), nullptr);
    m_pages->addWidget(page);
    return page;
}

void ContentArea::discard(QPointer<QWidget>& page)
{
    if (!page)
        return;
    m_pages->removeWidget(page);
    page->hide();
    // Later: the page may be the sender of the signal that closed it.
    page->deleteLater();
    page = nullptr;
}
