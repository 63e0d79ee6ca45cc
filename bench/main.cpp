// Times the client's UI-thread work over ten years of a busy shop's records.
// Run it from a Release or RelWithDebInfo build: build/bench/tavrel-bench

#include "benchdata.h"
#include "benchsteps.h"
#include "benchtimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--memory-child"))
        return runMemoryChild(app.arguments().value(2));

    QElapsedTimer timer;
    timer.start();
    const ShopSize size;
    const ShopData data = generateShop(size);
    std::fprintf(stderr, "generated %lld work orders, %lld customers, %lld vehicles, %lld employees, "
                         "%lld parts, %lld jobs in %lld ms\n",
                 qlonglong(data.workOrders.size()), qlonglong(data.customers.size()), qlonglong(data.vehicles.size()),
                 qlonglong(data.employees.size()), qlonglong(data.inventory.size()), qlonglong(data.jobs.size()),
                 qlonglong(timer.elapsed()));

    // Groups named on the command line run alone (refresh, cache, sync, lists, memory, server), for
    // profiling.
    const QStringList wanted = app.arguments().mid(1);
    const auto runs = [&wanted](const char* group) { return wanted.isEmpty() || wanted.contains(QLatin1String(group)); };
    BenchTable table;
    if (runs("refresh"))
        runRefreshSteps(table, data);
    if (runs("cache"))
        runCacheSteps(table, data);
    if (runs("sync"))
        runSyncSteps(table, data);
    if (runs("lists"))
        runListSteps(table, data);
    BaselineTable server;
    if (runs("memory"))
        runMemorySteps(server, data);
    if (runs("server"))
        runServerSteps(server, data, !wanted.isEmpty());

    const bool clientRan = wanted.isEmpty() || std::any_of(wanted.cbegin(), wanted.cend(), [](const QString& group) {
        return group != QLatin1String("server") && group != QLatin1String("memory");
    });
    if (clientRan) {
        std::printf("Tavrel client bench: %lld work orders, %lld customers, %lld vehicles, %lld employees, "
                    "%lld parts, %lld jobs; median of %d runs; %d logical cores\n\n",
                    qlonglong(data.workOrders.size()), qlonglong(data.customers.size()), qlonglong(data.vehicles.size()),
                    qlonglong(data.employees.size()), qlonglong(data.inventory.size()), qlonglong(data.jobs.size()),
                    BenchTable::kRuns, QThread::idealThreadCount());
        std::fflush(stdout);
        table.print();
    }
    if (!server.isEmpty()) {
        std::printf("%sTavrel bench against baselines from the same run (memory: the client in a process of its "
                    "own; server: tavrel-server over HTTP on loopback, SQLite); %d logical cores\n\n",
                    clientRan ? "\n" : "", QThread::idealThreadCount());
        std::fflush(stdout);
        server.print();
    }
    return 0;
}
