#include "core/shell/screenregistry.h"

void ScreenRegistry::registerScreen(const QString& screen, ScreenFactory factory)
{
    m_screens.insert(screen, std::move(factory));
}

void ScreenRegistry::registerRoute(Route::Kind kind, RouteFactory factory)
{
    m_routes.insert(kind, std::move(factory));
}

QWidget* ScreenRegistry::createScreen(const QString& screen) const
{
    const auto it = m_screens.constFind(screen);
    return it == m_screens.constEnd() ? nullptr : (*it)();
}

QWidget* ScreenRegistry::createRoute(const Route& route) const
{
    const auto it = m_routes.constFind(route.kind);
    return it == m_routes.constEnd() ? nullptr : (*it)(route);
}
