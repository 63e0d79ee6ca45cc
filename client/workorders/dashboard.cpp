#include "workorders/dashboard.h"

#include "core/navigation.h"
#include "core/theme.h"
#include "core/widgets/emptystate.h"
#include "core/widgets/flowlayout.h"
#include "core/widgets/icons.h"
#include "core/widgets/stattile.h"
#include "workorders/dashboardfigures.h"
#include "workorders/dashboardorderlist.h"
#include "workorders/dashboardordersmodel.h"
#include "workorders/dashboardtile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr StateFields kShownFields = StateField::WorkOrders | StateField::MyOrderIds | StateField::Customers
    | StateField::Vehicles | StateField::Employees | StateField::User;

QLabel* sectionCaption(const QString& text)
{
    auto* caption = new QLabel(text.toUpper());
    caption->setAccessibleName(text);
    QFont font = caption->font();
    font.setPixelSize(12);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    caption->setFont(font);
    caption->setProperty("dim", true);
    caption->setContentsMargins(0, 24, 0, 10);
    return caption;
}

StatTile* statTile(const QString& title, const QString& caption, const QString& iconName)
{
    auto* tile = new StatTile(title, QStringLiteral("0"), lineIcon(iconName, Theme::navyBright, 20));
    tile->setCaption(caption);
    tile->setMinimumWidth(180);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return tile;
}

QWidget* flowRow(const QList<QWidget*>& items)
{
    auto* row = new QWidget;
    auto* layout = new FlowLayout(row);
    layout->setSpacing(16);
    for (QWidget* item : items)
        layout->addWidget(item);
    auto policy = row->sizePolicy();
    policy.setHeightForWidth(true);
    row->setSizePolicy(policy);
    return row;
}

} // namespace

DashboardPage::DashboardPage(StateStore& store, Navigation& navigation, QWidget* parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_navigation(navigation)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Dashboard"));
    m_orders = new DashboardOrdersModel(this);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(0);

    m_greeting = new QLabel;
    QFont greetingFont = m_greeting->font();
    greetingFont.setPixelSize(30);
    greetingFont.setBold(true);
    m_greeting->setFont(greetingFont);
    m_date = new QLabel;
    m_date->setProperty("dim", true);
    m_date->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_greeting);
    layout->addWidget(m_date);

    m_technicianBlock = buildTechnicianBlock();
    m_managerBlock = buildManagerBlock();
    layout->addWidget(m_technicianBlock);
    layout->addWidget(m_managerBlock);
    layout->addStretch(1);
    setWidget(content);

    connect(&m_store, &StateStore::changed, this, [this](StateFields fields) {
        if (fields & kShownFields)
            refresh();
    });
    refresh();
}

QWidget* DashboardPage::buildTechnicianBlock()
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sectionCaption(QStringLiteral("Assigned work orders")));

    m_assignedEmpty = new EmptyState(QStringLiteral("No assigned work orders"),
                                     QStringLiteral("Work orders assigned to you will appear here."));
    m_assignedEmpty->setIcon(lineIcon(QStringLiteral("wrench"), Theme::textDim, 48));
    layout->addWidget(m_assignedEmpty);

    m_assignedList = new DashboardOrderList(m_orders);
    m_assignedList->setAccessibleName(QStringLiteral("Assigned work orders"));
    connect(m_assignedList, &DashboardOrderList::openRequested, this,
            [this](qint64 id) { m_navigation.push(Route::workOrder(id)); });
    layout->addWidget(m_assignedList);
    return block;
}

