#include "app/app.h"
#include "core/shell/rootview.h"
#include "core/theme.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrel"));
    Theme::applyTheme(application);

    App app;
    QObject::connect(&app, &App::started, &app, [&app] { app.window()->show(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &app, &App::shutdown);
    auto starting = app.start();
    return application.exec();
}
