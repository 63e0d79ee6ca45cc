#include "core/shell/sidebar.h"

#include "core/navigation.h"
#include "core/shell/productmark.h"
#include "core/statestore.h"
#include "core/theme.h"
#include "core/widgets/confirmdialog.h"
#include "core/widgets/elidedlabel.h"
#include "core/widgets/icons.h"
#include "records/labels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

Sidebar::Sidebar(StateStore& state, Navigation& navigation, QWidget* parent)
    : QFrame(parent)
    , m_state(state)
    , m_navigation(navigation)
{
    setObjectName(QStringLiteral("sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 12, 14, 8);
    headerLayout->setSpacing(10);
    headerLayout->addWidget(new ProductMark(ProductMark::Size::Badge, header));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_shopName = new ElidedLabel(QString(), header);
    QFont shopFont = m_shopName->font();
    shopFont.setWeight(QFont::DemiBold);
    m_shopName->setFont(shopFont);
    m_userLine = new QLabel(header);
    m_userLine->setProperty("dim", true);
    m_userLine->setProperty("small", true);
    names->addWidget(m_shopName);
    names->addWidget(m_userLine);
    headerLayout->addLayout(names, 1);
    layout->addWidget(header);

    // Sections scroll on short windows; the status area and sign-out stay at the foot. The
    // whole administrator's list fits a 900-pixel window, so it scrolls only on smaller ones,
    // and then the scroll bar takes its own strip beside the entries instead of covering them.
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // It takes the focus to scroll by keyboard, so it needs a name to be announced by.
    m_scroll->setAccessibleName(QStringLiteral("Navigation"));
    m_sections = new QWidget(m_scroll);
    m_sections->installEventFilter(this);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 6);
    m_sectionsLayout->setSpacing(0);
    m_scroll->setWidget(m_sections);
    layout->addWidget(m_scroll, 1);

    auto* foot = new QFrame(this);
    foot->setObjectName(QStringLiteral("sidebarFoot"));
    foot->setStyleSheet(QStringLiteral("#sidebarFoot { border-top: 1px solid %1; }").arg(Theme::css(Theme::border)));
    auto* footLayout = new QVBoxLayout(foot);
    footLayout->setContentsMargins(12, 6, 12, 8);
    footLayout->setSpacing(4);
    m_statusLayout = new QVBoxLayout;
    m_statusLayout->setContentsMargins(0, 0, 0, 0);
    footLayout->addLayout(m_statusLayout);
    m_signOut = new QToolButton(foot);
    m_signOut->setIcon(lineIcon(QStringLiteral("signOut"), Theme::textDim, 18));
    m_signOut->setToolTip(QStringLiteral("Sign out"));
    m_signOut->setAccessibleName(QStringLiteral("Sign out"));
    m_signOut->setProperty("iconOnly", true);
    m_signOut->setCursor(Qt::PointingHandCursor);
    footLayout->addWidget(m_signOut, 0, Qt::AlignLeft);
    layout->addWidget(foot);

    connect(m_signOut, &QToolButton::clicked, this, &Sidebar::requestSignOut);
    connect(&m_state, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & (StateField::User | StateField::Shop | StateField::Pending))
            refresh();
    });
    connect(&m_navigation, &Navigation::changed, this, &Sidebar::highlight);
    refresh();
}

void Sidebar::setStatusArea(QWidget* area)
{
    while (auto* item = m_statusLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (area)
        m_statusLayout->addWidget(area);
}

QStringList Sidebar::sectionTitles() const
{
    QStringList titles;
    for (const auto* label : m_titles)
        titles << label->text();
    return titles;
}

QStringList Sidebar::entryLabels() const
{
    QStringList labels;
    for (const auto& screen : m_order)
        labels << m_entries.value(screen)->text();
    return labels;
}

void Sidebar::requestSignOut()
{
    const qsizetype waiting = m_state.state().pending.size();
    if (waiting > 0 && !ConfirmDialog::askYesNo(this, QStringLiteral("Sign out"), signOutQuestion(waiting)))
        return;
    emit signOutRequested();
}

Sidebar::Shape Sidebar::currentShape() const
{
    const AppState& state = m_state.state();
    return {currentRole(state), state.shop.id, state.pending.size()};
}

void Sidebar::refresh()
{
    const AppState& state = m_state.state();
    const QString shopName = state.shop.name.isEmpty() ? QStringLiteral("Tavrel") : state.shop.name;
    m_shopName->setText(shopName);
    m_shopName->setToolTip(shopName);
    m_shopName->setAccessibleName(shopName);
    if (state.user)
        m_userLine->setText(state.user->name + QStringLiteral(" · ") + roleLabel(currentRole(state)));
    else
        m_userLine->clear();

    const Shape shape = currentShape();
    if (shape == m_shape)
        return;
    m_shape = shape;
    rebuildSections();
}

void Sidebar::rebuildSections()
{
    while (auto* item = m_sectionsLayout->takeAt(0)) {
        if (auto* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_entries.clear();
    m_titles.clear();
    m_order.clear();

    auto sections = sidebarSections(m_shape->role, m_shape->shopId);
    sections.append(appSection(m_shape->waiting));
    for (const auto& section : sections) {
        auto* title = new QLabel(section.title.toUpper(), m_sections);
        title->setProperty("sectionTitle", true);
        title->setContentsMargins(15, 10, 12, 3);
        m_sectionsLayout->addWidget(title);
        m_titles.append(title);
        for (const auto& screen : section.screens) {
            const QString label = sidebarLabel(screen, m_shape->waiting);
            auto* button = new QPushButton(label, m_sections);
            button->setProperty("sidebarEntry", true);
            button->setAccessibleName(label);
            button->setCursor(Qt::PointingHandCursor);
            button->setIconSize(QSize(18, 18));
            connect(button, &QPushButton::clicked, this, [this, screen] { m_navigation.go(screen); });
            m_sectionsLayout->addWidget(button);
            m_entries.insert(screen, button);
            m_order.append(screen);
        }
    }
    m_sectionsLayout->addStretch();
    highlight();
}

void Sidebar::highlight()
{
    const QString& current = m_navigation.screen();
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QPushButton* button = it.value();
        const bool active = it.key() == current;
        const QVariant was = button->property("active");
        if (was.isValid() && was.toBool() == active)
            continue;
        button->setIcon(lineIcon(it.key(), active ? Theme::navyBright : Theme::textDim, 18));
        button->setProperty("active", active);
        button->setAccessibleDescription(active ? QStringLiteral("Current screen") : QString());
        // The style sheet matches on the property; re-polish so the change shows.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    showCurrentEntry();
}

void Sidebar::showCurrentEntry()
{
    if (QPushButton* current = m_entries.value(m_navigation.screen()))
        m_scroll->ensureWidgetVisible(current, 0, 0);
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event)
{
    // Entries get their places only once the list is laid out at its size.
    if (watched == m_sections && event->type() == QEvent::Resize)
        showCurrentEntry();
    return QFrame::eventFilter(watched, event);
}
