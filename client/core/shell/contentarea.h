#pragma once

#include "core/navigation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class ScreenRegistry;

// Shows the page the navigation points at: the top detail page, else the screen. The
// screen's page and every open detail page stay alive underneath, so going back returns to
// them as they were; a page is built afresh only when its route changes.
class ContentArea : public QWidget {
    Q_OBJECT
public:
    ContentArea(Navigation& navigation, const ScreenRegistry& registry, QWidget* parent = nullptr);

    QWidget* currentPage() const;

private:
    void follow();
    QWidget* build(const std::optional<Route>& route);
    void discard(QPointer<QWidget>& page);

    struct OpenRoute {
        Route route;
        QPointer<QWidget> page; // built when it first comes to the top
    };

    Navigation& m_navigation;
    const ScreenRegistry& m_registry;
    QStackedWidget* m_pages = nullptr;
    QString m_screen;
    QPointer<QWidget> m_screenPage;
    QList<OpenRoute> m_open;
};

// What an unregistered screen or detail page shows: its title, and a way back.
QWidget* placeholderPage(const QString& title, Navigation* backTo);
