#include "core/shell/sidebarsections.h"

#include "core/navigation.h"

using namespace Screens;

QList<SidebarSection> sidebarSections(const QString& role, qint64 shopId)
{
    if (role == QLatin1String("admin")) {
        QList<QString> analytics{reports};
        if (shopId == 1)
            analytics.append(serverStorage);
        analytics.append(auditLog);
        return {
            {QStringLiteral("Management"),
             {dashboard, workOrders, customers, vehicles, declined, inventory, employees, timeClock}},
            {QStringLiteral("Resources"), {transLibrary, libraries, jobList, checklist}},
            {QStringLiteral("Analytics"), analytics},
            {QStringLiteral("Shop"), {shopInfo}},
        };
    }
    if (role == QLatin1String("service_writer")) {
        return {
            {QStringLiteral("Management"), {dashboard, workOrders, customers, vehicles, declined, timeClock}},
            {QStringLiteral("Resources"), {transLibrary, libraries, jobList}},
        };
    }
    return {
        {QStringLiteral("My Work"), {dashboard, workOrders, timeClock}},
        {QStringLiteral("Resources"), {transLibrary, libraries, jobList}},
    };
}

SidebarSection appSection(qsizetype waitingChanges)
{
    SidebarSection app{QStringLiteral("App"), {}};
    if (waitingChanges > 0)
        app.screens.append(syncQueue);
    app.screens.append(settings);
    return app;
}

QString sidebarLabel(const QString& screen, qsizetype waitingChanges)
{
    if (screen == syncQueue)
        return QStringLiteral("Waiting to Sync (%1)").arg(waitingChanges);
    return title(screen);
}

QString signOutQuestion(qsizetype waitingChanges)
{
    return QStringLiteral("%1 change(s) haven't synced yet and will be lost if you sign out. Sign out anyway?")
        .arg(waitingChanges);
}

bool screenReachable(const QString& role, qint64 shopId, const QString& screen)
{
    if (screen == syncQueue || screen == settings)
        return true;
    const auto sections = sidebarSections(role, shopId);
    return std::any_of(sections.begin(), sections.end(),
                       [&](const SidebarSection& s) { return s.screens.contains(screen); });
}