QWidget* DashboardPage::buildManagerBlock()
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setSpacing(0);

    m_employeesTile = statTile(QStringLiteral("Employees"), QStringLiteral("Active staff"), Screens::employees);
    m_customersTile = statTile(QStringLiteral("Customers"), QStringLiteral("Total on file"), Screens::customers);
    m_vehiclesTile = statTile(QStringLiteral("Vehicles"), QStringLiteral("Registered"), Screens::vehicles);
    m_ordersTile = statTile(QStringLiteral("Work Orders"), QStringLiteral("Open"), Screens::workOrders);
    layout->addWidget(flowRow({m_employeesTile, m_customersTile, m_vehiclesTile, m_ordersTile}));

    layout->addWidget(sectionCaption(QStringLiteral("Quick access")));
    auto icon = [](const QString& name) { return lineIcon(name, Theme::navyBright, 22); };
    auto* newOrder = new DashboardActionTile(icon(Screens::workOrders), QStringLiteral("New Work Order"),
                                             QStringLiteral("Write up a vehicle"));
    connect(newOrder, &QPushButton::clicked, this, [this] { m_navigation.push(Route::newWorkOrder()); });
    auto* customers = new DashboardActionTile(icon(Screens::customers), QStringLiteral("Customers"),
                                              QStringLiteral("View & add customers"));
    connect(customers, &QPushButton::clicked, this, [this] { m_navigation.go(Screens::customers); });
    auto* vehicles = new DashboardActionTile(icon(Screens::vehicles), QStringLiteral("Vehicles"),
                                             QStringLiteral("VIN lookup & registration"));
    connect(vehicles, &QPushButton::clicked, this, [this] { m_navigation.go(Screens::vehicles); });
    m_reportsAction = new DashboardActionTile(icon(Screens::reports), QStringLiteral("Reports"),
                                              QStringLiteral("Revenue & performance"));
    connect(m_reportsAction, &QPushButton::clicked, this, [this] { m_navigation.go(Screens::reports); });
    m_actions = {newOrder, customers, vehicles, m_reportsAction};
    layout->addWidget(flowRow({newOrder, customers, vehicles, m_reportsAction}));

    layout->addWidget(sectionCaption(QStringLiteral("Open work orders")));
    m_nothingOpen = new QWidget;
    auto* nothingRow = new QHBoxLayout(m_nothingOpen);
    nothingRow->setContentsMargins(0, 0, 0, 0);
    nothingRow->setSpacing(0);
    auto* nothingText = new QLabel(QStringLiteral("Nothing open right now. "));
    nothingText->setProperty("dim", true);
    m_writeOneUp = new QPushButton(QStringLiteral("Write one up"));
    m_writeOneUp->setProperty("link", true);
    m_writeOneUp->setAccessibleName(QStringLiteral("Write one up"));
    m_writeOneUp->setCursor(Qt::PointingHandCursor);
    connect(m_writeOneUp, &QPushButton::clicked, this, [this] { m_navigation.push(Route::newWorkOrder()); });
    nothingRow->addWidget(nothingText);
    nothingRow->addWidget(m_writeOneUp);
    nothingRow->addStretch(1);
    layout->addWidget(m_nothingOpen);

    m_openList = new DashboardOrderList(m_orders);
    m_openList->setAccessibleName(QStringLiteral("Open work orders"));
    connect(m_openList, &DashboardOrderList::openRequested, this,
            [this](qint64 id) { m_navigation.push(Route::workOrder(id)); });
    layout->addWidget(m_openList);
    return block;
}

QList<StatTile*> DashboardPage::statTiles() const
{
    return {m_employeesTile, m_customersTile, m_vehiclesTile, m_ordersTile};
}

QList<DashboardActionTile*> DashboardPage::actionTiles() const
{
    return m_actions;
}

void DashboardPage::refresh()
{
    const DashboardFigures figures = dashboardFigures(m_store.state(), QDate::currentDate());
    m_greeting->setText(figures.greeting);
    m_date->setText(figures.dateLine);
    m_orders->setRows(figures.orders);
    const bool hasOrders = !figures.orders.isEmpty();

    m_technicianBlock->setVisible(figures.technician);
    m_assignedEmpty->setVisible(!hasOrders);
    m_assignedList->setVisible(hasOrders);

    m_managerBlock->setVisible(!figures.technician);
    m_employeesTile->setVisible(figures.admin);
    m_reportsAction->setVisible(figures.admin);
    m_employeesTile->setValue(QString::number(figures.employees));
    m_customersTile->setValue(QString::number(figures.customers));
    m_vehiclesTile->setValue(QString::number(figures.vehicles));
    m_ordersTile->setValue(QString::number(figures.openOrders));
    m_nothingOpen->setVisible(!hasOrders);
    m_openList->setVisible(hasOrders);
}
