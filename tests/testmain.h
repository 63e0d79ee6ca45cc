#pragma once
// The main of a widget test. As QTEST_MAIN, but with the offscreen platform's notices about
// window-manager features it lacks ("This plugin does not support raise()") kept out of the
// log: they say nothing about the app, and any other warning must stand out.

#include <QApplication>
#include <QTest>

namespace testmain {

inline QtMessageHandler& testLogHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void dropPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    testLogHandler()(type, context, message);
}

template<class TestObject>
int run(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject test;
    // The test log installs its handler in qInit; ours goes in front of it.
    QTest::qInit(&test, argc, argv);
    testLogHandler() = qInstallMessageHandler(dropPlatformNotices);
    const int failed = QTest::qRun();
    qInstallMessageHandler(testLogHandler());
    QTest::qCleanup();
    return failed;
}

} // namespace testmain

#define TAVREL_WIDGET_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        return testmain::run<TestObject>(argc, argv);                                                        \
    }
