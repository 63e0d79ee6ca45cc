#pragma once

#include "core/navigation.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

// Where every screen and detail page is plugged in. The app registers one factory per
// screen identifier and per route kind; anything not registered shows an empty page with
// its title, so the navigation works before every page exists.
class ScreenRegistry {
public:
    using ScreenFactory = std::function<QWidget*()>;
    using RouteFactory = std::function<QWidget*(const Route&)>;

    void registerScreen(const QString& screen, ScreenFactory factory);
    void registerRoute(Route::Kind kind, RouteFactory factory);

    bool hasScreen(const QString& screen) const { return m_screens.contains(screen); }
    bool hasRoute(Route::Kind kind) const { return m_routes.contains(kind); }

    // A new page that the caller owns, or nullptr when nothing is registered for it.
    QWidget* createScreen(const QString& screen) const;
    QWidget* createRoute(const Route& route) const;

private:
    QHash<QString, ScreenFactory> m_screens;
    QHash<Route::Kind, RouteFactory> m_routes;
};
